/*
 * Refills the lists one after another; an error midway leaves the earlier ones replaced.
 */
#include "PanelLists.h"

void TPanelLists::Load(FBDatabase &db)
{
    LoadAccess(db);
    TZInts = GetTZInts(db);
    Holids = GetHolids(db);
}

void TPanelLists::LoadAccess(FBDatabase &db)
{
    ALDevices = GetALDevs(db);
    TZones = GetTZones(db);
}
