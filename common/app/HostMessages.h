#pragma once
#include <QtGlobal>

// The messages a host posts to the programs it docks: the size message
// (wParam: the container window; lParam: height << 16 | width) and the close message.
inline constexpr quint32 HostDockMessage = 5;
inline constexpr quint32 HostCloseMessage = 0x10;
