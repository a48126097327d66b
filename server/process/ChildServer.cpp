/*
 * Works out which child Servers a group needs. ReadGroupChildren fetches the group's text and the
 * controller list, and GroupChildren keeps the controllers for which GroupPort finds a port.
 */
#include "ChildServer.h"

#include "FBStatement.h"
#include "ReferenceLists.h"
#include "ControllerSql.h"
#include "SettingSql.h"

#include <QProcess>
#include <QRegularExpression>

TChildServer::TChildServer(int controllerId, int port) : ControllerID(controllerId), Port(port) {}
// Defaulted here because deleting the QProcess held by unique_ptr needs its complete type, which
// the header only declares.
TChildServer::~TChildServer() = default;
TChildServer::TChildServer(TChildServer &&) noexcept = default;
TChildServer &TChildServer::operator=(TChildServer &&) noexcept = default;

bool TChildServer::IsRunning() const
{
    return Process && Process->state() != QProcess::NotRunning;
}

int GroupPort(const QString &params, int controllerId)
{
    // The space and the slash delimit the whole number, so controller 5 is not found in " 15/3".
    // The first entry therefore needs its leading space too.
    const QString key = QStringLiteral(" %1/").arg(controllerId);
    const int at = params.indexOf(key);
    if (at < 0)
        return 0;
    // Nine digits at most always fit an int; no digit after the slash counts as no port.
    const QRegularExpressionMatch digits =
        QRegularExpression(QStringLiteral("^\\d{1,9}")).match(QStringView(params).mid(at + key.size()));
    return digits.hasMatch() ? digits.captured().toInt() : 0;
}

std::vector<TChildServer> GroupChildren(const QString &params, const QList<int> &controllerIds)
{
    std::vector<TChildServer> children;
    for (int id : controllerIds)
        if (const int port = GroupPort(params, id); port >= 1)
            children.emplace_back(id, port);
    return children;
}

std::vector<TChildServer> ReadGroupChildren(FBDatabase &db, int groupId)
{
    QString params;
    ReadRows(db, SettingSql::GroupParams(), {groupId},
             [&params](FBStatement &row) { params = row.asString(0); });
    // The controllers the Server lists (its CONTROLS filter leaves kinds 10, 12 and 13 out).
    QList<int> controllers;
    ReadRows(db, ControllerSql::PolledControllersByName(),
             {}, [&controllers](FBStatement &row) { controllers.append(row.asInt(0)); });
    return GroupChildren(params, controllers);
}
