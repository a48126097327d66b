/*
 * Two stateless lookups tell callers where an object kind's picture comes from and whether
 * resizing must keep its proportions.
 */
#include "PlanKinds.h"

namespace PlanKinds {

TPictureSource PictureOf(int kind)
{
    switch (kind) {
    case 5: case 27: return TPictureSource::PhotoFrame;
    case 26: case 28: return TPictureSource::CardLayout;
    case 29: return TPictureSource::None;
    default: return TPictureSource::Stored;
    }
}

bool KeepsAspect(int kind)
{
    return !((kind >= 3 && kind <= 7) || (kind >= 26 && kind <= 29));
}

} // namespace PlanKinds
