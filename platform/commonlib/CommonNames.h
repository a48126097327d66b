#pragma once
#include <QString>

// Name tables: stored codes to display names. Each table is dense from its
// first code (0 unless told otherwise) and gives an empty name past its last
// code, so callers loop from the first code until a name comes back empty.
// The first argument, where there is one, is the application number:
// 4 in every program but Kandrel, which passes 5.

constexpr int CommonAppMain = 4;
constexpr int CommonAppKandrel = 5;

// Programs of the system: kind 0 display name, 1 internal name (the program
// file's base name), 2 the name kept in table APPS (empty for modules that
// have no row there).
QString GetAppName(int app, int index, int kind);
// The internal name of a program file: its base name without folder and extension.
QString GetAppInternalName(const QString &programFile);

// Journal events and their comment types.
int GetNEvents(int app);
QString GetEventName(int app, int event);
// Replaces an event's name for the rest of this process.
void SetEventName(int app, int event, const QString &name);
int GetEventType(int app, int event);
QString GetEventTypeName(int app, int type);
QString GetEventStatusName(int app, int status);
int GetNComments(int app);
QString GetCommentName(int app, int commentType);
// Whether a comment type belongs to an event (the comment drop-downs list only those).
bool IsCommentOfEvent(int app, int event, int commentType);

// Display names of the watched tables by table number (1 to 127); empty for
// a number that names no table.
QString GetTableName(int app, int table);

// Codes of the configuration and the card file.
QString GetContTypeName(int app, int type);
QString GetPanelTypeName(int app, int type);
QString GetDeviceTypeName(int app, int kind);
QString GetObjectTypeName(int app, int kind); // also the negative kinds -13 to -1
QString GetKeyTypeName(int app, int type);
QString GetUseKeyName(int app, int use);
QString GetPersonGuestName(int app, int code);
QString GetFieldTypeName(int app, int type);
QString GetReaderModeName(int app, int mode);
QString GetAPBModeName(int app, int mode);
QString GetConfirmModeName(int app, int mode);
QString GetShleifTypeName(int app, int type);
QString GetShleifActionName(int app, int action);
QString GetPyronixTypeName(int app, int type);
QString GetVideoCamTypeName(int app, int type);
QString GetOutModeName(int app, int mode);
QString GetHolidayTypeName(int app, int type);
QString GetPathPeriodName(int app, int period);
QString GetActionTypeName(int app, int action);
// Controller time zones (CONTROLS.PAR12): code 0 is local time, codes 1 to
// 27 the whole-hour offsets UTC-12 to UTC+14 (see GetTZTime).
QString GetTZName(int app, int code);

// Work time: decline kinds and their table letters.
QString GetDecWorkName(int app, int code);
QString GetDecTabName(int app, int code);
QString GetDecTypeName(int app, int code);
QString GetDecKindName(int app, int code);

// Tables without an application number.
QString GetCardTypeName(int code);
// Replaces a card type's name for the rest of this process.
void SetCardTypeName(int code, const QString &name);
QString GetTimeZoneName(int code);    // the fixed time zones 0 to 2
QString GetAccessLevelName(int code); // the fixed access levels 0 to 2
QString GetNoYes(int flag);           // 0 "Нет", any other value "Да"
QString GetDayOfWeekName(int day);    // 1 Sunday to 7 Saturday
QString GetTimeOutName(int kind);     // timed operations: 0 line exchange, 1 event write

// Shortcut codes offered for reactions (key code plus 0x2000 Shift, 0x4000
// Ctrl, 0x8000 Alt), from index 0; 0 past the last.
int GetShortCut(int index);
