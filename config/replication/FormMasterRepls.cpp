/*
 * Prepares a database for replication, reads or sets its object number, and makes a replica of the
 * current database. SQL work goes through a TReplConnection, while archiving, restoring and
 * optimising are done by a separate program started in runBasmar(). ReplCreateDB() joins both: it
 * archives and restores, clears the copy, runs MigrationRepl() on the same connection, and
 * rebuilds the file once that connection is closed. Failures are worded by fail() in LastError; a
 * dialog the operator cancels gives false and leaves LastError as it was.
 */
#include "FormMasterRepls.h"

#include "AppState.h"
#include "DM.h"
#include "DatabaseConnection.h"
#include "Dialogs.h"
#include "DynSQL.h"
#include "EFBError.h"
#include "FBDatabase.h"
#include "LoginHandOver.h"
#include "ReplObjectNumber.h"
#include "SchemaScripts.h"
#include "WaitCursor.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QProcess>
#include <QScopeGuard>
#include <QSpinBox>
#include <QVBoxLayout>

#include <memory>

namespace {

// A database given by path: the connection passed in, else one of its own
// with the data module's parameters, closed at the end.
class TReplConnection
{
public:
    // A connection passed in is only borrowed: it has to outlive this object and stays open
    // afterwards. An own one is attached here, and a failed attach leaves the constructor as an
    // exception, so callers create the object inside their try block.
    TReplConnection(TDM &dm, const QString &path, FBDatabase *given) : m_db(given)
    {
        if (m_db)
            return;
        m_own = std::make_unique<FBDatabase>();
        // A copy of the data module's parameters in which only the path is replaced, so the other
        // database is opened with the same login.
        FBConnectParams params = dm.Database.params();
        params.path = path;
        m_own->attach(params);
        m_db = m_own.get();
    }
    FBDatabase &db() { return *m_db; }

private:
    // Empty when the connection was passed in; otherwise it owns what m_db points to.
    std::unique_ptr<FBDatabase> m_own;
    FBDatabase *m_db;
};

bool sameDatabase(const QString &a, const QString &b)
{
    // Two existing files are compared by canonical path, which also resolves links. A missing file
    // has an empty canonical path, and two of them would seem equal, so in that case the cleaned
    // texts are compared without regard to case: "D:/x/../Base.GDB" equals "D:/base.gdb".
    const QFileInfo fa(a), fb(b);
    if (fa.exists() && fb.exists())
        return fa.canonicalFilePath() == fb.canonicalFilePath();
    return QDir::cleanPath(a).compare(QDir::cleanPath(b), Qt::CaseInsensitive) == 0;
}

// Adds the box with its explanation indented below it, and returns the box so that its state can
// be read after the dialog.
QCheckBox *optionBox(QVBoxLayout *layout, const QString &caption, const QString &note, bool checked)
{
    auto *box = new QCheckBox(caption);
    box->setChecked(checked);
    layout->addWidget(box);
    auto *label = new QLabel(note);
    label->setContentsMargins(22, 0, 0, 4);
    layout->addWidget(label);
    return box;
}

} // namespace

TFormMasterRepls::TFormMasterRepls(TDM &dm)
    : BasmarProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/Basmar")), m_dm(dm)
{
    // Both questions are replaceable functions. This one captures the object itself, so a copy of
    // the object would still call the first one's ReplParams().
    AskParams = [this](const QString &dbPath, TReplParams &params) { return ReplParams(dbPath, params); };
    // The file dialog returns an empty string on Cancel, which ReplCreateDB() takes as giving up.
    AskReplicaPath = [](const QString &proposed) {
        return QFileDialog::getSaveFileName(nullptr, QStringLiteral("Выбор файла"), proposed,
                                            QStringLiteral("База данных (*.gdb)"));
    };
}

// The result is false in every case, so a caller can record the error and leave with one return
// statement.
bool TFormMasterRepls::fail(const QString &step, const QString &detail)
{
    LastError = detail.isEmpty() ? step : step + QStringLiteral(":\r\n") + detail;
    return false;
}

// params brings in the proposed choices and takes the answers. It is written only after OK, so
// Cancel leaves the caller's values unchanged.
bool TFormMasterRepls::ReplParams(const QString &dbPath, TReplParams &params)
{
    BeginGray();
    // Undoes BeginGray() on the Cancel return as well as on OK.
    const auto ungray = qScopeGuard([] { EndGray(); });
    const auto box = CreateAppMessageDialog(
        QStringLiteral("Укажите параметры репликации базы данных:\r\n") + dbPath, QMessageBox::Question,
        QMessageBox::Ok | QMessageBox::Cancel);
    box->setWindowTitle(QStringLiteral("Миграция для репликатора"));
    auto *group = new QGroupBox;
    group->setFlat(true);
    auto *layout = new QVBoxLayout(group);
    auto *global = new QGroupBox(QStringLiteral("Глобальная репликация"));
    auto *globalLayout = new QVBoxLayout(global);
    QCheckBox *apb = optionBox(globalLayout, QStringLiteral("Контроля повторного входа"),
                               QStringLiteral("(включить, если есть зона доступа в границах разных объектов)"), params.apb);
    QCheckBox *config = optionBox(globalLayout, QStringLiteral("Команд обновления конфигурации"),
                                  QStringLiteral("(включить, если необходимо обновление конфигурации с любого объекта)"),
                                  params.config);
    QCheckBox *info = optionBox(globalLayout, QStringLiteral("Информационных сообщений"),
                                QStringLiteral("(включить, если необходим контроль состояния всей системы)"), params.evInfo);
    QCheckBox *video = optionBox(globalLayout, QStringLiteral("Видео-событий"),
                                 QStringLiteral("(включить, если необходима видеоидентификация всей системы)"),
                                 params.evVideo);
    layout->addWidget(global);
    auto *empty = new QCheckBox(QStringLiteral("Очистить журнал репликаций"));
    empty->setChecked(params.emptyReplics);
    layout->addWidget(empty);
    auto *numberRow = new QHBoxLayout;
    auto *setNumber = new QCheckBox(QStringLiteral("Установить номер объекта:"));
    setNumber->setChecked(true);
    auto *number = new QSpinBox;
    number->setRange(0, maxObjectNumber);
    // A proposal outside the range is moved to its nearest end: -1 shows as 0.
    number->setValue(qBound(0, params.nObject, maxObjectNumber));
    numberRow->addWidget(setNumber);
    numberRow->addWidget(number);
    numberRow->addStretch();
    layout->addLayout(numberRow);
    QObject::connect(setNumber, &QCheckBox::toggled, number, &QWidget::setEnabled);
    PlaceUnderPrompt(*box, group);
    if (ShowFormModal(box.get(), 0) != QMessageBox::Ok)
        return false;
    params.apb = apb->isChecked();
    params.config = config->isChecked();
    params.evInfo = info->isChecked();
    params.evVideo = video->isChecked();
    params.emptyReplics = empty->isChecked();
    // An unticked box gives -1, on which MigrationRepl() leaves the object number alone. 0 is a
    // number like any other.
    params.nObject = setNumber->isChecked() ? number->value() : -1;
    return true;
}

// Names a state for each of the four triggers, the ones not chosen included, so that preparing a
// database again also switches off what an earlier run had switched on.
QStringList TFormMasterRepls::TriggerStatements(const TReplParams &params)
{
    const auto state = [](bool on) { return on ? QStringLiteral("ACTIVE") : QStringLiteral("INACTIVE"); };
    return {QStringLiteral("ALTER TRIGGER REPL_INSERT_EVOUT_APB ") + state(params.apb),
            QStringLiteral("ALTER TRIGGER REPL_INSERT_EVOUT_CONFIG ") + state(params.config),
            QStringLiteral("ALTER TRIGGER REPL_INSERT_EVINFO ") + state(params.evInfo),
            QStringLiteral("ALTER TRIGGER REPL_INSERT_EVVIDEO ") + state(params.evVideo)};
}

// The order matters: the old constraint and index have to be dropped before new ones can take the
// same names. Rows that were there before all carry ID 0, so the new key accepts them only where D
// and T alone tell them apart.
QStringList TFormMasterRepls::JournalKeyStatements()
{
    return {QStringLiteral("ALTER TABLE EVENTS ALTER ID POSITION 3"),
            QStringLiteral("ALTER TABLE EVENTS DROP CONSTRAINT INTEG_121"), QStringLiteral("DROP INDEX DTS_DESC"),
            QStringLiteral("ALTER TABLE EVENTS ADD CONSTRAINT INTEG_121 PRIMARY KEY (D,T,ID) USING INDEX RDB$PRIMARY121"),
            QStringLiteral("CREATE UNIQUE DESC INDEX DTS_DESC ON EVENTS(D,T,ID)")};
}

bool TFormMasterRepls::MigrationRepl(const QString &dbPath, int nObject, FBDatabase *given)
{
    const QString path = DatabaseFileOf(dbPath);
    TReplParams params;
    params.nObject = nObject;
    if (!AskParams(path, params))
        return false;
    try {
        TReplConnection connection(m_dm, path, given);
        FBDatabase &db = connection.db();
        QStringList script = TriggerStatements(params);
        bool hasJournalIds = true;
        // A probe for the column: without ID the statement fails, and whether it finds a row is of
        // no interest. Any EFBError here is taken to mean that the column is missing.
        try {
            RunOneOff(&db, QStringLiteral("SELECT ID FROM EVENTS WHERE D=0 and T=0"));
        } catch (const EFBError &) {
            hasJournalIds = false;
        }
        if (!hasJournalIds) {
            // A journal with rows takes a column that may not be null only
            // with a default; the rows are then written with their 0 and the
            // default goes, so that new rows take their ids from the trigger.
            RunOneOff(&db, QStringLiteral("ALTER TABLE EVENTS ADD ID D_ID DEFAULT 0"));
            RunOneOff(&db, QStringLiteral("UPDATE EVENTS SET ID=0"));
            RunOneOff(&db, QStringLiteral("ALTER TABLE EVENTS ALTER ID DROP DEFAULT"));
            // With a connection passed in this is skipped; ReplCreateDB() rebuilds the whole file
            // itself at the end. On failure OptimizeDatabase() has already filled LastError.
            if (!given && !OptimizeDatabase(path))
                return false;
            // The key is rebuilt only in the run that added the column; a database that already
            // has ID gets just the trigger statements.
            script << JournalKeyStatements();
        }
        // Statements already carried out before (an object that is there) are skipped.
        ApplyReplicationScript(db);
        // Runs after the replication script, since ALTER TRIGGER needs the triggers to exist. A
        // line with a single dash separates the joined statements.
        ApplyBlockScript(db, script.join(QStringLiteral("\n-\n")));
        if (params.emptyReplics)
            RunOneOff(&db, QStringLiteral("DELETE FROM Replics"));
        // A result above 0 from SetObjectNumber() is treated as failure. A negative number skips
        // the call.
        if (params.nObject >= 0 && SetObjectNumber(db, params.nObject) > 0)
            return fail(QStringLiteral("Не удалось установить номер объекта ") + QString::number(params.nObject));
    } catch (const std::exception &error) {
        // Also reached when the database cannot be attached, as the connection is created inside
        // the try block.
        return fail(QStringLiteral("Ошибка миграции базы данных ") + path, QString::fromUtf8(error.what()));
    }
    return true;
}

int TFormMasterRepls::ReplNObject(const QString &dbPath, int nObject, FBDatabase *given)
{
    try {
        BeginWait();
        // Declared before the connection, so the own connection is closed first and the wait state
        // ends after it.
        const auto done = qScopeGuard([] { EndWait(); });
        TReplConnection connection(m_dm, DatabaseFileOf(dbPath), given);
        if (nObject < 0)
            return ReadObjectNumber(connection.db());
        // The outcome of setting is not examined; the number is read back instead, so the caller
        // gets what the database really holds. A number above maxObjectNumber is lowered to it
        // first.
        SetObjectNumber(connection.db(), qMin(nObject, maxObjectNumber));
        return ReadObjectNumber(connection.db());
    } catch (...) {
        // An error while reading gives back the caller's negative value, and an error while
        // setting gives -1. Neither fills LastError.
        return nObject < 0 ? nObject : -1;
    }
}

bool TFormMasterRepls::runBasmar(const QStringList &switches, const QString &step)
{
    QProcess basmar;
    basmar.setProgram(BasmarProgram);
    // The other program gets this program's own arguments without the program name, followed by
    // /R, the switches of the operation and the user's id.
    QStringList arguments = QCoreApplication::arguments().mid(1);
    arguments << QStringLiteral("/R") << switches << QStringLiteral("/U%1").arg(CurrentUserID);
    basmar.setArguments(arguments);
    // When there is a login to pass on, it travels in the process environment and not among the
    // arguments. If it cannot be handed over, the program is not started at all.
    if (!RestartLogin.isEmpty()) {
        const auto environment = HandOverLogin(RestartLogin);
        if (!environment)
            return fail(step, QStringLiteral("Не удалось передать вход пользователя менеджеру базы данных"));
        basmar.setProcessEnvironment(*environment);
    }
    BeginWait();
    const auto done = qScopeGuard([] { EndWait(); });
    basmar.start();
    if (!basmar.waitForStarted())
        return fail(step, QStringLiteral("Не удалось запустить ") + BasmarProgram);
    while (!basmar.waitForFinished(100))
        QCoreApplication::processEvents();
    // Both are tested because a crashed process is told by its exit status, and one that ended by
    // itself reports failure through a nonzero code.
    if (basmar.exitStatus() != QProcess::NormalExit || basmar.exitCode() != 0)
        return fail(step, QStringLiteral("Менеджер базы данных завершился с ошибкой"));
    return true;
}

bool TFormMasterRepls::OptimizeDatabase(const QString &dbPath)
{
    return runBasmar({QStringLiteral("/O"), QStringLiteral("/D") + dbPath},
                     QStringLiteral("Ошибка оптимизации базы данных ") + dbPath);
}

bool TFormMasterRepls::ReplCreateDB(QString &dbPath)
{
    const QString current = m_dm.Database.params().path;
    const QString chosen = AskReplicaPath(current);
    if (chosen.isEmpty())
        return false;
    // The caller's path is set from here on, even if a later step fails; only Cancel in the file
    // dialog leaves it unchanged.
    dbPath = DatabaseFileOf(chosen);
    // Has to come before any run of the manager, because the restore below writes to dbPath.
    if (sameDatabase(dbPath, current))
        return fail(QStringLiteral("База данных объекта не может совпадать с текущей базой данных:\r\n") + current);
    // The archive lies beside the replica and loses only the last suffix: "D:/rep/site.v2.gdb"
    // gives "D:/rep/site.v2.fbk". The rebuild at the end uses the same file again.
    const QString archive = QFileInfo(dbPath).path() + '/' + QFileInfo(dbPath).completeBaseName() + QStringLiteral(".fbk");
    if (!runBasmar({QStringLiteral("/D") + current, QStringLiteral("/A") + archive},
                   QStringLiteral("Ошибка архивирования текущей базы данных в ") + archive))
        return false;
    if (!runBasmar({QStringLiteral("/D") + dbPath, QStringLiteral("/E") + archive},
                   QStringLiteral("Ошибка восстановления базы данных объекта ") + dbPath))
        return false;
    // The rows of Repls in the current database give the number proposed for the replica: with 3
    // rows the dialog offers 3. If the table cannot be read, 0 is offered.
    int replicas = 0;
    try {
        RunOneOff(&m_dm.Database, QStringLiteral("SELECT COUNT(*) FROM Repls"), {},
                  [&](FBStatement &s) { replicas = s.asInt(0); });
    } catch (const EFBError &) {
    }
    try {
        // This block limits the life of the connection: it is closed before the last run of the
        // manager works on the same file.
        TReplConnection connection(m_dm, dbPath, nullptr);
        FBDatabase &db = connection.db();
        // The restored copy brings along the journal of the current database, which the replica
        // must not keep.
        RunOneOff(&db, QStringLiteral("DELETE FROM Events"));
        RunOneOff(&db, QStringLiteral("EXECUTE PROCEDURE CLEAREV"));
        // Each deletion has its own try block, so a failure on one table neither stops the other
        // nor ends the operation.
        for (const char *table : {"DELETE FROM Replics", "DELETE FROM Repls"}) {
            try {
                RunOneOff(&db, QString::fromLatin1(table));
            } catch (const EFBError &) {
            }
        }
        // Passing the open connection keeps the migration on it and leaves out its separate
        // optimisation. If the operator cancels the parameters dialog, the replica is not rebuilt
        // and the result is false without an error text.
        if (!MigrationRepl(dbPath, replicas, &db))
            return LastError.isEmpty() ? false : fail(LastError);
    } catch (const std::exception &error) {
        return fail(QStringLiteral("Ошибка подготовки базы данных объекта ") + dbPath, QString::fromUtf8(error.what()));
    }
    // One run does both halves, archiving the prepared replica and restoring it from that archive
    // to the same path.
    return runBasmar({QStringLiteral("/D") + dbPath, QStringLiteral("/A") + archive, QStringLiteral("/E") + archive},
                     QStringLiteral("Ошибка перестроения базы данных объекта ") + dbPath);
}
