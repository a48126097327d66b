/*
 * Sets up a journal grid and decides the look of its cells. ConfigureJournalGrid installs the
 * photo delegate and a callback that runs JournalCellParams for a cell. That function picks the
 * icon, then the row colour, and last passes rows with an owner to DismissedOwnerCellParams. The
 * keys grid has its own entry, which shares the icon helpers.
 */
#include "JournalGridLook.h"

#include "ImageList.h"
#include "KeyCellLook.h"
#include "ObjectIcons.h"
#include "OwnerPhotoDelegate.h"
#include "StartUp.h"
#include "TColumnEh.h"
#include "TDBGridEh.h"

namespace {

constexpr int rowHeight = 60;
constexpr int photoWidth = 45;

// The shared picture of an image index in a cell that shows text.
void iconOf(TCellParams &params, const QString &field, int imageIndex)
{
    // An empty cell gets no icon, so a picture never stands without its text.
    if (!params.value(field).toString().isEmpty())
        params.icon = ImageListApp().image(imageIndex);
}

bool inColumn(const TCellParams &params, const char *field)
{
    return params.column && params.column->fieldName().compare(QLatin1String(field), Qt::CaseInsensitive) == 0;
}

} // namespace

void JournalCellParams(TCellParams &params)
{
    const int event = params.value(QStringLiteral("EVENT")).toInt();
    if (inColumn(params, "LOBJECT"))
        iconOf(params, QStringLiteral("LOBJECT"),
               GetDeviceImageIndexByEvent(event, params.value(QStringLiteral("COMMENTTYPE")).toInt()));
    else if (inColumn(params, "LKEYNAME"))
        iconOf(params, QStringLiteral("LKEYNAME"),
               GetKeyImageIndex(params.value(QStringLiteral("LKEYTYPE")).toInt(),
                                params.value(QStringLiteral("LKEYUSE")).toInt()));
    const QColor colour = GetJournalRowColor(event, params.value(QStringLiteral("COMMENTTYPE")).toInt());
    // A colour equal to the font's would hide the text, and a selected row keeps its selection
    // background. The test sees the font colour as it was before a dismissed owner's grey replaces
    // it.
    if (colour.isValid() && colour != params.fontColor && !params.selected)
        params.background = colour;
    // A PCARD of 0 or null means no owner, so DDIVORCE is not looked at.
    if (params.value(QStringLiteral("PCARD")).toInt() != 0)
        DismissedOwnerCellParams(params);
}

void DismissedOwnerCellParams(TCellParams &params)
{
    if (params.value(QStringLiteral("DDIVORCE")).isNull())
        return;
    params.font.setStrikeOut(true);
    params.fontColor = QColor(0x6d, 0x6d, 0x6d);
}

void ConfigureJournalGrid(TDBGridEh *grid, DataSet *ownerPhotos)
{
    grid->setItemDelegate(new TOwnerPhotoDelegate(grid, QStringLiteral("PCARD"), ownerPhotos));
    grid->setRowsHeight(rowHeight);
    if (TColumnEh *photo = grid->columnByField(QStringLiteral("PHOTO")))
        photo->setWidth(photoWidth);
    grid->onGetCellParams = [](TDBGridEh &, TCellParams &params) { JournalCellParams(params); };
}

void KeysGridCellParams(TCellParams &params)
{
    KeyStateCellParams(params);
    if (inColumn(params, "NAME"))
        iconOf(params, QStringLiteral("NAME"),
               GetKeyImageIndex(params.value(QStringLiteral("KTYPE")).toInt(), params.value(QStringLiteral("USE")).toInt()));
}
