#pragma once
// The look of the grids of events (the journal, the monitor's live list):
// each row in the colour of its event (or of its comment type), rows of
// dismissed owners grey and struck out, and the owner's photograph in the
// photo column (from the rows, or from the cards table ownerPhotos), and the
// pictures of the object and of the key beside their names.
class DataSet;
class TDBGridEh;
struct TCellParams;

void ConfigureJournalGrid(TDBGridEh *grid, DataSet *ownerPhotos = nullptr);
// The cell look alone, for tests.
void JournalCellParams(TCellParams &params);
// A dismissed owner's row (DDIVORCE set), grey and struck out: the owners
// grids, and the journal's rows of such owners.
void DismissedOwnerCellParams(TCellParams &params);
// The keys grid of the journal filter: the key's state and its picture by kind and use.
void KeysGridCellParams(TCellParams &params);
