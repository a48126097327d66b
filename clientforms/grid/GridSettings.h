#pragma once
#include <QString>

class TDBGridEh;
class TReg;

// A grid's layout per user under <key>\<grid name> (the key is usually the
// form's: <program key>\<form>\<user id>): "Name" (its hint), "SortBy" (its
// table's order), "CRC", the option Booleans "ColLines", "RowLines",
// "Titles", "Indicator", "Color", "TColor", "RowsHeight", "DefRowsHeight",
// the fonts under \Font and \TFont, and per column under \<field name>:
// "Width", "Visible", "Index", "Color", "TColor", "TCaption", "TDefCaption",
// "DefWidth" and its fonts. A grid without an object name is neither stored
// nor restored. Without a registry object the routines use one of their own;
// TMemRegistry works as well (callers then pass an empty key).

// Applies the common grid settings, then, unless the layout the grid has
// now matches the stored fingerprint, the stored layout. On first use it
// only records the fingerprint and the designed captions, widths and row height.
void LoadGridSettings(TDBGridEh *grid, const QString &key, TReg *reg = nullptr);
// Writes "Name" and "SortBy", and the whole layout when its fingerprint changed.
void SaveGridSettings(TDBGridEh *grid, const QString &key, TReg *reg = nullptr);
// The fingerprint of the grid's layout as it is now.
int GetGridCRC(const TDBGridEh *grid);
