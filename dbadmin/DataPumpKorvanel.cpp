// The portable reader's own tables: operators become users with a right
// type each, guards card owners with issued keys, control points panels of
// one portable-reader controller, routes object groups, and readings journal
// rows with one registration event per registration minute.
#include "DataPump.h"

#include "Clock.h"
#include "CommonBridge.h"
#include "CommonKeys.h"
#include "CommonRights.h"
#include "CommonTime.h"
#include "EFBError.h"

namespace {

constexpr int eventKorvanel = 91;
constexpr int keyType = 3;
constexpr int readerControllerType = 7;

bool flag(const TPumpRow &row, const char *name)
{
    const QVariant value = row.value(QLatin1String(name));
    return !value.isNull() && value.toInt() != 0;
}

TPumpFilter isFlag(const char *name, bool set)
{
    const QString column = QLatin1String(name);
    return {QString(), [column, set](const TPumpRow &row) { return row.value(column).toBool() == set; }};
}

// Surname, first name and the rest: split at the first two blanks (or full stops).
QStringList splitFullName(const QString &name)
{
    QString rest = name.trimmed();
    QStringList parts;
    for (int i = 0; i < 2; ++i) {
        int at = rest.indexOf(' ');
        if (at < 0)
            at = rest.indexOf('.');
        if (at < 0)
            break;
        parts << rest.left(at).trimmed();
        rest = rest.mid(at + 1).trimmed();
    }
    parts << rest;
    while (parts.size() < 3)
        parts << QString();
    return parts;
}

} // namespace

std::optional<TDataPump::KorvanelTable> TDataPump::korvanelTable(const QString &target) const
{
    if (target == QLatin1String("EVENTS")) {
        const qint64 first = GetDayNumber(m_options.FirstDay);
        const qint64 last = GetDayNumber(m_options.LastDay);
        return KorvanelTable{QStringLiteral("KRREvs"), {QString(), [first, last](const TPumpRow &row) {
                                                            const int day = GetDayNumber(row.value(QStringLiteral("Date")).toDateTime().date());
                                                            return day >= first && day <= last;
                                                        }}};
    }
    if (target == QLatin1String("CONTROLS"))
        return KorvanelTable{QStringLiteral("Keys"), {QString(), [](const TPumpRow &row) {
                                                          return flag(row, "IsKR") && flag(row, "IsPrBook");
                                                      }}};
    if (target == QLatin1String("PANELS"))
        return KorvanelTable{QStringLiteral("Keys"), isFlag("IsKR", true)};
    if (target == QLatin1String("KEYS"))
        return KorvanelTable{QStringLiteral("Keys"), {}};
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

int TDataPump::keyRowId(const QString &keyText, QString *name)
{
    const qint64 key = SetKeyText(keyText, keyType, -1);
    for (int attempt = 0; attempt < 3; ++attempt) {
        try {
            const auto rows = PumpQuery(m_current, QStringLiteral("SELECT ID, NAME FROM Keys WHERE K=?"), {key});
            if (!rows.isEmpty()) {
                if (name)
                    *name = rows[0][1].toString();
                return rows[0][0].toInt();
            }
            if (keyText.isEmpty())
                return 0;
            PumpQuery(m_current, QStringLiteral("INSERT INTO Keys (Name,K,KType) VALUES (?,?,?)"), {keyText, key, keyType});
        } catch (const EFBError &) {
        }
    }
    return 0;
}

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
            if (OnTableCopied)
                OnTableCopied(50);
        } catch (const EFBError &) {
        }
    }
    return 0;
}

QString TDataPump::operatorRights(const TPumpRow &row) const
{
    const bool admin = flag(row, "IsAdmin");
    QString rights = QStringLiteral(" ");
    const auto add = [&](const QString &name, int state = 2) {
        const int id = GetRightIDByName(4, name);
        if (id >= 0)
            rights += QStringLiteral("%1/0/%2 ").arg(id).arg(state);
    };
    const auto withFour = [&](const QString &name, bool edit = true) {
        add(name);
        add(name + QStringLiteral("_VIEW"));
        if (edit) {
            add(name + QStringLiteral("_NEW"));
            add(name + QStringLiteral("_EDIT"));
            add(name + QStringLiteral("_DEL"));
        }
    };
    rights += QStringLiteral("5/0/%1 ").arg(admin ? 2 : 3);
    if (admin) {
        for (const char *name : {"RIGHT_CONFIG", "RIGHT_CONFIG_", "RIGHT_HARD"})
            add(QLatin1String(name));
        for (const char *name : {"RIGHT_PLANS", "RIGHT_CARDS", "RIGHT_GROUPS", "RIGHT_FIRMS", "RIGHT_DEPARTS",
                                 "RIGHT_POSTS", "RIGHT_FIELDS", "RIGHT_CARDKEYS", "RIGHT_CKEYS", "RIGHT_MAKETS",
                                 "RIGHT_WGRAPHS", "RIGHT_WDECNAMES", "RIGHT_WDECLINES", "RIGHT_WGDECLINES",
                                 "RIGHT_USERS", "RIGHT_RIGHTS", "RIGHT_TZONES", "RIGHT_OBJECTS", "RIGHT_ACTIONS"})
            withFour(QLatin1String(name));
        for (const char *name : {"RIGHT_CPHOTO_LOAD", "RIGHT_CPHOTO_SAVE", "RIGHT_CPHOTO_DEL", "RIGHT_CTYPES_VIEW",
                                 "RIGHT_CTYPES_EDIT", "RIGHT_WORKTIME", "RIGHT_EVNAMES_VIEW", "RIGHT_EVNAMES_EDIT",
                                 "RIGHT_EVSOUND", "RIGHT_BASMAR", "RIGHT_DB_MIGRATION", "RIGHT_DB_OPTIMIZATION",
                                 "RIGHT_DB_REINDEX", "RIGHT_DB_VALIDATION", "RIGHT_DB_BACKUP", "RIGHT_DB_RESTORE",
                                 "RIGHT_DB_RECALC", "RIGHT_DB_PUMP"})
            add(QLatin1String(name));
    }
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
    const auto area = [&](bool granted, const char *config, const char *name) {
        if (!granted && !admin)
            return;
        if (!admin)
            add(QLatin1String(config), 3);
        withFour(QLatin1String(name), edit);
    };
    area(flag(row, "IsKRs"), "RIGHT_CONFIG", "RIGHT_HARD");
    area(flag(row, "IsPoints") || flag(row, "IsPrBook"), "RIGHT_CONFIG_", "RIGHT_KEYS");
    area(flag(row, "IsPath"), "RIGHT_CONFIG_", "RIGHT_OGROUPS");
    return rights;
}

void TDataPump::registrationEvent(const QVariant &moment, const QVariantMap &values)
{
    QDateTime at = moment.toDateTime();
    if (!at.isValid())
        return;
    at.setTime(QTime(at.time().hour(), at.time().minute()));
    const int d = GetDayNumber(at.date());
    const int t = at.time().msecsSinceStartOfDay();
    for (int attempt = 0; attempt < 3; ++attempt) {
        try {
            if (!PumpQuery(m_current, QStringLiteral("SELECT D, T FROM Events WHERE D=? and T=? and Event=?"),
                           {d, t, eventKorvanel})
                     .isEmpty())
                return;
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

QVariant TDataPump::korvanelRule(const QString &table, const QString &field, const QVariant &value,
                                 const TPumpRow &row, int rowNumber, QVariantMap &values)
{
    const QString key = table + '.' + field;
    const auto orRow = [&](const QVariant &v) { return v.isNull() ? QVariant(rowNumber) : v; };
    const QString keyText = row.value(QStringLiteral("Key")).toString();
    if (table == QLatin1String("EVENTS")) {
        const QDateTime moment = row.value(QStringLiteral("Date")).toDateTime().addMSecs(((rowNumber - 1) % 99) * 10 + 10);
        if (field == QLatin1String("D"))
            return GetDayNumber(moment.date());
        if (field == QLatin1String("T"))
            return moment.time().msecsSinceStartOfDay();
        if (field == QLatin1String("APPLICATION"))
            return value.isNull() ? QVariant(3) : value;
        if (field == QLatin1String("EVENT"))
            return value.isNull() ? QVariant(eventKorvanel) : value;
        if (field == QLatin1String("PKEY"))
            return keyText.isEmpty() ? QVariant(0) : QVariant(keyRowId(keyText));
        if (field == QLatin1String("PCARD")) {
            const QString guard = row.value(QStringLiteral("KeyGuard")).toString();
            return guard.isEmpty() ? QVariant() : QVariant(keyRowId(guard));
        }
        if (field == QLatin1String("POBJECT")) {
            const QString point = row.value(QStringLiteral("IDKR")).toString();
            if (point.size() < 16)
                return 0;
            const auto rows = PumpQuery(m_current, QStringLiteral("SELECT ID FROM Panels WHERE Par11=? and Par12=?"),
                                        {point.left(8).toUInt(nullptr, 16), point.mid(8, 8).toUInt(nullptr, 16)});
            return rows.isEmpty() ? QVariant(0) : rows[0][0];
        }
        if (field == QLatin1String("COMMENTTYPE")) {
            registrationEvent(row.value(QStringLiteral("DateReg")), values);
            values[QStringLiteral("PCARD")] = QVariant();
            return QVariant();
        }
        return value;
    }
    if (key == QLatin1String("PANELS.ID") || key == QLatin1String("USERS.ID") || key == QLatin1String("USERS.PRIGHTTYPE")
        || key == QLatin1String("RTYPES.ID") || key == QLatin1String("KEYS.ID") || key == QLatin1String("CARDS.ID")
        || key == QLatin1String("CKEYS.PCARD") || key == QLatin1String("OGOBJS.N"))
        return orRow(value);
    if (key == QLatin1String("PANELS.PCONTROLLER"))
        return readerControllerId();
    if (key == QLatin1String("PANELS.PTYPE"))
        return value.isNull() ? QVariant(11) : value;
    if (key == QLatin1String("PANELS.ADDR"))
        return value.isNull() ? QVariant(1) : value;
    if (key == QLatin1String("PANELS.PAR11") || key == QLatin1String("PANELS.PAR12"))
        return keyText.mid(field.endsWith('1') ? 0 : 8, 8).toUInt(nullptr, 16);
    if (key == QLatin1String("RTYPES.RIGHTS"))
        return operatorRights(row);
    if (key == QLatin1String("RTYPES.NAME") || key == QLatin1String("USERS.NAME"))
        return row.value(QStringLiteral("Name"));
    if (key == QLatin1String("KEYS.KTYPE"))
        return value.isNull() ? QVariant(keyType) : value;
    if (key == QLatin1String("KEYS.K"))
        return SetKeyText(keyText, keyType, -1);
    if (key == QLatin1String("KEYS.NAME"))
        return value.isNull() ? QVariant(keyText) : value;
    if (key == QLatin1String("KEYS.USE"))
        return flag(row, "IsPrBook") ? 5 : 4;
    if (key == QLatin1String("KEYS.STOPCARD"))
        return flag(row, "IsPrBook") ? QStringLiteral("1") : QStringLiteral("0");
    if (table == QLatin1String("CARDS") && field.startsWith(QLatin1String("NAME")) && field.size() == 5)
        return splitFullName(row.value(QStringLiteral("Name")).toString()).value(field.right(1).toInt() - 1);
    if (key == QLatin1String("CARDS.DCREATE"))
        return value.isNull() ? QVariant(Now()) : value;
    if (key == QLatin1String("CKEYS.PKEY"))
        return keyText.isEmpty() ? QVariant() : QVariant(keyRowId(keyText));
    if (key == QLatin1String("OGROUPS.RES1"))
        return value.isNull() ? QVariant(1) : value;
    if (key == QLatin1String("OGOBJS.POGROUP"))
        return row.value(QStringLiteral("PathID"));
    if (key == QLatin1String("OGOBJS.OBJECTTYPE"))
        return value.isNull() ? QVariant(30) : value;
    if (key == QLatin1String("OGOBJS.POBJECT"))
        return keyText.isEmpty() ? QVariant() : QVariant(keyRowId(keyText));
    if (key == QLatin1String("OGOBJS.PRINTNAME")) {
        QString name;
        if (!keyText.isEmpty())
            keyRowId(keyText, &name);
        return name.isEmpty() ? QVariant(QString::number(rowNumber)) : QVariant(name);
    }
    return value;
}
