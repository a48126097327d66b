#pragma once
// The look of the journal grid: each row in the colour of its event (or of
// its comment type), rows of dismissed owners grey and struck out, and the
// owner's photograph in the photo column, and the pictures of the object and
// of the key beside their names.
class TDBGridEh;
struct TCellParams;

void ConfigureJournalGrid(TDBGridEh *grid);
// The cell look alone, for tests.
void JournalCellParams(TCellParams &params);
// The keys grid of the filter page: the key's state and its picture by kind and use.
void KeysGridCellParams(TCellParams &params);
