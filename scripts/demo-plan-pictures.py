#!/usr/bin/env python3
"""Prints the SQL of the demo site's plan pictures: the floor plan's
background and icon and the pictures of the object looks placed on it (a
reader with its states and animation frames, an access zone, a door
button). Its output stands in common/schema/demo-site.sql between the
"plan pictures" markers; run it again after changing a picture."""
import struct
import zlib

WHITE = (255, 255, 255)


def canvas(w, h, colour):
    return [[colour] * w for _ in range(h)]


def rect(px, x0, y0, x1, y1, colour):
    for y in range(max(0, y0), min(len(px), y1)):
        row = px[y]
        for x in range(max(0, x0), min(len(row), x1)):
            row[x] = colour


def disc(px, cx, cy, r, colour):
    for y in range(cy - r, cy + r + 1):
        for x in range(cx - r, cx + r + 1):
            if (x - cx) ** 2 + (y - cy) ** 2 <= r * r and 0 <= y < len(px) and 0 <= x < len(px[0]):
                px[y][x] = colour


def png(px):
    h, w = len(px), len(px[0])
    alpha = len(px[0][0]) == 4
    raw = b''.join(b'\0' + b''.join(bytes(c) for c in row) for row in px)

    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xffffffff)
    header = struct.pack('>IIBBBBB', w, h, 8, 6 if alpha else 2, 0, 0, 0)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(raw, 9))
            + chunk(b'IEND', b''))


def bmp(px):
    h, w = len(px), len(px[0])
    stride = (w * 3 + 3) // 4 * 4
    rows = b''.join(b''.join(bytes((b, g, r)) for r, g, b in row).ljust(stride, b'\0') for row in reversed(px))
    return (b'BM' + struct.pack('<IHHI', 54 + len(rows), 0, 0, 54)
            + struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(rows), 3780, 3780, 0, 0) + rows)


def floor_plan():
    wall, floor, yard = (60, 60, 70), (250, 246, 236), (214, 226, 206)
    px = canvas(760, 520, yard)
    rect(px, 30, 30, 730, 490, wall)
    rect(px, 36, 36, 724, 484, floor)
    rect(px, 420, 36, 426, 484, wall)           # office | corridor
    rect(px, 420, 150, 426, 214, floor)         # the office door
    rect(px, 36, 300, 420, 306, wall)           # office | store
    rect(px, 200, 300, 270, 306, floor)         # the store's door
    rect(px, 560, 36, 566, 300, wall)           # corridor | checkpoint
    rect(px, 560, 300, 724, 306, wall)
    rect(px, 620, 300, 680, 306, floor)         # the checkpoint's door
    rect(px, 30, 380, 36, 440, floor)           # the store's gate
    rect(px, 600, 484, 680, 490, floor)         # the entrance
    for x in range(60, 400, 70):                # desks of the office
        rect(px, x, 70, x + 44, 100, (196, 170, 130))
    for y in range(330, 470, 30):               # racks of the store
        rect(px, 80, y, 380, y + 12, (170, 170, 180))
    return png(px)


def reader(body, led, ring=None):
    px = canvas(28, 28, WHITE)
    if ring:
        disc(px, 14, 14, 13, ring)
    rect(px, 7, 3, 21, 25, (40, 40, 48))
    rect(px, 9, 5, 19, 23, body)
    disc(px, 14, 9, 2, led)
    return bmp(px)


def zone():
    px = canvas(120, 80, (40, 110, 220, 60))
    rect(px, 0, 0, 120, 3, (40, 110, 220, 200))
    rect(px, 0, 77, 120, 80, (40, 110, 220, 200))
    rect(px, 0, 0, 3, 80, (40, 110, 220, 200))
    rect(px, 117, 0, 120, 80, (40, 110, 220, 200))
    return png(px)


def door_button():
    px = canvas(40, 24, WHITE)
    rect(px, 0, 0, 40, 24, (30, 90, 40))
    rect(px, 2, 2, 38, 22, (90, 190, 100))
    rect(px, 16, 6, 24, 18, WHITE)
    rect(px, 18, 8, 22, 18, (90, 190, 100))
    return bmp(px)


def plan_icon():
    px = canvas(32, 32, (214, 226, 206))
    rect(px, 3, 3, 29, 29, (60, 60, 70))
    rect(px, 5, 5, 27, 27, (250, 246, 236))
    rect(px, 16, 5, 17, 27, (60, 60, 70))
    rect(px, 5, 18, 16, 19, (60, 60, 70))
    return png(px)


def hexed(data):
    return "x'" + data.hex().upper() + "'"


STAMP = "'2026-11-02 08:00'"
grey, green, red = (150, 150, 160), (60, 170, 80), (220, 50, 50)
READER_PICTURES = [  # by index: alarm, waiting, unavailable, active, two animation frames
    reader(red, (255, 230, 0)), reader(grey, (200, 200, 200)), reader((90, 90, 96), (60, 60, 60)),
    reader(green, (200, 255, 200)), reader(green, (255, 255, 255), (180, 230, 190)),
    reader(green, (200, 255, 200), (120, 200, 140)),
]

print("UPDATE PLANS SET IMAGE = %s, DIMAGE = %s, ICON = %s, DICON = %s WHERE ID = 1;"
      % (hexed(floor_plan()), STAMP, hexed(plan_icon()), STAMP))
# OIMAGES has no generator: its rows are numbered here.
rows = [(1, index, picture) for index, picture in enumerate(READER_PICTURES)]
rows += [(2, 1, zone()), (3, 1, door_button())]
for row_id, (look, index, picture) in enumerate(rows, start=1):
    print("INSERT INTO OIMAGES (POBJECT, ITYPE, ID, IMAGE, DIMAGE) VALUES (%d, %d, %d, %s, %s);"
          % (look, index, row_id, hexed(picture), STAMP))
