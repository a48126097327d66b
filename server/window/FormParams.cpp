/*
 * Edits an application's group settings one at a time: a name and, per controller, one port, kept
 * in a list loaded once at construction. m_current indexes that list and is -1 when it is empty.
 * User input passes through beginEdit, which raises m_editing, while m_paramsChanged records that
 * the ports need writing too. Moving, inserting and closing first settle pending edits, through
 * Post or cancelEdits. Post writes to the database before it touches the list, so a refused save
 * leaves both the list and the edits as they were.
 */
#include "FormParams.h"

#include "AppState.h"
#include "ChildServer.h"
#include "CommonTexts.h"
#include "DM.h"
#include "Dialogs.h"
#include "EFBError.h"
#include "FormSettings.h"
#include "WaitCursor.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

constexpr int ColumnName = 0;
constexpr int ColumnCOM = 1;
constexpr int FirstPortColumn = 2;
constexpr int NameLength = 30; // WPARAMS.NAME
constexpr int ControllerNameLength = 50;

} // namespace

// The widgets must exist before loadRow fills them, and the settings must be loaded before
// m_current is chosen. BeginGray is paired with EndGray in the destructor, so the two must stay
// balanced.
TFormParams::TFormParams(TDM &dm, int application, const QList<TIDNameData> &controllers, const QList<int> &ports,
                         QWidget *parent)
    : QDialog(parent), m_dm(dm), m_application(application), m_ports(ports)
{
    setObjectName(QStringLiteral("FormParams"));
    setWindowTitle(QStringLiteral("Настройки"));
    build(controllers);
    m_settings = LoadGroupSettings(m_dm.Database, m_application);
    m_current = m_settings.isEmpty() ? -1 : 0;
    loadRow();
    LoadFormSettings(this, AppRegKey);
    BeginGray();
}

TFormParams::~TFormParams()
{
    // The child widgets are still alive here, since QWidget's own destructor deletes them after
    // this body has run.
    SaveFormSettings(this, AppRegKey);
    EndGray();
}

void TFormParams::build(const QList<TIDNameData> &controllers)
{
    m_editName = new QLineEdit(this);
    m_editName->setMaxLength(NameLength);
    connect(m_editName, &QLineEdit::textEdited, this, &TFormParams::onNameEdited);
    auto *nameLabel = new QLabel(QStringLiteral("Название настройки"), this);
    nameLabel->setBuddy(m_editName);

    // Two fixed columns come before the ports: with ports 1, 2 and 4 the grid has five columns and
    // port 4 stands in column 4.
    m_grid = new QTableWidget(int(controllers.size()), FirstPortColumn + int(m_ports.size()), this);
    QStringList headers{QStringLiteral("Контроллер"), QStringLiteral("COM")};
    for (int port : m_ports)
        headers.append(QString::number(port));
    m_grid->setHorizontalHeaderLabels(headers);
    m_grid->verticalHeader()->hide();
    for (int row = 0; row < controllers.size(); ++row) {
        auto *name = new QTableWidgetItem(controllers.at(row).Name.left(ControllerNameLength));
        // The controller's ID travels with the name cell. loadRow and Post read it from there, so
        // neither depends on the controllers list after construction.
        name->setData(Qt::UserRole, controllers.at(row).ID);
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        m_grid->setItem(row, ColumnName, name);
        m_grid->setItem(row, ColumnCOM, new QTableWidgetItem());
        for (int column = FirstPortColumn; column < m_grid->columnCount(); ++column) {
            auto *mark = new QTableWidgetItem();
            mark->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            mark->setCheckState(Qt::Unchecked);
            m_grid->setItem(row, column, mark);
        }
    }
    m_grid->resizeColumnToContents(ColumnName);
    // Connected only after the cells are filled, so that building the grid does not count as an
    // edit.
    connect(m_grid, &QTableWidget::itemChanged, this, &TFormParams::onItemChanged);

    m_buttonOK = new QPushButton(QStringLiteral("&OK"), this);
    m_buttonOK->setDefault(true);
    m_buttonCancel = new QPushButton(QStringLiteral("Отмена"), this);
    connect(m_buttonOK, &QPushButton::clicked, this, &TFormParams::accept);
    connect(m_buttonCancel, &QPushButton::clicked, this, &TFormParams::reject);

    auto *top = new QHBoxLayout;
    top->addWidget(nameLabel);
    top->addWidget(m_editName, 1);
    top->addWidget(buildNavigator());
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_buttonOK);
    buttons->addWidget(m_buttonCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
    setFixedSize(560, 400);
}

QWidget *TFormParams::buildNavigator()
{
    auto *navigator = new QWidget(this);
    auto *layout = new QHBoxLayout(navigator);
    layout->setContentsMargins(0, 0, 0, 0);
    const auto add = [&](const QString &text, const QString &hint, auto slot) {
        auto *button = new QPushButton(text, navigator);
        button->setToolTip(hint);
        // Buttons in a QDialog are auto-default, so Enter would press a focused navigator button
        // instead of OK.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, slot);
        layout->addWidget(button);
    };
    add(QStringLiteral("<"), QStringLiteral("Предыдущая"), [this] { MoveTo(m_current - 1); });
    add(QStringLiteral(">"), QStringLiteral("Следующая"), [this] { MoveTo(m_current + 1); });
    add(QStringLiteral("+"), QStringLiteral("Добавить"), [this] { InsertSetting(); });
    add(QStringLiteral("-"), QStringLiteral("Удалить"), [this] { DeleteSetting(); });
    return navigator;
}

// Gives 0 both when there is no setting and when the current one has not been stored yet.
int TFormParams::CurrentID() const { return m_current >= 0 ? m_settings.at(m_current).id : 0; }

int TFormParams::PortColumn(int port) const
{
    // With ports 1, 3, 5 the port 3 is found at index 1 and gives column 3; port 7 gives -1.
    const qsizetype at = m_ports.indexOf(port);
    return at < 0 ? -1 : FirstPortColumn + int(at);
}

// Reads the "COM" text rather than the marks, so a port without a column is not lost. Empty text
// gives 0.
int TFormParams::RowPort(int row) const { return m_grid->item(row, ColumnCOM)->text().toInt(); }

// The grid shows the current setting's ports; a port without a column still
// shows in "COM".
void TFormParams::loadRow()
{
    // Without a current setting a default one is shown, which empties the name. setText does not
    // emit textEdited, so loading a name never starts an edit.
    const TGroupSetting setting = m_current >= 0 ? m_settings.at(m_current) : TGroupSetting{};
    m_editName->setText(setting.name);
    for (int row = 0; row < m_grid->rowCount(); ++row)
        showPort(row, GroupPort(setting.params, m_grid->item(row, ColumnName)->data(Qt::UserRole).toInt()));
}

// The single place that writes a row's port: it keeps the "COM" text and the marks in step, with
// at most one column checked. A port of 0 or less empties the text.
void TFormParams::showPort(int row, int port)
{
    // Changing cells emits itemChanged, which would come back to onItemChanged for each cell. The
    // earlier value is restored instead of false, so a nested call does not lift an outer guard.
    const bool loading = m_loading;
    m_loading = true;
    m_grid->item(row, ColumnCOM)->setText(port > 0 ? QString::number(port) : QString());
    // A port without a column gives -1, which equals no column number, so the whole row is
    // unchecked.
    const int checked = PortColumn(port);
    for (int column = FirstPortColumn; column < m_grid->columnCount(); ++column)
        m_grid->item(row, column)->setCheckState(column == checked ? Qt::Checked : Qt::Unchecked);
    m_loading = loading;
}

// A port column checked sets the row's port (one port per controller);
// unchecked clears it; a port typed into "COM" checks its column.
void TFormParams::onItemChanged(QTableWidgetItem *item)
{
    if (m_loading)
        return;
    const int row = item->row();
    if (item->column() == ColumnCOM) {
        // Text that is not a number converts to 0, so showPort wipes it: "abc" leaves the row
        // without a port.
        showPort(row, item->text().toInt());
    } else if (item->column() >= FirstPortColumn) {
        const bool checked = item->checkState() == Qt::Checked;
        showPort(row, checked ? m_ports.at(item->column() - FirstPortColumn) : 0);
    } else {
        return;
    }
    // Comes before the next line's flag, and after showPort, whose own cell changes are ignored
    // while m_loading is set.
    beginEdit();
    m_paramsChanged = true;
}

void TFormParams::onNameEdited() { beginEdit(); }

// Typing into an empty list starts a new setting, as the navigator's insert would.
void TFormParams::beginEdit()
{
    // m_current is negative only while the list is empty, so the appended setting becomes the
    // first one. Its ports count as changed so that Post builds its text from the grid.
    if (m_current < 0) {
        m_settings.append(TGroupSetting{});
        m_current = int(m_settings.size()) - 1;
        m_paramsChanged = true;
    }
    m_editing = true;
}

void TFormParams::InsertSetting()
{
    // A declined or failed save keeps the current edits, and nothing is appended. An unstored
    // setting is therefore always the last in the list, and there is at most one.
    if (!resolveEdits())
        return;
    m_settings.append(TGroupSetting{});
    m_current = int(m_settings.size()) - 1;
    loadRow();
    m_editing = true;
    m_paramsChanged = true;
    m_editName->setFocus();
}

void TFormParams::DeleteSetting()
{
    if (m_current < 0)
        return;
    const int id = m_settings.at(m_current).id;
    try {
        // A setting with id 0 was never stored, so it is dropped from the list without asking the
        // database. When the database refuses, the list stays unchanged.
        if (id != 0)
            DeleteGroupSetting(m_dm, m_application, id);
    } catch (const EFBError &error) {
        ShowMessageDlg(error.message(), QMessageBox::Warning, QMessageBox::Ok);
        return;
    }
    m_settings.removeAt(m_current);
    // The next setting moves up into the freed place. Deleting index 2 of three gives min(2, 1) =
    // 1; deleting the only one gives -1.
    m_current = qMin(m_current, int(m_settings.size()) - 1);
    m_editing = m_paramsChanged = false;
    loadRow();
}

bool TFormParams::MoveTo(int index)
{
    if (index < 0 || index >= m_settings.size() || index == m_current)
        return false;
    // Dropping an unstored setting shortens the list, but it is the last and current one, so an
    // index that passed the check above stays valid.
    if (!resolveEdits())
        return false;
    m_current = index;
    loadRow();
    return true;
}

// An empty name takes the form's caption; the ports are written again only
// when the grid was edited (a controller gone from the box drops out then).
bool TFormParams::Post()
{
    if (!m_editing || m_current < 0)
        return true;
    // Works on a copy, which SaveGroupSetting may give a new id; it reaches the list only after
    // the write has succeeded.
    TGroupSetting setting = m_settings.at(m_current);
    setting.name = m_editName->text().trimmed().isEmpty() ? windowTitle() : m_editName->text();
    // Otherwise the stored text is kept as it is, so renaming a setting does not lose the ports of
    // controllers missing from the grid.
    if (m_paramsChanged) {
        QList<QPair<int, int>> ports;
        for (int row = 0; row < m_grid->rowCount(); ++row)
            ports.append({m_grid->item(row, ColumnName)->data(Qt::UserRole).toInt(), RowPort(row)});
        setting.params = MakeGroupParams(ports);
    }
    try {
        SaveGroupSetting(m_dm, m_application, setting);
    } catch (const EFBError &error) {
        ShowMessageDlg(error.message(), QMessageBox::Warning, QMessageBox::Ok);
        return false;
    }
    m_settings[m_current] = setting;
    m_editName->setText(setting.name);
    m_editing = m_paramsChanged = false;
    return true;
}

void TFormParams::cancelEdits()
{
    // An unstored setting has nothing to return to, so it is removed and the last remaining one
    // becomes current. For a stored one loadRow simply shows the list's values again.
    if (m_current >= 0 && m_settings.at(m_current).id == 0) {
        m_settings.removeAt(m_current);
        m_current = int(m_settings.size()) - 1;
    }
    m_editing = m_paramsChanged = false;
    loadRow();
}

QMessageBox::StandardButton TFormParams::askSave()
{
    return ShowMessageDlg(GetStr(9315), QMessageBox::Question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
}

bool TFormParams::resolveEdits()
{
    if (!m_editing)
        return true;
    switch (askSave()) {
    case QMessageBox::Yes: return Post();
    case QMessageBox::No: cancelEdits(); return true;
    default: return false;
    }
}

void TFormParams::accept()
{
    // OK insists on a name, although Post would fill in the caption; that substitute serves saves
    // made from the navigator. With an empty list OK is refused here too, as the name is blank.
    if (m_editName->text().trimmed().isEmpty()) {
        ShowMessageDlg(QStringLiteral("Не указано название настройки!"), QMessageBox::Information, QMessageBox::Ok);
        m_editName->setFocus();
        return;
    }
    if (Post())
        QDialog::accept();
}

void TFormParams::reject()
{
    cancelEdits();
    QDialog::reject();
}

// Closing the window with edits asks: Yes acts as OK, No drops the edits,
// Cancel keeps the form open.
void TFormParams::closeEvent(QCloseEvent *event)
{
    if (m_editing && isVisible()) {
        switch (askSave()) {
        case QMessageBox::Yes:
            // This close is refused because accept closes the dialog itself; if the name is blank
            // or the save fails, the form stays open.
            event->ignore();
            accept();
            return;
        // The edits are dropped further on: QDialog::closeEvent calls reject on a visible dialog,
        // and that runs cancelEdits.
        case QMessageBox::No: break;
        default: event->ignore(); return;
        }
    }
    QDialog::closeEvent(event);
}
