#include "PanelData.h"

#include "ControllerTree.h"
#include "PanelMemory.h"

#include <algorithm>
#include <cstring>

namespace {

using TAreaStream = int32_t (*)(PDA, char *, uint16_t, uint8_t, int32_t, int32_t *, int32_t);

bool streamToPanels(TAreaStream stream, const TControllerTree &tree, QByteArray &data, int area, int32_t *pos,
                    bool flag, int index)
{
    const int first = index <= 0 ? 0 : index;
    const int last = index <= 0 ? int(tree.PanelList.size()) - 1 : index;
    for (int i = first; i <= last; ++i) {
        const TParentPanel *panel = tree.PanelAt(i);
        if (!panel || !panel->Active)
            continue;
        TDA da{};
        tree.MakeDA(i, 0, da);
        if (stream(&da, data.data(), uint16_t(data.size()), uint8_t(panel->PanelType), area, pos, flag ? -1 : 0) == 0)
            return false;
    }
    return true;
}

} // namespace

bool ReadDevice(TDA &da, const QByteArray &data, const TDeviceRequest &request, uint8_t *answer, int answerSize)
{
    const void *reply = ReadData(&da, data.constData(), uint16_t(data.size()), request.Kind, request.Cmd,
                                 request.Answer, request.TimeOutMs, request.RetryCmd, request.RetryAnswer,
                                 request.Tries, request.Quiet ? -1 : 0);
    if (!reply)
        return false;
    if (answer && answerSize > 0)
        std::memcpy(answer, reply, size_t(answerSize));
    return true;
}

bool ReadDevice(const TControllerTree &tree, int index, const QByteArray &data, const TDeviceRequest &request,
                uint8_t *answer, int answerSize)
{
    TDA da{};
    tree.MakeDA(index, 0, da);
    return ReadDevice(da, data, request, answer, answerSize);
}

bool ReadDevice(TDA &da, int command, const QByteArray &data)
{
    TDeviceRequest request;
    request.Cmd = uint8_t(command);
    request.Answer = uint16_t(command);
    return ReadDevice(da, data, request);
}

bool WriteDataToPanels(const TControllerTree &tree, QByteArray &data, int area, int32_t *pos, bool flag, int index)
{
    return streamToPanels(WriteDataPanel, tree, data, area, pos, flag, index);
}

bool CheckDataToPanels(const TControllerTree &tree, QByteArray &data, int area, int32_t *pos, bool flag, int index)
{
    return streamToPanels(CheckDataPanel, tree, data, area, pos, flag, index);
}

bool ReadDataToPanels(const TControllerTree &tree, QByteArray &data, int area, int32_t *pos, bool flag, int index)
{
    return streamToPanels(ReadDataPanel, tree, data, area, pos, flag, index);
}

bool SendArea(TDA &da, int panelType, int area, QByteArray bytes, bool check)
{
    int32_t positions[gardix::MaxDeviceAddress + 1] = {};
    const TAreaStream stream = check ? CheckDataPanel : WriteDataPanel;
    return stream(&da, bytes.data(), uint16_t(bytes.size()), uint8_t(panelType), area, positions, -1) == -1;
}
