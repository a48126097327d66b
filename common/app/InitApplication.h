#pragma once
#include <QList>
#include <QString>

class QWidget;
class TDM;

// The start-up routine of every program. Without a data module only the
// first pass runs (identity, folders, style, per-event tables) and the
// result is false. With one, the second pass connects its database (the
// path from the last -D switch, else the alias; stored credentials; a
// refused login asks for the database user; other failures count down and
// retry), opens the tables whose tags are asked for and fills the default
// rows of the dictionary tables; false when the program must not go on.
bool InitApplication(TDM *dm, const QList<int> &tags, QWidget *statusControl);

// The database alias's "PATH".
QString GetDatabasePath();
bool SetAliasPath(const QString &path);
// A path whose extension is not ".gdb" names a folder: the alias name and ".gdb" are added.
QString DatabaseFileOf(const QString &path);
