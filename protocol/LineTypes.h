#pragma once

namespace gardix {

// Why a line could not be prepared for a device: the device alone cannot be
// reached (its socket), or the line itself is not usable.
enum class PrepareResult { Ready, DeviceUnreachable, LineUnusable };

// Per-read wait of the socket transports: like the serial port's read
// deadline for one byte, so the engine's wait loop sleeps instead of spinning.
constexpr int SocketReadWaitMs = 3;
// How long a write waits for a TCP connection still being made.
constexpr int ConnectWaitMs = 2000;

} // namespace gardix
