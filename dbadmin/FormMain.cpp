/*
 * Shows the main window of the database manager and turns its fields and check boxes into runs of
 * m_runner. The constructor builds the widgets, fills them from the start options and the
 * registry, and connects the status list to the memo. The buttons, the transfer menu and the
 * automatic first run all pass through runOperations, which copies the input into the runner,
 * locks the window, runs and unlocks it. The methods from Login onwards put single questions and
 * messages to the operator and return the answers. A disabled exit button marks a run in progress,
 * both for updateButtons and for the close query.
 */
#include "FormMain.h"

#include "AppState.h"
#include "Clock.h"
#include "CommonPlaces.h"
#include "CommonTexts.h"
#include "CommonTime.h"
#include "DM.h"
#include "DataPumpDialog.h"
#include "Dialogs.h"
#include "FormCloseApps.h"
#include "FormSettings.h"
#include "FormPWord.h"
#include "InitApplication.h"
#include "OptionsDialog.h"
#include "BasmarLoginData.h"
#include "Reg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Selects the registry key that applyDefaults reads and the destructor writes; both have to use
// the same number, or the stored paths are not found at the next start.
constexpr int commonLibApp = 4;

// The menu of the data transfer groups its sources.
const QList<TPumpKind> pumpSeparatorAfter = {TPumpKind::Gardix3, TPumpKind::GardixSQL, TPumpKind::Portalis,
                                             TPumpKind::LorvantPro};

QString caption(TOperation operation)
{
    return QString::fromUtf8(OperationInfo(operation).caption);
}

} // namespace

TFormMain::TFormMain(TDM &dm, const TBasmarOptions &options, const std::optional<TLoginHandOver> &handed)
    : m_dm(dm), m_runner(dm, m_status)
{
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(QStringLiteral("Менеджер базы данных"));
    build();
    // Set after build, since the listener writes into m_memoStatus, and before showHints, whose
    // lines reach the memo through it. The whole text is replaced on each call and the cursor
    // moved to the end, so that the newest line stays in view.
    m_status.SetListener([this] {
        m_memoStatus->setPlainText(m_status.Lines().join('\n'));
        m_memoStatus->moveCursor(QTextCursor::End);
        // The window repaints and Esc is seen while a run goes on.
        QCoreApplication::processEvents();
    });
    // Filling the path box can emit currentTextChanged, which calls ForgetUser; the user name,
    // password and identifier are therefore assigned to the runner only after this call.
    applyDefaults(options);
    m_runner.doMsg = !options.silent;
    m_runner.curUserName = options.userName;
    m_runner.CommandUserId = options.userId.value_or(0);
    if (handed) {
        m_runner.curPassword = handed->password;
        // An identifier from the options goes before the handed-over one; 0 counts as not given.
        if (!m_runner.CommandUserId)
            m_runner.CommandUserId = handed->userId;
    }
    m_unattended = options.unattended;
    if (options.unattended)
        m_buttonExit->setDefault(true);
    showHints();
    updateButtons();
    // The designed width stays; the height may only grow.
    setFixedWidth(sizeHint().width());
    setMinimumHeight(sizeHint().height());
    // Comes last so that the stored placement is applied to a window whose size limits are already
    // set.
    LoadFormSettings(this, AppRegKey);
}

// Keeps the two paths as they stand in the fields at the end, including typed text that was never
// run; applyDefaults offers them at the next start.
TFormMain::~TFormMain()
{
    TReg reg;
    if (reg.OpenKey(GetRKey_MAIN(commonLibApp), true)) {
        reg.WriteString(QStringLiteral("ArhName"), m_editArh->text());
        reg.WriteString(QStringLiteral("DBName"), m_aliasPath->currentText());
    }
}

void TFormMain::build()
{
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);

    auto *pathRow = new QHBoxLayout;
    m_aliasPath = new QComboBox;
    m_aliasPath->setEditable(true);
    QFont bold = m_aliasPath->font();
    bold.setBold(true);
    m_aliasPath->setFont(bold);
    m_aliasPath->setMinimumWidth(420);
    m_buttonSetAlias = new QPushButton(QStringLiteral("..."));
    m_buttonSetAlias->setFixedWidth(32);
    pathRow->addWidget(new QLabel(QStringLiteral("База данных:")));
    pathRow->addWidget(m_aliasPath, 1);
    pathRow->addWidget(m_buttonSetAlias);
    layout->addLayout(pathRow);

    m_groupBoxActions = new QGroupBox(QStringLiteral("&Операции над базой данных"));
    auto *actions = new QVBoxLayout(m_groupBoxActions);
    // One box for each entry of Operations(), kept under its operation. applyDefaults and
    // updateButtons look boxes up by operation, so the entries they name must be present in that
    // list.
    for (const TOperationInfo &info : Operations()) {
        auto *box = new QCheckBox(QString::fromUtf8(info.caption));
        m_checkBoxes.insert(info.operation, box);
        actions->addWidget(box);
        // The handler uses buttons that are created further down. This holds because no box is
        // toggled before build has finished; a box ticked inside this loop would reach null or
        // unset pointers.
        connect(box, &QCheckBox::toggled, this, [this] { updateButtons(); });
    }
    layout->addWidget(m_groupBoxActions);

    m_groupBoxArh = new QGroupBox(QStringLiteral("&Архив"));
    auto *archiveRow = new QHBoxLayout(m_groupBoxArh);
    m_editArh = new QLineEdit;
    auto *buttonSetArh = new QPushButton(QStringLiteral("..."));
    buttonSetArh->setFixedWidth(32);
    archiveRow->addWidget(m_editArh, 1);
    archiveRow->addWidget(buttonSetArh);
    layout->addWidget(m_groupBoxArh);

    auto *buttons = new QHBoxLayout;
    m_buttonExecute = new QPushButton(QStringLiteral("&Выполнить"));
    m_buttonExecuteWithLogin = new QPushButton(QStringLiteral("Выполнить с &авторизацией"));
    m_buttonExecuteWithLogin->setToolTip(QStringLiteral("Выполнить под именем другого пользователя"));
    m_buttonDataPump = new QPushButton(QStringLiteral("Перенос данных"));
    auto *pumpMenu = new QMenu(m_buttonDataPump);
    pumpMenu->setObjectName(QStringLiteral("PopupMenuDataPump"));
    for (const TPumpKindInfo &info : PumpKinds()) {
        QAction *item = pumpMenu->addAction(QString::fromUtf8(info.caption));
        item->setObjectName(QString::fromLatin1(info.menuName));
        item->setToolTip(QString::fromUtf8(info.hint));
        // The kind is copied into the handler, because info refers to the loop's element while the
        // menu item fires much later.
        connect(item, &QAction::triggered, this, [this, kind = info.kind] { runDataPump(kind); });
        if (pumpSeparatorAfter.contains(info.kind))
            pumpMenu->addSeparator();
    }
    m_buttonDataPump->setMenu(pumpMenu);
    m_buttonExit = new QPushButton(QStringLiteral("Закрыть"));
    buttons->addWidget(m_buttonExecute);
    buttons->addWidget(m_buttonExecuteWithLogin);
    buttons->addWidget(m_buttonDataPump);
    buttons->addStretch(1);
    buttons->addWidget(m_buttonExit);
    layout->addLayout(buttons);

    layout->addWidget(new QLabel(QStringLiteral("Информация:")));
    m_memoStatus = new QPlainTextEdit;
    m_memoStatus->setReadOnly(true);
    m_memoStatus->setMinimumHeight(220);
    layout->addWidget(m_memoStatus, 1);
    setCentralWidget(central);

    connect(m_buttonSetAlias, &QPushButton::clicked, this, &TFormMain::chooseDatabase);
    connect(buttonSetArh, &QPushButton::clicked, this, &TFormMain::chooseArchive);
    connect(m_buttonExecute, &QPushButton::clicked, this, [this] { runOperations(false); });
    connect(m_buttonExecuteWithLogin, &QPushButton::clicked, this, [this] { runOperations(true); });
    connect(m_buttonExit, &QPushButton::clicked, this, &QWidget::close);
    // A login belongs to the database it was given for, so any change of the path, typed or
    // chosen, drops it.
    connect(m_aliasPath, &QComboBox::currentTextChanged, this, [this] { m_runner.ForgetUser(); });
}

// Settles each starting value by precedence. The database path comes from the options, otherwise
// from GetDatabasePath. The archive name comes from the options, then from the registry, and at
// last from the database path.
void TFormMain::applyDefaults(const TBasmarOptions &options)
{
    const QString path = DatabaseFileOf(options.databasePath.value_or(GetDatabasePath()));
    m_aliasPath->addItem(path);
    QString archive = options.archive;
    if (options.stampFormat)
        archive = StampArchiveName(archive, *options.stampFormat, Now());
    TReg reg;
    if (reg.OpenKeyReadOnly(GetRKey_MAIN(commonLibApp))) {
        // Another program may have created the key without these values: a missing one keeps its default.
        if (archive.isEmpty())
            ReadIfStored(reg, QStringLiteral("ArhName"), &TReg::ReadString, archive);
        QString stored;
        ReadIfStored(reg, QStringLiteral("DBName"), &TReg::ReadString, stored);
        // The path stored last time is only offered as a second entry, and only if it differs; the
        // first entry stays the current one.
        if (!stored.isEmpty() && stored != path)
            m_aliasPath->addItem(stored);
    }
    if (archive.isEmpty()) {
        const QFileInfo file(path);
        // Only the suffix is exchanged and the dot stays: "C:/Base/site.gdb" has 16 characters, of
        // which the left 13 are kept, and "fbk" makes it "C:/Base/site.fbk".
        archive = path.left(path.size() - file.suffix().size()) + QStringLiteral("fbk");
    }
    m_editArh->setText(archive);
    m_aliasPath->setCurrentIndex(0);
    m_checkBoxes[TOperation::Migration]->setChecked(options.migration);
    m_checkBoxes[TOperation::Optimization]->setChecked(options.optimization);
    m_checkBoxes[TOperation::Validation]->setChecked(options.validation);
    m_checkBoxes[TOperation::Backup]->setChecked(options.backup);
    m_checkBoxes[TOperation::Restore]->setChecked(options.restore);
}

void TFormMain::showHints()
{
    m_status.Clear();
    // The last two hints build their quoted lists from the operation captions, so a renamed
    // operation is renamed here too. Joining with '+' inside the outer quotes gives
    // 'A'+'B'+'C'+'D'.
    const QStringList all = {
        QStringLiteral("!!! Перед выполнение любых операций выполните 'Архивирование' !!!"),
        QStringLiteral("Для перехода на новую версию комплекса выполните 'Миграция'."),
        QStringLiteral("Для оптимизации базы данных выполните 'Оптимизация'."),
        QStringLiteral("Для проверки целостности базы данных выполните 'Проверка'."),
        QStringLiteral("При архивировании архив создается на SQL-сервере базы данных (где указан файл базы данных)."),
        QStringLiteral("Для исправления базы данных выполните '%1'+'%2'.")
            .arg(caption(TOperation::Backup), caption(TOperation::Restore)),
        QStringLiteral("Для ускорения работы с базой данных выполните на SQL-сервере '%1'.")
                   .arg(QStringList{caption(TOperation::OptimizationServer), caption(TOperation::Optimization),
                                    caption(TOperation::Backup), caption(TOperation::Restore)}
                            .join(QStringLiteral("'+'"))),
    };
    for (int i = 0; i < all.size(); ++i) {
        // An empty line goes between hints but not before the first, so the 7 hints make 13 status
        // lines.
        if (i > 0)
            m_status.ShowStatus(QString());
        m_status.ShowStatus(all[i]);
    }
}

void TFormMain::updateButtons()
{
    bool any = false;
    // A ticked box that is disabled does not count. During a run the disabled group makes its
    // boxes report themselves disabled as well.
    for (QCheckBox *box : std::as_const(m_checkBoxes))
        any = any || (box->isChecked() && box->isEnabled());
    // The exit button is disabled only by setRunning, so this keeps both execute buttons off when
    // a box is toggled from code during a run.
    const bool enabled = any && m_buttonExit->isEnabled();
    m_buttonExecute->setEnabled(enabled);
    m_buttonExecuteWithLogin->setEnabled(enabled);
    m_groupBoxArh->setVisible(m_checkBoxes[TOperation::Backup]->isChecked()
                              || m_checkBoxes[TOperation::Restore]->isChecked());
}

// Locks the window against a second run, which matters because the status listener processes
// events while a run goes on. The archive row is not locked, but its text has already been copied
// to the runner, so editing it then affects only a later run.
void TFormMain::setRunning(bool running)
{
    for (QWidget *widget : std::initializer_list<QWidget *>{m_aliasPath, m_buttonSetAlias, m_groupBoxActions,
                                                            m_buttonExecute, m_buttonExecuteWithLogin, m_buttonDataPump,
                                                            m_buttonExit})
        widget->setEnabled(!running);
    // The loop has just enabled both execute buttons regardless of the ticks; this sets them right
    // again, and needs the exit button enabled first.
    if (!running)
        updateButtons();
}

void TFormMain::runOperations(bool withLogin)
{
    if (withLogin)
        m_runner.ForgetUser();
    m_runner.DatabasePath = m_aliasPath->currentText().trimmed();
    m_runner.ArchivePath = m_editArh->text().trimmed();
    m_runner.Ticked.clear();
    // The ticks must be collected before setRunning(true): that call disables the group, after
    // which isEnabled is false for its boxes and Ticked would stay empty.
    for (auto it = m_checkBoxes.cbegin(); it != m_checkBoxes.cend(); ++it)
        if (it.value()->isChecked() && it.value()->isEnabled())
            m_runner.Ticked.insert(it.key());
    setRunning(true);
    m_runner.RunOperations(this);
    // Boxes whose operation is no longer in Ticked after the run are cleared. Restore is cleared
    // in any case, so that repeating it takes a fresh tick. Each change calls updateButtons, which
    // leaves the execute buttons off until the window is unlocked.
    for (auto it = m_checkBoxes.cbegin(); it != m_checkBoxes.cend(); ++it)
        if (!m_runner.Ticked.count(it.key()) || it.key() == TOperation::Restore)
            it.value()->setChecked(false);
    setRunning(false);
}

// The kind is set only for the length of this run, so that a later press of the execute button
// does not repeat the transfer. Ticked operations are still collected and passed along by
// runOperations.
void TFormMain::runDataPump(TPumpKind kind)
{
    m_runner.ForgetUser();
    m_runner.PumpKind = kind;
    runOperations(false);
    m_runner.PumpKind.reset();
}

void TFormMain::StartFirstRun()
{
    // Deferred until the event loop runs, because QCoreApplication::exit has no effect before
    // that.
    QTimer::singleShot(0, this, [this] {
        if (IsTerminating())
            return;
        // With nothing to execute the start counts as a success, so a silent start without
        // operations ends with exit code 0.
        bool succeeded = true;
        if (m_buttonExecute->isEnabled()) {
            // Switched off only here, when there is something to run; the test below then also
            // closes the window of an unattended start. Without a runnable operation the window
            // stays open for the operator.
            if (m_unattended)
                m_runner.doMsg = false;
            runOperations(false);
            succeeded = m_runner.Completed;
        }
        if (!m_runner.doMsg) {
            close();
            // The exit code is how a calling script learns the outcome: 0 for a completed run, 1
            // otherwise.
            QCoreApplication::exit(succeeded ? 0 : 1);
        }
    });
}

void TFormMain::FormCloseQuery(QObject *, bool &canClose)
{
    // A run in progress refuses the close, whoever asks for it.
    if (!m_buttonExit->isEnabled()) {
        canClose = false;
        return;
    }
    // After a failed run the window closes at once and its placement stays as it was.
    if (m_runner.isError)
        return;
    // The common question answers true when the operator chose to stay.
    if (m_runner.doMsg && !IsTerminating() && AskExitProgram(this)) {
        canClose = false;
        return;
    }
    // From here on the close is settled: a repeated query returns at the isError test above,
    // without asking again or saving the placement twice.
    m_runner.isError = true;
    m_runner.ForgetUser();
    m_dm.TimerRefreshTables.stop();
    // A window never shown (a silent start) has no placement of its own to keep.
    if (isVisible())
        SaveFormSettings(this, AppRegKey);
}

void TFormMain::chooseDatabase()
{
    const QString start = m_aliasPath->currentText();
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Выбор базы данных"), start,
                                                      QStringLiteral("База данных (*.gdb)"));
    if (file.isEmpty())
        return;
    // Sets the text of the editable box without adding a list entry; the change also drops the
    // previous login through currentTextChanged.
    m_aliasPath->setCurrentText(file);
    m_aliasPath->setFocus();
}

void TFormMain::chooseArchive()
{
    QFileDialog dialog(this, QStringLiteral("Выбор файла"), m_editArh->text(),
                       QStringLiteral("Архив (*.fbk);;Все файлы (*.*)"));
    // A save dialog, because an archive about to be made need not exist yet. With the default
    // suffix a typed "site" becomes "site.fbk".
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("fbk"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    m_editArh->setText(dialog.selectedFiles().first());
    m_editArh->setFocus();
}

bool TFormMain::Login(TDM &dm)
{
    // The form holds a pointer to data, so data is declared first and destroyed last.
    TBasmarLoginData data(dm);
    TFormPWord form(&data, this);
    return form.Login() == QDialog::Accepted;
}

bool TFormMain::ConfirmDeniedOperations(const QString &captions)
{
    // Anything but Yes, closing the box included, counts as a refusal.
    return ShowMessageDlg(FormatText(GetStr(9205), {captions}), QMessageBox::Question,
                          QMessageBox::Yes | QMessageBox::No)
           == QMessageBox::Yes;
}

bool TFormMain::ConfirmCloseApps(TDM &dm)
{
    // The system's own close-programs dialog: the restart delay, the journal
    // row and the request, as every program posts them.
    return TFormCloseApps(dm, this).Tag == 1;
}

bool TFormMain::AskValidationOptions(TValidationOptions &options)
{
    TOptionsDialog dialog(ValidationOptionsText());
    return dialog.Ask(options.structure, options.references);
}

bool TFormMain::AskServerOptions(TServerOptions &options)
{
    TOptionsDialog dialog(ServerOptionsText());
    // The dialog asks about caching, the opposite of forcedWrites, so the flag is inverted on the
    // way in and back out: forcedWrites true shows an unticked box, and ticking it stores false.
    // After a cancel forcedWrites keeps its value.
    bool caching = !options.forcedWrites;
    if (!dialog.Ask(caching, options.configure))
        return false;
    options.forcedWrites = !caching;
    return true;
}

// Asks in two steps, first for the source and then for the options; false from either means that
// the operator gave up. The kind must already be set in the request, as it decides between a
// folder and a file. An empty path is the sign of a cancelled choice, and by then the former
// sourcePath has been overwritten.
bool TFormMain::AskDataPump(const QString &currentPath, TDataPumpRequest &request)
{
    const TPumpKindInfo &info = PumpKindInfo(request.kind);
    const QString hint = QString::fromUtf8(info.hint);
    if (info.folder)
        request.sourcePath = QFileDialog::getExistingDirectory(this, QStringLiteral("Выберите папку базы данных ") + hint);
    else
        request.sourcePath = QFileDialog::getOpenFileName(this, QStringLiteral("Выберите базу данных ") + hint, QString(),
                                                          QStringLiteral("База данных (*.gdb)"));
    if (request.sourcePath.isEmpty())
        return false;
    TDataPumpDialog dialog(request.kind, request.sourcePath, currentPath);
    return dialog.Ask(request.options);
}

void TFormMain::ShowNoAccess()
{
    ShowNoAccessMessage();
}

bool TFormMain::ConfirmRestore(const TRestoreComparison &comparison)
{
    // No is the default: replacing a site is never one key away.
    return ShowMessageDlgDef(RestoreQuestionText(comparison), QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No,
                             QMessageBox::No)
           == QMessageBox::Yes;
}

// An empty reason leaves just the general sentence; otherwise the reason follows after a blank
// line. The details go to the dialog separately and are not mixed into the text.
void TFormMain::ShowRunError(const QString &reason, const QString &details)
{
    const QString text = QStringLiteral("Возникла ошибка при выполнении действия с базой данных!");
    ShowMessageDlgDetailed(reason.isEmpty() ? text : text + QStringLiteral("\n\n") + reason, details,
                           QMessageBox::Critical);
}

void TFormMain::ShowRunSuccess()
{
    ShowMessageDlg(QStringLiteral("Действия с базой данных успешно завершены."), QMessageBox::Information,
                   QMessageBox::Ok);
}

// For a run that finished but found damage: neither the success nor the error message would fit,
// so the findings are shown as a warning.
void TFormMain::ShowRunFindings(const QString &findings)
{
    ShowMessageDlg(QStringLiteral("Действия с базой данных выполнены, но база данных повреждена.\n\n") + findings,
                   QMessageBox::Warning, QMessageBox::Ok);
}
