/*
 * Wraps the common library's functions so that callers need not pass an application id. The id is
 * held here, starts as CommonAppMain and is read anew by each wrapper that needs it, so
 * SetCommonLibID affects the calls that follow it. A separate switch, set by SetKandrelShell or by
 * a command-line argument, sends table names to CommonAppKandrel whatever the id is.
 */
#include "CommonBridge.h"

#include "CommonLib.h"

#include <QCoreApplication>

#include <atomic>
#include <cstdlib>

namespace {

// Atomic, so threads may read the id while another sets it; two wrapper calls in a row can still
// see different ids.
std::atomic<int> commonLibID{CommonAppMain};
std::atomic<bool> kandrelShell{false};

constexpr int userKeyId = 9350;
constexpr int passwordKeyId = 9351;
constexpr int userDefaultId = 9352;
constexpr int passwordDefaultId = 9353;

} // namespace

int CommonLibID()
{
    return commonLibID;
}

void SetCommonLibID(int app)
{
    commonLibID = app;
}

void SetKandrelShell()
{
    kandrelShell = true;
}

bool IsKandrelOn()
{
    // The argument must match as a whole and in upper case: "kandrel_on" or "/KANDREL_ON" does not
    // count. Once the flag is set, the arguments are no longer searched.
    return kandrelShell || QCoreApplication::arguments().contains(QStringLiteral("KANDREL_ON"), Qt::CaseSensitive);
}

QString GetStrW(int id) { return GetStr(id); }
void SetStrW(int id, const QString &text) { SetStr(id, text); }
QString GetRKeyMainW() { return GetRKey_MAIN(CommonLibID()); }
QString GetAliasNameW() { return GetALIAS_NAME(CommonLibID()); }
QString GetAliasParW(const QString &name) { return GetALIAS_PAR(CommonLibID(), name); }
void SetAliasParW(const QString &name, const QString &value) { SetALIAS_PAR(CommonLibID(), name, value); }

QString DBParamUserKey() { return GetStr(userKeyId); }
QString DBParamPasswordKey() { return GetStr(passwordKeyId); }
QString DBParamUserDefault() { return GetStr(userDefaultId); }
QString DBParamPasswordDefault() { return GetStr(passwordDefaultId); }
QString DBParamKey3() { return GetStr(9354); }
QString DBParamDefault3() { return GetStr(9355); }
QString DBParamKey4() { return GetStr(9356); }
QString DBParamDefault4() { return GetStr(9357); }
void SetDBParamPasswordDefault(const QString &password) { SetStr(passwordDefaultId, password); }

QString GetAppNameW(int index, int kind) { return GetAppName(CommonLibID(), index, kind); }

QString GetTableNameW(int tag)
{
    // The sign of the tag does not matter: -12 and 12 name the same table.
    return GetTableName(IsKandrelOn() ? CommonAppKandrel : CommonLibID(), std::abs(tag));
}

int GetNEventsW() { return GetNEvents(CommonLibID()); }
int GetEventTypeW(int event) { return GetEventType(CommonLibID(), event); }
QString GetEventNameW(int event) { return GetEventName(CommonLibID(), event); }
void SetEventNameW(int event, const QString &name) { SetEventName(CommonLibID(), event, name); }
int GetNCommentsW() { return GetNComments(CommonLibID()); }
QString GetCommentNameW(int commentType) { return GetCommentName(CommonLibID(), commentType); }

int GetIDOfRightW(int position, int rightType)
{
    // Right type 144 is also the selector for which LoadRightsTree shows the CommonAppKandrel
    // list, so a position in that list is converted with the same application's rights. The choice
    // does not depend on IsKandrelOn.
    return GetIDOfRight(rightType == 144 ? CommonAppKandrel : CommonLibID(), position);
}

QString GetNoYesW(bool flag) { return GetNoYes(flag ? 1 : 0); }
QString GetContTypeNameW(int type) { return GetContTypeName(CommonLibID(), type); }
QString GetPanelTypeNameW(int type) { return GetPanelTypeName(CommonLibID(), type); }
double GetTIMESW(int type) { return GetTIMES(CommonLibID(), type); }
int HexToIntW(const QString &text) { return HexToInt(text); }
int HexToIntDefW(const QString &text, int defaultValue) { return HexToIntDef(text, defaultValue); }
bool StrToBoolW(const QString &text) { return StrToBool(text); }
QString GetMaskDateW(const QString &text) { return GetMaskDate(text); }

// The order of the arguments changes here: callers give the comment type first, the library takes
// the event first.
bool IsCommentOfEventW(int commentType, int event) { return IsCommentOfEvent(CommonLibID(), event, commentType); }
int GetN_READERW(int type) { return GetN_READER(CommonLibID(), type); }
int GetN_INW(int type) { return GetN_IN(CommonLibID(), type); }
int GetN_OUTW(int type) { return GetN_OUT(CommonLibID(), type); }
int GetN_SHLEIFW(int type) { return GetN_SHLEIF(CommonLibID(), type); }
int GetN_PYRONIXW(int type) { return GetN_PYRONIX(CommonLibID(), type); }
int GetN_CAMSW(int type) { return GetN_CAMS(CommonLibID(), type); }
int GetN_WEIGHTSW(int type) { return GetN_WEIGHTS(CommonLibID(), type); }
// The count is limited before it is narrowed to a byte: 300 becomes 255 and -1 becomes 0, while a
// bare cast would turn 300 into 44.
quint8 GetN_TZSW(int type) { return quint8(qBound(0, GetN_TZS(CommonLibID(), type), 255)); }
