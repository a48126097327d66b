/*
 * Keeps a list of chosen owners or cards in an in-memory table and shows it in a grid. Records are
 * copied from a source dataset, and each carries two numbers: a running ID of its own, which sets
 * the order, and the source's ID under m_idField, by which it is found and reported. Table and
 * grid follow each other: a move in the grid moves the table and emits currentChanged, while
 * adding, removing and GoTo move the grid silently through selectCurrent. Changes to the contents
 * emit changed.
 */
#include "ChosenList.h"

#include "ClientDataSet.h"
#include "ColumnDisplay.h"
#include "CommonBridge.h"
#include "CommonNames.h"
#include "CommonValues.h"
#include "DatasetRoutines.h"
#include "Dialogs.h"
#include "WaitCursor.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QTableView>

namespace {

Field *addField(TClientDataSet *table, const char *name, FieldType type, int size, const char *label, int width)
{
    Field *field = table->addField(QString::fromLatin1(name), type, FieldKind::Data, size);
    if (*label)
        field->setDisplayLabel(QString::fromUtf8(label));
    field->setDisplayWidth(width);
    return field;
}

QString text(const DataSet &source, const char *field)
{
    return source.fieldByName(QString::fromLatin1(field))->asString();
}

int number(const DataSet &source, const char *field)
{
    return source.fieldByName(QString::fromLatin1(field))->asInteger();
}

} // namespace

TChosenList::TChosenList(Kind kind, const QString &name, QObject *parent)
    : QObject(parent), m_kind(kind), m_idField(kind == Kind::Owners ? QStringLiteral("PCard") : QStringLiteral("PKey"))
{
    Table = new TClientDataSet(this);
    Table->setObjectName(name);
    Table->setTag(kind == Kind::Owners ? -10 : -13);
    createFields();
    Table->addIndex({QStringLiteral("ID"), QStringLiteral("ID"), {}, true});
    Table->setIndexName(QStringLiteral("ID"));
    Table->createDataSet();

    Grid = new QTableView;
    Grid->setObjectName(kind == Kind::Owners ? QStringLiteral("DBGridSCards") : QStringLiteral("DBGridSKeys"));
    Grid->setModel(new ClientDataSetModel(Table, Grid));
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->verticalHeader()->hide();
    Grid->horizontalHeader()->setStretchLastSection(true);
    const QFontMetrics metrics(Grid->font());
    for (int column = 0; column < Grid->model()->columnCount(); ++column) {
        const auto *model = static_cast<ClientDataSetModel *>(Grid->model());
        // A display width of 35 at 7 pixels a character gives 35 * 7 + 8 = 253 pixels; the last
        // column then stretches over what is left.
        Grid->setColumnWidth(column, model->fieldOf(column)->displayWidth() * metrics.averageCharWidth() + 8);
    }
    Grid->installEventFilter(this);
    // Must come after setModel, because that is what gives the view its selection model.
    connect(Grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &current) {
        if (!current.isValid())
            return;
        // Turns a grid row into a table position: row 3 is three steps from the first record.
        Table->first();
        Table->moveBy(current.row());
        emit currentChanged(CurrentId());
    });
}

void TChosenList::createFields()
{
    addField(Table, "ID", FieldType::Integer, 0, "", 0)->setVisible(false);
    if (m_kind == Kind::Owners) {
        addField(Table, "PCard", FieldType::Integer, 0, "", 0)->setVisible(false);
        Field *n = addField(Table, "N", FieldType::Integer, 0, "Таб. №", 8);
        n->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        ApplyConverter(n, ColumnDisplay::PersonnelNumber());
        // The parts are kept but hidden behind the joined CFIO, whose 72 characters hold all three
        // at full size, 25 + 15 + 30 = 70, with two to spare.
        addField(Table, "Name1", FieldType::String, 25, "Фамилия", 17)->setVisible(false);
        addField(Table, "Name2", FieldType::String, 15, "Имя", 10)->setVisible(false);
        addField(Table, "Name3", FieldType::String, 30, "Отчество", 20)->setVisible(false);
        // The joined name is kept with the row: the list never changes a name in place.
        addField(Table, "CFIO", FieldType::String, 72, "ФИО", 35);
    } else {
        addField(Table, "PKey", FieldType::Integer, 0, "", 0)->setVisible(false);
        Field *key = addField(Table, "K", FieldType::LargeInt, 0, "№ Карты", 12);
        // The converter is given KType by name, so renaming that field below means changing it
        // here too.
        ApplyConverter(key, ColumnDisplay::KeyNumber(QStringLiteral("KType")));
        addField(Table, "Name", FieldType::String, 30, "Наименование", 20);
        Field *type = addField(Table, "KType", FieldType::SmallInt, 0, "Тип", 10);
        type->setVisible(false);
        ApplyConverter(type, ColumnDisplay::CodeByName([](int code) { return GetKeyTypeName(CommonLibID(), code); }));
    }
}

void TChosenList::Add(const DataSet &source)
{
    if (!HasRecords(&source))
        return;
    // The source's ID goes into PCard or PKey; the table's own ID comes from m_nextId and is
    // unrelated to it.
    const int id = number(source, "ID");
    // Adding a record twice updates its row: it keeps its ID, and so its place in the order, while
    // the other fields are read anew.
    if (LocateRecord(Table, m_idField, id))
        Table->edit();
    else {
        Table->append();
        Table->fieldByName(QStringLiteral("ID"))->setValue(m_nextId++);
    }
    Table->fieldByName(m_idField)->setValue(id);
    if (m_kind == Kind::Owners) {
        const QString name1 = text(source, "NAME1"), name2 = text(source, "NAME2"), name3 = text(source, "NAME3");
        Table->fieldByName(QStringLiteral("N"))->setValue(number(source, "N"));
        Table->fieldByName(QStringLiteral("Name1"))->setValue(name1);
        Table->fieldByName(QStringLiteral("Name2"))->setValue(name2);
        Table->fieldByName(QStringLiteral("Name3"))->setValue(name3);
        Table->fieldByName(QStringLiteral("CFIO"))->setValue(FormatPersonName(name1, name2, name3, true));
    } else {
        // Passed on as it is, because number() returns an int and K is a LargeInt.
        Table->fieldByName(QStringLiteral("K"))->setValue(source.fieldByName(QStringLiteral("K"))->value());
        Table->fieldByName(QStringLiteral("Name"))->setValue(text(source, "NAME"));
        Table->fieldByName(QStringLiteral("KType"))->setValue(number(source, "KTYPE"));
    }
    Table->post();
    selectCurrent();
    emit changed();
}

void TChosenList::AddAll(DataSet *source)
{
    if (!HasRecords(source))
        return;
    BeginWait();
    SavePosition(source);
    // Controls stay off until the position is restored, so views of the source don't follow the
    // walk through it. The catch branch repeats the same closing steps before passing the
    // exception on, so a failing Add doesn't leave the controls off or the wait cursor on.
    source->disableControls();
    try {
        for (source->first(); !source->eof(); source->next())
            Add(*source);
    } catch (...) {
        RestorePosition(source);
        source->enableControls();
        EndWait();
        throw;
    }
    RestorePosition(source);
    source->enableControls();
    EndWait();
}

void TChosenList::RemoveCurrent()
{
    if (!HasRows())
        return;
    Table->remove();
    selectCurrent();
    emit changed();
}

void TChosenList::AskClear()
{
    if (!HasRows())
        return;
    const QString question =
        m_kind == Kind::Owners ? QStringLiteral("Очистить список владельцев ?") : QStringLiteral("Очистить список карт ?");
    if (ShowMessageDlg(question, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    Table->emptyDataSet();
    emit changed();
}

QList<int> TChosenList::Ids() const
{
    QList<int> ids;
    const Field *id = Table->fieldByName(m_idField);
    // Rows are read by number without moving the current record, so the grid's selection is
    // undisturbed.
    for (int row = 0; row < Table->recordCount(); ++row)
        ids << Table->valueIn(*id, Table->recordAt(row)).toInt();
    return ids;
}

bool TChosenList::HasRows() const
{
    return Table->recordCount() > 0;
}

// Emits no signal even on success, because selectCurrent blocks them; a caller that must react to
// the move does so itself.
bool TChosenList::GoTo(int id)
{
    if (!LocateRecord(Table, m_idField, id))
        return false;
    selectCurrent();
    return true;
}

int TChosenList::CurrentId() const
{
    return HasRows() && Table->recNo() > 0 ? Table->fieldByName(m_idField)->asInteger() : 0;
}

// The grid's current row follows the table's.
void TChosenList::selectCurrent()
{
    // recNo counts from 1 and the grid's rows from 0, so a recNo of 0, no current record, gives
    // -1.
    const int row = Table->recNo() - 1;
    // Without the block, setCurrentIndex could run the currentRowChanged handler, which would move
    // the table again and emit currentChanged.
    const QSignalBlocker quiet(Grid->selectionModel());
    if (row < 0)
        Grid->selectionModel()->clearSelection();
    else
        Grid->selectionModel()->setCurrentIndex(Grid->model()->index(row, 0),
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Delete and F5 belong to the list while it has the focus, not to the
// window's table tools.
bool TChosenList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Grid && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Delete && key != Qt::Key_F5)
            return false;
        // Accepting the ShortcutOverride makes Qt deliver the key as a KeyPress instead of
        // triggering a shortcut. One press can bring both events, so acting only on KeyPress runs
        // the command once.
        event->accept();
        if (event->type() == QEvent::KeyPress) {
            if (key == Qt::Key_Delete)
                RemoveCurrent();
            else
                AskClear();
        }
        return true;
    }
    return QObject::eventFilter(watched, event);
}
