#pragma once
#include "DatabaseConnection.h"

#include <QList>
#include <QString>

class QWidget;
class TDM;

// The start-up routine of every program. Without a data module only the
// first pass runs (identity, folders, style, per-event tables) and the
// result is false. With one, the second pass connects its database (the
// connection ResolveConnectParams gives; a refused login asks for the
// database user; other failures count down and retry), opens the tables whose tags are asked for and fills the default
// rows of the dictionary tables; false when the program must not go on.
bool InitApplication(TDM *dm, const QList<int> &tags, QWidget *statusControl);


// The second pass's connection alone, for a program that opens none of the
// data module's tables: false when the connection failed with nobody to ask
// (no main form shown) or the operator chose to end the program.
bool ConnectDatabase(TDM *dm, QWidget *statusControl);
