/*
 * Gives the owner and key grids their columns, sizes and cell styles. The Declare functions add
 * columns in the order listed, and the Configure functions then adjust those columns by field
 * name, passing over names they do not find. Configuring also installs a callback that styles the
 * cells; for keys it leads to KeyCellParams.
 */
#include "OwnerGridLook.h"

#include "CommonTime.h"
#include "JournalGridLook.h"
#include "OwnerPhotoDelegate.h"
#include "TDBGridEh.h"

#include <QPainter>

namespace {

constexpr int ownerRowHeight = 60;
constexpr int photoWidth = 45;

// A column with its title; an empty title keeps the field's label.
struct TColumnDecl
{
    const char *field;
    const char *title;
};

void declare(TDBGridEh *grid, std::initializer_list<TColumnDecl> columns)
{
    for (const TColumnDecl &c : columns) {
        // Field names are plain Latin, while titles hold Cyrillic text and are therefore read as
        // UTF-8.
        TColumnEh *column = grid->addColumn(QString::fromLatin1(c.field));
        if (*c.title)
            column->setTitleCaption(QString::fromUtf8(c.title));
    }
}

void greyStruckOut(TCellParams &params)
{
    params.font.setStrikeOut(true);
    params.fontColor = QColor(0x6d, 0x6d, 0x6d);
}

} // namespace

// The first rule that fits wins. A nonzero PAR1 leaves the cell plain even when DTO has passed;
// otherwise a past DTO gives grey strike-out, and what remains is bold unless hosted. A null DTO
// never counts as past.
void KeyCellParams(TCellParams &params, bool hosted)
{
    const QVariant active = params.value(QStringLiteral("PAR1"));
    if (!active.isNull() && active.toInt() != 0)
        return;
    const QVariant to = params.value(QStringLiteral("DTO"));
    if (!to.isNull() && QDateTime::currentDateTime() > CorrectDate(to.toDateTime()))
        greyStruckOut(params);
    else if (!hosted)
        params.font.setBold(true);
}

void DeclareOwnerColumns(TDBGridEh *grid)
{
    declare(grid, {{"PHOTO", "Фото"}, {"N", ""}, {"NAME1", ""}, {"NAME2", ""}, {"NAME3", ""}, {"LGROUP", "Группа"},
                   {"LFIRM", "Фирма"}, {"LDEPARTMENT", "Подразделение"}, {"LPOST", "Должность"}});
}

void DeclareOwnerKeyColumns(TDBGridEh *grid)
{
    DeclareOwnerColumns(grid);
    declare(grid, {{"LKEYNAME", ""}, {"LCARDTYPE", ""}, {"DTO", ""}});
}

void DeclareKeyColumns(TDBGridEh *grid)
{
    declare(grid, {{"LKEYNAME", "Карта/пропуск"}, {"CFIO", "Владелец"}, {"LCARDTYPE", ""}, {"DFROM", ""}, {"DTO", ""},
                   {"LALEVEL", "Уровень доступа"}, {"LGLEVEL", "Уровень ОПС"}, {"APB", ""}, {"LMAKET", "Макет"}});
}

void ConfigureOwnerGrid(TDBGridEh *grid)
{
    grid->setItemDelegate(new TOwnerPhotoDelegate(grid, QStringLiteral("ID")));
    grid->setRowsHeight(ownerRowHeight);
    if (TColumnEh *photo = grid->columnByField(QStringLiteral("PHOTO"))) {
        grid->moveColumn(photo, 0);
        photo->setWidth(photoWidth);
    }
    grid->onGetCellParams = [](TDBGridEh &, TCellParams &params) { DismissedOwnerCellParams(params); };
}

void ConfigureKeyGrid(TDBGridEh *grid, const QStringList &hiddenColumns, bool hosted)
{
    for (const QString &name : hiddenColumns) {
        // Hidden in the dataset too, so that columns made again on a reopen leave it out.
        if (Field *field = grid->dataSource() ? grid->dataSource()->findField(name) : nullptr)
            field->setVisible(false);
        if (TColumnEh *column = grid->columnByField(name))
            grid->removeColumn(column);
    }
    // The flag is captured by value because the callback runs long after this call has returned.
    grid->onGetCellParams = [hosted](TDBGridEh &, TCellParams &params) { KeyCellParams(params, hosted); };
}

