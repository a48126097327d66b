/*
 * Gives the journal grid its look. ConfigureJournalGrid installs a delegate that paints the cells
 * and a callback that passes each cell's parameters to JournalCellParams, which picks colours and
 * font from the row's values.
 */
#include "JournalGridLook.h"

#include "GridCellDelegate.h"
#include "GridPictures.h"
#include "StartUp.h"
#include "TColumnEh.h"
#include "TDBGridEh.h"
#include "TableDrawing.h"

namespace {

constexpr int rowHeight = 60;
constexpr int photoWidth = 45;

class TJournalDelegate : public GridCellDelegate
{
    Q_OBJECT
public:
    explicit TJournalDelegate(TDBGridEh *grid) : GridCellDelegate(grid), m_grid(grid) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &given, const QModelIndex &index) const override
    {
        QStyleOptionViewItem option = given;
        TableDrawing::DBGridDrawColumn(m_grid, option, index);
        paintCell(painter, option, index);
        // The photograph comes last, or the cell's own painting would cover it.
        PaintOwnerPhoto(m_grid, painter, option, index, QStringLiteral("PCARD"));
    }

private:
    TDBGridEh *m_grid;
};

} // namespace

void JournalCellParams(TCellParams &params)
{
    const QColor colour =
        GetJournalRowColor(params.value(QStringLiteral("EVENT")).toInt(), params.value(QStringLiteral("COMMENTTYPE")).toInt());
    // A background equal to the font colour would hide the text, and a selected row keeps its
    // selection colours.
    if (colour.isValid() && colour != params.fontColor && !params.selected)
        params.background = colour;
    // A row counts as a dismissed owner's only when it has an owner and DDIVORCE is filled in.
    if (params.value(QStringLiteral("PCARD")).toInt() != 0 && !params.value(QStringLiteral("DDIVORCE")).isNull()) {
        params.font.setStrikeOut(true);
        params.fontColor = QColor(0x6d, 0x6d, 0x6d);
    }
}

void ConfigureJournalGrid(TDBGridEh *grid)
{
    grid->setItemDelegate(new TJournalDelegate(grid));
    grid->setRowsHeight(rowHeight);
    if (TColumnEh *photo = grid->columnByField(QStringLiteral("PHOTO")))
        photo->setWidth(photoWidth);
    grid->onGetCellParams = [](TDBGridEh &, TCellParams &params) { JournalCellParams(params); };
}

#include "JournalGridLook.moc"
