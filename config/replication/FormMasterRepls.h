#pragma once
#include <QString>
#include <QStringList>

#include <functional>

class FBDatabase;
class TDM;

// The choices of the replication parameters dialog.
struct TReplParams
{
    bool apb = false;       // "Контроля повторного входа"
    bool config = false;    // "Команд обновления конфигурации"
    bool evInfo = false;    // "Информационных сообщений"
    bool evVideo = false;   // "Видео-событий"
    bool emptyReplics = false;
    int nObject = -1;       // the number to set; -1: leave it
};

// The operations of the replicator page on one database: preparing it for
// replication, its object number, a replica made from the current database
// through the database manager, and the manager's optimisation. One instance
// serves one operation. Every step that fails is reported in LastError and
// ends the operation with false.
class TFormMasterRepls
{
public:
    explicit TFormMasterRepls(TDM &dm);

    // The parameters dialog for the path, the number proposed; false on Cancel.
    bool ReplParams(const QString &dbPath, TReplParams &params);
    // Prepares the database (the given connection, else one of its own):
    // the journal's id column, the replication objects, the triggers chosen,
    // then the choices of the dialog.
    bool MigrationRepl(const QString &dbPath, int nObject, FBDatabase *db);
    // nObject below 0 reads the number (that value back when the database
    // cannot be read); 0..127 sets it and gives it back.
    int ReplNObject(const QString &dbPath, int nObject, FBDatabase *db);
    // Makes a replica of the current database at a path the operator
    // chooses (dbPath gets it): archive, restore, empty journal, prepared,
    // rebuilt. Never onto the current database itself.
    bool ReplCreateDB(QString &dbPath);
    // Runs the database manager's optimisation on the database.
    bool OptimizeDatabase(const QString &dbPath);

    // What the operator is asked; tests answer instead.
    std::function<bool(const QString &dbPath, TReplParams &params)> AskParams;
    std::function<QString(const QString &proposed)> AskReplicaPath;
    // The database manager's program (beside this one by default).
    QString BasmarProgram;
    QString LastError;

    // The statements appended to the replication script for the choices.
    static QStringList TriggerStatements(const TReplParams &params);
    // The statements that make the journal's id a part of its key.
    static QStringList JournalKeyStatements();

private:
    bool runBasmar(const QStringList &switches, const QString &step);
    bool fail(const QString &step, const QString &detail = QString());

    TDM &m_dm;
};
