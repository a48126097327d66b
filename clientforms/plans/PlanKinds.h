#pragma once

// What plans make of the object kinds (OBJECTTYPE of a plan object, OTYPE of
// its look). The names of bound objects are the data module's LOBJECT and
// LTYPE columns.
namespace PlanKinds {

enum class TPictureSource {
    Stored,     // the look's own pictures
    PhotoFrame, // an empty portrait frame (photo kinds)
    CardLayout, // an empty picture of the card layout's size
    None,       // the look holds a query, no picture
};
TPictureSource PictureOf(int kind);

// Zones, groups, card layouts, photo frames and query grids are resized
// freely; every other object keeps its picture's aspect.
bool KeepsAspect(int kind);

} // namespace PlanKinds
