#pragma once
// The journal grid of the monitor's live list: the shared grid over
// TableVistor with the form's columns and the journal look (colours, rows
// of dismissed owners struck out, the owner's photograph read from the
// cards table), and the extra card-field columns.
class DataSet;
class TDBGridEh;
class TEventList;
class TFTable;
struct TCellParams;
class QColor;
class QDateTime;
class QLabel;
class QWidget;

// The grid with its columns: the photo, date, time and event shown, the
// others hidden until the operator shows them.
TDBGridEh *CreateEventGrid(QWidget *parent, TEventList &events);

// The journal look; photographs and extra fields come from `cards` (the
// owners' table with PHOTO, FIELDS and DFIELDS), which must be open.
void ConfigureEventGrid(TDBGridEh *grid, TEventList &events, TFTable *cards);

// The look of a cell of the live list: the journal's (colours, dismissed
// owners, pictures), the current row bold, and the other coloured rows on a
// lightened colour in the grid's font colour, so the current event stands out.
void EventGridCellParams(const TDBGridEh &grid, TCellParams &params);
QColor LightenedRowColor(const QColor &colour);

// Gives TableVistor and the grid one field and column per extra card field
// (FIELDS table) and drops those of fields that are gone. The rows shown
// stay, and so does the current one.
void ExtraFieldsAfterRefresh(TEventList &events, TDBGridEh *grid, TFTable *tableFields);

// The owner's photograph (of the change stamp given) from `cards` into the
// picture of the current event; no owner or no photograph clears it.
void ShowOwnerPhoto(QLabel *picture, TFTable *cards, int owner, const QDateTime &stamp);
