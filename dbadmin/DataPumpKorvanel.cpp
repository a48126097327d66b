// The portable reader's own tables: operators become users with a right
// type each, guards card owners with issued keys, control points panels of
// one portable-reader controller, routes object groups, and readings journal
// rows with one registration event per registration minute.
#include "DataPump.h"

#include "Clock.h"
#include "CommonBridge.h"
#include "CommonConvert.h"
#include "CommonKeys.h"
#include "CommonRights.h"
#include "CommonTime.h"
#include "EFBError.h"

namespace {

// The event number of registration events, and of readings whose source gives none.
// registrationEvent also searches by it, so both uses must keep the same number.
constexpr int eventKorvanel = 91;
constexpr int keyType = 3;
constexpr int readerControllerType = 7;
// Sets the sign bit of the 32-bit column, so a key number stored by storedKeyNumber is negative.
constexpr quint32 storedKeyBit = 0x80000000u;

// The target fields and the source columns they take.
const QHash<QString, QString> &korvanelColumns()
{
    // The lookup is by exact upper-case "TABLE.FIELD". One source column may feed several fields,
    // as Date gives both D and T and Name gives three name parts; korvanelRule then takes the part
    // that belongs to each field.
    static const QHash<QString, QString> columns = {
        {"EVENTS.D", "Date"},         {"EVENTS.T", "Date"},         {"EVENTS.COMMENTTYPE", "DateReg"},
        {"EVENTS.PKEY", "Key"},       {"EVENTS.POBJECT", "IDKR"},   {"EVENTS.PUSER", "KeyReg"},
        {"EVENTS.PCARD", "KeyGuard"}, {"PANELS.PCONTROLLER", "IsKR"}, {"PANELS.PAR11", "Key"},
        {"PANELS.PAR12", "Key"},      {"KEYS.K", "Key"},            {"KEYS.USE", "IsPrBook"},
        {"KEYS.STOPCARD", "IsPrBook"}, {"CARDS.NAME1", "Name"},     {"CARDS.NAME2", "Name"},
        {"CARDS.NAME3", "Name"},      {"CKEYS.PKEY", "Key"},        {"OGOBJS.POGROUP", "PathID"},
        {"OGOBJS.N", "ID"},           {"OGOBJS.POBJECT", "Key"},    {"OGOBJS.PRINTNAME", "Key"},
    };
    return columns;
}

// An empty column counts as not set here, whereas isFlag with false refuses an empty column.
bool flag(const TPumpRow &row, const char *name)
{
    const QVariant value = row.value(QLatin1String(name));
    return !value.isNull() && value.toInt() != 0;
}

// A logical column that is set to the value; an empty one is neither.
TPumpFilter isFlag(const char *name, bool set)
{
    const QString column = QLatin1String(name);
    // The column name is captured as a copy because the filter runs after this function has
    // returned.
    return {QString(), [column, set](const TPumpRow &row) {
                const QVariant value = row.value(column);
                return !value.isNull() && value.toBool() == set;
            }};
}

// Only a text value yields a key text. A number or null gives an empty string, which the callers
// take as "no key text here".
QString keyTextOf(const QVariant &value)
{
    return value.typeId() == QMetaType::QString ? value.toString().trimmed() : QString();
}

// The reader's software writes a key as its eight touch-memory bytes in one
// 16-digit number (the CRC first, the family code last); the key number is
// the serial number between them, as a reader reading that key gives it.
// KEYS keeps it the way Server keeps the keys a portable reader reads: its
// low 32 bits with the top bit set. None when the text is no key.
std::optional<int> storedKeyNumber(const QString &text)
{
    QString serial = text;
    bool ok = false;
    const quint64 bytes = text.toULongLong(&ok, 16);
    // Only a text of exactly 16 digits that parses as hexadecimal is unpacked; another text goes
    // to SetKeyText unchanged.
    if (text.size() == 16 && ok)
        serial = GetKeyText(qint64(bytes), -keyType, 0);
    const qint64 number = SetKeyText(serial, keyType, -1);
    if (number < 0)
        return std::nullopt;
    // The bits above the low 32 are dropped. For example 0x123456789A becomes 0x3456789A, with the
    // top bit 0xB456789A, which is stored as -1269401446.
    return qint32(quint32(number) | storedKeyBit);
}

// The two words of a control point's 16-digit code (PANELS.PAR11, PAR12).
int codeWord(const QString &code, int word)
{
    // "0123456789ABCDEF" splits into "01234567" for word 0 and "89ABCDEF" for word 1. PANELS is
    // filled and controlPointPanel searches through this same function, so a change here must suit
    // both.
    return HexToIntDefW(code.mid(word * 8, 8), 0);
}

// Surname, first name and the rest: split at the first two blanks (or full stops).
QStringList splitFullName(const QString &name)
{
    QString rest = name.trimmed();
    QStringList parts;
    for (int i = 0; i < 2; ++i) {
        // A blank is preferred even when a full stop comes earlier. "Surname N.P." splits at the
        // blank first, then "N.P." at its first stop, which gives "Surname", "N" and "P.".
        int at = rest.indexOf(' ');
        if (at < 0)
            at = rest.indexOf('.');
        if (at < 0)
            break;
        parts << rest.left(at).trimmed();
        rest = rest.mid(at + 1).trimmed();
    }
    parts << rest;
    // At most two splits plus the rest make three parts at most; shorter names are filled up with
    // empty strings, so callers can count on three.
    while (parts.size() < 3)
        parts << QString();
    return parts;
}

} // namespace

// Names the source table and the row filter for a target table; none means that this source has
// nothing for it. Several targets share one source table and differ only in the filter.
std::optional<TDataPump::KorvanelTable> TDataPump::korvanelTable(const QString &target) const
{
    if (target == QLatin1String("EVENTS")) {
        const qint64 first = GetDayNumber(m_options.FirstDay);
        const qint64 last = GetDayNumber(m_options.LastDay);
        return KorvanelTable{QStringLiteral("KRREvs"), {QString(), [first, last](const TPumpRow &row) {
                                                            const int day = GetDayNumber(row.value(QStringLiteral("Date")).toDateTime().date());
                                                            // Both ends belong to the period, so equal first and
                                                            // last days take the readings of that one whole day.
                                                            return day >= first && day <= last;
                                                        }}};
    }
    if (target == QLatin1String("CONTROLS"))
        return KorvanelTable{QStringLiteral("Keys"), {QString(), [](const TPumpRow &row) {
                                                          return flag(row, "IsKR") && flag(row, "IsPrBook");
                                                      }}};
    if (target == QLatin1String("PANELS"))
        return KorvanelTable{QStringLiteral("Keys"), isFlag("IsKR", true)};
    // Both values of IsPrBook are taken and only an empty one is left out; korvanelRule later
    // turns the value into USE and STOPCARD.
    if (target == QLatin1String("KEYS"))
        return KorvanelTable{QStringLiteral("Keys"), {QString(), [](const TPumpRow &row) {
                                                          return !row.value(QStringLiteral("IsPrBook")).isNull();
                                                      }}};
    // USERS and RTYPES must read the same rows in the same order, because a user finds its right
    // type by row number. The same holds for CARDS and CKEYS below, with the opposite flag.
    if (target == QLatin1String("USERS") || target == QLatin1String("RTYPES"))
        return KorvanelTable{QStringLiteral("Users"), isFlag("IsRegister", true)};
    if (target == QLatin1String("CARDS") || target == QLatin1String("CKEYS"))
        return KorvanelTable{QStringLiteral("Users"), isFlag("IsRegister", false)};
    if (target == QLatin1String("OGROUPS"))
        return KorvanelTable{QStringLiteral("Pathes"), {}};
    if (target == QLatin1String("OGOBJS"))
        return KorvanelTable{QStringLiteral("PPathes"), {}};
    return std::nullopt;
}

// A field that is not in the list is read from a source column of its own name.
QString TDataPump::korvanelColumn(const QString &table, const QString &field) const
{
    return korvanelColumns().value(table + '.' + field, field);
}

// Finds the KEYS row of a key text or creates it, and returns its ID. The result is 0 when the
// text is no key or when no row could be read in three rounds.
int TDataPump::keyRowId(const QString &keyText, QString *name)
{
    const std::optional<int> key = storedKeyNumber(keyText);
    if (!key)
        return 0;
    // The insert returns no ID, so a new key takes two rounds: the first finds nothing and
    // inserts, the second selects the new row. An EFBError uses up a round and leads to another
    // try.
    for (int attempt = 0; attempt < 3; ++attempt) {
        try {
            const auto rows = PumpQuery(m_current, QStringLiteral("SELECT ID, NAME FROM Keys WHERE K=?"), {*key});
            if (!rows.isEmpty()) {
                // The name is set only when a row was found; otherwise the caller's string keeps
                // its content.
                if (name)
                    *name = rows[0][1].toString();
                return rows[0][0].toInt();
            }
            PumpQuery(m_current, QStringLiteral("INSERT INTO Keys (Name,K,KType) VALUES (?,?,?)"), {keyText, *key, keyType});
        } catch (const EFBError &) {
        }
    }
    return 0;
}

// Finds or creates the one controller that the panels of the control points hang on, in the same
// select, insert, select rounds as keyRowId. It returns 0 when three rounds bring no row.
int TDataPump::readerControllerId()
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        try {
            const auto rows = PumpQuery(m_current, QStringLiteral("SELECT ID FROM Controls WHERE CType=?"),
                                        {readerControllerType});
            if (!rows.isEmpty())
                return rows[0][0].toInt();
            PumpQuery(m_current,
                      QStringLiteral("INSERT INTO Controls (Name,CType,Par1,Par2,Par11,Par12,Par13,Par14,Par15,Par16,"
                                     "Par17,Par18,Par19) VALUES (?,?,5,300,5000,0,0,0,0,0,0,0,0)"),
                      {GetContTypeNameW(readerControllerType), readerControllerType});
            // This row is not written by the row copying, so the callback is called from here. The
            // test is needed because calling an empty std::function throws.
            if (OnTableCopied)
                OnTableCopied(50);
        } catch (const EFBError &) {
        }
    }
    return 0;
}

// Builds the rights text of an operator from the flags of the source row. Each entry reads
// "id/0/state" and ends with a blank, and the text starts with one, so each entry stands between
// blanks: right 12 with state 2 gives " 12/0/2 ".
QString TDataPump::operatorRights(const TPumpRow &row) const
{
    const bool admin = flag(row, "IsAdmin");
    QString rights = QStringLiteral(" ");
    const auto add = [&](const QString &name, int state = 2) {
        const int id = GetRightIDByName(4, name);
        // A right name that GetRightIDByName answers with a negative number is left out of the
        // text.
        if (id >= 0)
            rights += QStringLiteral("%1/0/%2 ").arg(id).arg(state);
    };
    // A right and the sub-rights of its suffixes.
    const auto addWith = [&](const char *name, std::initializer_list<const char *> suffixes) {
        add(QLatin1String(name));
        for (const char *suffix : suffixes)
            add(QLatin1String(name) + QLatin1String(suffix));
    };
    const auto four = {"_VIEW", "_NEW", "_EDIT", "_DEL"};
    rights += QStringLiteral("5/0/%1 ").arg(admin ? 2 : 3);
    if (admin) {
        for (const char *name : {"RIGHT_CONFIG", "RIGHT_CONFIG_", "RIGHT_HARD"})
            add(QLatin1String(name));
        addWith("RIGHT_PLANS", four);
        addWith("RIGHT_CARDS", {"_", "_VIEW", "_NEW", "_EDIT", "_DEL"});
        addWith("RIGHT_CPHOTO", {"_LOAD", "_SAVE", "_DEL"});
        for (const char *name : {"RIGHT_GROUPS", "RIGHT_FIRMS", "RIGHT_DEPARTS", "RIGHT_POSTS", "RIGHT_FIELDS",
                                 "RIGHT_CARDKEYS", "RIGHT_CKEYS"})
            addWith(name, four);
        addWith("RIGHT_CTYPES", {"_VIEW", "_EDIT"});
        addWith("RIGHT_MAKETS", four);
        add(QStringLiteral("RIGHT_WORKTIME"));
        for (const char *name : {"RIGHT_WGRAPHS", "RIGHT_WDECNAMES", "RIGHT_WDECLINES", "RIGHT_WGDECLINES",
                                 "RIGHT_USERS", "RIGHT_RIGHTS", "RIGHT_TZONES", "RIGHT_OBJECTS"})
            addWith(name, four);
        addWith("RIGHT_EVNAMES", {"_VIEW", "_EDIT"});
        add(QStringLiteral("RIGHT_EVSOUND"));
        addWith("RIGHT_ACTIONS", four);
        for (const char *name : {"RIGHT_BASMAR", "RIGHT_DB_MIGRATION", "RIGHT_DB_OPTIMIZATION", "RIGHT_DB_REINDEX",
                                 "RIGHT_DB_VALIDATION", "RIGHT_DB_BACKUP", "RIGHT_DB_RESTORE", "RIGHT_DB_RECALC",
                                 "RIGHT_DB_PUMP"})
            add(QLatin1String(name));
    }
    // Any one of the three event flags opens viewing and running reports; the two rights added
    // inside for an administrator stay closed to the others.
    if (admin || flag(row, "IsPrEvs") || flag(row, "IsKREvs") || flag(row, "IsKRAEvs")) {
        for (const char *name : {"RIGHT_VISTOR", "RIGHT_REPORTS", "RIGHT_REPORT_VIEW", "RIGHT_REPORTS_REP",
                                 "RIGHT_REPORTS_REP_RUN"})
            add(QLatin1String(name));
        if (admin) {
            add(QStringLiteral("RIGHT_REPORT_EMPTY"));
            add(QStringLiteral("RIGHT_REPORTS_REP_EDIT"));
        }
    }
    if (admin || flag(row, "IsWrite"))
        add(QStringLiteral("RIGHT_HARD_WRITE"));
    if (admin || flag(row, "IsRead"))
        add(QStringLiteral("RIGHT_HARD_READ"));
    if (admin || flag(row, "IsTime"))
        add(QStringLiteral("RIGHT_SERVER_DIAG"));
    const bool edit = admin || flag(row, "IsTableEdit");
    // Grants one area: for an operator the enclosing config right with state 3, then the area
    // itself. An administrator skips the config right because the block above has already given it
    // with state 2.
    const auto area = [&](bool granted, const char *config, const char *name) {
        if (!granted && !admin)
            return;
        if (!admin)
            add(QLatin1String(config), 3);
        if (edit)
            addWith(name, four);
        else
            addWith(name, {"_VIEW"});
    };
    // An operator with only IsPath set gets RIGHT_CONFIG_ with state 3, RIGHT_OGROUPS and
    // RIGHT_OGROUPS_VIEW; with IsTableEdit as well, the _NEW, _EDIT and _DEL rights follow.
    area(flag(row, "IsKRs"), "RIGHT_CONFIG", "RIGHT_HARD");
    area(flag(row, "IsPoints") || flag(row, "IsPrBook"), "RIGHT_CONFIG_", "RIGHT_KEYS");
    area(flag(row, "IsPath"), "RIGHT_CONFIG_", "RIGHT_OGROUPS");
    return rights;
}

void TDataPump::readReaderTables()
{
    if (m_readerTablesRead)
        return;
    // Set before reading, so a table that cannot be opened, or an error on the way, does not start
    // the reading again for the next row.
    m_readerTablesRead = true;
    if (auto registrations = m_source.Open(QStringLiteral("KREvents"), {})) {
        TPumpRow row;
        while (registrations->Next(row)) {
            const QDateTime moment = row.value(QStringLiteral("DateReg")).toDateTime();
            // The first registration of a moment wins; a plain insert would replace it with the
            // last one.
            if (!m_registrations.contains(moment))
                m_registrations.insert(moment, row);
        }
    }
    // The filter must stay the one korvanelTable gives for USERS, because the position in this
    // list stands for the user's row number. Empty keys are added too, so the later positions do
    // not shift.
    if (auto operators = m_source.Open(QStringLiteral("Users"), isFlag("IsRegister", true))) {
        TPumpRow row;
        while (operators->Next(row))
            m_operatorKeys << row.value(QStringLiteral("Key")).toString();
    }
}

QVariant TDataPump::readingColumn(const QString &column, const TPumpRow &row)
{
    // A column of the reading itself goes first; the registrations are read only when the reading
    // lacks it.
    if (row.has(column))
        return row.value(column);
    // The reading names its registration; the registration holds the column.
    readReaderTables();
    return m_registrations.value(row.value(QStringLiteral("DateReg")).toDateTime()).value(column);
}

QVariant TDataPump::operatorNumber(const QVariant &keyReg)
{
    // A number is taken as the user number as it stands, and an empty value stays empty; only text
    // is searched among the operators' keys.
    if (keyReg.typeId() != QMetaType::QString)
        return keyReg.isNull() ? QVariant() : QVariant(keyReg.toInt());
    readReaderTables();
    // The key of the third operator gives 3. An unknown key gives 0, since indexOf returns -1.
    return m_operatorKeys.indexOf(keyReg.toString()) + 1;
}

// Lets a reference through only when this run has stored the row it points at, otherwise it
// refuses the whole source row with the given reason. The table referred to must therefore be
// copied earlier in the same run; one that was not copied has an empty set and refuses everything.
QVariant TDataPump::storedRow(const QString &table, const QVariant &id, const QString &refusal) const
{
    if (!m_storedIds.value(table).contains(id.toInt()))
        throw TRowRefused{refusal};
    return id;
}

// Finds the panel by the two code words that PANELS.PAR11 and PAR12 received, so PANELS must be
// filled before the readings. No code or no match gives 0.
int TDataPump::controlPointPanel(const QString &code)
{
    if (code.isEmpty())
        return 0;
    const auto rows = PumpQuery(m_current, QStringLiteral("SELECT ID FROM Panels WHERE Par11=? and Par12=?"),
                                {codeWord(code, 0), codeWord(code, 1)});
    return rows.isEmpty() ? 0 : rows[0][0].toInt();
}

// Writes the registration event of a minute unless it is there already. User, object and the rest
// come from the fields already mapped in values; a field not yet mapped would be stored as null.
void TDataPump::registrationEvent(const QVariant &moment, const QVariantMap &values)
{
    QDateTime at = moment.toDateTime();
    if (!at.isValid())
        return;
    // Seconds are cut off so that all registrations of a minute meet in one row: 14:05:37 becomes
    // 14:05:00, which is T = 50700000.
    at.setTime(QTime(at.time().hour(), at.time().minute()));
    const int d = GetDayNumber(at.date());
    const int t = at.time().msecsSinceStartOfDay();
    for (int attempt = 0; attempt < 3; ++attempt) {
        try {
            // This query serves twice: it keeps a second event of the same minute out, and after
            // the insert below it confirms the row in the next round and ends the loop.
            if (!PumpQuery(m_current, QStringLiteral("SELECT D, T FROM Events WHERE D=? and T=? and Event=?"),
                           {d, t, eventKorvanel})
                     .isEmpty())
                return;
            // The guard's key, held in PCARD while the reading is mapped, goes into PKey of this
            // event.
            PumpQuery(m_current,
                      QStringLiteral("INSERT INTO Events (D,T,Event,CommentType,PObject,PUser,PComputer,PKey,Application)"
                                     " VALUES (?,?,?,15,?,?,?,?,?)"),
                      {d, t, eventKorvanel, values.value(QStringLiteral("POBJECT")), values.value(QStringLiteral("PUSER")),
                       values.value(QStringLiteral("PCOMPUTER")), values.value(QStringLiteral("PCARD")),
                       values.value(QStringLiteral("APPLICATION"))});
        } catch (const EFBError &) {
        }
    }
}

QVariant TDataPump::readingRule(const QString &field, const QVariant &value, const TPumpRow &row, int rowNumber,
                                QVariantMap &values)
{
    const QString column = korvanelColumn(QStringLiteral("EVENTS"), field);
    // Row 1 is shifted by 10 ms and row 99 by 990 ms, and row 100 starts again at 10 ms. The shift
    // is never 0, which keeps a reading of a whole minute apart from the registration event at
    // that minute. D and T must use the same shift.
    if (field == QLatin1String("D") || field == QLatin1String("T")) {
        // The reader keeps no seconds: readings of one minute lie 10 ms apart.
        const QDateTime moment = value.toDateTime().addMSecs(((rowNumber - 1) % 99) * 10 + 10);
        return field == QLatin1String("D") ? QVariant(GetDayNumber(moment.date()))
                                           : QVariant(moment.time().msecsSinceStartOfDay());
    }
    // The value passed in is not used here, because the operator may stand in the registration and
    // not in the reading; POBJECT and PCARD are fetched the same way.
    if (field == QLatin1String("PUSER"))
        return operatorNumber(readingColumn(column, row));
    if (field == QLatin1String("PCOMPUTER"))
        return value.isNull() ? QVariant(ComputerID) : value;
    if (field == QLatin1String("APPLICATION"))
        return value.isNull() ? QVariant(3) : value;
    if (field == QLatin1String("EVENT"))
        return value.isNull() ? QVariant(eventKorvanel) : value;
    if (field == QLatin1String("POBJECT"))
        return controlPointPanel(keyTextOf(readingColumn(column, row)));
    // The guard's key row is kept here only until COMMENTTYPE is mapped. Without a guard the field
    // is null, while PKEY below gives 0 for a missing key.
    if (field == QLatin1String("PCARD")) {
        const QString guard = keyTextOf(readingColumn(column, row));
        return guard.isEmpty() ? QVariant() : QVariant(keyRowId(guard));
    }
    if (field == QLatin1String("PKEY")) {
        const QString key = keyTextOf(value);
        return key.isEmpty() ? QVariant(0) : QVariant(keyRowId(key));
    }
    // Must be mapped after the fields that registrationEvent reads. The value is the
    // registration's moment and is used up by that event, so the reading keeps neither a comment
    // type nor the guard's key.
    if (field == QLatin1String("COMMENTTYPE")) {
        registrationEvent(value, values);
        values[QStringLiteral("PCARD")] = QVariant();
        return QVariant();
    }
    return value;
}

QVariant TDataPump::korvanelRule(const QString &table, const QString &field, const QVariant &value,
                                 const TPumpRow &row, int rowNumber, QVariantMap &values)
{
    if (table == QLatin1String("EVENTS"))
        return readingRule(field, value, row, rowNumber, values);
    const QString key = table + '.' + field;
    // The source's own number goes first, else the row's number counts. Rows of paired tables
    // match through this fallback: the fourth operator without an ID gets 4 in both RTYPES and
    // USERS.
    const auto orRow = [&](const QVariant &v) { return v.isNull() ? QVariant(rowNumber) : v; };
    const QString keyText = keyTextOf(value);
    if (key == QLatin1String("PANELS.ID") || key == QLatin1String("USERS.ID") || key == QLatin1String("RTYPES.ID")
        || key == QLatin1String("KEYS.ID") || key == QLatin1String("CARDS.ID") || key == QLatin1String("OGOBJS.N"))
        return orRow(value);
    // An operator's right type and a guard's card are the rows of the same
    // number; one the current database refused would be somebody else's.
    if (key == QLatin1String("USERS.PRIGHTTYPE"))
        return storedRow(QStringLiteral("RTYPES"), orRow(value), QStringLiteral("тип прав оператора не перенесен"));
    if (key == QLatin1String("CKEYS.PCARD"))
        return storedRow(QStringLiteral("CARDS"), orRow(value), QStringLiteral("владелец ключа не перенесен"));
    // The value only shows that the flag is filled in; the number stored is the ID of the shared
    // controller.
    if (key == QLatin1String("PANELS.PCONTROLLER"))
        return value.isNull() ? QVariant(0) : QVariant(readerControllerId());
    if (key == QLatin1String("PANELS.PTYPE"))
        return value.isNull() ? QVariant(11) : value;
    if (key == QLatin1String("PANELS.ADDR"))
        return value.isNull() ? QVariant(1) : value;
    if (key == QLatin1String("PANELS.PAR2"))
        return value.isNull() ? QVariant(10) : value;
    // The last digit of the field name picks the word: PAR11 takes the first eight digits of the
    // code, PAR12 the last eight.
    if (key == QLatin1String("PANELS.PAR11") || key == QLatin1String("PANELS.PAR12"))
        return codeWord(keyText, field.endsWith('1') ? 0 : 1);
    if (key == QLatin1String("RTYPES.RIGHTS"))
        return operatorRights(row);
    if (key == QLatin1String("RTYPES.DRIGHTS"))
        return value.isNull() ? QVariant(Now()) : QVariant(value.toDateTime().addSecs(60));
    if (key == QLatin1String("KEYS.KTYPE"))
        return value.isNull() ? QVariant(keyType) : value;
    if (key == QLatin1String("KEYS.K")) {
        const std::optional<int> number = storedKeyNumber(keyText);
        return number ? QVariant(*number) : QVariant();
    }
    // USE and STOPCARD come from the same source column and change together: set gives 5 and "T",
    // not set gives 4 and "F".
    if (key == QLatin1String("KEYS.USE"))
        return value.isNull() ? QVariant() : QVariant(value.toInt() ? 5 : 4);
    if (key == QLatin1String("KEYS.STOPCARD"))
        return value.isNull() ? QVariant() : QVariant(value.toBool() ? QStringLiteral("T") : QStringLiteral("F"));
    // The size test admits only NAME with one more character, whose digit is the part's number:
    // NAME3 takes index 2. An index outside the three parts gives an empty string.
    if (table == QLatin1String("CARDS") && field.startsWith(QLatin1String("NAME")) && field.size() == 5)
        return value.isNull() ? QVariant() : QVariant(splitFullName(value.toString()).value(field.right(1).toInt() - 1));
    if (key == QLatin1String("CARDS.DCREATE"))
        return value.isNull() ? QVariant(Now()) : value;
    // A key text becomes the ID of its KEYS row, which keyRowId creates when it is missing; a
    // value that is not text passes unchanged.
    if (key == QLatin1String("CKEYS.PKEY") || key == QLatin1String("OGOBJS.POBJECT"))
        return keyText.isEmpty() ? value : QVariant(keyRowId(keyText));
    if (key == QLatin1String("OGROUPS.RES1"))
        return value.isNull() ? QVariant(1) : value;
    if (key == QLatin1String("OGOBJS.OBJECTTYPE"))
        return value.isNull() ? QVariant(30) : value;
    if (key == QLatin1String("OGOBJS.PRINTNAME") && (value.isNull() || !keyText.isEmpty())) {
        // The number in the name of the control point's key; else the row's number.
        QString name;
        if (!keyText.isEmpty())
            keyRowId(keyText, &name);
        // The name stays empty when there is no key text or no key row was found. A result of 0
        // counts as no number, and the row's number is printed instead.
        const int number = StrToIntEx(name);
        return QString::number(number ? number : rowNumber);
    }
    return value;
}
