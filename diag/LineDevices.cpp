#include "LineDevices.h"

#include "Gardix.h"

namespace {
constexpr int TcpLine = 2;
constexpr uint8_t KindLine = 2; // on TCP: the peer of the connection
} // namespace

TDA PanelDA(int address, int connectionType)
{
    TDA da{};
    GetDAI(&da, uint16_t(address), 0, 0, 0);
    if (connectionType == TcpLine) {
        TDA controller{};
        GetDAI(&controller, 0, 0, 0, 0);
        TDA peer{};
        // A connection not used yet has no peer: one exchange with the controller opens it.
        if (ReadParams(&controller, &peer, KindLine) && peer.IPPort == 0 && TestCom(&controller))
            ReadParams(&controller, &peer, KindLine);
        da.IPAddr = peer.IPAddr;
        da.IPPort = peer.IPPort;
    }
    return da;
}
