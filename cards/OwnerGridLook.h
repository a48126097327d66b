#pragma once
// The look of the card file's grids: owners with their photographs (grey and
// struck out once fired), keys that are not active shown bold, and struck
// out in grey once past their end date.
#include <QStringList>

class TDBGridEh;
struct TCellParams;

// The columns the grids show, declared before their datasets open.
void DeclareOwnerColumns(TDBGridEh *grid);
// The owners with one row per issued key: the owner's columns and the key's.
void DeclareOwnerKeyColumns(TDBGridEh *grid);
void DeclareKeyColumns(TDBGridEh *grid);
// Rows 60 pixels high with the photograph first, 45 pixels wide.
void ConfigureOwnerGrid(TDBGridEh *grid);
// The columns named leave the grid; hosted, inactive keys are not bold.
void ConfigureKeyGrid(TDBGridEh *grid, const QStringList &hiddenColumns, bool hosted);

// The key cells' look, apart for tests (owners: DismissedOwnerCellParams).
void KeyCellParams(TCellParams &params, bool hosted);
