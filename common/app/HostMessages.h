#pragma once
#include <QtGlobal>

// The messages a host posts to the programs it docks: the size message
// (wParam: the container window; lParam: height << 16 | width) and the close message.
inline constexpr quint32 HostDockMessage = 5;
inline constexpr quint32 HostCloseMessage = 0x10;

// The copy-data kind a hosted program sends its host once its window stands
// in its tab (or, where windows cannot be embedded, is shown): only then is
// the program ready for the user.
inline constexpr qint64 HostShownCopyData = 1038;
