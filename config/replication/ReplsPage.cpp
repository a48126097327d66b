/*
 * Shows the REPLS table with a panel for the current row and turns the operator's clicks into
 * commands for the replicator, sent as journal events. Enter opens or refreshes the table, builds
 * the panel and starts listening for change_repls; hiding the page stops the listening. Each
 * scroll of a visible page ends in DBEditReplsIDChange, which updates the actions and moments and
 * reads the object number from the row's database. That number is cached by row id in m_numberRow,
 * so whatever may change it must zero m_numberRow first. Migration, replica creation and numbering
 * are done by a TFormMasterRepls made for the one operation.
 */
#include "ReplsPage.h"

#include "CommonErrors.h"
#include "CommonTexts.h"
#include "ConfigCommands.h"
#include "DM.h"
#include "DatabaseConnection.h"
#include "DatasetRoutines.h"
#include "Dialogs.h"
#include "ExceptionInfo.h"
#include "FTable.h"
#include "FormMasterRepls.h"
#include "ImageList.h"
#include "EAbort.h"
#include "CommonTime.h"
#include "TDBComboBox.h"
#include "TDBEdit.h"
#include "ProgramState.h"
#include "DynSQL.h"
#include "ReplObjectNumber.h"
#include "TDBGridEh.h"
#include "WaitCursor.h"

#include <QApplication>
#include <QDesktopServices>
#include <QPointer>
#include <QScopeGuard>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSpinBox>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// commandInit alone makes the replicator take its settings again; with a part number added it
// starts that part, so 269 to 272 are in use as well.
constexpr int commandStop = 266, commandStart = 267, commandInit = 268;
constexpr int journalCommandEvent = 126;
// The text of a database that lacks the replication objects.
constexpr int textNeedMigration = 9159;

QAction *makeAction(QObject *parent, const char *name, const QString &caption, const QString &hint, int image)
{
    auto *action = new QAction(caption, parent);
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(hint.isEmpty() ? caption : hint);
    action->setProperty("imageIndex", image);
    return action;
}

} // namespace

TReplsPage::TReplsPage(TDM &dm, TFTable &repls, TIsRight isRight, QWidget *parent)
    : QWidget(parent), m_dm(dm), m_repls(repls), m_isRight(std::move(isRight))
{
    setObjectName(QStringLiteral("TabSheetRepls"));
    const char *startHints[] = {"Начать репликацию журнала событий", "Начать репликацию владельцев карт",
                                "Начать репликацию выданных карт", "Начать репликацию конфигурации"};
    for (int part = 0; part < 4; ++part) {
        // The four start actions share one object name and differ by caption, 1 to 4. The array is
        // indexed from 0, while ButtonStartReplsClick and the column names count parts from 1.
        ActionStartRepls[part] = makeAction(this, "ActionStartRepls", QString::number(part + 1),
                                            QString::fromUtf8(startHints[part]), 106);
        connect(ActionStartRepls[part], &QAction::triggered, this, [this, part] { ButtonStartReplsClick(part + 1); });
    }
    ActionReplRefresh = makeAction(this, "ActionReplRefresh", QStringLiteral("Применить"),
                                   QStringLiteral("Применить параметры репликации"), 8);
    ActionReplPause = makeAction(this, "ActionReplPause", QStringLiteral("Остановить"),
                                 QStringLiteral("Остановить работу репликатора"), 107);
    ActionReplPause->setCheckable(true);
    ActionMigrationReplCur = makeAction(this, "ActionMigrationReplCur", QStringLiteral("текущей базы данных"), {}, -1);
    ActionMigrationReplObject = makeAction(this, "ActionMigrationReplObject", QStringLiteral("базы данных объекта"), {}, -1);
    ActionCreateReplDB = makeAction(this, "ActionCreateReplDB", QStringLiteral("Создать базу данных объекта..."),
                                    QStringLiteral("Создать базу данных объекта из текущей"), 104);
    // Takes the actions that are children of the page at this moment, so a new action with an
    // image has to be made above this line.
    SetActionImages(findChildren<QAction *>());

    auto *bar = new QToolBar(QStringLiteral("Панель инструментов репликатора"));
    bar->setObjectName(QStringLiteral("ActionToolBarRepls"));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto *migration = new QToolButton;
    migration->setObjectName(QStringLiteral("ButtonMigrationRepl"));
    migration->setText(QStringLiteral("Миграция для репликатора"));
    migration->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(migration);
    menu->addActions({ActionMigrationReplCur, ActionMigrationReplObject});
    migration->setMenu(menu);
    bar->addWidget(migration);
    bar->addAction(ActionCreateReplDB);
    bar->addSeparator();
    for (QAction *start : ActionStartRepls)
        bar->addAction(start);
    bar->addSeparator();
    bar->addActions({ActionReplRefresh, ActionReplPause});

    auto *numberRow = new QHBoxLayout;
    LabelNObject = new QLabel(QStringLiteral("&Номер объекта:"));
    MaskEditNObject = new QSpinBox;
    MaskEditNObject->setObjectName(QStringLiteral("MaskEditNObject"));
    MaskEditNObject->setRange(0, maxObjectNumber);
    LabelNObject->setBuddy(MaskEditNObject);
    auto *setNumber = new QToolButton;
    setNumber->setText(QStringLiteral("Установить"));
    numberRow->addWidget(LabelNObject);
    numberRow->addWidget(MaskEditNObject);
    numberRow->addWidget(setNumber);
    numberRow->addStretch();
    LabelHint = new QLabel;
    LabelHint->setWordWrap(true);
    LabelHint->setStyleSheet(QStringLiteral("color: #a00000"));
    LabelHint->hide();

    DBGridRepls = new TDBGridEh;
    DBGridRepls->setObjectName(QStringLiteral("DBGridRepls"));
    DBGridRepls->setDataSource(&m_repls);
    for (const char *column : {"ID", "DBPATH", "INITCONNECT"})
        DBGridRepls->addColumn(QString::fromLatin1(column));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(LabelHint);
    layout->addLayout(numberRow);
    layout->addWidget(DBGridRepls, 1);
    m_layout = layout;

    connect(ActionReplRefresh, &QAction::triggered, this, &TReplsPage::ActionReplRefreshExecute);
    connect(ActionReplPause, &QAction::triggered, this, &TReplsPage::ActionReplPauseExecute);
    connect(ActionMigrationReplCur, &QAction::triggered, this, [this] { ActionMigrationReplExecute(true); });
    connect(ActionMigrationReplObject, &QAction::triggered, this, [this] { ActionMigrationReplExecute(false); });
    connect(ActionCreateReplDB, &QAction::triggered, this, &TReplsPage::ActionCreateReplDBExecute);
    connect(setNumber, &QToolButton::clicked, this, &TReplsPage::SetObjectNumber);
    // editingFinished comes both on Enter and when the box loses focus. The focus test lets only
    // the first through, so tabbing away does not bring up the question about setting the number.
    connect(MaskEditNObject, &QSpinBox::editingFinished, this, [this] {
        if (MaskEditNObject->hasFocus())
            SetObjectNumber();
    });
    // The replicator writes its last transfers into REPLS; the page follows them.
    connect(&m_dm, &TDM::eventAlert, this, [this](const QString &name) {
        // A refresh during an edit would disturb what the operator is typing, so the event is
        // skipped then. A hidden page skips it too, as Enter refreshes the table anyway.
        if (name != QLatin1String("change_repls") || !isVisible() || !m_repls.isActive() || IsEditing(&m_repls))
            return;
        RefreshDataSet(&m_repls);
        showLastMoments();
    });
    // The handler already on the table is kept and called after the page's own. When the operator
    // cancels in ReplsBeforeEdit, its exception leaves before the earlier handler runs.
    DataSet::Event editing = m_repls.beforeEdit;
    m_repls.beforeEdit = [this, editing](DataSet &table) {
        ReplsBeforeEdit();
        if (editing)
            editing(table);
    };
    // Here the earlier handler goes first, so the page reads the row after it has done its work.
    // The visibility test spares a hidden page from asking the row's database for its number on
    // each scroll.
    DataSet::Event scrolled = m_repls.afterScroll;
    m_repls.afterScroll = [this, scrolled](DataSet &table) {
        if (scrolled)
            scrolled(table);
        if (isVisible())
            DBEditReplsIDChange();
    };
}

void TReplsPage::enableActions()
{
    const bool edit = m_isRight("RIGHT_REPLS_EDIT", true);
    for (QAction *start : ActionStartRepls)
        start->setEnabled(edit && m_repls.isActive());
    ActionReplPause->setEnabled(edit && m_repls.isActive());
    // Applying settings is for a running replicator, so it is off while the pause action is
    // checked. Both depend on the check mark, which is why code that changes it calls
    // enableActions afterwards.
    ActionReplRefresh->setEnabled(edit && m_repls.isActive() && !ActionReplPause->isChecked());
    ActionMigrationReplCur->setEnabled(m_isRight("RIGHT_DB_MIGRATION", false));
    // Needs the same right as migrating the current database, and also a row with a path, so it
    // has to be evaluated after the line above and again on each scroll.
    ActionMigrationReplObject->setEnabled(ActionMigrationReplCur->isEnabled() && !currentPath().isEmpty());
    ActionCreateReplDB->setEnabled(m_isRight("RIGHT_DB_BACKUP", false) && m_isRight("RIGHT_DB_RESTORE", false)
                                   && m_isRight("RIGHT_DB_MIGRATION", false));
}

// The table must be open before createPanel, which binds its edits to the fields. An exception on
// the way does not stop the page: a missing migration is shown in LabelHint, and the last two
// calls run in either case and set the controls to whatever state the table reached.
void TReplsPage::Enter()
{
    try {
        if (m_repls.isActive())
            RefreshDataSet(&m_repls);
        else
            OpenTable(&m_repls);
        LabelHint->hide();
        createPanel();
        // Enter is also called again after a migration, while the page is still listening; the
        // test keeps it from registering twice.
        if (!m_dm.IBEventsRepls->isRegistered())
            m_dm.IBEventsRepls->registerEvents();
    } catch (const std::exception &error) {
        if (IsNeedMigration(SaveExceptionInfo(error))) {
            LabelHint->setText(QStringLiteral("Миграция для репликатора: ") + GetStr(textNeedMigration));
            LabelHint->show();
        }
    }
    DBEditReplsIDChange();
    enableActions();
}

// May be called repeatedly, with or without an Enter before it, since it unregisters only what is
// registered.
void TReplsPage::Leave()
{
    if (m_dm.IBEventsRepls->isRegistered())
        m_dm.IBEventsRepls->unregisterEvents();
}

void TReplsPage::createPanel()
{
    // The panel is built once and kept: its edits are bound to fields, not to a row, so they
    // follow the table by themselves.
    if (PanelRepls)
        return;
    const auto field = [this](const QString &name) { return m_repls.fieldByName(name); };
    const auto edit = [&](const QString &name) {
        auto *control = new TDBEdit;
        control->setObjectName(QStringLiteral("DBEditRepls") + name);
        control->setField(field(name));
        return control;
    };
    PanelRepls = new QWidget;
    PanelRepls->setObjectName(QStringLiteral("PanelRepls"));
    auto *layout = new QVBoxLayout(PanelRepls);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *paths = new QFormLayout;
    paths->addRow(QStringLiteral("База данных для репликации:"), edit(QStringLiteral("DBPATH")));
    paths->addRow(QStringLiteral("Программа установки соединения:"), edit(QStringLiteral("INITCONNECT")));
    layout->addLayout(paths);
    auto *parts = new QGridLayout;
    const char *captions[] = {"Репликация журнала событий", "Репликация владельцев карт", "Репликация выданных карт",
                              "Репликация конфигурации"};
    for (int part = 1; part <= 4; ++part) {
        auto *group = new QGroupBox(QString::fromUtf8(captions[part - 1]));
        auto *form = new QFormLayout(group);
        auto *mode = new TDBComboBox;
        mode->setObjectName(QStringLiteral("DBComboBoxReplsMode%1").arg(part));
        // MODEn: 0 on-line, 1 every interval, 2 within the period, 3 on command.
        mode->addItems({QStringLiteral("on-line"), QStringLiteral("каждые"), QStringLiteral("в периоде"),
                        QStringLiteral("по команде")});
        mode->setField(field(QStringLiteral("MODE%1").arg(part)));
        form->addRow(QStringLiteral("Режим:"), mode);
        form->addRow(QStringLiteral("Интервал (сек.):"), edit(QStringLiteral("INTERVAL%1").arg(part)));
        auto *period = new QHBoxLayout;
        period->addWidget(edit(QStringLiteral("TFROM%1").arg(part)));
        period->addWidget(new QLabel(QStringLiteral("по")));
        period->addWidget(edit(QStringLiteral("TTO%1").arg(part)));
        form->addRow(QStringLiteral("Период с:"), period);
        for (const char *caption : {"Получено:", "Передано:"}) {
            auto *moment = new QLabel;
            moment->setToolTip(QString::fromUtf8(caption) == QStringLiteral("Получено:")
                                   ? QStringLiteral("Последняя дата и время получения данных")
                                   : QStringLiteral("Последняя дата и время передачи данных"));
            form->addRow(QString::fromUtf8(caption), moment);
            // showLastMoments finds the part and direction from the position in this list, so the
            // two labels of a part must be added together, received before transferred, in part
            // order.
            m_lastMoments << moment;
        }
        // Two groups to a row: part 3 gives row (3 - 1) / 2 = 1 and column (3 - 1) % 2 = 0, below
        // part 1.
        parts->addWidget(group, (part - 1) / 2, (part - 1) % 2);
    }
    layout->addLayout(parts);
    m_layout->addWidget(PanelRepls);
}

void TReplsPage::showLastMoments()
{
    for (int i = 0; i < m_lastMoments.size(); ++i) {
        // Index 5 gives part 5 / 2 + 1 = 3 and, being odd, OUT, so the label shows LASTDOUT3 and
        // LASTTOUT3. Before createPanel has run the list is empty and the loop does nothing.
        const int part = i / 2 + 1;
        const QString kind = i % 2 == 0 ? QStringLiteral("IN") : QStringLiteral("OUT");
        Field *day = m_repls.isActive() ? m_repls.findField(QStringLiteral("LASTD%1%2").arg(kind).arg(part)) : nullptr;
        Field *ms = m_repls.isActive() ? m_repls.findField(QStringLiteral("LASTT%1%2").arg(kind).arg(part)) : nullptr;
        // findField is used so that a missing column gives a dash, not an error. The same dash
        // stands for a closed or empty table and for a day that is null or 0.
        const bool known = day && ms && HasRecords(&m_repls) && !day->isNull() && day->asInteger() > 0;
        m_lastMoments[i]->setText(known ? GetDateTime(day->asInteger(), ms->asInteger())
                                              .toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"))
                                        : QStringLiteral("—"));
    }
}

// Any hiding counts as leaving, so the owner need not call Leave on a tab change. There is no
// counterpart on showing: the owner has to call Enter for the page to listen again.
void TReplsPage::hideEvent(QHideEvent *event)
{
    Leave();
    QWidget::hideEvent(event);
}

// An empty result covers a closed table, no rows and a blank DBPATH alike; callers take it as no
// database to work on.
QString TReplsPage::currentPath() const
{
    if (!m_repls.isActive() || !HasRecords(&m_repls))
        return {};
    const QString path = m_repls.fieldByName(QStringLiteral("DBPATH"))->asString().trimmed();
    return path.isEmpty() ? QString() : DatabaseFileOf(path);
}

// A failure is shown to the operator here and not passed on, so callers carry on as if the command
// had gone out and must not rely on it having been sent.
void TReplsPage::sendCommand(int command)
{
    try {
        OutConfigEvent(m_dm, journalCommandEvent, {command, QVariant(), -1, 0, 0});
    } catch (const std::exception &error) {
        ShowMessageDlg(QString::fromUtf8(error.what()), QMessageBox::Critical, QMessageBox::Ok);
    }
}

void TReplsPage::ButtonStartReplsClick(int part)
{
    sendCommand(commandInit + part);
}

void TReplsPage::ActionReplRefreshExecute()
{
    // Posted first, because the replicator takes its settings from the table; if the post does not
    // succeed, no command is sent.
    if (PostTable(&m_repls))
        sendCommand(commandInit);
}

void TReplsPage::ActionReplPauseExecute()
{
    PostTable(&m_repls);
    // The check mark was toggled by the click: checked now means stopped.
    sendCommand(ActionReplPause->isChecked() ? commandStop : commandStart);
    // Only a stop waits, for one interval of TimerRefreshTables, before the actions are brought up
    // to date.
    if (ActionReplPause->isChecked())
        Delay(m_dm.TimerRefreshTables.interval());
    enableActions();
}

// Settings changed under a running replicator may be half read: the
// operator is offered to stop it first.
void TReplsPage::ReplsBeforeEdit()
{
    // Nothing to ask when the replicator is already stopped, or when this operator cannot stop it
    // because the action is disabled.
    if (ActionReplPause->isChecked() || !ActionReplPause->isEnabled())
        return;
    // The question comes while the focus moves on from the edit typed into,
    // and the message takes it: it goes back where the operator took it once
    // the edit has begun, so that the table tools follow the row the answer
    // leaves in edit (its save and cancel live).
    const QPointer<QWidget> focus = QApplication::focusWidget();
    const auto answer = ShowMessageDlg(QStringLiteral("Перед изменением параметров желательно остановить работу "
                                                      "репликатора.\r\n\r\nОстановить репликатор ?"),
                                       QMessageBox::Question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // The zero timer runs once control is back in the event loop, after the edit has begun. With
    // the widget as its context the call is dropped if the widget is destroyed in the meantime.
    if (focus)
        QTimer::singleShot(0, focus, [focus] {
            if (!focus->isVisible())
                return;
            focus->activateWindow();
            focus->setFocus(Qt::OtherFocusReason);
        });
    // Throwing out of beforeEdit is what keeps the row from going into edit. No falls through and
    // lets the edit begin with the replicator still running.
    if (answer == QMessageBox::Cancel)
        throw EAbort();
    if (answer == QMessageBox::Yes) {
        // setChecked does not emit triggered, so ActionReplPauseExecute does not run and the
        // command has to be sent here. It also must not run: it posts the table, which is just
        // about to go into edit.
        ActionReplPause->setChecked(true);
        sendCommand(commandStop);
        enableActions();
    }
}

void TReplsPage::ActionMigrationReplExecute(bool current)
{
    // The current database is migrated through its open connection and with number 0; a replica is
    // named by the path in its row, takes the number from the spin box and is given no connection.
    const QString path = current ? m_dm.Database.params().path : currentPath();
    if (path.isEmpty())
        return;
    TFormMasterRepls master(m_dm);
    PrepareMaster(master);
    bool done;
    {
        ShowStatus(QStringLiteral("Миграция %1 для репликатора...").arg(path));
        BeginWait();
        // The guard ends the wait and clears the status on an exception too. The enclosing block
        // closes before the result is reported, so the message boxes do not appear under a wait
        // cursor.
        const auto cleared = qScopeGuard([this] {
            EndWait();
            ShowStatus(QString());
        });
        if (current)
            done = master.MigrationRepl(path, 0, &m_dm.Database);
        else
            done = master.MigrationRepl(path, MaskEditNObject->value(), nullptr);
    }
    if (done)
        ShowMessageDlg(QStringLiteral("Миграция для репликатора успешно выполнена."), QMessageBox::Information,
                       QMessageBox::Ok);
    else if (!master.LastError.isEmpty())
        ShowMessageDlg(master.LastError, QMessageBox::Critical, QMessageBox::Ok);
    // Migration may have changed the number in the row's database; without the reset
    // DBEditReplsIDChange, called from Enter, would keep the old one for the same row.
    m_numberRow = 0;
    Enter();
}

void TReplsPage::ActionCreateReplDBExecute()
{
    int lastJournalId = 0;
    try {
        // Read before the replica is made: changes journalled while the copy runs get higher ids
        // and so still count as new. If the read fails the value stays 0, and the replica is made
        // all the same.
        RunOneOff(&m_dm.Database, QStringLiteral("SELECT GEN_ID(REPLICSID_GENERATOR, 0) FROM RDB$DATABASE"), {},
                  [&](FBStatement &s) { lastJournalId = s.asInt(0); });
    } catch (...) {
    }
    TFormMasterRepls master(m_dm);
    QString replica;
    // False with an empty LastError ends the operation without a message.
    if (!master.ReplCreateDB(replica)) {
        if (!master.LastError.isEmpty())
            ShowMessageDlg(master.LastError, QMessageBox::Critical, QMessageBox::Ok);
        return;
    }
    m_numberRow = 0;
    DBEditReplsIDChange();
    if (ShowMessageDlg(QStringLiteral("Создание базы данных объекта успешно выполнено.\r\n\r\nОткрыть папку базы данных:\r\n")
                           + replica + QStringLiteral(" ?"),
                       QMessageBox::Question, QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes)
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(replica).path()));
    const QString rowPath = currentPath();
    // Without a row path or a journal id there is no starting point to offer, so the row is left
    // as it is.
    if (rowPath.isEmpty() || lastJournalId == 0)
        return;
    const auto answer = ShowMessageDlg(
        QStringLiteral("База данных объекта:\r\n") + rowPath + QStringLiteral("\r\n\r\nидентична текущей базе данных:\r\n")
            + m_dm.Database.params().path
            + QStringLiteral(" ?\r\n\r\nТ.е. в базу данных объекта переносить только новые изменения ?"),
        QMessageBox::Question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Cancel)
        return;
    // With the generator at 5000, Yes stores 5000, so that only later changes are transferred; No
    // stores 0, so that transfer starts from the beginning. Cancel has already returned without
    // touching the row.
    const int id = answer == QMessageBox::Yes ? lastJournalId : 0;
    try {
        // Going into edit fires beforeEdit, so the question about stopping the replicator may come
        // up here as well.
        m_repls.edit();
        // The columns run from 2 to 5, unlike the parts 1 to 4 of the panel; LASTIDOUT1 keeps its
        // value.
        for (int part = 2; part <= 5; ++part)
            m_repls.fieldByName(QStringLiteral("LASTIDOUT%1").arg(part))->setValue(id);
        m_repls.post();
        // Sent only after the post, so that the replicator finds the new values in the table.
        sendCommand(commandInit);
    } catch (const std::exception &error) {
        // Takes the row out of edit, so that a failed post does not leave half the change pending.
        CancelTable(&m_repls);
        ShowMessageDlg(QString::fromUtf8(error.what()), QMessageBox::Critical, QMessageBox::Ok);
    }
}

void TReplsPage::DBEditReplsIDChange()
{
    enableActions();
    showLastMoments();
    if (PanelRepls)
        PanelRepls->setEnabled(m_repls.isActive());
    const int row = m_repls.isActive() && HasRecords(&m_repls) ? m_repls.fieldByName(QStringLiteral("ID"))->asInteger() : 0;
    // Reading the number means going to the row's database, so it is skipped while the same row
    // stays current. Row 0 stands for no row and never matches.
    if (row != 0 && row == m_numberRow)
        return;
    const QString path = currentPath();
    TFormMasterRepls master(m_dm);
    // A number of -1 asks ReplNObject to read, while SetObjectNumber passes 0 or more to set one.
    // A negative result means the number is not known.
    const int number = path.isEmpty() ? -1 : master.ReplNObject(path, -1, nullptr);
    const bool known = number >= 0;
    MaskEditNObject->setValue(known ? number : 0);
    for (QWidget *control : QList<QWidget *>{MaskEditNObject, LabelNObject})
        control->setEnabled(known);
    // An unknown number is remembered as 0, not as the row, so the next call tries the database
    // again, for instance once it can be reached.
    m_numberRow = known ? row : 0;
}

void TReplsPage::SetObjectNumber()
{
    const QString path = currentPath();
    // The spin box is disabled when the number could not be read; the 0 it then shows is only a
    // filler and must not be written.
    if (path.isEmpty() || !MaskEditNObject->isEnabled())
        return;
    const int number = MaskEditNObject->value();
    if (ShowMessageDlg(QStringLiteral("Установить номер объекта: %1\r\nдля %2 ?").arg(number).arg(path),
                       QMessageBox::Question, QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    TFormMasterRepls master(m_dm);
    PrepareMaster(master);
    {
        ShowStatus(QStringLiteral("Установка номера объекта: %1 для %2...").arg(number).arg(path));
        BeginWait();
        const auto cleared = qScopeGuard([this] {
            EndWait();
            ShowStatus(QString());
        });
        master.ReplNObject(path, number, nullptr);
    }
    // The result of the call is not looked at. The number is read again from the database, so the
    // spin box ends up showing what is really stored there.
    m_numberRow = 0;
    DBEditReplsIDChange();
}
