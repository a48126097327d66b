/*
 * Edits the look of a grid and its columns through working copies. ShowProperty reads the grid
 * into curColumns, the columns in grid order with any dataset fields after them, and builds a tree
 * whose nodes carry the index of their copy as image number; the root nodes carry -1. Ticks and
 * renamed titles live in the tree until takeTree moves them into the copies, while the colour and
 * font buttons write to the copies directly. On OK or Apply applyToGrid writes the copies back or,
 * in print mode, writePrintTicks stores the ticks. m_ticking mutes nodeChanged while code sets
 * ticks.
 */
#include "TFormTableCols.h"

#include "AppState.h"
#include "CommonTexts.h"
#include "DataSet.h"
#include "Dialogs.h"
#include "Field.h"
#include "FormLook.h"
#include "FormSettings.h"
#include "GridRegKey.h"
#include "TableToolsHost.h"
#include "Reg.h"
#include "TDBGridEh.h"
#include "TTreeCols.h"
#include "TreeData.h"
#include "WaitCursor.h"

#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

namespace {

// The least size of the dialog; the constructor enlarges it when the controls ask for more.
const QSize designSize(331, 412);

// Visits a node before its children and reads the children only afterwards, so visit may change a
// node but must not delete it.
void forEachNode(QTreeWidgetItem *node, const std::function<void(QTreeWidgetItem *)> &visit)
{
    visit(node);
    for (int i = 0; i < node->childCount(); ++i)
        forEachNode(node->child(i), visit);
}

// The colour goes into the Window role, which a label paints only with autoFillBackground on;
// buildSamplesRow switches that on.
void showColor(QLabel *panel, const QColor &color)
{
    QPalette look = panel->palette();
    look.setColor(QPalette::Window, color);
    panel->setPalette(look);
}

// The sample is the family name written in the font itself, so face, size and text colour are seen
// together.
void showFont(QLabel *panel, const QFont &font, const QColor &color)
{
    QPalette look = panel->palette();
    look.setColor(QPalette::WindowText, color);
    panel->setPalette(look);
    panel->setFont(font);
    panel->setText(font.family());
}

// Sets a column property only when it changes, so that values the column
// takes from the grid or its field keep following them.
template <typename T, typename Setter>
void setWhenChanged(TColumnEh *column, const T &now, const T &wanted, Setter set)
{
    // Both values share the type T and set points to the matching TColumnEh setter, so one
    // template serves flags, colours, fonts and titles.
    if (now != wanted)
        (column->*set)(wanted);
}

} // namespace

// Members are initialised in the order the class declares them, so PanelCommon has to stay
// declared ahead of GroupBoxMain, whose parent it is.
TFormTableCols::TFormTableCols(QWidget *parent, int tag)
    : QDialog(parent), Tag(tag), PanelCommon(new QWidget(this)), GroupBoxMain(new QGroupBox(PanelCommon)),
      TreeViewCols(new QTreeWidget(this)),
      ActionSelect(new QAction(QStringLiteral("Укажите выводимые колонки таблицы"), this))
{
    setObjectName(QStringLiteral("FormTableCols"));
    setWindowTitle(QStringLiteral("Свойства таблицы"));
    auto *layout = new QVBoxLayout(this);
    buildCommonPanel();
    layout->addWidget(PanelCommon);
    TreeViewCols->setHeaderHidden(true);
    TreeViewCols->installEventFilter(this);
    SetCheckImages(TreeViewCols, true);
    connect(TreeViewCols, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *node) { nodeChanged(node); });
    layout->addWidget(TreeViewCols, 1);
    buildButtons();
    // The parent of ButtonOk is the row panel made in buildButtons, which no member keeps.
    layout->addWidget(ButtonOk->parentWidget());

    // At least wide enough for the captions of its controls in this font.
    const QSize size = designSize.expandedTo(minimumSizeHint());
    // expandedTo takes the larger value of each dimension: a hint of 360 by 300 gives 360 by 412.
    // Equal minimum and maximum then fix the width, and only the height can grow.
    setMinimumSize(size);
    setMaximumWidth(size.width());
    resize(size);
    // Comes after resize(), so that the default size cannot override what the stored settings
    // bring.
    LoadFormSettings(this, AppRegKey);
    BeginGray();
    // Index -1 lies outside curColumns, so columnNodes() does not take this caption node for a
    // column.
    m_root = AddTreeNode(TreeViewCols, nullptr, GetStr(9920), {}, nullptr, 0, 0, -1);
}

TFormTableCols::~TFormTableCols()
{
    // Counterpart of LoadFormSettings and BeginGray in the constructor, whichever way the dialog
    // was closed.
    SaveFormSettings(this, AppRegKey);
    EndGray();
}

void TFormTableCols::buildCommonPanel()
{
    auto *panel = new QVBoxLayout(PanelCommon);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->addWidget(GroupBoxMain);
    auto *grid = new QGridLayout(GroupBoxMain);
    auto *nameLabel = new QLabel(QStringLiteral("&Название:"), GroupBoxMain);
    EditName = new QLineEdit(GroupBoxMain);
    nameLabel->setBuddy(EditName);
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(EditName, 0, 1);
    CheckBoxColLines = new QCheckBox(QStringLiteral("&Вертикальная линия"), GroupBoxMain);
    CheckBoxRowLines = new QCheckBox(QStringLiteral("&Горизонтальная линия"), GroupBoxMain);
    CheckBoxTitles = new QCheckBox(QStringLiteral("&Заголовки"), GroupBoxMain);
    CheckBoxIndicator = new QCheckBox(QStringLiteral("&Индикатор"), GroupBoxMain);
    grid->addWidget(CheckBoxColLines, 1, 0);
    grid->addWidget(CheckBoxRowLines, 1, 1);
    grid->addWidget(CheckBoxTitles, 2, 0);
    grid->addWidget(CheckBoxIndicator, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Колонки:"), GroupBoxMain), 3, 0);
    grid->addWidget(buildSamplesRow(PanelColor, ButtonColor, PanelFont, ButtonFont), 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Заголовки:"), GroupBoxMain), 4, 0);
    grid->addWidget(buildSamplesRow(PanelTitleColor, ButtonTitleColor, PanelTitleFont, ButtonTitleFont), 4, 1);
    connect(ButtonColor, &QPushButton::clicked, this, [this] { ButtonColorClick(false); });
    connect(ButtonFont, &QPushButton::clicked, this, [this] { ButtonFontClick(false); });
    connect(ButtonTitleColor, &QPushButton::clicked, this, [this] { ButtonColorClick(true); });
    connect(ButtonTitleFont, &QPushButton::clicked, this, [this] { ButtonFontClick(true); });
}

// "Цвет" with its sample and "...", then "Шрифт" with its sample and "...";
// double-clicking a sample acts as its button.
QWidget *TFormTableCols::buildSamplesRow(QLabel *&colorPanel, QPushButton *&colorButton, QLabel *&fontPanel,
                                         QPushButton *&fontButton)
{
    // The parameters are references to pointer members, so a call fills four of them. It has to
    // run before buildCommonPanel connects the buttons.
    auto *row = new QWidget(GroupBoxMain);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    colorPanel = new QLabel(row);
    fontPanel = new QLabel(row);
    colorButton = new QPushButton(QStringLiteral("..."), row);
    fontButton = new QPushButton(QStringLiteral("..."), row);
    for (QLabel *sample : {colorPanel, fontPanel}) {
        sample->setAutoFillBackground(true);
        sample->setFrameShape(QFrame::Panel);
        sample->setFrameShadow(QFrame::Sunken);
        sample->setMinimumWidth(40);
        // A label has no double-click signal; the filter brings the event to eventFilter().
        sample->installEventFilter(this);
    }
    for (QPushButton *button : {colorButton, fontButton})
        button->setFixedWidth(24);
    layout->addWidget(new QLabel(QStringLiteral("Цвет"), row));
    layout->addWidget(colorPanel, 1);
    layout->addWidget(colorButton);
    layout->addWidget(new QLabel(QStringLiteral("Шрифт"), row));
    layout->addWidget(fontPanel, 2);
    layout->addWidget(fontButton);
    return row;
}

void TFormTableCols::buildButtons()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("PanelBtn"));
    auto *layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    ButtonAsTable = new QPushButton(QStringLiteral("Из таблицы"), panel);
    ButtonOk = new QPushButton(QStringLiteral("&OK"), panel);
    ButtonCancel = new QPushButton(QStringLiteral("Отмена"), panel);
    ButtonApply = new QPushButton(QStringLiteral("При&менить"), panel);
    ButtonAsTable->hide();
    layout->addWidget(ButtonAsTable);
    layout->addStretch();
    for (QPushButton *button : {ButtonOk, ButtonCancel, ButtonApply}) {
        // Keeps Qt from choosing one of these three as the default button by itself; print mode
        // names OK explicitly in ShowProperty.
        button->setAutoDefault(false);
        layout->addWidget(button);
    }
    connect(ButtonOk, &QPushButton::clicked, this, [this] { ButtonOkClick(true); });
    connect(ButtonApply, &QPushButton::clicked, this, [this] { ButtonOkClick(false); });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ButtonAsTable, &QPushButton::clicked, this, &TFormTableCols::ButtonAsTableClick);
}

void TFormTableCols::showEvent(QShowEvent *event)
{
    ApplyFormLook(this);
    QDialog::showEvent(event);
}

// A call adds to curColumns and to the tree without emptying them, so one dialog object serves one
// call. curDBGrid is set first because the filling methods read the grid through it.
int TFormTableCols::ShowProperty(TDBGridEh *grid)
{
    curDBGrid = grid;
    TTreeCols question(TreeViewCols, grid);
    if (isPrintMode()) {
        setWindowTitle(ActionSelect->text());
        PanelCommon->hide();
        ButtonApply->hide();
        ButtonAsTable->show();
        // Nodes are not editable in print mode, so eventFilter lets Enter through and the default
        // button answers it.
        ButtonOk->setDefault(true);
    } else {
        fillCommon();
    }
    {
        // Setting a node's state emits itemChanged, and without the flag nodeChanged would push
        // states through a half-built tree. The block ends before the modal loop, so that the
        // user's own ticks are handled again.
        const QScopedValueRollback ticking(m_ticking, true);
        TreeViewCols->setUpdatesEnabled(false);
        listColumns(m_root, question);
        if (!isPrintMode())
            listFields(question);
        // Parents take their state from their children, so this waits until the nodes are placed.
        RecalcTreeStates(TreeViewCols);
        TreeViewCols->setUpdatesEnabled(true);
    }
    TreeViewCols->expandAll();
    TreeViewCols->setCurrentItem(TreeViewCols->topLevelItem(0));
    TreeViewCols->scrollToTop();
    return ShowFormModal(this, Tag);
}

void TFormTableCols::fillCommon()
{
    const TDBGridEh::Options options = curDBGrid->options();
    CheckBoxColLines->setChecked(options & TDBGridEh::dgColLines);
    CheckBoxRowLines->setChecked(options & TDBGridEh::dgRowLines);
    CheckBoxTitles->setChecked(options & TDBGridEh::dgTitles);
    CheckBoxIndicator->setChecked(options & TDBGridEh::dgIndicator);
    // The name offered for editing is the grid's tooltip; applyLayout writes it back there.
    EditName->setText(curDBGrid->toolTip());
    // These two hold the grid-wide look, apart from the look of single columns in curColumns.
    // Changing one of them alone leaves the copies as they are.
    m_columns = {curDBGrid->color(), curDBGrid->font(), curDBGrid->fontColor()};
    m_titles = {curDBGrid->fixedColor(), curDBGrid->titleFont(), curDBGrid->titleFontColor()};
    showSamples();
}

void TFormTableCols::showSamples()
{
    showColor(PanelColor, m_columns.color);
    showFont(PanelFont, m_columns.font, m_columns.fontColor);
    showColor(PanelTitleColor, m_titles.color);
    showFont(PanelTitleFont, m_titles.font, m_titles.fontColor);
}

void TFormTableCols::listColumns(QTreeWidgetItem *root, TTreeCols &question)
{
    for (TColumnEh *column : curDBGrid->columns()) {
        // The initialiser follows the member order of TColumnCopy, so a member added or moved
        // there needs the same change here. Hidden columns are copied too, because applyLayout
        // finds a column again by its position.
        curColumns.append({column->isVisible(), column->fieldName(), column->field(), column->titleCaption(),
                           column->color(), column->fontColor(), column->titleColor(), column->titleFontColor(),
                           column->font(), column->titleFont()});
        // Must come before placeNode, which ticks the node from copy.visible.
        if (isPrintMode())
            readPrintTicks();
        placeNode(int(curColumns.size()) - 1, root, question);
    }
}

// The grid's dataset fields, when the grid shows them as lines of its rows.
void TFormTableCols::listFields(TTreeCols &question)
{
    // Field copies follow the column copies: with 5 columns and 3 fields, indexes 0 to 4 are
    // columns and 5 to 7 are fields. Their colours and fonts stay at the defaults, as applyLayout
    // uses those only for a copy that pairs with a column.
    DataSet *dataSet = curDBGrid->dataSource();
    if (!(curDBGrid->optionsEh() & TDBGridEh::dghFitRowHeightToText) || !dataSet)
        return;
    QTreeWidgetItem *root = AddTreeNode(TreeViewCols, nullptr, GetStr(9921), {}, nullptr, 0, 0, -1);
    for (Field *field : dataSet->fields()) {
        TColumnCopy copy;
        copy.visible = field->isVisible();
        copy.fieldName = field->fieldName();
        copy.field = field;
        copy.title = field->displayLabel();
        curColumns.append(copy);
        placeNode(int(curColumns.size()) - 1, root, question);
    }
}

// The stored "Print" tick of the last listed column replaces its visibility.
void TFormTableCols::readPrintTicks()
{
    // Works on the last copy, so it has to run right after the append. With no stored value, or
    // when the registry throws, the visibility read from the column stays.
    TColumnCopy &copy = curColumns.last();
    TReg reg;
    try {
        if (reg.OpenKey(GridRegKey(curDBGrid) + '\\' + copy.fieldName, false) && reg.ValueExists(QStringLiteral("Print")))
            copy.visible = reg.ReadBool(QStringLiteral("Print"));
    } catch (const ERegistryException &) {
    }
}

// The host may place the node; otherwise it goes under the root.
void TFormTableCols::placeNode(int copyIndex, QTreeWidgetItem *root, TTreeCols &question)
{
    // The host sees the field and the proposed parent in question and, answering true, hands back
    // its node in NewNode. A null there leaves the column out of the tree, but its copy stays in
    // curColumns with the visibility it was read with, so the indexes of the other columns do not
    // shift.
    const TColumnCopy &copy = curColumns[copyIndex];
    QTreeWidgetItem *node = nullptr;
    question.Field = copy.field;
    question.NewNode = root;
    if (TableToolsHost *host = MainHost(); host && host->TreeColsQuestion(question))
        node = question.NewNode;
    else
        node = new QTreeWidgetItem(root);
    if (!node)
        return;
    // The index stored here is how takeTree and ButtonAsTableClick get from the node back to its
    // copy.
    AddTreeNode(node, CaptionAsLine(copy.title), {}, nullptr, 0, 0, copyIndex);
    SetNodeState(node, copy.visible ? csChecked : csUnchecked);
    // Print mode stores ticks alone, so a renamed title would have nowhere to go.
    if (!isPrintMode())
        node->setFlags(node->flags() | Qt::ItemIsEditable);
}

QList<QTreeWidgetItem *> TFormTableCols::columnNodes() const
{
    QList<QTreeWidgetItem *> nodes;
    for (int i = 0; i < TreeViewCols->topLevelItemCount(); ++i)
        forEachNode(TreeViewCols->topLevelItem(i), [&](QTreeWidgetItem *node) {
            // Keeps nodes that stand for a copy: with 5 copies, images 0 to 4 pass, while -1 or 5
            // is skipped.
            const int index = GetNodeImage(node);
            if (index >= 0 && index < curColumns.size())
                nodes << node;
        });
    return nodes;
}

// A tick given or taken goes to the whole subtree, and the parents follow.
void TFormTableCols::nodeChanged(QTreeWidgetItem *node)
{
    if (m_ticking)
        return;
    // The two calls below change items and so emit itemChanged again; the flag stops that
    // recursion. The signal also comes after a title was edited, and the same pass then runs with
    // the tick as it was.
    const QScopedValueRollback ticking(m_ticking, true);
    SetSubtreeState(node, GetNodeState(node));
    RecalcTreeStates(TreeViewCols);
}

bool TFormTableCols::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == TreeViewCols && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        QTreeWidgetItem *node = TreeViewCols->currentItem();
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && node
            && node->flags().testFlag(Qt::ItemIsEditable)) {
            // The key is consumed here, otherwise the Enter that opens the editor would also
            // travel on to the tree and the dialog.
            TreeViewCols->editItem(node);
            return true;
        }
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        const std::pair<QObject *, QPushButton *> samples[] = {
            {PanelColor, ButtonColor}, {PanelFont, ButtonFont}, {PanelTitleColor, ButtonTitleColor},
            {PanelTitleFont, ButtonTitleFont}};
        for (const auto &[sample, button] : samples)
            if (watched == sample) {
                // Going through click() runs the same handler as the button, with the same title
                // argument.
                button->click();
                return true;
            }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormTableCols::takeTree()
{
    for (QTreeWidgetItem *node : columnNodes()) {
        TColumnCopy &copy = curColumns[GetNodeImage(node)];
        // Only a full tick counts as visible; any other state, a partial one included, hides the
        // column.
        copy.visible = GetNodeState(node) == csChecked;
        // A title the user did not rename keeps its group.
        if (node->text(0) != CaptionAsLine(copy.title))
            copy.title = node->text(0);
    }
}

void TFormTableCols::ButtonOkClick(bool close)
{
    // Both writers read curColumns and not the tree, so the copies are brought up to date first.
    takeTree();
    if (isPrintMode())
        writePrintTicks();
    else
        applyToGrid();
    // Apply passes false and leaves the dialog open for more changes; print mode closes it in
    // either case.
    if (close || isPrintMode())
        accept();
}

// Only under column keys that exist: printing creates no settings.
void TFormTableCols::writePrintTicks()
{
    // The key is built as in readPrintTicks. A column without a key is skipped, and its tick then
    // lives only in curColumns.
    TReg reg;
    for (const TColumnCopy &copy : curColumns) {
        const QString key = GridRegKey(curDBGrid) + '\\' + copy.fieldName;
        if (reg.KeyExists(key) && reg.OpenKey(key, false))
            reg.WriteBool(QStringLiteral("Print"), copy.visible);
    }
}

void TFormTableCols::applyToGrid()
{
    TDBGridEh *grid = curDBGrid;
    grid->setUpdatesEnabled(false);
    // Also after a failure: the grid paints again and its host hears of the change.
    const auto resume = [grid] {
        grid->setUpdatesEnabled(true);
        if (grid->onLayoutChanged)
            grid->onLayoutChanged(*grid);
    };
    // An exception travels on after the grid is released. Nothing is rolled back: what applyLayout
    // had set before the failure stays set.
    try {
        applyLayout(grid);
    } catch (...) {
        resume();
        throw;
    }
    resume();
}

void TFormTableCols::applyLayout(TDBGridEh *grid)
{
    // Starts from the grid's current options, so flags without a check box here keep their values.
    TDBGridEh::Options options = grid->options();
    options.setFlag(TDBGridEh::dgColLines, CheckBoxColLines->isChecked());
    options.setFlag(TDBGridEh::dgRowLines, CheckBoxRowLines->isChecked());
    options.setFlag(TDBGridEh::dgTitles, CheckBoxTitles->isChecked());
    options.setFlag(TDBGridEh::dgIndicator, CheckBoxIndicator->isChecked());
    grid->setOptions(options);
    grid->setToolTip(EditName->text());
    grid->setColor(m_columns.color);
    grid->setFont(m_columns.font);
    grid->setFontColor(m_columns.fontColor);
    grid->setFixedColor(m_titles.color);
    grid->setTitleFont(m_titles.font);
    grid->setTitleFontColor(m_titles.fontColor);
    const QList<TColumnEh *> columns = grid->columns();
    // Copy i pairs with column i; field copies further back are not reached. The grid-wide values
    // are already set, which matters for a column that takes its colour from the grid. If the grid
    // went from white to yellow and the copy still says white, the column now reads yellow,
    // differs and gets white of its own. If the copy says yellow too, nothing is set and the
    // column goes on following the grid.
    for (qsizetype i = 0; i < columns.size() && i < curColumns.size(); ++i) {
        TColumnEh *column = columns[i];
        const TColumnCopy &copy = curColumns[i];
        setWhenChanged(column, column->isVisible(), copy.visible, &TColumnEh::setVisible);
        setWhenChanged(column, column->color(), copy.color, &TColumnEh::setColor);
        setWhenChanged(column, column->font(), copy.font, &TColumnEh::setFont);
        setWhenChanged(column, column->fontColor(), copy.fontColor, &TColumnEh::setFontColor);
        setWhenChanged(column, column->titleColor(), copy.titleColor, &TColumnEh::setTitleColor);
        setWhenChanged(column, column->titleFont(), copy.titleFont, &TColumnEh::setTitleFont);
        setWhenChanged(column, column->titleFontColor(), copy.titleFontColor, &TColumnEh::setTitleFontColor);
        setWhenChanged(column, column->titleCaption(), copy.title, &TColumnEh::setTitleCaption);
    }
    applyFields();
}

// Fields shown as lines of the grid's rows take visibility and label.
void TFormTableCols::applyFields()
{
    DataSet *dataSet = curDBGrid->dataSource();
    if (!(curDBGrid->optionsEh() & TDBGridEh::dghFitRowHeightToText) || !dataSet)
        return;
    // Covers column copies and field copies alike, matched by name. A field present in both is set
    // twice, and the copy from the field list, being later in curColumns, has the last word.
    for (const TColumnCopy &copy : curColumns)
        if (Field *field = dataSet->findField(copy.fieldName)) {
            field->setVisible(copy.visible);
            field->setDisplayLabel(copy.title);
        }
}

void TFormTableCols::ButtonAsTableClick()
{
    // Changes only the ticks in the tree; the copies follow through takeTree on OK. The copy index
    // serves as column index, which holds because listColumns appends in grid order.
    const QList<TColumnEh *> columns = curDBGrid->columns();
    const QScopedValueRollback ticking(m_ticking, true);
    for (QTreeWidgetItem *node : columnNodes())
        if (const int index = GetNodeImage(node); index < columns.size())
            SetNodeState(node, columns[index]->isVisible() ? csChecked : csUnchecked);
    RecalcTreeStates(TreeViewCols);
}

void TFormTableCols::ButtonColorClick(bool title)
{
    Sample &sample = title ? m_titles : m_columns;
    const QColor color = QColorDialog::getColor(sample.color, this);
    // An invalid colour means the user cancelled, and nothing has changed yet.
    if (!color.isValid())
        return;
    // The sample, and with it the grid's own colour on a later OK or Apply, changes even if the
    // question below is answered with No; that answer only spares the copies.
    sample.color = color;
    showSamples();
    const QString question = title ? QStringLiteral("Установить этот цвет у всех заголовков ?")
                                   : QStringLiteral("Установить этот цвет у всех колонок ?");
    if (ShowMessageDlg(question, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // Both branches name members of one type, so the conditional yields the member itself and the
    // assignment lands in the copy.
    for (TColumnCopy &copy : curColumns)
        (title ? copy.titleColor : copy.color) = color;
}

void TFormTableCols::ButtonFontClick(bool title)
{
    Sample &sample = title ? m_titles : m_columns;
    bool chosen = false;
    const QFont font = QFontDialog::getFont(&chosen, sample.font, this);
    // A cancel is reported through chosen; the font returned then says nothing about it.
    if (!chosen)
        return;
    sample.font = font;
    showSamples();
    const QString question = title ? QStringLiteral("Установить этот шрифт у всех заголовков ?")
                                   : QStringLiteral("Установить этот шрифт у всех колонок ?");
    if (ShowMessageDlg(question, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // The font dialog picks no colour, so the copies also get the sample's text colour, the one
    // fillCommon read from the grid.
    for (TColumnCopy &copy : curColumns) {
        (title ? copy.titleFont : copy.font) = font;
        (title ? copy.titleFontColor : copy.fontColor) = sample.fontColor;
    }
}
