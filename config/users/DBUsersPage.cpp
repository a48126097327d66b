/*
 * Shows the server's accounts in a grid over an in-memory table and opens the account editor on
 * them. FillDBUsers replaces the rows with what the server reports, and the grid's current row
 * then decides which buttons are enabled and which account EditDBUser passes on. The constructor
 * leaves the table empty, so the owner has to call FillDBUsers before anything is listed. Edits
 * are not written into the table directly: after an accepted editor the whole list is read again.
 */
#include "DBUsersPage.h"

#include "ClientDataSet.h"
#include "DBUserAccounts.h"
#include "DM.h"
#include "FormEdUser.h"
#include "ImageList.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Positions of the values in a record, which must follow the order of the addField and
// appendRecord calls. Grid columns are numbered one lower, because the hidden ID is not among
// them: colLastName is 4 in a record and 3 in the grid.
enum Column { colId, colName, colFirstName, colMiddleName, colLastName, colUserId, colGroupId };

QAction *makeAction(QObject *parent, const QString &caption, int image)
{
    auto *action = new QAction(caption, parent);
    action->setProperty("imageIndex", image);
    return action;
}

} // namespace

TDBUsersPage::TDBUsersPage(TDM &dm, TIsRight isRight, QAction *activeUsers, QWidget *parent)
    : QWidget(parent), m_dm(dm), m_isRight(std::move(isRight))
{
    setObjectName(QStringLiteral("TabSheetDBUsers"));
    TableDBUsers = new TClientDataSet(this);
    TableDBUsers->setObjectName(QStringLiteral("TableDBUsers"));
    TableDBUsers->addField(QStringLiteral("ID"), FieldType::Integer)->setVisible(false);
    const std::pair<const char *, const char *> texts[] = {{"Name", "Имя пользователя"}, {"FirstName", "Имя"},
                                                           {"MiddleName", "Отчество"}, {"LastName", "Фамилия"}};
    for (const auto &[name, label] : texts)
        TableDBUsers->addField(QString::fromLatin1(name), FieldType::String, FieldKind::Data, 30)
            ->setDisplayLabel(QString::fromUtf8(label));
    TableDBUsers->addField(QStringLiteral("UserID"), FieldType::Integer)->setDisplayLabel(QStringLiteral("User ID"));
    TableDBUsers->addField(QStringLiteral("GroupID"), FieldType::Integer)->setDisplayLabel(QStringLiteral("Group ID"));
    TableDBUsers->createDataSet();

    ActionNew = makeAction(this, QStringLiteral("Добавить..."), 0);
    ActionEdit = makeAction(this, QStringLiteral("Изменить..."), 1);
    ActionDelete = makeAction(this, QStringLiteral("Удалить..."), 3);
    ActionRefresh = makeAction(this, QStringLiteral("Обновить"), 8);
    SetActionImages({ActionNew, ActionEdit, ActionDelete, ActionRefresh});
    auto *bar = new QToolBar;
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->addActions({ActionNew, ActionEdit, ActionDelete, ActionRefresh});
    bar->addSeparator();
    bar->addAction(activeUsers);

    DBGridDBUsers = new QTableView;
    DBGridDBUsers->setObjectName(QStringLiteral("DBGridDBUsers"));
    DBGridDBUsers->setModel(new ClientDataSetModel(TableDBUsers, DBGridDBUsers));
    DBGridDBUsers->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridDBUsers->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGridDBUsers->verticalHeader()->hide();
    DBGridDBUsers->horizontalHeader()->setStretchLastSection(true);
    DBGridDBUsers->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The grid shows the name first, then the family, given and middle names.
    QHeaderView *header = DBGridDBUsers->horizontalHeader();
    // Moves only the place on screen: grid column 3 goes to place 1, giving Name, LastName,
    // FirstName, MiddleName. The column numbers stay the same, so the hiding below still meets
    // UserID at 4 and GroupID at 5.
    header->moveSection(colLastName - 1, colFirstName - 1);
    for (const int hidden : {colUserId - 1, colGroupId - 1})
        DBGridDBUsers->setColumnHidden(hidden, true);
    LabelNoUsers = new QLabel(QStringLiteral("Список пользователей сервера базы данных недоступен"));
    LabelNoUsers->setAlignment(Qt::AlignCenter);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(DBGridDBUsers, 1);
    layout->addWidget(LabelNoUsers, 1);

    connect(ActionNew, &QAction::triggered, this, [this] { EditDBUser(TTableAction::New); });
    connect(ActionEdit, &QAction::triggered, this, [this] { EditDBUser(TTableAction::Edit); });
    connect(ActionDelete, &QAction::triggered, this, [this] { EditDBUser(TTableAction::Delete); });
    connect(ActionRefresh, &QAction::triggered, this, &TDBUsersPage::FillDBUsers);
    connect(DBGridDBUsers, &QTableView::doubleClicked, this, [this] { EditDBUser(TTableAction::Edit); });
    // Has to come after setModel, which gives the view a new selection model; a connection made
    // earlier would be left on the old one.
    connect(DBGridDBUsers->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TDBUsersPage::enableButtons);
}

void TDBUsersPage::FillDBUsers()
{
    const QList<TDBUserAccount> accounts = ParseDBUsers(m_dm.GetDBUsers());
    DBGridDBUsers->setVisible(!accounts.isEmpty());
    LabelNoUsers->setVisible(accounts.isEmpty());
    // Read before the table is emptied, as the name comes from the current row. The selection is
    // kept by name and not by row number, since accounts may have been added or removed on the
    // server.
    const QString current = currentName();
    TableDBUsers->disableControls();
    TableDBUsers->emptyDataSet();
    int id = 0;
    int currentRow = 0;
    for (const TDBUserAccount &a : accounts) {
        // Here id still counts the rows added so far, so it is this account's zero-based row: the
        // third account has row 2 and gets ID 3. If the name is gone, row 0 is selected.
        if (a.name == current)
            currentRow = id;
        TableDBUsers->appendRecord({++id, a.name, a.firstName, a.middleName, a.lastName, a.userId, a.groupId});
    }
    TableDBUsers->enableControls();
    if (!accounts.isEmpty())
        DBGridDBUsers->selectRow(currentRow);
    // Called directly as well, because an empty list selects no row and so need not bring a
    // row-change signal.
    enableButtons();
}

QString TDBUsersPage::currentName() const
{
    const int row = DBGridDBUsers->currentIndex().row();
    if (row < 0 || row >= TableDBUsers->recordCount())
        return {};
    return TableDBUsers->recordAt(row).values.value(colName).toString();
}

void TDBUsersPage::enableButtons()
{
    TRightsContext context;
    const QString name = currentName();
    FBConnectParams own = m_dm.Database.params();
    // Puts the selected account's name into a copy of the connection's parameters, so
    // IsDefaultDBUser tests that account and not the user logged in. With no row selected the
    // answer is taken as true.
    own.user = name;
    context.isDefaultDBUser = name.isEmpty() || IsDefaultDBUser(own);
    ActionNew->setEnabled(ConfigTableRight(QStringLiteral("TableDBUsers"), TTableAction::New, context, m_isRight));
    ActionEdit->setEnabled(!name.isEmpty()
                           && ConfigTableRight(QStringLiteral("TableDBUsers"), TTableAction::Edit, context, m_isRight));
    ActionDelete->setEnabled(ConfigTableRight(QStringLiteral("TableDBUsers"), TTableAction::Delete, context, m_isRight));
}

void TDBUsersPage::EditDBUser(TTableAction action)
{
    TDBUserAccount account;
    const int row = DBGridDBUsers->currentIndex().row();
    if (action != TTableAction::New) {
        if (row < 0 || row >= TableDBUsers->recordCount())
            return;
        const QVariantList &values = TableDBUsers->recordAt(row).values;
        // The password stays empty, since the server's list does not carry one.
        account = {values.value(colName).toString(), QString(), values.value(colFirstName).toString(),
                   values.value(colMiddleName).toString(), values.value(colLastName).toString(),
                   values.value(colUserId).toInt(), values.value(colGroupId).toInt()};
    }
    const TFormEdUser::TMode mode = action == TTableAction::New    ? TFormEdUser::TMode::Add
                                    : action == TTableAction::Edit ? TFormEdUser::TMode::Edit
                                                                   : TFormEdUser::TMode::Delete;
    TFormEdUser editor(m_dm, mode, account, m_isRight("RIGHT_USERS_EDIT", true), window());
    if (editor.exec() == QDialog::Accepted)
        FillDBUsers();
}
