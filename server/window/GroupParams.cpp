/*
 * Turns controller and port pairs into the stored text of a group setting, and reads, writes and
 * deletes such settings. Every write and delete is followed by a bump of the table's refresh
 * number, which a raised database error skips.
 */
#include "GroupParams.h"

#include "DM.h"
#include "DynSQL.h"
#include "FBStatement.h"
#include "ReferenceLists.h"
#include "TableNumbers.h"
#include "SettingSql.h"

namespace {


} // namespace

// The pairs (5, 1), (7, 0), (9, 2) give " 5/1 9/2 ". Without any usable port only the blank is
// left, and a null string is returned.
QString MakeGroupParams(const QList<QPair<int, int>> &controllerPorts)
{
    QString text = QStringLiteral(" ");
    for (const auto &[controller, port] : controllerPorts)
        if (port > 0)
            text += QStringLiteral("%1/%2 ").arg(controller).arg(port);
    return text.trimmed().isEmpty() ? QString() : text;
}

QList<TGroupSetting> LoadGroupSettings(FBDatabase &db, int application)
{
    QList<TGroupSetting> settings;
    ReadRows(db, SettingSql::ApplicationSettings(),
             {application}, [&settings](FBStatement &row) {
                 settings.append({row.asInt(0), row.asString(1), row.asString(2)});
             });
    return settings;
}

void SaveGroupSetting(TDM &dm, int application, TGroupSetting &setting)
{
    // A null string is replaced by an empty one, so the statement is given text rather than a
    // null.
    const QString params = setting.params.isNull() ? QStringLiteral("") : setting.params;
    if (setting.id == 0) {
        RunOneOff(&dm.Database,
                  SettingSql::InsertSetting(),
                  {application, setting.name, params}, [&setting](FBStatement &row) { setting.id = row.asInt(0); });
    } else {
        // The values are bound by position, and the order differs from the insert's.
        RunOneOff(&dm.Database,
                  SettingSql::UpdateSetting(),
                  {setting.name, params, application, setting.id});
    }
    dm.PutRefreshNumber(TableNumber::WParams, true);
}

void DeleteGroupSetting(TDM &dm, int application, int id)
{
    RunOneOff(&dm.Database, SettingSql::DeleteSetting(), {application, id});
    dm.PutRefreshNumber(TableNumber::WParams, true);
}
