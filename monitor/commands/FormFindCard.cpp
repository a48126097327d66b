/*
 * A dialog that finds persons and shows where they are and what events they had. The tree, the
 * filter switches and the tabs feed applyFilter, which builds the condition in CardsFilter;
 * readCards runs it and addCardRow adds a row for each person. The name cell of a row carries the
 * card id, the full name and the dismissed flag in its user roles, and CurrentCard and the
 * commands work from these. Selecting another person empties the events grid, which is filled
 * again only on request. The chosen tabs and the auto refresh switch are kept between sessions.
 */
#include "FormFindCard.h"

#include "CardTrees.h"
#include "CommonBridge.h"
#include "CommonTime.h"
#include "CommonValues.h"
#include "AppState.h"
#include "DM.h"
#include "DMTables.h"
#include "Dialogs.h"
#include "FormLetHimGo.h"
#include "FieldCache.h"
#include "FilterSwitchRows.h"
#include "FormSettings.h"
#include "ImageList.h"
#include "ObjectIcons.h"
#include "PersonCommands.h"
#include "ReferenceLists.h"
#include "Reg.h"
#include "StartUp.h"

#include "FBStatement.h"

#include <QAction>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabBar>
#include <QTableWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <utility>

namespace {

// Used for both grids, so that a dismissed person looks the same in the list and in the events.
void StrikeOutDismissed(QTableWidgetItem &item)
{
    QFont font = item.font();
    font.setStrikeOut(true);
    item.setFont(font);
    item.setForeground(Qt::gray);
}

// The photo column: a photograph of 3 by 4 in the row's height.
constexpr int photoWidth = 45, photoHeight = 60;

QTableWidget *grid(QWidget *parent, const QString &name, const QStringList &titles)
{
    // The number of titles fixes the number of columns, so the cells written later must follow the
    // order of the titles.
    auto *table = new QTableWidget(0, int(titles.size()), parent);
    table->setObjectName(name);
    table->setHorizontalHeaderLabels(titles);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    // One line per row: an event's name is not broken over two.
    table->setWordWrap(false);
    // One text line plus 6 pixels: a font 15 pixels high gives rows of 21. The persons' grid
    // replaces this with the photo height.
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    return table;
}

// Columns as wide as their titles and texts need, the last one taking the rest.
void fitColumns(QTableWidget *table)
{
    // This resizes once and leaves no lasting mode behind, so it has to be called again after each
    // filling.
    table->horizontalHeader()->resizeSections(QHeaderView::ResizeToContents);
}

QAction *toggle(QWidget *owner, const QString &name, const QString &caption)
{
    auto *action = new QAction(caption, owner);
    action->setObjectName(name);
    action->setCheckable(true);
    return action;
}

// Where the dialog keeps its settings: per user under the program's key.
QString settingsKey()
{
    return MakePath(AppRegKey, QStringLiteral("FormFindCard"), QString(), true, CurrentUserID);
}

} // namespace

TFormFindCard::TFormFindCard(TDM &dm, TDMTables &tables, const QString &visibility, bool mayCommand, int startCard,
                             QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint), m_dm(dm), m_tables(tables), m_visibility(visibility),
      m_mayCommand(mayCommand), m_startCard(startCard)
{
    setObjectName(QStringLiteral("FormFindCard"));
    setWindowTitle(QStringLiteral("Поиск человека"));
    const TDMTables &t = tables;
    // The tables are opened before the tree below is built from them.
    dm.OpenTables({t.TableCardGroups->tag(), t.TableFirms->tag(), t.TableDeparts->tag(), t.TablePosts->tag(),
                   t.TableFields->tag(), t.TableVFields->tag()});

    auto *layout = new QVBoxLayout(this);
    auto *commands = new QToolBar(this);
    ActionLetHimGo = commands->addAction(QStringLiteral("Пропустить человека..."), this, &TFormFindCard::ActionLetHimGoExecute);
    ActionLetHimGo->setToolTip(QStringLiteral("Пропустить человека с указанием причины"));
    // The flag is the reset argument: true clears the status, false sets it.
    ActionResetAPB = commands->addAction(QStringLiteral("Сбросить статус КПВ"), this, [this] { ActionAPBExecute(true); });
    ActionSetAPB = commands->addAction(QStringLiteral("Установить статус КПВ"), this, [this] { ActionAPBExecute(false); });
    ActionGetEvents = commands->addAction(QStringLiteral("Получить события"), this, &TFormFindCard::ActionGetEventsExecute);
    ActionGetEvents->setShortcut(Qt::Key_F9);
    ActionAutoRefresh = toggle(this, QStringLiteral("ActionAutoRefresh"), QStringLiteral("Автоматическое обновление"));
    commands->addAction(ActionAutoRefresh);
    // A passage moves a person between zones: the list is read again, the person kept.
    connect(&dm, &TDM::eventAlert, this, [this](const QString &name) {
        // The condition itself has not changed, so the persons are read directly;
        // applyFilter(false) would find the same text and skip the reading.
        if (name == QLatin1String("change_azstate") && ActionAutoRefresh->isChecked())
            readCards();
    });
    ActionClose = commands->addAction(QStringLiteral("Закрыть"), this, &QDialog::close);
    layout->addWidget(commands);

    auto *split = new QSplitter(this);
    auto *left = new QWidget(split);
    auto *leftLines = new QVBoxLayout(left);
    ActionFilterCards = toggle(this, QStringLiteral("ActionFilterCards"), QStringLiteral("Фильтр"));
    ActionFilterGroup = toggle(this, QStringLiteral("ActionFilterGroup"), QStringLiteral("Группе"));
    ActionFilterFirm = toggle(this, QStringLiteral("ActionFilterFirm"), QStringLiteral("Фирме"));
    ActionFilterDepartment = toggle(this, QStringLiteral("ActionFilterDepartment"), QStringLiteral("Подразделению"));
    ActionFilterPost = toggle(this, QStringLiteral("ActionFilterPost"), QStringLiteral("Должности"));
    ActionFilterFields = toggle(this, QStringLiteral("ActionFilterFields"), QStringLiteral("Прочим данным"));
    const QList<QAction *> switches{ActionFilterGroup, ActionFilterFirm, ActionFilterDepartment, ActionFilterPost,
                                    ActionFilterFields};
    // The main switch sets all five to its own state. It listens to triggered, which setChecked
    // does not emit, so the switches do not answer back and the filter is applied once. The list
    // is captured by value because the local one is gone when the user clicks.
    connect(ActionFilterCards, &QAction::triggered, this, [this, switches](bool on) {
        for (QAction *s : switches)
            s->setChecked(on);
        TreeViewCardsClick();
    });
    for (QAction *s : switches)
        connect(s, &QAction::triggered, this, [this, switches] {
            // The main switch stays on while at least one of the five is on, and goes off with the
            // last of them.
            ActionFilterCards->setChecked(std::any_of(switches.begin(), switches.end(), [](QAction *a) { return a->isChecked(); }));
            TreeViewCardsClick();
        });
    leftLines->addWidget(FilterSwitchRows(QList<QAction *>{ActionFilterCards} + switches));
    TreeViewCards = new QTreeWidget(left);
    TreeViewCards->setObjectName(QStringLiteral("TreeViewCards"));
    TreeViewCards->setHeaderHidden(true);
    TreeViewCards->setSelectionMode(QAbstractItemView::ExtendedSelection);
    leftLines->addWidget(TreeViewCards);
    TOwnerTreeTables treeTables;
    // The sources stand in the same order, with the same empty fifth place, as in the list that
    // applyFilter gives to OwnerFilter; keep the two in step.
    treeTables.sources = {t.TableCardGroups, t.TableFirms, t.TableDeparts, t.TablePosts, nullptr, t.TableVFields};
    treeTables.fields = t.TableFields;
    RebuildOwnerTree(TreeViewCards, treeTables, nullptr);
    // Connected after the tree is built, so that filling it does not start a filter run while the
    // tabs and grids do not exist yet.
    connect(TreeViewCards, &QTreeWidget::itemChanged, this, &TFormFindCard::TreeViewCardsClick);
    connect(TreeViewCards, &QTreeWidget::itemSelectionChanged, this, &TFormFindCard::TreeViewCardsClick);

    auto *right = new QWidget(split);
    auto *rightLines = new QVBoxLayout(right);
    PageControlCards = new QTabBar(right);
    for (const char *tab : {"Все", "Действительные", "Уволенные"})
        PageControlCards->addTab(QString::fromUtf8(tab));
    PageControlKeyCards = new QTabBar(right);
    for (const char *tab : {"С картами и без карт", "С картами", "Без карт"})
        PageControlKeyCards->addTab(QString::fromUtf8(tab));
    // Connected only after the tabs are added, since QTabBar emits currentChanged for the first
    // tab it receives and applyFilter would then use grids not yet created.
    for (QTabBar *tabs : {PageControlCards, PageControlKeyCards})
        connect(tabs, &QTabBar::currentChanged, this, &TFormFindCard::TreeViewCardsClick);
    // These titles, the cells in addCardRow and the Col constants describe the same columns and
    // must change together.
    DBGridCards = grid(right, QStringLiteral("DBGridCards"),
                       {QStringLiteral("Фото"), QStringLiteral("Таб. №"), QStringLiteral("Фамилия"), QStringLiteral("Имя"),
                        QStringLiteral("Отчество"), QStringLiteral("Группа"), QStringLiteral("Фирма"),
                        QStringLiteral("Подразделение"), QStringLiteral("Дата"), QStringLiteral("Время"),
                        QStringLiteral("Зона")});
    DBGridCards->setIconSize(QSize(photoWidth, photoHeight));
    DBGridCards->setColumnWidth(ColPhoto, photoWidth);
    DBGridCards->verticalHeader()->setDefaultSectionSize(photoHeight);
    DBGridCards->setColumnHidden(ColN, true);
    // The old events belong to the person selected before, so they are removed at once. The
    // handler uses LabelEvents and DBGridEvents, which are created further down; that works
    // because no row can be selected before applyFilter at the end of the constructor.
    connect(DBGridCards, &QTableWidget::itemSelectionChanged, this, [this] {
        DBGridEvents->setRowCount(0);
        LabelEvents->setText(QStringLiteral("Последние события по: ")
                             + (CurrentCard() ? DBGridCards->item(DBGridCards->currentRow(), ColName1)->data(Qt::UserRole + 1).toString()
                                              : QString()));
        updateActions();
    });
    rightLines->addWidget(PageControlCards);
    rightLines->addWidget(DBGridCards, 2);
    rightLines->addWidget(PageControlKeyCards);
    LabelEvents = new QLabel(QStringLiteral("Последние события по: "), right);
    rightLines->addWidget(LabelEvents);
    DBGridEvents = grid(right, QStringLiteral("DBGridEvents"),
                        {QStringLiteral("Дата"), QStringLiteral("Время"), QStringLiteral("Событие"), QStringLiteral("Комментарий"),
                         QStringLiteral("Объект"), QStringLiteral("Карта/пропуск")});
    rightLines->addWidget(DBGridEvents, 2);
    split->setSizes({260, 740});
    layout->addWidget(split);
    // Most of the screen, so that both grids show their columns and rows.
    const QSize room = screen()->availableSize();
    // Four fifths of the available screen, but at least 1000 by 600: 1920 by 1040 gives 1536 by
    // 832, while a width of 1100 would give 880 and is raised to 1000. The splitter is then
    // divided again, one part to four, for the new width.
    resize(qMax(1000, room.width() * 4 / 5), qMax(600, room.height() * 4 / 5));
    split->setSizes({width() / 5, width() * 4 / 5});
    // Comes before the first filter run so that the saved tabs already take part in it.
    loadSettings();
    // Forced, because an empty condition would equal the CardsFilter that nothing has set yet, and
    // no person would be read.
    applyFilter(true);
}

TFormFindCard::~TFormFindCard()
{
    // The child widgets are still alive here: Qt deletes them in the base destructor, after this
    // body.
    saveSettings();
}

void TFormFindCard::loadSettings()
{
    LoadFormSettings(this, AppRegKey);
    TReg reg;
    // Without a saved key the tabs stay on the first page and the switch keeps its state.
    if (!reg.OpenKeyReadOnly(settingsKey()))
        return;
    const std::pair<const char *, QTabBar *> tabs[] = {{"CardsPageIndex", PageControlCards},
                                                       {"KeyCardsPageIndex", PageControlKeyCards}};
    for (const auto &[name, bar] : tabs)
        if (reg.ValueExists(QString::fromLatin1(name))) {
            const int index = reg.ReadInteger(QString::fromLatin1(name));
            const QSignalBlocker quiet(bar); // the filter is applied once, below
            // A saved index outside the present tabs falls back to the first one: with three tabs,
            // 3 or -1 becomes 0.
            bar->setCurrentIndex(index >= 0 && index < bar->count() ? index : 0);
        }
    if (reg.ValueExists(QStringLiteral("AutoRefresh")))
        ActionAutoRefresh->setChecked(reg.ReadBool(QStringLiteral("AutoRefresh")));
}

void TFormFindCard::saveSettings()
{
    SaveFormSettings(this, AppRegKey);
    TReg reg;
    if (!reg.OpenKey(settingsKey(), true))
        return;
    // The value names and the key must match those read in loadSettings.
    reg.WriteInteger(QStringLiteral("CardsPageIndex"), PageControlCards->currentIndex());
    reg.WriteInteger(QStringLiteral("KeyCardsPageIndex"), PageControlKeyCards->currentIndex());
    reg.WriteBool(QStringLiteral("AutoRefresh"), ActionAutoRefresh->isChecked());
}

void TFormFindCard::TreeViewCardsClick()
{
    applyFilter(false);
}

// The operator's visibility, the tree's ticks and the tabs; the persons are
// read again when that changes the condition, or always when forced.
void TFormFindCard::applyFilter(bool force)
{
    TOwnerFilterChoice choice;
    choice.byGroup = ActionFilterGroup->isChecked();
    choice.byFirm = ActionFilterFirm->isChecked();
    choice.byDepartment = ActionFilterDepartment->isChecked();
    choice.byPost = ActionFilterPost->isChecked();
    choice.byFields = ActionFilterFields->isChecked();
    // The tab positions go into the choice as plain numbers, so reordering the tabs in the
    // constructor changes what they select.
    choice.validityTab = PageControlCards->currentIndex();
    choice.keysTab = PageControlKeyCards->currentIndex();
    const TDMTables &t = m_tables;
    const TOwnerFilter filter = OwnerFilter(
        TreeViewCards, {t.TableCardGroups, t.TableFirms, t.TableDeparts, t.TablePosts, nullptr, t.TableVFields}, choice,
        m_visibility);
    // Stored before the comparison, so it is up to date even when the persons are not read again.
    CFieldFilter = filter.fieldFilter;
    // Ticks, selections and tabs all end up here, and many of them leave the condition as it was;
    // without this test each would cost a full reading.
    if (filter.text == CardsFilter && !force)
        return;
    CardsFilter = filter.text;
    readCards();
}

// The persons the condition keeps; the one current before stays current
// (at the first reading, the person the dialog was opened for).
void TFormFindCard::readCards()
{
    // Taken before the grid is emptied, as the id lives in its cells. The start card is used up by
    // the first reading; after a reading that found nobody there is no person to keep, and the
    // next one starts at the first row.
    const int current = DBGridCards->rowCount() > 0 ? CurrentCard() : std::exchange(m_startCard, 0);
    DBGridCards->setRowCount(0);
    // The condition goes inside the subquery on VCARDS, where its column names cannot clash with
    // those of the joined tables. The left joins keep persons who are in no zone.
    const QString where = CardsFilter.isEmpty() ? QString() : QStringLiteral(" WHERE ") + CardsFilter;
    // The zone each person is in now, with the moment he entered it.
    ReadRows(m_dm.Database,
             QStringLiteral("SELECT V.ID, V.N, V.NAME1, V.NAME2, V.NAME3, V.LGROUP, V.LFIRM, V.LDEPARTMENT, V.CFIO, "
                            "A.D, A.T, Z.NAME, V.DPHOTO, V.DDIVORCE FROM (SELECT * FROM VCARDS%1) V "
                            "LEFT JOIN AZICARDS A ON A.PCARD = V.ID LEFT JOIN AZONES Z ON Z.ID = A.PAZONE "
                            "ORDER BY V.NAME1, V.NAME2, V.NAME3").arg(where),
             {}, [this, current](FBStatement &row) {
                 addCardRow(row);
                 // The row must be complete before it is selected, because the selection handler
                 // reads the id and name from its cells.
                 if (row.asInt(0) == current)
                     DBGridCards->selectRow(DBGridCards->rowCount() - 1);
             });
    // Reached when there was no person to keep or the new condition leaves that person out.
    if (DBGridCards->currentRow() < 0 && DBGridCards->rowCount() > 0)
        DBGridCards->selectRow(0);
    fitColumns(DBGridCards);
    // Needed for an empty result, where no row gets selected to bring the buttons up to date.
    updateActions();
}

// One person: the photograph (grey once dismissed), the names, and the
// zone he is in with the moment he entered it; a dismissed person's row is
// struck out in grey.
void TFormFindCard::addCardRow(const FBStatement &row)
{
    const int r = DBGridCards->rowCount();
    DBGridCards->insertRow(r);
    // The field numbers here and below follow the SELECT in readCards. A person in no zone has a
    // null date, and the invalid QDateTime then yields empty date and time cells.
    const QDateTime entered = row.isNull(9) ? QDateTime() : GetDateTime(row.asInt(9), row.asInt(10));
    const bool dismissed = !row.isNull(13);
    const QStringList cells{QString(), row.asString(1), row.asString(2), row.asString(3), row.asString(4),
                            row.asString(5), row.asString(6), row.asString(7),
                            entered.date().toString(QStringLiteral("dd.MM.yyyy")),
                            entered.time().toString(QStringLiteral("HH:mm:ss")), row.asString(11)};
    for (int c = 0; c < cells.size(); ++c) {
        // Every column gets an item, even the photo with its empty text, so the lookups further
        // down do not meet a null pointer.
        auto *item = new QTableWidgetItem(cells[c]);
        if (dismissed)
            StrikeOutDismissed(*item);
        DBGridCards->setItem(r, c, item);
    }
    const int card = row.asInt(0);
    QTableWidgetItem *name = DBGridCards->item(r, ColName1);
    name->setData(Qt::UserRole, card);
    // The full name is kept for the events label and the question in ActionAPBExecute;
    // simplified() trims it and reduces runs of spaces to one.
    name->setData(Qt::UserRole + 1, row.asString(8).simplified());
    name->setData(Qt::UserRole + 2, dismissed);
    // The photo is left out when TableFCards is not open, has no PHOTO field, or the person's
    // DPHOTO is null.
    if (Field *photo = m_tables.TableFCards->isActive() ? m_tables.TableFCards->findField(QStringLiteral("PHOTO")) : nullptr;
        photo && !row.isNull(12)) {
        TPicture picture;
        GetScaledPhotoCacheFile(photo, card, &picture, row.asDateTime(12), photoWidth, photoHeight, false, true);
        QImage image = picture.image;
        if (dismissed && !image.isNull())
            image = image.convertToFormat(QImage::Format_Grayscale8);
        // The picture keeps its proportions within 45 by 60: one of 300 by 400 fills the cell, one
        // of 400 by 400 becomes 45 by 45.
        if (!image.isNull())
            DBGridCards->item(r, ColPhoto)->setData(Qt::DecorationRole, QPixmap::fromImage(image).scaled(
                QSize(photoWidth, photoHeight), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
}

bool TFormFindCard::isDismissed(int row) const
{
    // A row without an item, such as -1 when nothing is current, counts as not dismissed.
    const QTableWidgetItem *item = DBGridCards->item(row, ColName1);
    return item && item->data(Qt::UserRole + 2).toBool();
}

// Returns 0 when there is no current row; the callers take 0 to mean no person.
int TFormFindCard::CurrentCard() const
{
    const QTableWidgetItem *item = DBGridCards->item(DBGridCards->currentRow(), ColName1);
    return item ? item->data(Qt::UserRole).toInt() : 0;
}

void TFormFindCard::updateActions()
{
    // Viewing events needs only a person, while the three commands also need the right to command
    // given to the constructor.
    const bool person = CurrentCard() != 0;
    for (QAction *action : {ActionLetHimGo, ActionResetAPB, ActionSetAPB})
        action->setEnabled(person && m_mayCommand);
    ActionGetEvents->setEnabled(person);
}

// Every event of the person on an object, newest first, each row in its
// event's colour with the icon of its object, struck out in grey for a
// dismissed person.
void TFormFindCard::ActionGetEventsExecute()
{
    // Emptied before the check, so that no old events remain when nobody is current.
    DBGridEvents->setRowCount(0);
    if (!CurrentCard())
        return;
    const bool dismissed = isDismissed(DBGridCards->currentRow());
    ReadRows(m_dm.Database,
             QStringLiteral("SELECT D, T, EVENT, COMMENTTYPE, LOBJECT, LKEYNAME, COMMENT FROM VEvents E "
                            "WHERE PCard=? and not(PObject is Null) ORDER BY D DESC, T DESC"),
             {CurrentCard()}, [this, dismissed](FBStatement &row) {
                 const QDateTime moment = GetDateTime(row.asInt(0), row.asInt(1));
                 const int event = row.asInt(2);
                 // This variable is handed to GetCommentText, while the colour and the icon read
                 // column 3 again and so do not depend on what becomes of it there.
                 int commentType = row.asInt(3);
                 const int r = DBGridEvents->rowCount();
                 DBGridEvents->insertRow(r);
                 // The cells follow the titles given to DBGridEvents; ColEvObject is used as an
                 // index into both this list and the grid.
                 const QStringList cells{moment.date().toString(QStringLiteral("dd.MM.yyyy")),
                                         moment.time().toString(QStringLiteral("HH:mm:ss")), GetEventNameW(event),
                                         GetCommentText(event, commentType, row.asString(6)), row.asString(4),
                                         row.asString(5)};
                 const QColor colour = GetJournalRowColor(event, row.asInt(3));
                 for (int c = 0; c < cells.size(); ++c) {
                     auto *item = new QTableWidgetItem(cells[c]);
                     // An invalid or black colour means the grid's usual background stays, which
                     // also keeps dark text readable.
                     if (colour.isValid() && colour != Qt::black)
                         item->setBackground(colour);
                     if (dismissed)
                         StrikeOutDismissed(*item);
                     DBGridEvents->setItem(r, c, item);
                 }
                 // An event whose object name is empty gets no icon.
                 if (!cells[ColEvObject].isEmpty())
                     DBGridEvents->item(r, ColEvObject)
                         ->setIcon(ImageListApp().image(GetDeviceImageIndexByEvent(event, row.asInt(3))));
             });
    fitColumns(DBGridEvents);
}

// Returns true once the operator has confirmed and the command has been passed on, false when
// there is no person, no right or no consent.
bool TFormFindCard::ActionAPBExecute(bool reset)
{
    const int card = CurrentCard();
    if (!card || !m_mayCommand)
        return false;
    // The id and the name are both read before the question, so the command goes to the person
    // named in it even if the current row changes meanwhile.
    const QString name = DBGridCards->item(DBGridCards->currentRow(), ColName1)->data(Qt::UserRole + 1).toString();
    const QString question = (reset ? QStringLiteral("Сбросить статус контроля повторного входа")
                                    : QStringLiteral("Включить статус контроля повторного входа"))
                             + QStringLiteral("\nдля ") + name + QStringLiteral(" ?");
    if (ShowMessageDlg(question, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return false;
    SetPersonAntiPassback(m_dm, card, reset);
    return true;
}

void TFormFindCard::ActionLetHimGoExecute()
{
    // The same conditions as in updateActions, checked again here so that the command does not
    // rely on the state of its button.
    if (!CurrentCard() || !m_mayCommand)
        return;
    const TEventPoint point = LetThroughPoint();
    TFormLetHimGo form(m_dm, CurrentCard(), point.pObject, point.pKey, this);
    form.exec();
}

// Another person's reader is no guess for this one.
TFormFindCard::TEventPoint TFormFindCard::LetThroughPoint() const
{
    // The callback is optional; without it the point is an empty one.
    const TEventPoint point = currentEventPoint ? currentEventPoint() : TEventPoint{};
    // The test for 0 matters when no person is current: CurrentCard is then 0 and would equal the
    // pCard of an event without a person. An event of card 17 serves only while card 17 is
    // current; for card 18 the point comes back empty.
    return point.pCard != 0 && point.pCard == CurrentCard() ? point : TEventPoint{};
}
