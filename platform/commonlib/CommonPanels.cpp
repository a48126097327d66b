#include "CommonPanels.h"

#include <iterator>

namespace {

struct PanelModel
{
    int type;
    int readers;
    int ins; // per reader
    int outs;
    int guards;
    int outGroups;
    int shleifs;
    int pyronixes;
    int cams;
    int weights;
    int tzs;
    double quantum; // seconds
};

// Access panels keep four inputs per reader: the exit button on the first
// (index reader x 4), then door and alarm sensors. Outputs of the Q5 family are
// door relays, alarm relays and indicators, one of each per reader; the
// LORVANT models add a beeper per door. The server's panel model holds at most
// 8 readers and 16 inputs and outputs per panel, so no model exceeds that.
constexpr PanelModel models[] = {
    // type rd in out grd og  lp  kp cam wt tzs quantum
    {0,     4, 4, 12, 4, 8,  0,  0, 0,  0, 8,  0.2},  // GARDIX Q5
    {1,     4, 4, 12, 4, 8,  0,  0, 0,  0, 8,  0.2},  // GARDIX Q5X
    {2,     2, 4, 6,  2, 4,  0,  0, 0,  0, 8,  0.2},  // GARDIX Q5T
    {3,     2, 4, 6,  2, 4,  0,  0, 0,  0, 8,  0.2},  // GARDIX Q5TX
    {4,     2, 4, 4,  1, 2,  0,  0, 0,  0, 4,  0.2},  // GARDIX Q3(T)
    {5,     4, 4, 12, 4, 8,  0,  0, 0,  0, 8,  0.2},  // GARDIX Q5XX
    {6,     0, 0, 16, 0, 0,  0,  0, 0,  0, 0,  0.2},  // GARDIX L-11 relay board
    {7,     0, 0, 0,  0, 0,  0,  0, 16, 0, 0,  1.0},  // ITV camera board
    {8,     0, 0, 4,  0, 0,  12, 4, 0,  0, 0,  0.2},  // GARDIX N-12
    {9,     0, 0, 4,  0, 0,  16, 4, 0,  0, 0,  0.2},  // GARDIX N-16
    {10,    2, 0, 0,  0, 0,  0,  0, 0,  0, 8,  0.1},  // GARDIX GX-V
    {11,    1, 0, 0,  0, 0,  0,  0, 0,  0, 0,  1.0},  // Korvanel portable reader
    {12,    4, 4, 12, 4, 8,  0,  0, 0,  0, 8,  0.2},  // GARDIX Q7
    {13,    4, 4, 12, 4, 8,  0,  0, 0,  0, 8,  0.2},  // GARDIX Q7X
    {14,    0, 0, 2,  0, 0,  12, 0, 0,  0, 0,  1.0},  // GARDIX-GSM N-12
    {15,    0, 0, 2,  0, 0,  16, 0, 0,  0, 0,  1.0},  // GARDIX-GSM N-16
    {16,    1, 0, 0,  0, 0,  0,  0, 0,  0, 0,  1.0},  // barcode scanner
    {17,    0, 0, 0,  0, 0,  0,  0, 1,  0, 0,  1.0},  // IP camera
    {18,    0, 0, 0,  0, 0,  0,  0, 1,  0, 0,  1.0},  // web camera
    {19,    0, 0, 0,  0, 0,  0,  0, 0,  2, 0,  1.0},  // weighing meter
    {20,    4, 4, 16, 0, 8,  0,  0, 0,  0, 16, 0.1},  // LORVANT K04
    {21,    4, 4, 16, 0, 8,  0,  0, 0,  0, 16, 0.1},
    {22,    4, 4, 16, 0, 8,  0,  0, 0,  0, 16, 0.1},
    {23,    4, 4, 16, 0, 8,  0,  0, 0,  0, 16, 0.1},
    {24,    2, 4, 6,  0, 4,  0,  0, 0,  0, 16, 0.1},  // LORVANT K02
    {25,    2, 4, 6,  0, 4,  0,  0, 0,  0, 16, 0.1},
    {26,    8, 2, 16, 0, 8,  0,  0, 0,  0, 16, 0.1},
    {27,    8, 2, 16, 0, 8,  0,  0, 0,  0, 16, 0.1},
    {28,    1, 4, 3,  0, 2,  0,  0, 0,  0, 16, 0.1},
    {29,    1, 4, 3,  0, 2,  0,  0, 0,  0, 16, 0.1},
    {30,    2, 4, 4,  0, 4,  0,  0, 0,  0, 8,  1.0},  // VM3100NET
};

const PanelModel *model(int type)
{
    for (const PanelModel &m : models)
        if (m.type == type)
            return &m;
    return nullptr;
}

int count(int type, int PanelModel::*field)
{
    const PanelModel *m = model(type);
    return m ? m->*field : 0;
}

// VM3100NET: three general inputs, the two exit buttons, then door and alarm
// sensor of each of its two doors.
constexpr const char *vm3100Inputs[] = {
    "IN1", "IN2", "IN3", "EXIT1", "EXIT2", "DOOR1", "ALARM1", "DOOR2", "ALARM2",
};

} // namespace

int GetN_READER(int, int type) { return count(type, &PanelModel::readers); }
int GetN_IN(int, int type) { return count(type, &PanelModel::ins); }
int GetN_OUT(int, int type) { return count(type, &PanelModel::outs); }
int GetN_GUARD(int, int type) { return count(type, &PanelModel::guards); }
int GetN_OUTS(int, int type) { return count(type, &PanelModel::outGroups); }
int GetN_SHLEIF(int, int type) { return count(type, &PanelModel::shleifs); }
int GetN_PYRONIX(int, int type) { return count(type, &PanelModel::pyronixes); }
int GetN_CAMS(int, int type) { return count(type, &PanelModel::cams); }
int GetN_WEIGHTS(int, int type) { return count(type, &PanelModel::weights); }
int GetN_TZS(int, int type) { return count(type, &PanelModel::tzs); }

int GetN_DD5(int, int type)
{
    constexpr int GuardPanelUsers = 64;
    return type == 8 || type == 9 || (type >= 32 && type <= 46) ? GuardPanelUsers : 0;
}

double GetTIMES(int, int type)
{
    const PanelModel *m = model(type);
    return m ? m->quantum : 1.0;
}

QString GetIN_NAME(int app, int type, int index)
{
    if (type == 30) {
        if (index < 0 || index >= int(std::size(vm3100Inputs)))
            return {};
        return QString::fromLatin1(vm3100Inputs[index]);
    }
    const int total = GetN_READER(app, type) * GetN_IN(app, type);
    if (index < 0 || index >= total)
        return {};
    return QString::number(index + 1);
}

QString GetOUT_NAME(int app, int type, int index)
{
    if (index < 0 || index >= GetN_OUT(app, type))
        return {};
    return QString::number(index + 1);
}
