/*
 * Runs the configurator's hardware actions as SQL inside a TWork and reports changes through
 * announce once the work is committed. Adding a panel is the longest path: PlaceNewPanel settles
 * the PAR3 value or a refusal, PanelDevicePlan supplies devices with links by index, and AddPanel
 * gives them IDs and writes them. The zone methods pick table and column by the kind of link and
 * write only when the stored zone differs. Work left uncommitted by an early return or an
 * exception is rolled back when its TWork goes out of scope.
 */
#include "HardwareWriter.h"

#include "CommonBridge.h"
#include "CommonNames.h"
#include "DM.h"
#include "DMTables.h"
#include "DatasetRoutines.h"
#include "FBStatement.h"
#include "FBTransaction.h"
#include "HardwareKinds.h"
#include "PanelDevices.h"
#include "TableHandlers.h"

#include <QSet>

// One transaction for all rows of an action: committed at the end, rolled
// back when anything fails.
struct THardwareWriter::TWork
{
    explicit TWork(FBDatabase *database) : transaction(database), database(database) { transaction.start(); }
    ~TWork()
    {
        // After a commit nothing is pending and this does nothing; it acts on an early return, as
        // in MovePanel, or while an exception unwinds.
        if (transaction.inTransaction())
            transaction.rollback();
    }
    void exec(const QString &sql, const QVariantList &values)
    {
        FBStatement statement(database, &transaction);
        statement.setSQL(sql);
        for (int i = 0; i < values.size(); ++i)
            statement.setParam(i, values[i]);
        statement.execute();
    }
    // Reads the whole result into memory, so the statement is gone before the caller runs the next
    // one in the same transaction, as the loops in MovePanel do.
    QList<QVariantList> rows(const QString &sql, const QVariantList &values)
    {
        FBStatement statement(database, &transaction);
        statement.setSQL(sql);
        for (int i = 0; i < values.size(); ++i)
            statement.setParam(i, values[i]);
        statement.execute();
        QList<QVariantList> result;
        while (statement.fetch()) {
            QVariantList row;
            for (int c = 0; c < statement.columnCount(); ++c)
                row << statement.value(c);
            result << row;
        }
        return result;
    }
    // One row of the columns given; the other columns take their defaults.
    void insert(const QString &table, const QList<std::pair<QString, QVariant>> &columns)
    {
        // Table and column names go into the SQL text itself, so they must be fixed names from the
        // code; only the values are bound. Columns ID and NAME give "(ID, NAME) VALUES (?, ?)".
        QStringList names, marks;
        QVariantList values;
        for (const auto &[name, value] : columns) {
            names << name;
            marks << QStringLiteral("?");
            values << value;
        }
        exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, names.join(", "), marks.join(", ")), values);
    }
    // The first column of the first row, or an invalid QVariant when no row matches; callers test
    // isValid or let toInt turn it into 0.
    QVariant scalar(const QString &sql, const QVariantList &values)
    {
        const QList<QVariantList> result = rows(sql, values);
        return result.isEmpty() ? QVariant() : result.first().value(0);
    }
    void commit() { transaction.commit(); }

    FBTransaction transaction;
    FBDatabase *database;
};

namespace {

constexpr int changeInsert = TTableHandlers::ckInsert, changeEdit = TTableHandlers::ckEdit,
              changeDelete = TTableHandlers::ckDelete;

QString rowText(int id, const QString &name)
{
    return QStringLiteral("ID=%1, NAME=%2").arg(id).arg(name);
}

} // namespace

// Gives -1 when no controller has the ID.
int THardwareWriter::controllerKind(int controllerId)
{
    TWork work(&m_dm.Database);
    const QVariant kind = work.scalar(QStringLiteral("SELECT CTYPE FROM CONTROLS WHERE ID = ?"), {controllerId});
    work.commit();
    return kind.isValid() ? kind.toInt() : -1;
}

// Call it after the commit: called earlier, it could journal a change that is then rolled back.
void THardwareWriter::announce(TFTable *table, int changeKind, const QString &text)
{
    m_tables.handlers().JournalChange(*table, changeKind, text);
}

std::optional<int> THardwareWriter::AddController(int ctype)
{
    const TControllerKindInfo *kind = ControllerKind(ctype);
    if (!kind)
        return std::nullopt;
    // The ID is fetched ahead of the insert because the journal text and the return value need it
    // too.
    const int id = GetGenID(&m_dm.Database, QStringLiteral("CONTROLS"), QStringLiteral("ID"));
    TWork work(&m_dm.Database);
    QList<std::pair<QString, QVariant>> columns = {{"ID", id}, {"NAME", kind->name}, {"CTYPE", ctype}, {"PAR4", 0}};
    if (kind->par9)
        columns.append({"PAR9", *kind->par9});
    work.insert(QStringLiteral("CONTROLS"), columns);
    work.commit();
    announce(m_tables.TableControllers, changeInsert, rowText(id, kind->name));
    return id;
}

// The checks go from general to special: a refusal first, then access models, which hang on a port
// or directly on the controller, then models that need no access panel, and last those that must
// stand behind one.
THardwareWriter::TPanelPlace THardwareWriter::PlaceNewPanel(int ptype, int ctype, int port,
                                                           const TCurrentPanel &current)
{
    const QString refusal = PanelRefusal(ptype, ctype);
    if (!refusal.isEmpty())
        return {0, refusal};
    // Ports are stored as negative numbers, which keeps them apart from panel IDs: port 0 becomes
    // -1 and port 2 becomes -3. A port outside 0..2 is clamped, so 5 also gives -3. On other kinds
    // of controller the port is ignored.
    if (IsAccessModel(ptype))
        return {ctype == ckEthernet ? -1 - qBound(0, port, 2) : 0, {}};
    if (!NeedsAccessPanel(ptype, ctype))
        return {0, {}};
    int parent = 0;
    // Only a selected panel of model 0 to 5 counts. If it stands behind another panel, the new one
    // goes behind that same parent: ID 15 with PAR3 12 gives 12, while ID 12 with PAR3 -2 gives 12
    // itself. The default ptype of -1 leaves the parent at 0 and ends in the refusal.
    if (current.ptype >= 0 && current.ptype <= 5)
        parent = current.parent > 0 ? current.parent : current.id;
    if (parent <= 0)
        return {0, ptype == 6 ? QStringLiteral("Для добавления платы реле создайте панель доступа!")
                              : QStringLiteral("Для добавления панели ОПС создайте панель доступа!")};
    return {parent, {}};
}

QString THardwareWriter::PanelAtAddress(int controllerId, int parent, int address, int except) const
{
    // A NULL PAR3 counts as 0, directly under the controller. Of several matches the lowest ID is
    // named; with no match the chained value(0) calls fall back to defaults and end in an empty
    // string.
    return FBQueryRows(&m_dm.Database,
                       QStringLiteral("SELECT NAME FROM PANELS WHERE PCONTROLLER = ? AND COALESCE(PAR3, 0) = ? "
                                      "AND ADDR = ? AND ID <> ? ORDER BY ID"),
                       {controllerId, parent, address, except})
        .rows.value(0)
        .value(0)
        .toString();
}

THardwareWriter::TAdded THardwareWriter::AddPanel(int ptype, int controllerId, int port,
                                                  const TCurrentPanel &current)
{
    const TPanelModelInfo *model = PanelModel(ptype);
    const int ctype = controllerKind(controllerId);
    const TPanelPlace place = PlaceNewPanel(ptype, ctype, port, current);
    // Nothing has been written up to here. An unknown model gets its warning by asking for model
    // -1.
    if (!model || !place.refusal.isEmpty())
        return {0, model ? place.refusal : PanelRefusal(-1, ctype)};

    const QString name = model->name.isEmpty() ? GetPanelTypeName(CommonLibID(), ptype) : model->name;
    const bool korvanel = ptype == 11;
    const int id = GetGenID(&m_dm.Database, QStringLiteral("PANELS"), QStringLiteral("ID"));
    TWork work(&m_dm.Database);
    QList<std::pair<QString, QVariant>> columns = {
        {"ID", id}, {"PCONTROLLER", controllerId}, {"NAME", name}, {"PTYPE", ptype}, {"PAR3", place.parent}};
    if (model->addr)
        columns.append({"ADDR", *model->addr});
    if (korvanel) // the portable reader: short event interval, clock synchronised, registered after reading
        columns.append({{"PAR2", 10}, {"PAR8", 1}, {"PAR13", 1}});
    work.insert(QStringLiteral("PANELS"), columns);

    // The SYSTEMS row with the highest ID decides; without any row toInt gives 0.
    const int keyFormat = work.scalar(QStringLiteral("SELECT FIRST 1 PAR5 FROM SYSTEMS ORDER BY ID DESC"), {}).toInt();
    const QList<TPlannedDevice> plan = PanelDevicePlan(ptype, keyFormat);
    const TDeviceTimes times = DeviceTimesOfModel(ptype);
    QList<int> ids;
    int links = 0;
    for (const TPlannedDevice &device : plan) {
        // ids runs parallel to plan, so that ids[d] is the database ID of plan[d]; the link pass
        // below relies on this.
        ids << GetGenID(&m_dm.Database, QStringLiteral("PDEVICES"), QStringLiteral("ID"));
        work.exec(QStringLiteral("INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, ADDR, PAR3, PAR21, PAR30) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                  {ids.last(), id, device.name, device.dtype, device.addr, device.keyFormat, times.par21,
                   times.par30});
    }
    // A second pass, so that both ends of a link already have rows. With ids 40, 41, 42, 43 a link
    // from plan[3] to target 1 is stored as 43 to 41.
    for (int d = 0; d < plan.size(); ++d)
        for (const TPlannedLink &link : plan[d].links) {
            work.exec(QStringLiteral("INSERT INTO PCDEVS (PDEVICE, PCDEVICE, CTYPE, MODE) VALUES (?, ?, 0, ?)"),
                      {ids[d], ids[link.target], link.mode});
            ++links;
        }
    work.commit();

    announce(m_tables.TablePanels, changeInsert, rowText(id, name));
    // A model without planned devices leaves ids empty, and last() must not be called then. The
    // last device stands for all of them in the journal.
    if (!plan.isEmpty())
        announce(m_tables.TablePanelDevices, changeInsert, rowText(ids.last(), plan.last().name));
    if (links > 0)
        announce(m_tables.TablePanelConnectDevices, changeInsert, rowText(id, name));
    // The text carries the panel's ID and name, although the table is CONTROLS.
    announce(m_tables.TableControllers, changeEdit, rowText(id, name));
    return {id, {}};
}

int THardwareWriter::AddDevice(int panelId, int dtype)
{
    const QString name = GetDeviceTypeName(CommonLibID(), dtype);
    const int id = GetGenID(&m_dm.Database, QStringLiteral("PDEVICES"), QStringLiteral("ID"));
    TWork work(&m_dm.Database);
    const int ptype = work.scalar(QStringLiteral("SELECT PTYPE FROM PANELS WHERE ID = ?"), {panelId}).toInt();
    // Ports are counted per kind of device, so a reader and an output of one panel may both have
    // port 0.
    QSet<int> used;
    for (const QVariantList &row : work.rows(QStringLiteral("SELECT ADDR FROM PDEVICES WHERE PPANEL = ? AND DTYPE = ?"),
                                             {panelId, dtype}))
        used.insert(row.value(0).toInt());
    int port = 0;
    // Used ports 0, 1 and 3 give 2; a panel with no device of the kind gives 0.
    while (used.contains(port))
        ++port;
    const QVariant keyFormat =
        dtype == dkReader ? work.scalar(QStringLiteral("SELECT FIRST 1 PAR5 FROM SYSTEMS ORDER BY ID DESC"), {})
                          : QVariant(0);
    const TDeviceTimes times = DeviceTimesOfModel(ptype);
    work.exec(QStringLiteral("INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, ADDR, PAR3, PAR21, PAR30) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
              {id, panelId, name, dtype, port, keyFormat.toInt(), times.par21, times.par30});
    work.commit();
    announce(m_tables.TablePanelDevices, changeInsert, rowText(id, name));
    announce(m_tables.TableControllers, changeEdit, rowText(id, name));
    return id;
}

bool THardwareWriter::MovePanel(int panelId, int controllerId)
{
    TWork work(&m_dm.Database);
    const QList<QVariantList> panel = work.rows(
        QStringLiteral("SELECT P.PCONTROLLER, C.CTYPE, P.NAME FROM PANELS P JOIN CONTROLS C ON C.ID = P.PCONTROLLER "
                       "WHERE P.ID = ?"),
        {panelId});
    const QVariant target = work.scalar(QStringLiteral("SELECT CTYPE FROM CONTROLS WHERE ID = ?"), {controllerId});
    // The join yields no row for a missing panel or one whose controller is missing, so the
    // emptiness test must come before panel[0]. Returning here ends the transaction with nothing
    // written.
    if (panel.isEmpty() || !target.isValid() || panel[0][0].toInt() == controllerId
        || !CanMoveToController(panel[0][1].toInt(), target.toInt()))
        return false;
    // The panels behind it (and behind those) go along.
    QList<int> moving{panelId};
    // The list grows while it is walked, hence the index instead of iterators. If 15 stands behind
    // 12 and 18 behind 15, it becomes 12, 15, 18. The contains test ends the walk even when PAR3
    // values form a ring.
    for (int i = 0; i < moving.size(); ++i)
        for (const QVariantList &row : work.rows(QStringLiteral("SELECT ID FROM PANELS WHERE PAR3 = ? AND ID <> ?"),
                                                 {moving[i], moving[i]}))
            if (!moving.contains(row[0].toInt()))
                moving << row[0].toInt();
    // Only PCONTROLLER changes; PAR3 is kept, so the sub-panels stay behind the same parents.
    for (int id : moving)
        work.exec(QStringLiteral("UPDATE PANELS SET PCONTROLLER = ? WHERE ID = ?"), {controllerId, id});
    work.commit();
    const QString text = rowText(panelId, panel[0][2].toString());
    announce(m_tables.TablePanels, changeEdit, text);
    announce(m_tables.TableControllers, changeEdit, text);
    return true;
}

// Must agree with zoneColumns: this gives the table to announce, the other the table to write. A
// new kind of link needs a case in both, or it is treated as a guard zone.
TFTable *THardwareWriter::zoneTable(TZoneLink link) const
{
    switch (link) {
    case AccessIn: return m_tables.TableAZInDevices;
    case AccessOut: return m_tables.TableAZOutDevices;
    default: return m_tables.TableGZDevices;
    }
}

namespace {

struct TZoneColumns
{
    const char *table;
    const char *zone;
};

TZoneColumns zoneColumns(THardwareWriter::TZoneLink link)
{
    switch (link) {
    case THardwareWriter::AccessIn: return {"AZIDEVS", "PAZONE"};
    case THardwareWriter::AccessOut: return {"AZODEVS", "PAZONE"};
    default: return {"GZDEVS", "PGZONE"};
    }
}

} // namespace

int THardwareWriter::ZoneOf(TZoneLink link, int deviceId)
{
    const TZoneColumns c = zoneColumns(link);
    TWork work(&m_dm.Database);
    const QVariant zone = work.scalar(
        QStringLiteral("SELECT FIRST 1 %1 FROM %2 WHERE PDEVICE = ?").arg(c.zone, c.table), {deviceId});
    work.commit();
    // No row leaves the value invalid, which toInt turns into the 0 for no zone.
    return zone.toInt();
}

bool THardwareWriter::SetZone(TZoneLink link, int deviceId, int zoneId)
{
    // Zone 0 or below means no zone, so the link is removed and the result is that of ClearZone.
    if (zoneId <= 0)
        return ClearZone(link, deviceId);
    if (ZoneOf(link, deviceId) == zoneId)
        return false;
    const TZoneColumns c = zoneColumns(link);
    // Another program may write the same link at once: a lost race is tried again.
    for (int attempt = 1;; ++attempt) {
        try {
            // TWork lives inside the try block, so a failed attempt is rolled back before the
            // handler runs and the next one starts a fresh transaction. Whatever the exception,
            // the third failure goes to the caller.
            TWork work(&m_dm.Database);
            // Deleting first keeps the device at one row in the table; sharing a transaction with
            // the insert means a failure restores the old link.
            work.exec(QStringLiteral("DELETE FROM %1 WHERE PDEVICE = ?").arg(c.table), {deviceId});
            work.exec(QStringLiteral("INSERT INTO %1 (PDEVICE, %2) VALUES (?, ?)").arg(c.table, c.zone),
                      {deviceId, zoneId});
            work.commit();
            break;
        } catch (...) {
            if (attempt == 3)
                throw;
        }
    }
    // Outside the retry loop, so that repeated attempts still give one journal row. A replaced
    // link is announced as an insert too.
    announce(zoneTable(link), changeInsert, QStringLiteral("PDEVICE=%1, %2=%3").arg(deviceId).arg(c.zone).arg(zoneId));
    return true;
}

bool THardwareWriter::ClearZone(TZoneLink link, int deviceId)
{
    // Without a link there is neither a write nor a journal row.
    if (ZoneOf(link, deviceId) == 0)
        return false;
    const TZoneColumns c = zoneColumns(link);
    TWork work(&m_dm.Database);
    work.exec(QStringLiteral("DELETE FROM %1 WHERE PDEVICE = ?").arg(c.table), {deviceId});
    work.commit();
    announce(zoneTable(link), changeDelete, QStringLiteral("PDEVICE=%1").arg(deviceId));
    return true;
}
