#include "JournalGridLook.h"

#include "OwnerPhotoDelegate.h"
#include "StartUp.h"
#include "TColumnEh.h"
#include "TDBGridEh.h"

namespace {

constexpr int rowHeight = 60;
constexpr int photoWidth = 45;

} // namespace

void JournalCellParams(TCellParams &params)
{
    const QColor colour =
        GetJournalRowColor(params.value(QStringLiteral("EVENT")).toInt(), params.value(QStringLiteral("COMMENTTYPE")).toInt());
    if (colour.isValid() && colour != params.fontColor && !params.selected)
        params.background = colour;
    if (params.value(QStringLiteral("PCARD")).toInt() != 0 && !params.value(QStringLiteral("DDIVORCE")).isNull()) {
        params.font.setStrikeOut(true);
        params.fontColor = QColor(0x6d, 0x6d, 0x6d);
    }
}

void ConfigureJournalGrid(TDBGridEh *grid, DataSet *ownerPhotos)
{
    grid->setItemDelegate(new TOwnerPhotoDelegate(grid, QStringLiteral("PCARD"), ownerPhotos));
    grid->setRowsHeight(rowHeight);
    if (TColumnEh *photo = grid->columnByField(QStringLiteral("PHOTO")))
        photo->setWidth(photoWidth);
    grid->onGetCellParams = [](TDBGridEh &, TCellParams &params) { JournalCellParams(params); };
}

