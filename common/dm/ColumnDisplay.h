#pragma once
#include <QString>

#include <functional>

class Field;
class TFCustomDataSet;

// A column's pair of converters: the stored value as users see it, and
// typed text back into the stored value (unset: the text is stored as typed).
struct TColumnConverter
{
    std::function<QString(const Field &)> display;
    std::function<void(Field &, const QString &)> entry;
};

namespace ColumnDisplay {

using CodeName = std::function<QString(int code)>;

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

} // namespace ColumnDisplay

void ApplyConverter(Field *field, const TColumnConverter &converter);
// The column's caption (ids get a single blank: they are technical).
void ApplyColumnLabel(Field *field, const QString &table);
// Binds the captions and converters of the dataset's columns each time it opens (its
// fields are made at the open). A query over the journal view counts as EVENTS.
void BindColumnDisplay(TFCustomDataSet *dataSet);

// Adds the calculated display columns of the table's lists (moments and
// names in the journal, person name forms, change stamps of blobs) before
// the dataset first opens, and fills them for every record.
void AddCalculatedColumns(TFCustomDataSet *dataSet, const QString &table);
