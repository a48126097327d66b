#include "PanelData.h"

#include "ControllerTree.h"
#include "PanelMemory.h"

#include <algorithm>

namespace {

// Bytes per call of the library's streams: a whole number of pages of
// every panel type, within the 16-bit count a call takes.
constexpr qsizetype MaxStreamCall = 32768;

bool streamToPanels(TControllerPort &port, TAreaStream how, const TControllerTree &tree, QByteArray &data, int area,
                    int32_t *pos, bool flag, int index)
{
    const int first = index <= 0 ? 0 : index;
    const int last = index <= 0 ? int(tree.PanelList.size()) - 1 : index;
    for (int i = first; i <= last; ++i) {
        const TParentPanel *panel = tree.PanelAt(i);
        if (!panel || !panel->Active)
            continue;
        TDA da{};
        tree.MakeDA(i, 0, da);
        if (!port.StreamArea(how, da, data, panel->PanelType, area, pos, flag))
            return false;
    }
    return true;
}

} // namespace

bool ReadDevice(TControllerPort &port, const TControllerTree &tree, int index, const QByteArray &data,
                const TDeviceRequest &request, uint8_t *answer, int answerSize)
{
    TDA da{};
    tree.MakeDA(index, 0, da);
    return port.Request(da, data, request, answer, answerSize);
}

bool WriteDataToPanels(TControllerPort &port, const TControllerTree &tree, QByteArray &data, int area, int32_t *pos,
                       bool flag, int index)
{
    return streamToPanels(port, TAreaStream::Write, tree, data, area, pos, flag, index);
}

bool CheckDataToPanels(TControllerPort &port, const TControllerTree &tree, QByteArray &data, int area, int32_t *pos,
                       bool flag, int index)
{
    return streamToPanels(port, TAreaStream::Check, tree, data, area, pos, flag, index);
}

bool ReadDataToPanels(TControllerPort &port, const TControllerTree &tree, QByteArray &data, int area, int32_t *pos,
                      bool flag, int index)
{
    return streamToPanels(port, TAreaStream::Read, tree, data, area, pos, flag, index);
}

bool SendArea(TControllerPort &port, const TDA &da, int panelType, int area, QByteArray bytes, bool check)
{
    int32_t positions[gardix::MaxDeviceAddress + 1] = {};
    const TAreaStream how = check ? TAreaStream::Check : TAreaStream::Write;
    // The stream is closed only with the image's last page: a closing call
    // commits the block after every page it completes, so an image handed
    // over closed in one call would cost a commit per page instead of one
    // per block. One call also carries at most 65535 bytes.
    const int commit = gardix::commitSize(panelType);
    if (const qsizetype rest = bytes.size() % commit; rest != 0)
        bytes.append(QByteArray(commit - rest, char(0xFF)));
    const int page = gardix::pageSize(panelType);
    const qsizetype tailFrom = bytes.isEmpty() ? 0 : (bytes.size() - 1) / page * page;
    for (qsizetype from = 0; from < tailFrom; from += MaxStreamCall) {
        QByteArray part = bytes.mid(from, std::min<qsizetype>(MaxStreamCall, tailFrom - from));
        if (!port.StreamArea(how, da, part, panelType, area, positions, false))
            return false;
    }
    QByteArray tail = bytes.mid(tailFrom);
    return port.StreamArea(how, da, tail, panelType, area, positions, true);
}
