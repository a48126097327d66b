#pragma once
#include <QRect>
#include <QSize>

// The geometry of the layout designer: how a drag of one of the eight grab
// handles of a frame moves and resizes it, and how a move-resize step is
// applied to a frame.

// A step in canvas pixels: offsets of the top-left corner and of the size.
struct TMoveResize
{
    int dx = 0, dy = 0, dwidth = 0, dheight = 0;
    bool operator==(const TMoveResize &) const = default;
};

// Handles are numbered 1 to 8: the corners clockwise from the top-left
// (1 to 4), then the middles of the top, right, bottom and left sides
// (5 to 8). Corner handles keep the frame's proportions.
TMoveResize HandleDrag(int handle, int dx, int dy, QSize frame);
// Where handle's centre lies on a frame of that size.
QPoint HandleCentre(int handle, QSize frame);

// The frame after a step; a side shrunk below 1 pixel becomes the drag
// threshold instead.
QRect ApplyMoveResize(const QRect &frame, const TMoveResize &step, QSize dragThreshold);
