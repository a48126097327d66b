/*
 * Builds the converters that turn stored column values into what the operator reads, and typed
 * text back into stored values. Each factory returns a bundle of closures, and ApplyConverter
 * hangs them on a field as its text handlers. Entry closures commonly follow one path: blank text
 * restores the column's default, text that cannot be understood goes to refuse(), which throws
 * before the field is touched, and the rest is converted and stored. A closure left empty means
 * that the field keeps the behaviour it had.
 */
#include "ColumnDisplay.h"

#include "ColumnDefaults.h"
#include "CommonBridge.h"
#include "CommonConvert.h"
#include "CommonKeys.h"
#include "CommonNames.h"
#include "CommonShortcuts.h"
#include "CommonTime.h"
#include "CommonTexts.h"
#include "EInputError.h"
#include "HolidayDates.h"
#include "DatasetRoutines.h"
#include "FTable.h"
#include "Field.h"
#include "FieldCache.h"
#include "PasswordHash.h"
#include "RussianNumbers.h"

#include <QKeySequence>
#include <QRegularExpression>

#include <cmath>

namespace ColumnDisplay {

namespace {

const QString dateFormat = QStringLiteral("dd.MM.yyyy");
const QString yearlyFormat = QStringLiteral("dd.MM");
const QString timeFormat = QStringLiteral("hh:mm:ss");

// Flags are kept in text columns in some tables and in numeric ones in others; this decides
// between "T"/"F" and 1/0.
bool isTextColumn(const Field &field)
{
    return field.dataType() == FieldType::String;
}

// The masked text with its placeholders removed; empty restores the default
// and answers false.
bool takeTyped(Field &field, const QString &text, QString &typed)
{
    // On false the field has already been given its default, so the caller must return without
    // setting anything.
    typed = GetMaskDateW(text).trimmed();
    if (!typed.isEmpty())
        return true;
    SetColumnDefault(&field);
    return false;
}

// What the operator typed cannot stand: told in his words with what to type.
enum class Expected { Time, Date, Number, Hex, KeyNumber, HotKey, ListItem, IPAddress };

// Must stay noreturn: timeOf() ends with this call and has no value to return after it, and the
// entry closures go on to use the parsed value without another check.
[[noreturn]] void refuse(const QString &text, Expected what)
{
    QString hint;
    switch (what) {
    case Expected::Time: hint = QStringLiteral("такого времени нет.\nВведите время в виде ЧЧ:ММ, например 08:30."); break;
    case Expected::Date: hint = QStringLiteral("такой даты нет.\nВведите дату в виде ДД.ММ.ГГГГ, например 31.12.2026."); break;
    case Expected::Number: hint = QStringLiteral("не число.\nВведите число."); break;
    case Expected::Hex: hint = QStringLiteral("не шестнадцатеричное число.\nВведите цифры 0–9 и буквы A–F."); break;
    case Expected::KeyNumber: hint = QStringLiteral("не номер ключа.\nВведите номер ключа."); break;
    case Expected::HotKey: hint = QStringLiteral("не клавиша.\nВведите цифру, букву или F1-F24."); break;
    case Expected::ListItem: hint = QStringLiteral("такого значения нет в списке.\nВыберите значение из списка."); break;
    case Expected::IPAddress:
        hint = QStringLiteral("такого IP-адреса нет.\nВведите четыре числа от 0 до 255 через точку, например 192.168.1.20.");
        break;
    }
    // Both arguments are filled in by one arg() call, so a "%2" typed by the operator is quoted as
    // it stands and not replaced by the hint.
    throw EInputError(QStringLiteral("«%1» — %2").arg(text, hint));
}

QTime timeOf(const QString &text)
{
    // The first format that fits wins. Seconds may be left out and count as zero, so 08:30 becomes
    // 08:30:00; 25:00 fits none of the formats and is refused.
    for (const QString &format : {timeFormat, QStringLiteral("hh:mm"), QStringLiteral("h:mm:ss"), QStringLiteral("h:mm")}) {
        const QTime time = QTime::fromString(text, format);
        if (time.isValid())
            return time;
    }
    refuse(text, Expected::Time);
}

bool isEditing(const Field &field)
{
    return IsInserting(field.dataSet()) || field.dataSet()->state() == DataSetState::Edit;
}

// The keys a hot key may use: digits, letters and F1 to F24.
bool isHotKey(Qt::Key key)
{
    return (key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z)
        || (key >= Qt::Key_F1 && key <= Qt::Key_F24);
}

} // namespace

// In a text column only T and Y, in either case, mean yes; any other text, blank included, means
// no. In a numeric column any value but zero is yes.
bool IsYes(const Field &field)
{
    if (!isTextColumn(field))
        return field.asInteger() != 0;
    const QString flag = field.asString().trimmed();
    return flag == "T" || flag == "t" || flag == "Y" || flag == "y";
}

// With zeroForUnnamed, a stored code that has no name is shown under the name of code 0. A null
// field stays blank either way, and the stored code itself is not changed by being shown.
TColumnConverter CodeByName(const CodeName &name, bool zeroForUnnamed)
{
    return {[name, zeroForUnnamed](const Field &field) {
                const QString text = FieldCodeToText(&field, name);
                return text.isEmpty() && zeroForUnnamed && !field.isNull() ? name(0) : text;
            },
            // A name typed that no code bears would else be dropped unseen.
            [name](Field &field, const QString &text) {
                // Blank text leaves the field as it was; it does not restore the default as many
                // other converters do.
                const QString typed = text.trimmed();
                if (!typed.isEmpty() && !FieldTextToCode(&field, typed, name))
                    refuse(typed, Expected::ListItem);
            },
            true};
}

// For numberings with gaps. Entry tries the codes from 0 up to count() - 1 and stores the first
// whose name equals the text, ignoring case. The count is taken anew at each entry, so a list that
// has grown is searched in full.
TColumnConverter SparseCodeByName(const CodeName &name, const std::function<int()> &count)
{
    return {[name](const Field &field) { return name(field.asInteger()); },
            [name, count](Field &field, const QString &text) {
                for (int code = 0, n = count(); code < n; ++code)
                    if (name(code).compare(text, Qt::CaseInsensitive) == 0 && !text.isEmpty()) {
                        field.setValue(code);
                        return;
                    }
            },
            true};
}

// Null is a third state, shown as blank and distinct from no.
TColumnConverter YesNo()
{
    return {[](const Field &field) { return field.isNull() ? QString() : GetNoYesW(IsYes(field)); },
            [](Field &field, const QString &text) {
                if (text.trimmed().isEmpty()) {
                    SetColumnDefault(&field);
                    return;
                }
                // Only the word for yes is compared; any other non-blank text is stored as no.
                const bool yes = text.trimmed().compare(GetNoYesW(true), Qt::CaseInsensitive) == 0;
                field.setValue(isTextColumn(field) ? QVariant(yes ? "T" : "F") : QVariant(yes ? 1 : 0));
            },
            true};
}

// The column holds an integer day number. GetDateTime and GetDayNumber are used as a pair for the
// two directions and must count from the same day.
TColumnConverter DayNumber()
{
    return {[](const Field &field) {
                return field.isNull() ? QString() : GetDateTime(field.asInteger(), 0).date().toString(dateFormat);
            },
            [](Field &field, const QString &text) {
                QString typed;
                if (!takeTyped(field, text, typed))
                    return;
                // A date the calendar lacks, such as 31.02.2026, parses as invalid and is refused
                // rather than moved into March.
                const QDate date = QDate::fromString(typed, dateFormat);
                if (!date.isValid())
                    refuse(typed, Expected::Date);
                field.setValue(GetDayNumber(date));
            }};
}

// One integer column holds both single dates and yearly ones, and IsYearlyHoliday tells them apart
// by the value. Entry tries the full date first: 01.05.2026 is stored for that year alone, while
// 01.05 becomes a yearly day.
TColumnConverter HolidayDate()
{
    return {[](const Field &field) {
                if (field.isNull())
                    return QString();
                const int d = field.asInteger();
                return GetDateOfDay(d).toString(IsYearlyHoliday(d) ? yearlyFormat : dateFormat);
            },
            [](Field &field, const QString &text) {
                QString typed;
                if (!takeTyped(field, text, typed))
                    return;
                if (const QDate date = QDate::fromString(typed, dateFormat); date.isValid()) {
                    field.setValue(GetDayNumber(date));
                    return;
                }
                // A day and month alone: every year (29 February cannot recur).
                const QDate day = QDate::fromString(typed + QStringLiteral(".2000"), dateFormat);
                // 2000 is a leap year, so 29.02 is a valid QDate at this point; refusing it rests
                // on YearlyHolidayDay giving nullopt. Text that is no date at all ends in the same
                // refusal.
                const std::optional<int> yearly = day.isValid() ? YearlyHolidayDay(day) : std::nullopt;
                if (!yearly)
                    refuse(typed, Expected::Date);
                field.setValue(*yearly);
            }};
}

// Milliseconds since midnight: 30600000 is shown as 08:30:00, and typing 08:30 stores 30600000.
// QTime wraps at midnight, so a stored 90000000 (25 hours) would read 01:00:00.
TColumnConverter MsTime()
{
    return {[](const Field &field) {
                return field.isNull() ? QString() : QTime(0, 0).addMSecs(field.asInteger()).toString(timeFormat);
            },
            [](Field &field, const QString &text) {
                QString typed;
                if (takeTyped(field, text, typed))
                    field.setValue(timeOf(typed).msecsSinceStartOfDay());
            }};
}

// For columns that hold a real time value, where MsTime is for integers. Entry accepts the same
// forms, as both go through timeOf().
TColumnConverter TimeOfDay()
{
    return {[](const Field &field) { return field.isNull() ? QString() : field.value().toTime().toString(timeFormat); },
            [](Field &field, const QString &text) {
                QString typed;
                if (takeTyped(field, text, typed))
                    field.setValue(timeOf(typed));
            }};
}

// The column holds an integer a thousand times the number shown: 1500 stands for one and a half.
// The last closure formats a bare value in the same way, so a number that is not in the field,
// such as 1000, can be worded as the column would show it.
TColumnConverter Thousandths()
{
    const auto text = [](qint64 value) {
        return RussianNumber(value / 1000.0);
    };
    return {[text](const Field &field) { return field.isNull() ? QString() : text(field.asInteger()); },
            [](Field &field, const QString &text) {
                if (text.trimmed().isEmpty()) {
                    SetColumnDefault(&field);
                    return;
                }
                // Zero is a valid entry, so the test is for a missing number, not for a zero one.
                // The product is then rounded, not cut, because a decimal fraction times 1000 can
                // land just below the whole number meant. A half goes to the even side: 2.5
                // thousandths are stored as 2.
                const std::optional<double> number = ReadRussianNumber(text);
                if (!number)
                    refuse(text, Expected::Number);
                // The default rounding mode takes halves to the even neighbour.
                field.setValue(qint64(std::nearbyint(*number * 1000)));
            },
            false, [text](const Field &, qint64 value) { return text(value); }};
}

// The field's edit mask decides how the number is read as a duration. Both directions use the same
// mask, so changing it on a column changes the meaning of what is typed.
TColumnConverter Duration()
{
    return {[](const Field &field) {
                return field.isNull() ? QString() : GetDurationI(field.asInteger(), field.editMask());
            },
            [](Field &field, const QString &text) {
                QString typed;
                if (takeTyped(field, text, typed))
                    field.setValue(SetDurationI(typed, field.editMask()));
            }};
}

// Blank text is stored as address 0 here, without asking for the column's default.
TColumnConverter IPAddress()
{
    return {[](const Field &field) { return field.isNull() ? QString() : IntToIP4(field.asInteger()); },
            [](Field &field, const QString &text) {
                // 0 is also the answer to text that is no address: only
                // "0.0.0.0" itself (or nothing) stands for it.
                const QString typed = text.trimmed();
                const int address = IP4ToInt(typed);
                if (address == 0 && !typed.isEmpty() && typed != QLatin1String("0.0.0.0"))
                    refuse(typed, Expected::IPAddress);
                field.setValue(address);
            }};
}

TColumnConverter PanelAddress()
{
    // Shows the low byte as two hexadecimal digits: 10 gives 0A, and so does 266, since higher
    // bits are masked off.
    const auto hex = [](qint64 value) { return QStringLiteral("%1").arg(value & 0xFF, 2, 16, QChar('0')).toUpper(); };
    return {[hex](const Field &field) { return field.isNull() ? QString() : hex(field.asInteger()); },
            [](Field &field, const QString &text) {
                // Stricter than toLongLong(), which would also take a sign or a 0x prefix. Eight
                // digits at most cannot overflow the 64-bit result. Typing 1F stores 31.
                static const QRegularExpression digits(QStringLiteral("^[0-9A-Fa-f]{1,8}$"));
                if (text.trimmed().isEmpty())
                    SetColumnDefault(&field);
                else if (!digits.match(text.trimmed()).hasMatch())
                    refuse(text, Expected::Hex);
                else
                    field.setValue(text.trimmed().toLongLong(nullptr, 16));
            },
            false, [hex](const Field &, qint64 value) { return hex(value); }};
}

// How a key is written depends on its type, which is read from another column of the same record
// at each call. The dataset must therefore contain keyTypeField, and the type has to be set before
// a key is typed, or the text is read by the old type's rules.
TColumnConverter KeyNumber(const QString &keyTypeField)
{
    const auto keyType = [keyTypeField](const Field &field) {
        return field.dataSet()->fieldByName(keyTypeField)->asInteger();
    };
    return {[keyType](const Field &field) {
                return field.isNull() ? QString() : GetKeyText(field.asLargeInt(), keyType(field), -1);
            },
            [keyType](Field &field, const QString &text) {
                const qint64 key = SetKeyText(text.trimmed(), keyType(field), -1);
                // A negative result is the sign that the text is no key of this type, so zero is
                // accepted.
                if (key < 0)
                    refuse(text, Expected::KeyNumber);
                field.setValue(key);
            }};
}

// Shows the real text while the record is being inserted or edited, so that it can be corrected,
// and otherwise one bullet per character. With no entry closure, typed text takes the field's
// usual way in.
TColumnConverter Masked()
{
    return {[](const Field &field) {
                const QString text = field.asString();
                return isEditing(field) ? text : QString(text.size(), QChar(0x2022));
            },
            {}};
}

// The bullets match the length of the stored text, not of the password typed, because entry puts
// the result of HashPassword into the field. Unlike Masked, it keeps the bullets during editing as
// well.
TColumnConverter Password()
{
    return {[](const Field &field) { return QString(field.asString().size(), QChar(0x2022)); },
            [](Field &field, const QString &text) { field.setValue(HashPassword(text)); }};
}

// Zero stands for no number and is shown as blank.
TColumnConverter PersonnelNumber()
{
    return {[](const Field &field) { return field.asInteger() == 0 ? QString() : field.asString(); }, {}};
}

// For columns such as PHOTO and SOUND, whose contents are not to appear as text in a cell.
TColumnConverter Nothing()
{
    return {[](const Field &) { return QString(); }, {}};
}

TColumnConverter IntegerOrDefault()
{
    return {{}, [](Field &field, const QString &text) {
                bool ok = false;
                const qint64 number = text.trimmed().toLongLong(&ok);
                // Blank text must be tested before ok, because toLongLong() fails on it too and it
                // would be refused instead of restoring the default.
                if (text.trimmed().isEmpty())
                    SetColumnDefault(&field);
                else if (!ok)
                    refuse(text, Expected::Number);
                else
                    field.setValue(number);
            }};
}

// The column holds a key with its modifiers as a 16-bit value, which ShortcutKey and ShortcutValue
// translate from and to Qt's form. PortableText keeps the wording the same whatever the interface
// language.
TColumnConverter ShortCut()
{
    return {[](const Field &field) {
                const QKeyCombination key = ShortcutKey(quint16(field.asInteger()));
                // A stored value whose key is outside the permitted set is shown as blank but
                // stays in the field.
                if (field.isNull() || !isHotKey(key.key()))
                    return QString();
                return QKeySequence(key).toString(QKeySequence::PortableText);
            },
            [](Field &field, const QString &text) {
                if (text.trimmed().isEmpty()) {
                    SetColumnDefault(&field);
                    return;
                }
                const QKeySequence sequence = QKeySequence::fromString(text.trimmed(), QKeySequence::PortableText);
                // The count is tested first, so sequence[0] is read only when there is exactly one
                // combination; a chain like "Ctrl+K, Ctrl+C" is refused. Modifiers are not
                // examined, so Ctrl+F5 passes as F5 does.
                if (sequence.count() != 1 || !isHotKey(sequence[0].key()))
                    refuse(text, Expected::HotKey);
                field.setValue(int(ShortcutValue(sequence[0])));
            },
            true};
}

// Fetches a long text through the file cache, identified by the record's id and the time stamp in
// stampField, so a new stamp asks for a new version of the text.
TColumnConverter CachedText(const QString &stampField, const QString &idField)
{
    return {[stampField, idField](const Field &field) {
                const DataSet *dataSet = field.dataSet();
                const Field *id = dataSet->findField(idField);
                const Field *stamp = dataSet->findField(stampField);
                // A query may leave out the id or the stamp; the text is then read straight from
                // the field.
                if (!id || !stamp)
                    return field.asString();
                QStringList lines;
                GetFieldTextCacheFile(const_cast<Field *>(&field), id->asInteger(), &lines, stamp->asDateTime(), false);
                return lines.join(QLatin1Char('\n'));
            },
            {}};
}

// The displayed column holds a name, but the key column beside it decides first: null may mean no,
// zero has a fixed name of its own, and only then does the name count. A key whose name is blank
// gets a stock text. The dataset must contain keyField.
TColumnConverter TimeZoneName(const QString &keyField, bool nullIsNo)
{
    return {[keyField, nullIsNo](const Field &field) {
                const Field *key = field.dataSet()->fieldByName(keyField);
                if (key->isNull() && nullIsNo)
                    return GetNoYesW(false);
                if (key->asInteger() == 0)
                    return GetTimeZoneName(2);
                const QString name = field.asString().trimmed();
                return name.isEmpty() ? GetStr(9910) : name;
            },
            {}};
}

} // namespace ColumnDisplay

// Replaces only the parts the converter supplies, so a second converter is laid over the first:
// one without an entry closure keeps the earlier onSetText. A false showsName leaves the alignment
// alone and does not reset it.
void ApplyConverter(Field *field, const TColumnConverter &converter)
{
    if (converter.display)
        field->onGetText = converter.display;
    if (converter.entry)
        field->onSetText = converter.entry;
    if (converter.showsName)
        field->setAlignment(Qt::AlignLeft);
    if (converter.valueText)
        field->onValueText = converter.valueText;
}
