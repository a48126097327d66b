#pragma once
// The library's one way to ask its host: the callback given to ShowDiag and
// the info value that goes back with every request. Requests are one
// character; the answer is a number, a flag or the address of the host's
// data (texts are copied at once).
#include <QString>

#include <cstdint>

extern "C" {
// Wnd is always 0; lpInfo the request's argument (a pointer for some
// requests); lParam the request's character; lpData the host's info value.
// Both the argument and the info value are pointer-sized.
typedef intptr_t (*TDiagCallBack)(void *Wnd, uintptr_t lpInfo, intptr_t lParam, intptr_t lpData);
}

class TDiagAsk
{
public:
    TDiagAsk() = default;
    TDiagAsk(TDiagCallBack callBack, intptr_t callBackInfo) : m_callBack(callBack), m_info(callBackInfo) {}

    // Without a callback every request answers 0; loops that wait for the
    // host's end mark must not rely on it then.
    bool Attached() const { return m_callBack != nullptr; }

    // The host's answer; 0 without a callback or when the callback threw.
    intptr_t Ask(char code, uintptr_t lpInfo = 0) const;
    // A number as argument (negative values travel sign-extended).
    intptr_t AskValue(char code, intptr_t value) const { return Ask(code, uintptr_t(value)); }
    // A record of the library's own passed by address.
    intptr_t AskAt(char code, const void *record) const { return Ask(code, reinterpret_cast<uintptr_t>(record)); }
    // A text answer; a null string for nil.
    QString AskText(char code, uintptr_t lpInfo = 0) const { return TextAt(Ask(code, lpInfo)); }

    // The text at an answer that is a host's text; null for nil.
    static QString TextAt(intptr_t answer);

private:
    TDiagCallBack m_callBack = nullptr;
    intptr_t m_info = 0;
};

// The request codes of the library.
namespace DiagRequest {
constexpr char Closing = ' ', KeyNumber = '#', Pending = '-', SerialSpeedSet = '2', NetSpeedSet = '4';
constexpr char TakeLine = '<', GiveLine = '>', KeyActive = 'A', SerialSpeed = 'B', NetSpeed = 'b';
constexpr char ControllerName = 'C', KeyEnd = 'E', KeyStart = 'F', InitPanel = 'I', PanelKey = 'K';
constexpr char KeyLevel = 'L', ChildCount = 'M', PanelName = 'N', RereadPanels = 'R', Sockets = 'S';
constexpr char SetDeviceClock = 'T', OwnerByNumber = 'a', CommentName = 'c', OwnerPost = 'd', EventName = 'e';
constexpr char OwnerFirm = 'f', OwnerGroup = 'g', KeyName = 'k', OwnerName = 'm', PanelSlot = 'n';
constexpr char OwnerDepartment = 'o', Panel = 'p', JournalRead = 'r', OwnerTabNumber = 't', UserName = 'u';
constexpr char BeginExclusive = '{', EndExclusive = '}', HostCycle = '~';
// The panels the site configures that are no panels of the line ('n'):
// switched off, or behind another panel. Index from 0; the answer is the
// text "parent;node text" (parent: the index of the panel it hangs under, 0
// the line), -1 past the last; a host that does not know it answers 0.
constexpr char OtherPanel = 'x';
} // namespace DiagRequest

// A child of a group travels as "not i"; the host's own line as 0.
inline intptr_t ChildLine(int child) { return ~intptr_t(child); }
