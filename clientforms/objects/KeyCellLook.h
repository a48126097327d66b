#pragma once
// The look of a key in a keys grid, shared by the programs that list keys.
struct TCellParams;

// A key used up or lost (USE 2 or 3) is grey and struck out; a stop card is
// written in red, or, for the row as a whole, on red.
void KeyStateCellParams(TCellParams &params);
