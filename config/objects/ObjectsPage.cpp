/*
 * Edits an object's kind and what its OIMAGES rows hold for that kind: pictures, a photo count, a
 * card layout, or a query with its grid layout. Table events lead to DBEditObjectTypeChange, which
 * picks the page of the stack, and to DBEditObjectDImageChange, which loads the current row into
 * the controls. Edits travel back into the row's fields, the query text at the latest just before
 * the row is posted. Three flags keep these directions apart: m_loading while controls are filled,
 * m_writing while the row is written, and m_queryModified while the row holds unposted query
 * changes. CreateControls has to run before the page can show anything.
 */
#include "ObjectsPage.h"

#include "Clock.h"
#include "ColumnDefaults.h"
#include "ColumnDisplay.h"
#include "CommonBridge.h"
#include "CommonNames.h"
#include "DM.h"
#include "DMTables.h"
#include "DatasetRoutines.h"
#include "Dialogs.h"
#include "FDataSet.h"
#include "Pictures.h"
#include "QueryObject.h"
#include "TDBComboBox.h"
#include "TDBEdit.h"
#include "TDBGridEh.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The kinds offered for a new or changed object, in the order the operator
// sees them: the guard kinds only on a site with guard levels, the
// portable reader's control point only where its controller can be added.
QStringList offeredKinds(bool guard, bool portableReader)
{
    // The list order is the display order, not the numeric one. Without guard levels and the
    // portable reader it holds 16 kinds; guard levels add 10 and the reader one more.
    QList<int> kinds{0, 1, 3};
    if (guard)
        kinds << 8 << 6;
    kinds << 5 << 26 << 27 << 28 << 25 << 23 << 9 << 10 << 11 << 12 << 13 << 14;
    if (guard)
        kinds << 15 << 16 << 17 << 18 << 19 << 20 << 21 << 22;
    kinds << QueryObjectKind;
    if (portableReader)
        kinds << 30;
    QStringList names;
    for (const int kind : kinds)
        names << GetObjectTypeName(CommonAppMain, kind);
    return names;
}

// What ITYPE of a picture means, by the object's kind.
QStringList pictureRoles(int kind)
{
    // The position in a list is the stored ITYPE, so reordering or inserting a name would change
    // the meaning of rows already saved. For kind 0 an ITYPE of 4 is the animation, while for
    // kinds 6 and 8 it is the alarm and the animation is 5.
    switch (kind) {
    case 0: return {"Тревога", "Ожидание", "Недоступна", "Норма", "Анимация"};
    case 1: return {"Тревога", "Ожидание", "Недоступно", "Активно", "Анимация"};
    case 2: return {"Тревога", "Ожидание", "Недоступен", "Норма", "Анимация"};
    case 3: return {"Тревога", "Ожидание", "Недоступна", "Доступ", "Анимация"};
    case 4: return {"Тревога", "Ожидание", "Недоступен", "Доступ", "Анимация"};
    case 6: case 8: return {"Внимание", "Снят", "Недоступен", "Взят", "Тревога", "Анимация"};
    case 7: return {"Внимание", "Снята", "Недоступна", "Взята", "Тревога", "Анимация"};
    case 30: return {"Внимание", "Ожидание", "Недоступна", "Проверена", "Анимация"};
    default: return {};
    }
}

// Looks the field up at each call instead of keeping a pointer, because the table makes its fields
// anew when it opens.
Field *imageField(TDMTables &tables, const char *name)
{
    return tables.TableObjectImages->fieldByName(QString::fromLatin1(name));
}

QPushButton *button(const QString &name, const QString &caption)
{
    auto *b = new QPushButton(caption);
    b->setObjectName(name);
    return b;
}

} // namespace

// Sets up just the dataset for the operator's query, read-only and in a transaction of its own
// with read parameters, apart from the transaction of the tables being edited. The controls are
// left to CreateControls, as they need the tables' fields.
TObjectsPage::TObjectsPage(TDM &dm, TDMTables &tables, IsRight isRight, QWidget *parent)
    : QWidget(parent), m_dm(dm), m_tables(tables), m_isRight(std::move(isRight)),
      m_queryTransaction(new FBTransaction(&dm.Database, FBTransaction::readParams(), this))
{
    setObjectName(QStringLiteral("TabSheetObjects"));
    QueryDataSet = new TFDataSet(this);
    QueryDataSet->setObjectName(QStringLiteral("QueryObject"));
    QueryDataSet->setDatabase(&dm.Database);
    QueryDataSet->setTransaction(m_queryTransaction);
    QueryDataSet->setReadOnly(true);
}

// Closes the query while its transaction, which belongs to the page like the dataset does, still
// exists.
TObjectsPage::~TObjectsPage()
{
    QueryDataSet->close();
}

// The result is also used as the page index of the stack, so the enumerators must keep the order
// in which CreateControls adds the pages. Any kind not named here, including those without picture
// roles, gets the pictures page.
TObjectsPage::Content TObjectsPage::contentOf(int kind)
{
    switch (kind) {
    case 5: case 27: return Content::Count;
    case 26: case 28: return Content::Layout;
    case QueryObjectKind: return Content::Query;
    default: return Content::Pictures;
    }
}

// Gives -1 when there is no current object, so callers must test or clamp the result before using
// it as a kind. An object still being inserted counts, so that its page follows the kind chosen
// before the first post.
int TObjectsPage::kind() const
{
    TFTable *objects = m_tables.TableObjects;
    return HasRecords(objects) || IsInserting(objects) ? objects->fieldByName(QStringLiteral("OTYPE"))->asInteger() : -1;
}

// Call it once: a second call would wrap the tables' handlers again and run the page's part twice
// for one event.
void TObjectsPage::CreateControls()
{
    TFTable *objects = m_tables.TableObjects;
    DBComboBoxObjectType = new TDBComboBox;
    DBComboBoxObjectType->setObjectName(QStringLiteral("DBComboBoxObjectType"));
    // The reader's kind is left out at this point; the DBEditObjectTypeChange call at the end
    // refills the list with the real answer.
    DBComboBoxObjectType->addItems(offeredKinds(m_tables.TableGuardLevels->isActive(), false));
    DBComboBoxObjectType->setField(objects->fieldByName(QStringLiteral("OTYPE")));
    connect(DBComboBoxObjectType, &TDBComboBox::changed, this, [this] {
        // The choice has to reach OTYPE first, as DBEditObjectTypeChange reads the kind back from
        // the table.
        DBComboBoxObjectType->updateRecord();
        DBEditObjectTypeChange();
    });
    auto *head = new QFormLayout;
    head->addRow(QStringLiteral("Тип объекта:"), DBComboBoxObjectType);

    PageControlImageType = new QStackedWidget;
    PageControlImageType->setObjectName(QStringLiteral("PageControlImageType"));
    // These four calls fix the page indexes that contentOf refers to.
    PageControlImageType->addWidget(picturesPage());
    PageControlImageType->addWidget(countPage());
    PageControlImageType->addWidget(layoutPage());
    PageControlImageType->addWidget(queryPage());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(head);
    layout->addWidget(PageControlImageType, 1);

    for (DataSet::Event *event : {&objects->afterScroll, &objects->afterRefresh, &objects->afterCancel, &objects->afterPost}) {
        // The handler already installed is copied by value and called first, so the page adds to
        // the table's behaviour instead of replacing it.
        const DataSet::Event earlier = *event;
        *event = [this, earlier](DataSet &table) {
            if (earlier)
                earlier(table);
            // While the refresh timer is stopped, moves in the table leave the page as it is,
            // which spares a rebuild per record; whoever restarts it has to refresh the page if
            // the record has changed.
            if (m_dm.TimerRefreshTables.isActive())
                DBEditObjectTypeChange();
        };
    }
    TFTable *images = m_tables.TableObjectImages;
    for (DataSet::Event *event : {&images->afterScroll, &images->afterRefresh, &images->afterCancel, &images->afterPost,
                                  &images->afterOpen}) {
        const DataSet::Event earlier = *event;
        *event = [this, earlier](DataSet &table) {
            if (earlier)
                earlier(table);
            // Once the row has left the edit state by a post, a cancel or a move, the typed query
            // is either stored or given up. Clearing the flag before the refresh below lets the
            // memo be loaded from the row again.
            if (!IsEditing(&table))
                m_queryModified = false;
            if (m_dm.TimerRefreshTables.isActive())
                DBEditObjectDImageChange();
        };
    }
    const DataSet::Event imagePost = images->beforePost;
    // The page's part comes before the earlier handler, which therefore sees IMAGE and DIMAGE
    // already filled in.
    images->beforePost = [this, imagePost](DataSet &table) {
        PostObjectImage(table);
        if (imagePost)
            imagePost(table);
    };
    DBEditObjectTypeChange();
}

QWidget *TObjectsPage::picturesPage()
{
    auto *page = new QWidget;
    DBGridImages = new TDBGridEh;
    DBGridImages->setObjectName(QStringLiteral("DBGridObjectImages"));
    DBGridImages->addColumn(QStringLiteral("ITYPE"));
    DBGridImages->addColumn(QStringLiteral("DIMAGE"));
    // The grid names a picture's role; kinds without roles keep the number,
    // which is also what the count and period boxes edit. The fields are
    // made anew at each open, so the names follow every open.
    const auto nameRoles = [this] {
        // The kind is read when a cell is drawn, so the names follow the current object. A number
        // outside the list is shown as it is: with the five roles of kind 0, an ITYPE of 7 reads
        // "7".
        const auto roleName = [this](const Field &field) {
            const QStringList roles = pictureRoles(kind());
            const int role = field.asInteger();
            return !field.isNull() && role >= 0 && role < roles.size() ? roles[role] : field.asString();
        };
        ApplyConverter(imageField(m_tables, "ITYPE"), {roleName, {}, true});
    };
    // Covers a table that is open already; the chained handler covers later opens. CreateControls
    // wraps afterOpen after this, so the names are in place before the page refreshes.
    nameRoles();
    DataSet::Event previous = m_tables.TableObjectImages->afterOpen;
    m_tables.TableObjectImages->afterOpen = [previous, nameRoles](DataSet &d) {
        if (previous)
            previous(d);
        nameRoles();
    };
    DBGridImages->setDataSource(m_tables.TableObjectImages);
    ComboBoxImageRole = new QComboBox;
    ComboBoxImageRole->setObjectName(QStringLiteral("ComboBoxImageRole"));
    // The signal comes from the operator's choice alone, not from setCurrentIndex, so showing a
    // row does not put it into edit. The index is the ITYPE to store, and the row stays in edit
    // until something posts it.
    connect(ComboBoxImageRole, &QComboBox::activated, this, [this](int role) {
        TFTable *images = m_tables.TableObjectImages;
        if (!HasRecords(images))
            return;
        if (!IsEditing(images))
            images->edit();
        imageField(m_tables, "ITYPE")->setValue(role);
    });
    ImageObject = new QLabel;
    ImageObject->setObjectName(QStringLiteral("ImageObject"));
    ImageObject->setAlignment(Qt::AlignCenter);
    ImageObject->setMinimumSize(160, 160);
    ButtonImageAdd = button(QStringLiteral("ButtonImageAdd"), QStringLiteral("Добавить из файла..."));
    ButtonImageLoad = button(QStringLiteral("ButtonImageLoad"), QStringLiteral("Загрузить из файла..."));
    ButtonImageSave = button(QStringLiteral("ButtonImageSave"), QStringLiteral("Сохранить в файл..."));
    ButtonImageClear = button(QStringLiteral("ButtonImageClear"), QStringLiteral("Удалить"));
    connect(ButtonImageAdd, &QPushButton::clicked, this, &TObjectsPage::ActionImageAddExecute);
    connect(ButtonImageLoad, &QPushButton::clicked, this, &TObjectsPage::ActionImageLoadExecute);
    connect(ButtonImageSave, &QPushButton::clicked, this, &TObjectsPage::ActionImageSaveExecute);
    connect(ButtonImageClear, &QPushButton::clicked, this, &TObjectsPage::ActionImageClearExecute);
    auto *buttons = new QToolBar(QStringLiteral("Панель инструментов видов объектов"));
    buttons->setObjectName(QStringLiteral("ActionToolBarObjects"));
    for (QPushButton *b : {ButtonImageAdd, ButtonImageLoad, ButtonImageSave, ButtonImageClear})
        buttons->addWidget(b);
    auto *right = new QWidget;
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->addWidget(ComboBoxImageRole);
    rightLayout->addWidget(ImageObject, 1);
    auto *split = new QSplitter;
    split->addWidget(DBGridImages);
    split->addWidget(right);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(buttons);
    layout->addWidget(split, 1);
    return page;
}

// For these kinds ITYPE holds a number of photos, not a picture's role: a value of 3 means three
// photos.
QWidget *TObjectsPage::countPage()
{
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    auto *count = new TDBEdit;
    count->setObjectName(QStringLiteral("DBEditObjectPhotoCount"));
    count->setField(imageField(m_tables, "ITYPE"));
    form->addRow(QStringLiteral("Количество отображаемых фото:"), count);
    return page;
}

// A card layout by name, or the card's own one (ITYPE 0).
QWidget *TObjectsPage::layoutPage()
{
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    ComboBoxObjectMaket = new QComboBox;
    ComboBoxObjectMaket->setObjectName(QStringLiteral("DBLookupComboBoxObjectMaket"));
    CheckBoxObjectIType = new QCheckBox(QStringLiteral("Использовать макет карты"));
    CheckBoxObjectIType->setObjectName(QStringLiteral("CheckBoxObjectIType"));
    // Puts the layout's ID into ITYPE, making the row first if the object has none, then reloads
    // the controls so that the list and the box agree with the field. The change is not posted
    // here.
    const auto store = [this](int layoutId) {
        if (!ensureImageRow())
            return;
        TFTable *images = m_tables.TableObjectImages;
        if (!IsEditing(images))
            images->edit();
        imageField(m_tables, "ITYPE")->setValue(layoutId);
        DBEditObjectDImageChange();
    };
    connect(ComboBoxObjectMaket, &QComboBox::activated, this,
            [this, store](int index) { store(ComboBoxObjectMaket->itemData(index).toInt()); });
    // The box follows ITYPE; ticking it chooses the card's own layout.
    connect(CheckBoxObjectIType, &QCheckBox::clicked, this, [this, store](bool checked) {
        // Unticking stores nothing. The reload sets the box from ITYPE again, so with an ITYPE of
        // 0 it comes back ticked, and choosing a layout in the list is the way to leave the card's
        // own one.
        if (checked && ComboBoxObjectMaket->isEnabled())
            store(0);
        DBEditObjectDImageChange();
    });
    form->addRow(QStringLiteral("&Макет:"), ComboBoxObjectMaket);
    form->addRow(QString(), CheckBoxObjectIType);
    return page;
}

QWidget *TObjectsPage::queryPage()
{
    auto *page = new QWidget;
    auto *period = new TDBEdit;
    period->setObjectName(QStringLiteral("DBEditObjectRefresh"));
    period->setField(imageField(m_tables, "ITYPE"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Период обновления данных:"), period);
    MemoQuery = new QPlainTextEdit;
    MemoQuery->setObjectName(QStringLiteral("MemoQuery"));
    connect(MemoQuery, &QPlainTextEdit::textChanged, this, [this] {
        // Filling the memo from the row raises this signal too. Without the flags, just showing an
        // object would create a row or mark it as changed.
        if (m_loading || m_writing || !ensureImageRow())
            return;
        m_queryModified = true;
        // Marks the field without copying the text at each keystroke; PostObjectImage writes the
        // text when the row is posted.
        MarkBlobModified(imageField(m_tables, "IMAGE"));
    });
    ButtonQueryRun = button(QStringLiteral("ButtonQueryRun"), QStringLiteral("Выполнить запрос"));
    connect(ButtonQueryRun, &QPushButton::clicked, this, &TObjectsPage::ActionQueryRunExecute);
    ButtonQueryParams = button(QStringLiteral("ButtonQueryParams"), QStringLiteral("Свойства таблицы..."));
    connect(ButtonQueryParams, &QPushButton::clicked, this, &TObjectsPage::ActionQueryParamsExecute);
    DBGridQuery = new TDBGridEh;
    DBGridQuery->setObjectName(QStringLiteral("DBGridQuery"));
    DBGridQuery->setDataSource(QueryDataSet);
    // A column moved by the operator is part of the stored layout.
    connect(DBGridQuery->horizontalHeader(), &QHeaderView::sectionMoved, this, [this] {
        // Applying a stored layout may move columns as well, and m_loading keeps that from being
        // taken for the operator's change.
        if (!m_loading && QueryDataSet->isActive())
            ActionQueryModifyExecute();
    });
    auto *split = new QSplitter(Qt::Vertical);
    split->addWidget(MemoQuery);
    split->addWidget(DBGridQuery);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(form);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(ButtonQueryRun);
    buttons->addWidget(ButtonQueryParams);
    buttons->addStretch();
    layout->addLayout(buttons);
    layout->addWidget(split, 1);
    return page;
}

// The order matters: the roles must be filled before the row is loaded, since
// DBEditObjectDImageChange picks one by its index, and the button states depend on the picture
// that load leaves behind.
void TObjectsPage::DBEditObjectTypeChange()
{
    if (!PageControlImageType)
        return;
    // Refilled at each call because the guard levels table may have been opened or closed since.
    // Without a PortableReaderOffered callback the reader's kind is not offered.
    SetDBComboBoxItems(DBComboBoxObjectType, offeredKinds(m_tables.TableGuardLevels->isActive(),
                                                          PortableReaderOffered && PortableReaderOffered()));
    const int k = kind();
    // With no object the kind is -1, which is clamped to 0 and shows the pictures page.
    PageControlImageType->setCurrentIndex(int(contentOf(qMax(k, 0))));
    fillRoles();
    DBEditObjectDImageChange();
    DataSourceObjectsStateChange();
}

void TObjectsPage::fillRoles()
{
    const QStringList roles = pictureRoles(kind());
    ComboBoxImageRole->clear();
    ComboBoxImageRole->addItems(roles);
    ComboBoxImageRole->setVisible(!roles.isEmpty());
}

// The current OIMAGES row into the page: the query text of a query object,
// the chosen layout, or the picture.
void TObjectsPage::DBEditObjectDImageChange()
{
    // Before the controls exist there is nothing to fill, and during ActionQueryModifyExecute the
    // row is half written and must not be read back.
    if (m_writing || !MemoQuery)
        return;
    m_loading = true;
    TFTable *images = m_tables.TableObjectImages;
    // A row being inserted counts as present. Without a row ITYPE is taken as -1, which selects no
    // role.
    const bool row = HasRecords(images) || IsInserting(images);
    const QByteArray stored = row ? imageField(m_tables, "IMAGE")->value().toByteArray() : QByteArray();
    const int itype = row ? imageField(m_tables, "ITYPE")->asInteger() : -1;
    // Typed text that is not yet stored stays in the memo, even if the row is refreshed meanwhile.
    if (!m_queryModified) {
        if (kind() == QueryObjectKind) {
            // The rows shown belong to the previous query text, so they are closed before another
            // text is loaded; the operator runs the new one by hand.
            QueryDataSet->close();
            MemoQuery->setPlainText(ReadQueryObject(QString::fromUtf8(stored)).sql);
        } else {
            MemoQuery->clear();
        }
    }
    QBuffer buffer;
    buffer.setData(stored);
    buffer.open(QIODevice::ReadOnly);
    // For the other kinds IMAGE is not decoded and the picture stays empty, which also turns off
    // the save button.
    const TPicture picture = contentOf(qMax(kind(), 0)) == Content::Pictures ? LoadPicture(buffer, false) : TPicture();
    ImageObject->setPixmap(picture.isEmpty() ? QPixmap() : QPixmap::fromImage(picture.image).scaled(
        ImageObject->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // An ITYPE outside the roles leaves the selection as it was.
    if (itype >= 0 && itype < ComboBoxImageRole->count())
        ComboBoxImageRole->setCurrentIndex(itype);
    ComboBoxObjectMaket->clear();
    ForEachRecord(m_tables.TableMakets, [this](DataSet &maket) {
        ComboBoxObjectMaket->addItem(maket.fieldValue(QStringLiteral("NAME")).toString(), maket.fieldValue(QStringLiteral("ID")));
    });
    // An ID not found gives index -1 and an empty list box. That is also how ITYPE 0, the card's
    // own layout, appears unless a layout has the ID 0.
    ComboBoxObjectMaket->setCurrentIndex(ComboBoxObjectMaket->findData(itype));
    CheckBoxObjectIType->setChecked(row && itype == 0);
    m_loading = false;
    DataSourceObjectsStateChange();
}

void TObjectsPage::DataSourceObjectsStateChange()
{
    if (!PageControlImageType)
        return;
    TFTable *images = m_tables.TableObjectImages;
    // An object already being edited stays editable even without the right, so that the operator
    // can finish it.
    const bool permitted = IsEditing(m_tables.TableObjects) || m_isRight("RIGHT_OBJECTS_EDIT");
    // Disabling the stack disables what lies on its pages. The run and save buttons do not test
    // the permission themselves but go off with it.
    for (QWidget *control : {static_cast<QWidget *>(DBComboBoxObjectType), static_cast<QWidget *>(PageControlImageType)})
        control->setEnabled(permitted);
    // Adding needs just an object, as it makes its own row; loading and deleting work on an
    // existing one.
    ButtonImageAdd->setEnabled(permitted && kind() >= 0);
    ButtonImageLoad->setEnabled(permitted && HasRecords(images));
    ButtonImageSave->setEnabled(!ImageObject->pixmap().isNull());
    ButtonImageClear->setEnabled(permitted && HasRecords(images));
    ButtonQueryRun->setEnabled(true);
    ButtonQueryParams->setEnabled(permitted);
}

// A query object keeps its text and layout in one OIMAGES row, made when
// first needed.
bool TObjectsPage::ensureImageRow()
{
    // True means that a row is current and can be written. Otherwise the object is posted first,
    // so that the new row has a stored object to belong to; without an object, or when that post
    // fails, the result is false and callers must leave the row alone.
    TFTable *images = m_tables.TableObjectImages;
    if (HasRecords(images) || IsInserting(images))
        return true;
    if (kind() < 0 || !PostTable(m_tables.TableObjects))
        return false;
    appendImageRow();
    return true;
}

// OIMAGES has no generator: a new row takes the next ID of the whole table.
void TObjectsPage::appendImageRow()
{
    TFTable *images = m_tables.TableObjectImages;
    images->append();
    // With 41 as the highest ID the new row gets 42. The row is left in insert state for the
    // caller to fill and post.
    imageField(m_tables, "ID")->setValue(GetLastID(images, QStringLiteral("ID")) + 1);
    SetColumnDefault(imageField(m_tables, "ITYPE"));
}

// The last chance to put the typed query into the row. With the text untouched IMAGE is left
// alone, so posting a new refresh period does not rewrite the query.
void TObjectsPage::PostObjectImage(DataSet &)
{
    if (kind() == QueryObjectKind && m_queryModified)
        ActionQueryModifyExecute();
}

void TObjectsPage::ActionQueryModifyExecute()
{
    if (!ensureImageRow())
        return;
    TFTable *images = m_tables.TableObjectImages;
    Field *image = imageField(m_tables, "IMAGE");
    if (!IsEditing(images))
        images->edit();
    // The grid knows the columns just while the query is open. Otherwise the layout already stored
    // is carried over, so that editing the text without running it does not lose the column
    // settings.
    QString layout = QueryDataSet->isActive() ? GridLayoutText(DBGridQuery) : QString();
    if (layout.isEmpty())
        layout = ReadQueryObject(QString::fromUtf8(image->value().toByteArray())).layout;
    // Both fields are set under the flag so that a refresh in between cannot reload the page from
    // a half-written row.
    m_writing = true;
    image->setValue(QueryObjectText({MemoQuery->toPlainText(), layout}).toUtf8());
    imageField(m_tables, "DIMAGE")->setValue(Now());
    m_writing = false;
    // Holds until the row leaves the edit state. Until then a refresh neither replaces the memo
    // nor closes the query, which matters when a moved column alone led here.
    m_queryModified = true;
}

// Runs the text as it stands in the memo, stored or not, and returns false after showing the
// error. ActionQueryParamsExecute relies on that result to stop.
bool TObjectsPage::ActionQueryRunExecute()
{
    DBGridQuery->hide();
    QueryDataSet->close();
    // Shows the grid again on each way out, the error return included; it is hidden so that the
    // columns are not seen being rebuilt.
    const auto shown = qScopeGuard([this] { DBGridQuery->show(); });
    const QString sql = MemoQuery->toPlainText();
    const QString refused = CheckQueryText(sql);
    try {
        // A refused text is thrown before it reaches the dataset, so it is never opened, and it is
        // reported through the same message as a database error.
        if (!refused.isEmpty())
            throw std::runtime_error(refused.toStdString());
        QueryDataSet->setSelectSQL(QueryDataSetSelect(sql));
        QueryDataSet->open();
    } catch (const std::exception &error) {
        QueryDataSet->close();
        ShowMessageDlg(QStringLiteral("Ошибка в запросе:\r\n\r\n%1").arg(QString::fromUtf8(error.what())),
                       QMessageBox::Critical, QMessageBox::Ok);
        return false;
    }
    // From here to the reset, column moves come from the stored layout and must not mark the row
    // as changed.
    m_loading = true;
    // QueryRowField is not a column for the operator, so it goes before the layout is applied to
    // the rest.
    if (TColumnEh *row = DBGridQuery->columnByField(QString::fromLatin1(QueryRowField)))
        DBGridQuery->removeColumn(row);
    // The layout is read from the row, not from the memo, which holds the SQL part alone. Without
    // a row it comes from an empty text.
    const QByteArray stored = HasRecords(m_tables.TableObjectImages) ? imageField(m_tables, "IMAGE")->value().toByteArray()
                                                                     : QByteArray();
    ApplyGridLayout(DBGridQuery, ReadQueryObject(QString::fromUtf8(stored)).layout);
    m_loading = false;
    ResetRecordCount(QueryDataSet);
    return true;
}

void TObjectsPage::ActionQueryParamsExecute()
{
    if (kind() != QueryObjectKind || !ShowTableProperty)
        return;
    // The properties are those of the grid's columns, which need an open query, so it is run first
    // if necessary.
    if (!QueryDataSet->isActive() && !ActionQueryRunExecute())
        return;
    DBGridQuery->setFocus();
    // The layout is written to the row when the dialog reports a change; otherwise the row is not
    // put into edit.
    if (ShowTableProperty(DBGridQuery))
        ActionQueryModifyExecute();
}

// Works on the current row, so the caller has to append or select it first. The file's bytes are
// stored as read, without decoding, and the row is posted at once together with the time of the
// change.
void TObjectsPage::loadImageFile(const QString &file)
{
    QFile source(file);
    if (!source.open(QIODevice::ReadOnly))
        return;
    TFTable *images = m_tables.TableObjectImages;
    if (!IsEditing(images))
        images->edit();
    imageField(m_tables, "IMAGE")->setValue(source.readAll());
    imageField(m_tables, "DIMAGE")->setValue(Now());
    images->post();
}

void TObjectsPage::ActionImageAddExecute()
{
    // The object must be stored before a picture can belong to it. If it is still in edit after
    // the post, nothing is added.
    if (!PostTable(m_tables.TableObjects) || IsEditing(m_tables.TableObjects))
        return;
    const QString file = QFileDialog::getOpenFileName(this, QString(), QString(),
                                                      QStringLiteral("Изображения (*.bmp *.jpg *.jpeg *.png *.ico)"));
    if (file.isEmpty())
        return;
    // Appended after the file is chosen, so cancelling the dialog leaves no empty row behind.
    appendImageRow();
    loadImageFile(file);
}

void TObjectsPage::ActionImageLoadExecute()
{
    // Replaces the picture of the current row and keeps its ID and ITYPE, unlike adding, which
    // makes a new row.
    if (!HasRecords(m_tables.TableObjectImages))
        return;
    const QString file = QFileDialog::getOpenFileName(this, QString(), QString(),
                                                      QStringLiteral("Изображения (*.bmp *.jpg *.jpeg *.png *.ico)"));
    if (!file.isEmpty())
        loadImageFile(file);
}

void TObjectsPage::ActionImageSaveExecute()
{
    const QByteArray stored = imageField(m_tables, "IMAGE")->value().toByteArray();
    QBuffer buffer;
    buffer.setData(stored);
    buffer.open(QIODevice::ReadOnly);
    // Decoded just to learn whether there is a picture and which file type to propose. What is
    // written below are the stored bytes, so saving loses no quality.
    const TPicture picture = LoadPicture(buffer, false);
    if (picture.isEmpty())
        return;
    const bool jpeg = IsJPEGGraphic(picture);
    const QString file = QFileDialog::getSaveFileName(this, QString(), QString(),
                                                      jpeg ? QStringLiteral("JPEG (*.jpg)") : QStringLiteral("PNG (*.png)"));
    if (file.isEmpty())
        return;
    QFile target(file);
    if (target.open(QIODevice::WriteOnly))
        target.write(stored);
}

void TObjectsPage::ActionImageClearExecute()
{
    TFTable *images = m_tables.TableObjectImages;
    if (!HasRecords(images))
        return;
    // Removes the whole row, its role included, not just the picture in it. Any answer but Yes,
    // closing the dialog included, keeps it.
    if (ShowMessageDlg(QStringLiteral("Удалить изображение ?"), QMessageBox::Question,
                       QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
        images->remove();
}
