// How the grids and trees the table tools serve draw their cells and
// nodes: the current row in the selection colours of the common look, and
// tree nodes greyed, counted and marked.
#include "TableDrawing.h"

#include "TTT.h"

#include "AppLifecycle.h"
#include "DatasetRoutines.h"
#include "ExceptionHandler.h"
#include "FormHelpers.h"
#include "GridFieldDelegate.h"
#include "TreeData.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// The caption gradients the row highlight uses.
const QColor gradientActiveCaption(0xB9, 0xD1, 0xEA);
const QColor gradientInactiveCaption(0xD7, 0xE4, 0xF2);

bool isGroupNode(const TTreeData &data)
{
    return data.Types & (TNodeType::ntGroup | TNodeType::ntGroupList | TNodeType::ntGroupDataSource);
}

int groupCount(const QTreeWidgetItem *node)
{
    const TTreeData data = GetTreeData(node);
    if (data.Types & TNodeType::ntGroup)
        return node->childCount();
    if (data.Types & TNodeType::ntGroupList) {
        int count = 0;
        for (int i = 0; i < node->childCount(); ++i)
            count += isGroupNode(GetTreeData(node->child(i))) ? 0 : 1;
        return count;
    }
    if (data.Types & TNodeType::ntGroupDataSource && node->isSelected() && data.DataSource
        && data.DataSource->isActive())
        return RecordCount(data.DataSource);
    return 0;
}

// The cells of the tools' grids: drawn as DBGridDrawColumn says, edited
// in the current row.
class ToolsGridDelegate : public GridFieldDelegate
{
public:
    explicit ToolsGridDelegate(TDBGridEh *grid) : GridFieldDelegate(grid), m_grid(grid) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &given, const QModelIndex &index) const override
    {
        QStyleOptionViewItem option = given;
        TableDrawing::DBGridDrawColumn(m_grid, option, index);
        paintCell(painter, option, index);
    }

private:
    TDBGridEh *m_grid;
};

// The nodes of the tools' trees (TreeViewDrawItem); their editor hands
// the edited text to the tools.
class ToolsTreeDelegate : public QStyledItemDelegate
{
public:
    ToolsTreeDelegate(TTT &tools, QObject *parent = nullptr) : QStyledItemDelegate(parent), m_tools(tools) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (!m_tools.Editors().CanEditNode(qobject_cast<const QTreeWidget *>(option.widget)))
            return nullptr;
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        QStyledItemDelegate::setModelData(editor, model, index);
        try {
            m_tools.Editors().TreeNodeEdited(index.data().toString());
        } catch (const std::exception &error) {
            HandleException(error);
        }
    }

    // Esc in a node's editor takes back the name typed. A row changed in
    // more than its name (a right unchecked on its page) stays in edit with
    // those changes; a row edited for its name alone, or a new row, has its
    // edit cancelled as the cancel action does (a new row, named or not yet,
    // is taken back out).
    // Tab ends the rename as Enter does: the tree would go on to the next
    // node and open its box, and the renamed row's page would be left for
    // that node's (none for a built-in row).
    bool eventFilter(QObject *editor, QEvent *event) override
    {
        auto *key = event->type() == QEvent::KeyPress ? static_cast<QKeyEvent *>(event) : nullptr;
        if (key && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QStyledItemDelegate::eventFilter(editor, &enter);
            return true;
        }
        if (!key || key->key() != Qt::Key_Escape)
            return QStyledItemDelegate::eventFilter(editor, event);
        const DataSet *data = m_tools.curDataSource();
        if (data && data->isModified() && !IsInserting(data) && !m_tools.Rows().HoldsUnnamedRow()) {
            emit closeEditor(qobject_cast<QWidget *>(editor), QAbstractItemDelegate::RevertModelCache);
            return true;
        }
        try {
            m_tools.Rows().ActionCancelRecExecute();
        } catch (const std::exception &error) {
            HandleException(error);
        }
        return true;
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &given, const QModelIndex &index) const override
    {
        auto *tree = qobject_cast<const QTreeWidget *>(given.widget);
        QTreeWidgetItem *node = tree ? treeItem(tree, index) : nullptr;
        if (!node || index.column() != 0) {
            QStyledItemDelegate::paint(painter, given, index);
            return;
        }
        QStyleOptionViewItem option = given;
        const TTreeData data = GetTreeData(node);
        const bool unticked = HasCheckImages(tree) && GetNodeState(node) == csUnchecked;
        if (data.Types & TNodeType::ntInactive || unticked)
            option.palette.setColor(QPalette::Text, option.palette.color(QPalette::Disabled, QPalette::Text));
        for (auto group : {QPalette::Active, QPalette::Inactive}) {
            option.palette.setColor(group, QPalette::Highlight, TDBGridEh::selectionColor());
            option.palette.setColor(group, QPalette::HighlightedText, TDBGridEh::selectionTextColor());
        }
        QStyledItemDelegate::paint(painter, option, index);
        const bool selected = option.state & QStyle::State_Selected;
        if (isGroupNode(data))
            paintGroupText(painter, option, index, node, selected);
        if (selected)
            paintMarker(painter, option.rect);
    }

private:
    static QTreeWidgetItem *treeItem(const QTreeWidget *tree, const QModelIndex &index)
    {
        // itemFromIndex is protected: the item is found by its place.
        QTreeWidgetItem *parent = nullptr;
        QList<QModelIndex> path;
        for (QModelIndex i = index; i.isValid(); i = i.parent())
            path.prepend(i);
        QTreeWidgetItem *node = nullptr;
        for (const QModelIndex &step : path) {
            node = parent ? parent->child(step.row()) : tree->topLevelItem(step.row());
            if (!node)
                return nullptr;
            parent = node;
        }
        return node;
    }

    // A group's caption again, one point larger and with its count.
    void paintGroupText(QPainter *painter, QStyleOptionViewItem option, const QModelIndex &index,
                        QTreeWidgetItem *node, bool selected) const
    {
        initStyleOption(&option, index);
        const QWidget *tree = option.widget;
        const QRect text = tree->style()->subElementRect(QStyle::SE_ItemViewItemText, &option, tree);
        const QRect row(text.left(), option.rect.top(), option.rect.right() - text.left() + 1, option.rect.height());
        painter->save();
        painter->fillRect(row, selected ? TDBGridEh::selectionColor() : option.palette.color(QPalette::Base));
        QFont font = option.font;
        font.setPointSizeF(font.pointSizeF() + 1);
        painter->setFont(font);
        painter->setPen(selected ? TDBGridEh::selectionTextColor() : option.palette.color(QPalette::Text));
        const int height = QFontMetrics(font).height();
        const QRect line(text.left() + 2, row.top() + (row.height() - height) / 2, row.width() - 2, height);
        painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter, TableDrawing::NodeCaption(node));
        painter->restore();
    }

    // A small triangle pointing left at the row's right end.
    static void paintMarker(QPainter *painter, const QRect &row)
    {
        const int h = row.height() / 2;
        const int m = row.top() + h;
        painter->save();
        painter->setPen(TDBGridEh::selectionTextColor());
        for (int k = 0; k <= h; ++k) {
            const int x = row.right() - h + 4 + k;
            painter->drawLine(x, m - k, x, m + k);
        }
        painter->restore();
    }

    TTT &m_tools;
};

} // namespace

QString TableDrawing::NodeCaption(const QTreeWidgetItem *node)
{
    if (!node)
        return QString();
    const int count = isGroupNode(GetTreeData(node)) ? groupCount(node) : 0;
    return count > 0 ? QStringLiteral("%1 (%2)").arg(node->text(0)).arg(count) : node->text(0);
}

void TableDrawing::Install(TDBGridEh *grid)
{
    if (grid->itemDelegate() && grid->itemDelegate()->metaObject() == &GridCellDelegate::staticMetaObject) {
        QAbstractItemDelegate *plain = grid->itemDelegate();
        grid->setItemDelegate(new ToolsGridDelegate(grid));
        delete plain;
    }
}

void TableDrawing::Install(QTreeWidget *tree)
{
    if (tree->itemDelegate() && tree->itemDelegate()->metaObject() == &QStyledItemDelegate::staticMetaObject) {
        QAbstractItemDelegate *plain = tree->itemDelegate();
        tree->setItemDelegate(new ToolsTreeDelegate(m_tools, tree));
        delete plain;
    }
}

bool TableDrawing::DBGridDrawColumn(TDBGridEh *grid, QStyleOptionViewItem &option, const QModelIndex &index)
{
    TColumnEh *column = grid ? grid->columnAtSection(index.column()) : nullptr;
    if (!column)
        return false;
    DataSet *data = grid->dataSource();
    if (!data || !data->isActive() || data->isEmpty()) {
        option.state &= ~QStyle::State_Selected;
        return false;
    }
    const QModelIndex current = grid->currentIndex();
    const auto options = grid->options();
    const bool rowSelect = options & TDBGridEh::dgRowSelect;
    const bool rowHighlight = grid->optionsEh() & TDBGridEh::dghRowHighlight;
    const bool focusedCell = index == current && !rowSelect;
    const bool selected = index.row() == current.row() && (rowSelect || rowHighlight || index == current);
    option.state &= ~QStyle::State_Selected;
    if (!selected)
        return true;

    // The look on entry, and what the host's cell-params event makes of it.
    const QColor entry = column->color();
    QStyleOptionViewItem asked = option;
    asked.backgroundBrush = entry;
    asked.palette.setColor(QPalette::Text, focusedCell ? option.palette.color(QPalette::Text) : column->fontColor());
    grid->applyCellParams(index, asked);
    const QColor background = asked.backgroundBrush.color();
    const bool changed = background != entry;
    const QColor text = asked.palette.color(QPalette::Text);

    const auto show = [&](const QColor &back, const QColor &fore) {
        option.state |= QStyle::State_Selected;
        for (auto group : {QPalette::Active, QPalette::Inactive}) {
            option.palette.setColor(group, QPalette::Highlight, back);
            option.palette.setColor(group, QPalette::HighlightedText, fore);
        }
    };
    const bool focused = grid->hasFocus() || grid->isAncestorOf(QApplication::focusWidget());
    if (focused) {
        if (focusedCell)
            show(TDBGridEh::selectionColor(), TDBGridEh::selectionTextColor());
        else if (rowHighlight)
            show(changed ? background : gradientActiveCaption, text);
        else
            show(TDBGridEh::selectionColor(), TDBGridEh::selectionTextColor());
    } else if (!(options & TDBGridEh::dgAlwaysShowSelection)) {
        if (rowHighlight)
            show(changed ? background : gradientInactiveCaption, text);
    } else if (rowSelect || index.column() == current.column()) {
        show(changed ? background : gradientActiveCaption, text);
    } else if (rowHighlight) {
        show(changed ? background : gradientInactiveCaption, text);
    }
    return true;
}

bool TableDrawing::TreeViewDrawItem(QTreeWidget *tree, QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index)
{
    if (!tree || !index.isValid() || IsTerminating())
        return false;
    const ToolsTreeDelegate drawer(m_tools);
    QStyleOptionViewItem own = option;
    own.widget = tree;
    if (IsTreeUpdating(tree))
        return true; // a rebuild draws nothing meanwhile
    drawer.paint(painter, own, index);
    return true;
}
