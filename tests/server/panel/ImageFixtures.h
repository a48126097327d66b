#pragma once
// Panels for the configuration image tests: one branch with a value in
// every kind of place the image reads, including an excluded reader, a
// guard panel without an ID and a guard panel missing from the list.
#include "GXTypes.h"

#include <QByteArray>

#include <cstring>
#include <initializer_list>
#include <memory>

inline void SetLink(uint8_t *map, int row, int type, int addr, int32_t id, int32_t mode)
{
    const int32_t entry[2] = {id, mode};
    std::memcpy(map + ((row * 8 + type) * 16 + addr) * sizeof entry, entry, sizeof entry);
}

inline void SetZones(TDevice &device, std::initializer_list<int32_t> zones)
{
    device.GZones.resize(int32_t(zones.size()));
    int i = 0;
    for (int32_t zone : zones)
        device.GZones[i++] = zone;
}

inline std::unique_ptr<TParentPanel> AccessPanel(int type)
{
    auto p = std::make_unique<TParentPanel>();
    p->ID = 10;
    p->PanelType = type;
    p->Params[2] = 0x5A;
    for (int j = 0; j < 4; ++j)
        p->Readers[j].ID = 100 + j;
    int32_t *r0 = p->Readers[0].Params;
    r0[4] = 3, r0[6] = 1, r0[5] = 2, r0[34] = 1, r0[7] = 1, r0[9] = 0x1234, r0[10] = 5, r0[40] = 7, r0[35] = 0x123;
    SetZones(p->Readers[0], {21});
    p->Readers[1].Params[2] = 1; // excluded
    p->Readers[1].Params[35] = 9;
    SetZones(p->Readers[1], {21});
    p->Readers[2].Params[40] = 7;
    p->Readers[2].Params[41] = 9;

    p->Ins[4].Params[21] = 0x0102;
    p->Ins[2].Params[20] = 0x33;
    p->Outs[3].Params[30] = 0x0A0B;
    SetLink(p->ConnectDevicesReader, 0, 3, 2, 300, 1); // reader 0 drives output 2
    SetLink(p->ConnectDevicesReader, 1, 3, 2, 301, 1); // ... and the excluded reader 1 too
    SetLink(p->ConnectDevicesReader, 0, 2, 2, 401, 8); // input 2 confirms reader 0
    SetLink(p->ConnectDevicesIn, 5, 3, 1, 400, 0);     // input 5 drives output 1
    SetLink(p->ConnectDevicesGuard, 0, 3, 0, 300, 3);
    SetLink(p->ConnectDevicesGuard, 1, 3, 0, 300, 3);

    p->PanelGuards.resize(3);
    TChildPanel &g0 = p->PanelGuards[0];
    g0.ID = 50;
    g0.PanelType = 9;
    g0.Shleifs.resize(2);
    g0.Shleifs[0].ID = 501;
    int32_t *l0 = g0.Shleifs[0].Params;
    l0[35] = 0, l0[36] = 1, l0[38] = 1, l0[15] = 3, l0[16] = 4, l0[17] = 5, l0[39] = 1, l0[40] = 21, l0[41] = 30;
    g0.Shleifs[1].ID = 502;
    g0.Shleifs[1].Params[35] = 2;
    g0.Pyronixes.resize(1);
    g0.Pyronixes[0].ID = 510;
    g0.Pyronixes[0].Params[26] = 1, g0.Pyronixes[0].Params[27] = 2, g0.Pyronixes[0].Params[28] = 3;
    SetZones(g0.Pyronixes[0], {21});
    p->PanelGuards[1].PanelType = 8; // no ID
    p->PanelGuards[2].ID = 52;
    p->PanelGuards[2].PanelType = 8;

    p->PanelOuts.resize(2);
    p->PanelOuts[1].ID = 60;
    p->PanelOuts[1].PanelType = 6;
    p->PanelOuts[1].Outs.resize(16);
    for (int k = 0; k < 16; ++k)
        p->PanelOuts[1].Outs[k].Params[30] = k + 1;
    return p;
}

inline QByteArray Hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}
