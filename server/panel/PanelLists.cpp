#include "PanelLists.h"

void TPanelLists::Load(FBDatabase &db)
{
    ALDevices = GetALDevs(db);
    TZones = GetTZones(db);
    TZInts = GetTZInts(db);
    Holids = GetHolids(db);
}
