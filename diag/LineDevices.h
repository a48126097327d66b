#pragma once
#include "GXTypes.h"

// The device at an address of the host's line, as the library reaches it.
// The library keeps no panels of its own, so none carries an address of its
// own: on a TCP line (connection type 2) every device is reached through
// the controller's connection, whose peer the protocol library tells.
TDA PanelDA(int address, int connectionType);
