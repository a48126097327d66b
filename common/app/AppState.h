#pragma once
#include <QDateTime>
#include <QString>

// The program state that every part of a program shares, one per process.
// The start-up fills it (InitApplication), the login sets the operator.

// Two numbers identify a program and are never mixed: the application number
// passed to the Common library (CommonLibID) and this index into its
// application table (3 Server, 13 Basmar; 0 until the start-up found it).
inline int AppIndex = 0;
inline constexpr int ServerAppIndex = 3;
inline constexpr int BasmarAppIndex = 13;

// The application title: the program's display name from the application
// table, else the title the program starts with. Windows are captioned from
// it (MakeAppTitle) and nothing appends it to a caption on its own.
inline QString AppTitle;
inline QString RootRegKey;     // the maker's settings root, shared by all programs
inline QString AppRegKey;      // RootRegKey followed by the program's internal name
inline QString CacheFolder;    // record cache files
inline QString ReportsFolder;  // the program's report templates
inline QDateTime AppStartMoment;

inline int CurrentUserID = 0;
inline QString CurrentUserRights;

// The login a restart hands to the new process; empty until a login succeeds.
struct TLoginHandOver
{
    int userId = 0;
    QString password;
    bool isEmpty() const { return userId == 0 && password.isEmpty(); }
};
inline TLoginHandOver RestartLogin;

// True while a wait that Esc may cancel runs (the splash's start delay, long actions).
inline bool BusyWait = false;
// Goes from false to true once, when the program has decided to end.
inline bool Terminating = false;
