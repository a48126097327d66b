#pragma once
#include <QString>

// The programs' side of the Common library: calls that supply the
// application number (4; 5 in Kandrel, which sets it at start) so that
// callers pass only what varies.

int CommonLibID();
void SetCommonLibID(int app);

// Whether this process runs hosted by Kandrel: "KANDREL_ON" (exact case) is
// one of its arguments; always in Kandrel itself, which says so at start.
bool IsKandrelOn();
void SetKandrelShell();

QString GetStrW(int id);
void SetStrW(int id, const QString &text);
QString GetRKeyMainW();
QString GetAliasNameW();
QString GetAliasParW(const QString &name);
void SetAliasParW(const QString &name, const QString &value);

// Names and defaults of the four connection parameters the start-up guarantees.
QString DBParamUserKey();
QString DBParamPasswordKey();
QString DBParamUserDefault();
QString DBParamPasswordDefault();
QString DBParamKey3();
QString DBParamDefault3();
QString DBParamKey4();
QString DBParamDefault4();
// Replaces the connection's default password for the rest of this process.
void SetDBParamPasswordDefault(const QString &password);

QString GetAppNameW(int index, int kind);
// Display name of a table by a dataset tag (its absolute value); asked with
// application number 5 when the program runs hosted.
QString GetTableNameW(int tag);
int GetNEventsW();
int GetEventTypeW(int event);
QString GetEventNameW(int event);
// Replaces an event's name for the rest of this process (the site's ENAMES).
void SetEventNameW(int event, const QString &name);
int GetNCommentsW();
QString GetCommentNameW(int commentType);
// Right id of a position of the fixed list; right type 144 is asked with 5.
int GetIDOfRightW(int position, int rightType);
QString GetNoYesW(bool flag);
// Whether the comment type is one of the event's sub-kinds.
bool IsCommentOfEventW(int commentType, int event);
// What a unit of a controller or panel type holds: readers, inputs, outputs,
// alarm loops, keypads, cameras, weighing devices, and time-zone intervals
// (the last as a byte).
int GetN_READERW(int type);
int GetN_INW(int type);
int GetN_OUTW(int type);
int GetN_SHLEIFW(int type);
int GetN_PYRONIXW(int type);
int GetN_CAMSW(int type);
int GetN_WEIGHTSW(int type);
quint8 GetN_TZSW(int type);
QString GetContTypeNameW(int type);
QString GetPanelTypeNameW(int type);
double GetTIMESW(int type);
int HexToIntW(const QString &text);
int HexToIntDefW(const QString &text, int defaultValue);
bool StrToBoolW(const QString &text);
QString GetMaskDateW(const QString &text);
