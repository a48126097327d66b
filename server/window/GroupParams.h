#pragma once
#include <QList>
#include <QPair>
#include <QString>

class FBDatabase;
class TDM;

// A group setting tells a master server which controllers to serve and on
// which port each. Its PARAMS text is one blank, then "<controller>/<port> "
// for every controller with a port (an empty text when none has one).

// controllerPorts: (controller ID, port) in grid order; ports below 1 are left out.
QString MakeGroupParams(const QList<QPair<int, int>> &controllerPorts);
// The port written for a controller is read back with GroupPort (ChildServer.h).

// One WPARAMS row of this program.
struct TGroupSetting
{
    int id = 0; // 0 until stored
    QString name;
    QString params;
};

// The group settings of an application, by ID. Raises the database's errors.
QList<TGroupSetting> LoadGroupSettings(FBDatabase &db, int application);
// Inserts (id 0, which it then sets) or updates a setting and bumps the
// table's refresh counter. Raises the database's errors.
void SaveGroupSetting(TDM &dm, int application, TGroupSetting &setting);
void DeleteGroupSetting(TDM &dm, int application, int id);
