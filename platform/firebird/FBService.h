#pragma once
#include <QByteArray>
#include <QString>

#include <functional>

#include <ibase.h>

class FBDatabase;

// Where the services manager is reached: an empty host is the engine
// embedded in this process (call PrepareEmbeddedFirebird() first), else the
// Firebird server on that host over TCP.
struct FBServiceParams
{
    QString host;
    QString user;
    QString password;
};

// One action for the services manager with its parameters, in the published
// layout of the services parameter block (texts with two length bytes,
// numbers in four little-endian bytes).
class FBServiceRequest
{
public:
    explicit FBServiceRequest(char action);
    FBServiceRequest &text(char tag, const QString &value);
    FBServiceRequest &number(char tag, quint32 value);
    FBServiceRequest &byte(char tag, quint8 value);
    FBServiceRequest &flag(char tag);
    const QByteArray &bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// The ready requests that the database manager sends.
FBServiceRequest FBBackupRequest(const QString &database, const QString &backupFile, quint32 options);

struct FBRestoreOptions
{
    quint32 options = isc_spb_res_create;
    QString fixFssCharset; // empty: no repair of text stored as UNICODE_FSS
    int pageBuffers = 0;   // 0: the engine's default
    int pageSize = 0;      // 0: the archive's page size
};
FBServiceRequest FBRestoreRequest(const QString &backupFile, const QString &database, const FBRestoreOptions &options);
FBServiceRequest FBRepairRequest(const QString &database, quint32 options);
FBServiceRequest FBPropertiesRequest(const QString &database);

// An attachment to the services manager, detached when destroyed. A service
// runs on the engine's side; its output is read line by line, and a failure
// of the service is raised as EFBError by the read that meets it.
//
// The embedded engine runs a restore inside this process, and when an
// archive ends early it asks the terminal for the next volume; while an
// embedded attachment lives, standard input reads from /dev/null so that
// such a restore ends instead of waiting for an answer.
class FBService
{
public:
    explicit FBService(const FBServiceParams &params);
    ~FBService();
    FBService(const FBService &) = delete;
    FBService &operator=(const FBService &) = delete;

    void start(const FBServiceRequest &request);
    // The next line of output; false once the service has ended.
    bool nextLine(QString &line);
    // Every remaining line of output, in order, until the service ends.
    void readLines(const std::function<void(const QString &)> &onLine);
    bool isRunning();
    // Polls every pollMs milliseconds until the service no longer runs.
    void waitUntilDone(int pollMs = 5);

private:
    QByteArray query(char item, int bufferSize);

    isc_svc_handle m_handle = 0;
    int m_savedStdin = -1;
};

// What an attachment says of its database: the file name on the server's
// machine and the server's site name.
struct FBDatabaseId
{
    QString fileName;
    QString siteName;
};
FBDatabaseId ReadDatabaseId(FBDatabase &database);
