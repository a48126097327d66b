#pragma once
// A controller port without a line: the device calls are written down and
// answered from what the test scripts. Decoding and comparing records need
// no line and stay the protocol library's.
#include "ControllerPort.h"

#include <QByteArray>
#include <QMap>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace gardix::testing {

class FakeControllerPort final : public TControllerPort
{
public:
    using TControllerPort::FetchEvent;
    using TControllerPort::Request;

    // One call as the workers made it: what, to which device address, with
    // which command and data.
    struct Call
    {
        std::string what;
        int address = 0;
        int command = 0;
        QByteArray data;
    };

    // Frames the next fetches hand out, in order; an empty queue fails the fetch.
    std::deque<QByteArray> frames;
    // Answers by request command; a command without one fails.
    QMap<int, QByteArray> answers;
    bool modesWork = true;
    int panelError = 0;
    TDateTime clock = 0;
    uint8_t panelType = 0;

    std::vector<Call> calls;

    bool FetchEvent(const TDA &da, uint32_t, uint8_t *frame) override
    {
        note("fetch", da);
        if (frames.empty())
            return false;
        std::memcpy(frame, frames.front().constData(), size_t(frames.front().size()));
        frames.pop_front();
        return true;
    }
    bool DecodeEvent(const uint8_t *record, TDecodedEvent &event) override
    {
        return m_library.DecodeEvent(record, event);
    }
    bool SameEvent(const uint8_t *frame, const uint8_t *previous) override
    {
        return m_library.SameEvent(frame, previous);
    }
    bool ScanKey(const TDA &da, int64_t &) override { return note("scan", da); }
    bool Request(const TDA &da, const QByteArray &data, const TDeviceRequest &request, uint8_t *answer,
                 int answerSize) override
    {
        calls.push_back({"request", da.DA, request.Cmd, data});
        const auto found = answers.constFind(request.Cmd);
        if (found == answers.cend())
            return false;
        if (answer && answerSize > 0)
            std::memcpy(answer, found->constData(), size_t(std::min<qsizetype>(answerSize, found->size())));
        return true;
    }
    int PanelError() override { return panelError; }
    bool Test(const TDA &da) override { return note("test", da); }
    bool SerialNumber(const TDA &da, TSN &) override { return note("serial", da); }
    bool PanelType(const TDA &da, uint8_t &type) override
    {
        type = panelType;
        return note("type", da);
    }
    bool ReadClock(const TDA &da, TDateTime &moment) override
    {
        moment = clock;
        return note("read clock", da);
    }
    bool SetClock(const TDA &da, TDateTime moment) override
    {
        clock = moment;
        return note("set clock", da);
    }
    bool SetMode(const TDA &da, TPanelMode mode) override
    {
        note(mode == TPanelMode::Work ? "work mode" : mode == TPanelMode::Admin ? "admin mode" : "service mode", da);
        return modesWork;
    }
    bool HardReset(const TDA &da) override { return note("reset", da); }
    bool BeepBlink(const TDA &da, int) override { return note("beep", da); }
    bool StreamArea(TAreaStream, const TDA &da, QByteArray &, int, int, int32_t *, bool) override
    {
        return note("area", da);
    }

    // The calls made, as "what@address", for short expectations.
    std::vector<std::string> made() const
    {
        std::vector<std::string> out;
        for (const Call &c : calls)
            out.push_back(c.what + "@" + std::to_string(c.address));
        return out;
    }

protected:
    bool readParams(const TDA &da, void *, uint8_t) override { return note("read params", da); }
    bool writeParams(const TDA &da, const void *, uint8_t) override { return note("write params", da); }

private:
    bool note(const char *what, const TDA &da)
    {
        calls.push_back({what, da.DA, 0, {}});
        return true;
    }

    TGardixPort m_library;
};

} // namespace gardix::testing
