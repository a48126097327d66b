#pragma once
#include "Field.h"

#include <QString>

#include <functional>

class DataSet;
class TFCustomDataSet;

// A column's pair of converters: the stored value as users see it, and
// typed text back into the stored value (unset: the text is stored as typed).
struct TColumnConverter
{
    std::function<QString(const Field &)> display;
    std::function<void(Field &, const QString &)> entry;
    bool showsName = false; // a code shown by its name: aligned as text, not as a number
    // A stored value in the form typed (the bounds of a refused value); unset: the number.
    std::function<QString(const Field &, qint64)> valueText = {};
};

namespace ColumnDisplay {

using CodeName = std::function<QString(int code)>;

// A yes/no column's flag in either stored form ('T', 't', 'Y', 'y' or non-zero).
bool IsYes(const Field &field);

// A code shown by its name in one of the library's name tables; entry takes
// the first code whose name equals the text in any case, and keeps the value
// when none does. With zeroForUnnamed a code without a name shows code 0's.
TColumnConverter CodeByName(const CodeName &name, bool zeroForUnnamed = false);
// Events and comment types: every code up to the last the program knows,
// with gaps; a null value shows code 0's name.
TColumnConverter SparseCodeByName(const CodeName &name, const std::function<int()> &count);
// Yes/no in either stored form: 'T'/'F' for text columns, 1/0 for integers.
TColumnConverter YesNo();
// Day numbers as "dd.MM.yyyy".
TColumnConverter DayNumber();
// A holiday's day number: "dd.MM" for a yearly one, "dd.MM.yyyy" for a one-off date.
TColumnConverter HolidayDate();
// Milliseconds since midnight as "hh:mm:ss".
TColumnConverter MsTime();
// A TIME column as "hh:mm:ss".
TColumnConverter TimeOfDay();
// Thousandths as a decimal number in the locale's form (500 is "0,5").
TColumnConverter Thousandths();
// Seconds as the library's duration text in the field's edit mask.
TColumnConverter Duration();
TColumnConverter IPAddress();
// Two hexadecimal digits.
TColumnConverter PanelAddress();
// A key number in the form of the key type held by keyTypeField of the same row.
TColumnConverter KeyNumber(const QString &keyTypeField);
// Bullets for every character; PINs show as digits while their row is edited.
TColumnConverter Masked();
// An operator's password: bullets, and the typed password stored as its salted hash.
TColumnConverter Password();
// A personnel number: 0 shows empty.
TColumnConverter PersonnelNumber();
// Always empty (pictures, sounds and text lists in grids).
TColumnConverter Nothing();
// Shown plain; an empty entry restores the column's default.
TColumnConverter IntegerOrDefault();
// A reaction's hot key: the key code plus 0x2000 Shift, 0x4000 Ctrl,
// 0x8000 Alt, shown as "Ctrl+F5"; an empty entry restores the default.
TColumnConverter ShortCut();
// A text blob shown through the record cache, keyed by the row id in
// idField and the blob's change stamp in stampField (a lookup field of a
// blob: the looked-up row's id and stamp, as the dataset shows them).
TColumnConverter CachedText(const QString &stampField, const QString &idField = QStringLiteral("ID"));
// A time zone's name (the value of a lookup field over TZONES by keyField):
// 0 is the library's zone 2, a null key "no" (nullIsNo) or zone 2 too, a
// zone without a name text 9910.
TColumnConverter TimeZoneName(const QString &keyField, bool nullIsNo);

// Columns of PDEVICES whose form follows the model of the device's panel:
// the address by device type (inputs and outputs by port name, others
// counted from 1), the exit button's input port (0: none), times in the
// model's quanta ("%.1f" seconds).
TColumnConverter DeviceAddress();
TColumnConverter ExitButtonPort();
TColumnConverter TimeQuanta();
// PANELS.PAR11 of a reader panel (type 11): 16 hexadecimal digits, the
// first eight in PAR11 and the last eight in PAR12.
TColumnConverter ReaderIdentity();
// The address of the device with that id, shown as its own row shows it
// (the "Порт" column of the links between devices); empty when it is gone.
QString LinkedDeviceAddress(const DataSet &dataSet, int deviceId);

} // namespace ColumnDisplay

void ApplyConverter(Field *field, const TColumnConverter &converter);
// The stored values the table's number column takes, when the data module
// bounds it (the Parts' ranges of the hardware and layout columns).
std::optional<Field::TValueRange> ColumnRange(const QString &table, const QString &column);
// The column's caption (ids get a single blank: they are technical).
void ApplyColumnLabel(Field *field, const QString &table);
// The caption of a table's column; the column's name when it has none.
QString ColumnCaption(const QString &table, const QString &column);
// Binds the captions and converters of the dataset's columns each time it opens (its
// fields are made at the open). A query dataset names the table it reads (default: EVENTS).
void BindColumnDisplay(TFCustomDataSet *dataSet, const QString &queryTable = QStringLiteral("EVENTS"));

// Adds the calculated display columns of the table's lists (moments and
// names in the journal, person name forms, change stamps of blobs) before
// the dataset first opens, and fills them for every record.
void AddCalculatedColumns(TFCustomDataSet *dataSet, const QString &table);

// Fills the extra card-field columns of the current record from a FIELDS
// text (comma text of items: eight hexadecimal digits naming the column,
// then its value). An item of id "00000000" goes to the notes field, when
// given. Only while the dataset calculates automatically.
void TableCalcAddFields(DataSet &dataSet, const QString &fieldsText, Field *notes = nullptr);
