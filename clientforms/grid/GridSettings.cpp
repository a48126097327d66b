/*
 * Saves a grid's layout to a TReg store and puts it back, with a checksum over the layout deciding
 * whether there is work to do. On loading, a missing checksum records the defaults, a different
 * one applies the stored layout and an equal one leaves the layout alone; on saving, only a
 * difference rewrites it. The helpers share one registry object whose open key moves with each
 * OpenKey(), so the grid's own values have to be read or written before those of its columns.
 */
#include "GridSettings.h"

#include "AppLifecycle.h"
#include "CRC.h"
#include "FTable.h"
#include "FormSettings.h"
#include "Reg.h"
#include "TDBGridEh.h"

#include <QHeaderView>

#include <memory>
#include <optional>

namespace {

using Option = TDBGridEh::Option;
// The option Booleans in fingerprint order.
const std::pair<const char *, Option> optionValues[] = {
    {"ColLines", TDBGridEh::dgColLines},
    {"RowLines", TDBGridEh::dgRowLines},
    {"Titles", TDBGridEh::dgTitles},
    {"Indicator", TDBGridEh::dgIndicator},
};

// The caller's registry object, or one of our own for the call.
TReg &useReg(TReg *given, std::unique_ptr<TReg> &own)
{
    if (given)
        return *given;
    // The caller's own pointer keeps the new object alive, so it must outlast the returned
    // reference.
    own = std::make_unique<TReg>();
    return *own;
}

// The settings path of a grid, taken from the root of the store.
QString gridKey(const TDBGridEh *grid, const QString &key)
{
    const QString path = key + '\\' + grid->objectName();
    // The key "Forms\Main" with the grid "Grid1" gives "\Forms\Main\Grid1"; an empty key gives
    // "\Grid1", which has its leading backslash already.
    return path.startsWith('\\') ? path : '\\' + path;
}

// The path keeps the grid path's leading backslash, so it names the same key whichever key is open
// at the moment.
QString columnKey(const QString &gridPath, const QString &fieldName)
{
    return gridPath + '\\' + fieldName;
}

// Colours as the font keys keep theirs.
int colorValue(const QColor &color)
{
    // rgb() sets the top byte to 255, so stored colours are negative numbers: black, 0xFF000000,
    // becomes -16777216.
    return int(color.rgb());
}

QColor colorFrom(int value)
{
    // fromRgb() ignores the alpha byte, so the colour comes back opaque whatever the top byte
    // holds.
    return QColor::fromRgb(QRgb(value));
}

int fontCRC(const QFont &font, const QColor &color)
{
    // The font goes through the same TFontSettings that saving uses, so a font detail which that
    // type does not hold cannot change the fingerprint.
    return GetFontCRC(TFontSettings::fromFont(font, color));
}

// The grid and each column have the same two fonts: the cells' (\Font) and
// the title's (\TFont), each with its colour.
template <typename Owner>
int fontsCRC(const Owner &owner, int crc)
{
    // Each step takes the running checksum and returns the next one, so the order of the two fonts
    // matters.
    crc = CRC32ValI(fontCRC(owner.font(), owner.fontColor()), crc);
    return CRC32ValI(fontCRC(owner.titleFont(), owner.titleFontColor()), crc);
}

template <typename Owner>
void saveFonts(const Owner &owner, const QString &key, TReg &reg)
{
    SaveFontSettings(TFontSettings::fromFont(owner.font(), owner.fontColor()), key + QStringLiteral("\\Font"), &reg);
    SaveFontSettings(TFontSettings::fromFont(owner.titleFont(), owner.titleFontColor()), key + QStringLiteral("\\TFont"),
                     &reg);
}

template <typename Owner>
void loadFonts(Owner &owner, const QString &key, TReg &reg)
{
    // The present font is the starting value, and the setters run only when the load reports
    // success. This matters for a column, because setFont() stops it from following the grid's
    // font.
    TFontSettings font = TFontSettings::fromFont(owner.font(), owner.fontColor());
    if (LoadFontSettings(font, key + QStringLiteral("\\Font"), &reg)) {
        owner.setFont(font.toFont());
        owner.setFontColor(font.color);
    }
    TFontSettings title = TFontSettings::fromFont(owner.titleFont(), owner.titleFontColor());
    if (LoadFontSettings(title, key + QStringLiteral("\\TFont"), &reg)) {
        owner.setTitleFont(title.toFont());
        owner.setTitleFontColor(title.color);
    }
}

// Reads a value only when it is stored: a missing value, or one that does
// not convert (a hand-edited store), leaves the property as it is.
template <typename T, typename Apply>
void readValue(TReg &reg, const char *name, T (TReg::*read)(const QString &), Apply apply)
{
    // The initial value is only a placeholder for the read; apply runs only when ReadIfStored()
    // reports success.
    T value{};
    if (ReadIfStored(reg, QLatin1String(name), read, value))
        apply(value);
}

template <typename Apply>
void readInteger(TReg &reg, const char *name, Apply apply)
{
    readValue(reg, name, &TReg::ReadInteger, apply);
}

template <typename Apply>
void readBool(TReg &reg, const char *name, Apply apply)
{
    readValue(reg, name, &TReg::ReadBool, apply);
}

template <typename Apply>
void readString(TReg &reg, const char *name, Apply apply)
{
    readValue(reg, name, &TReg::ReadString, apply);
}

// The dataset's fields take part in the layout only with dghFitRowHeightToText.
QList<Field *> layoutFields(const TDBGridEh *grid)
{
    // An empty list makes the callers' field loops do nothing, so they need no test of their own.
    if (!(grid->optionsEh() & TDBGridEh::dghFitRowHeightToText) || !grid->dataSource())
        return {};
    return grid->dataSource()->fields();
}

// A field's caption belongs to the layout when the form declared a column for it.
bool isDesignedField(const TDBGridEh *grid, const Field *field)
{
    const TColumnEh *column = grid->columnByField(field->fieldName());
    // A field that has no column in the grid counts as not designed, and its caption is then
    // neither hashed, stored nor restored.
    return column && column->isDesigned();
}

// Runs on each load, even for a grid without an object name, because it depends on nothing stored.
void applyCommonSettings(TDBGridEh *grid)
{
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setTextElideMode(Qt::ElideRight);
    grid->setCellHints(true);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
}

// Before the main form exists the stored order becomes the table's, which
// stays at its first (or last) row; an order that fails falls back to the
// table's first index.
void loadSortBy(TDBGridEh *grid, TReg &reg)
{
    // The cast gives null for a missing dataset as well as for one of another class, and both are
    // then left as they are.
    auto *table = qobject_cast<TFTable *>(grid->dataSource());
    if (HasMainForm() || !table || table->state() == DataSetState::Edit || table->state() == DataSetState::Insert
        || !reg.ValueExists(QStringLiteral("SortBy")))
        return;
    // Noted before the order is changed, since that can move the cursor. A table that reports both
    // ends at once, as an empty one does, does not count as being at the last row.
    const bool atLast = table->isActive() && table->eof() && !table->bof();
    try {
        table->setIndexFieldNames(reg.ReadString(QStringLiteral("SortBy")));
    } catch (const std::exception &) {
        try {
            // value(0) gives an empty definition when there are no indexes, so the order becomes
            // empty. An index on the fields A and B gives "A;B".
            table->setIndexFieldNames(table->indexDefs().indexes.value(0).fields.join(';'));
        } catch (const std::exception &) {
            table->setIndexFieldNames(QString());
        }
    }
    if (table->isActive())
        atLast ? table->last() : table->first();
}

// First use: the fingerprint and the designed values, nothing applied.
void writeDefaults(TDBGridEh *grid, const QString &path, int crc, TReg &reg)
{
    // The grid's values go first, while its own key is open; the loop below opens the columns'
    // keys and later writes land there.
    reg.WriteInteger(QStringLiteral("CRC"), crc);
    // A default recorded earlier is kept, so a repeated first use does not replace it with a
    // height changed since.
    if (!reg.ValueExists(QStringLiteral("DefRowsHeight")))
        reg.WriteInteger(QStringLiteral("DefRowsHeight"), grid->rowsHeight());
    for (const TColumnEh *column : grid->columns()) {
        // A column without a field name has no key to be stored under, so it is passed over here
        // as in loading and saving.
        if (column->fieldName().isEmpty() || !reg.OpenKey(columnKey(path, column->fieldName()), true))
            continue;
        if (!reg.ValueExists(QStringLiteral("TDefCaption")))
            reg.WriteString(QStringLiteral("TDefCaption"), column->titleCaption());
        if (!reg.ValueExists(QStringLiteral("DefWidth")))
            reg.WriteInteger(QStringLiteral("DefWidth"), column->width());
    }
    for (const Field *field : layoutFields(grid))
        if (reg.OpenKey(columnKey(path, field->fieldName()), true))
            reg.WriteString(QStringLiteral("TDefCaption"), field->displayLabel());
}

void applyGridValues(TDBGridEh *grid, const QString &path, TReg &reg)
{
    // Starting from the present options keeps those that are not stored, and setting them once at
    // the end applies the flags together.
    TDBGridEh::Options options = grid->options();
    for (const auto &[name, option] : optionValues)
        readBool(reg, name, [&](bool on) { options.setFlag(option, on); });
    grid->setOptions(options);
    readInteger(reg, "Color", [&](int value) { grid->setColor(colorFrom(value)); });
    readInteger(reg, "TColor", [&](int value) { grid->setFixedColor(colorFrom(value)); });
    readInteger(reg, "RowsHeight", [&](int value) { grid->setRowsHeight(value); });
    loadFonts(*grid, path, reg);
}

// Each position in turn takes the column whose stored "Index" names it.
void applyColumnOrder(TDBGridEh *grid, const QString &path, TReg &reg)
{
    // The indexes are collected before the first move, because moving a column changes the list
    // being read.
    QList<std::pair<TColumnEh *, int>> stored;
    for (TColumnEh *column : grid->columns())
        if (!column->fieldName().isEmpty() && reg.OpenKey(columnKey(path, column->fieldName()), false))
            readInteger(reg, "Index", [&](int index) { stored.append({column, index}); });
    // With columns A, B, C stored as 2, 0, 1, position 0 takes B (B A C), position 1 takes C (B C
    // A) and position 2 finds A in place. Working upwards matters: a move to an earlier position
    // would shift the columns already settled. An index outside the range matches no position and
    // is ignored.
    for (int position = 0; position < grid->columns().size(); ++position)
        for (const auto &[column, index] : stored)
            if (index == position)
                grid->moveColumn(column, position);
}

void applyColumn(TColumnEh *column, const QString &key, TReg &reg)
{
    // The key is not created here, so a column that was never stored keeps the settings it was
    // designed with.
    if (!reg.OpenKey(key, false))
        return;
    // A width the column fitted to its values is kept as a start, and it goes
    // on fitting; one the user chose (or of a layout saved before the mark) stays.
    bool chosen = true;
    readBool(reg, "WidthChosen", [&](bool value) { chosen = value; });
    // A width of zero or less is ignored. A chosen one goes through setChosenWidth(), which also
    // sets the mark that saveColumn() stores.
    readInteger(reg, "Width", [&](int width) {
        if (width > 0 && chosen)
            column->setChosenWidth(width);
        else if (width > 0)
            column->setWidth(width);
    });
    readBool(reg, "Visible", [&](bool visible) { column->setVisible(visible); });
    readInteger(reg, "Color", [&](int value) { column->setColor(colorFrom(value)); });
    readInteger(reg, "TColor", [&](int value) { column->setTitleColor(colorFrom(value)); });
    // The same test guards the caption in saveColumn() and GetGridCRC(); the three have to agree,
    // or a stored caption and the fingerprint would drift apart.
    if (column->isDesigned())
        readString(reg, "TCaption", [&](const QString &caption) { column->setTitleCaption(caption); });
    loadFonts(*column, key, reg);
}

void applyLayout(TDBGridEh *grid, const QString &path, TReg &reg)
{
    // Has to run first, because it reads from the open key and LoadGridSettings() left that at the
    // grid's own; the steps after it open the columns' keys.
    applyGridValues(grid, path, reg);
    applyColumnOrder(grid, path, reg);
    for (TColumnEh *column : grid->columns())
        if (!column->fieldName().isEmpty())
            applyColumn(column, columnKey(path, column->fieldName()), reg);
    for (Field *field : layoutFields(grid)) {
        if (!reg.OpenKey(columnKey(path, field->fieldName()), false))
            continue;
        readBool(reg, "Visible", [&](bool visible) { field->setVisible(visible); });
        if (isDesignedField(grid, field))
            readString(reg, "TCaption", [&](const QString &label) { field->setDisplayLabel(label); });
    }
}

// The stored fingerprint; none when missing or unreadable.
std::optional<int> storedCRC(TReg &reg)
{
    // An empty optional is unequal to any number, so an unreadable fingerprint makes loading apply
    // the layout and saving write it again.
    std::optional<int> crc;
    readInteger(reg, "CRC", [&](int value) { crc = value; });
    return crc;
}

void selectFirstVisible(TDBGridEh *grid)
{
    // When no column is visible the selection stays as it was.
    for (TColumnEh *column : grid->columns())
        if (column->isVisible()) {
            grid->setSelectedColumn(column);
            return;
        }
}

void saveColumn(const TColumnEh *column, const QString &key, TReg &reg)
{
    if (!reg.OpenKey(key, true))
        return;
    reg.WriteInteger(QStringLiteral("Width"), column->width());
    // Tells applyColumn() whether to restore the width as the user's choice or as a mere starting
    // width.
    reg.WriteBool(QStringLiteral("WidthChosen"), column->isWidthChosen());
    reg.WriteBool(QStringLiteral("Visible"), column->isVisible());
    reg.WriteInteger(QStringLiteral("Index"), column->index());
    // color() falls back to the grid's colour, so an inherited colour is stored as a plain value
    // and comes back as the column's own.
    reg.WriteInteger(QStringLiteral("Color"), colorValue(column->color()));
    reg.WriteInteger(QStringLiteral("TColor"), colorValue(column->titleColor()));
    if (column->isDesigned())
        reg.WriteString(QStringLiteral("TCaption"), column->titleCaption());
    saveFonts(*column, key, reg);
}

void saveLayout(const TDBGridEh *grid, const QString &path, int crc, TReg &reg)
{
    // Written under the grid's key, which SaveGridSettings() has opened; saveColumn() moves on to
    // other keys.
    reg.WriteInteger(QStringLiteral("CRC"), crc);
    for (const auto &[name, option] : optionValues)
        reg.WriteBool(QLatin1String(name), grid->options().testFlag(option));
    reg.WriteInteger(QStringLiteral("Color"), colorValue(grid->color()));
    reg.WriteInteger(QStringLiteral("TColor"), colorValue(grid->fixedColor()));
    reg.WriteInteger(QStringLiteral("RowsHeight"), grid->rowsHeight());
    saveFonts(*grid, path, reg);
    for (const TColumnEh *column : grid->columns())
        if (!column->fieldName().isEmpty())
            saveColumn(column, columnKey(path, column->fieldName()), reg);
    const QList<Field *> fields = layoutFields(grid);
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (!reg.OpenKey(columnKey(path, fields[i]->fieldName()), true))
            continue;
        reg.WriteBool(QStringLiteral("Visible"), fields[i]->isVisible());
        reg.WriteInteger(QStringLiteral("Index"), int(i));
        if (isDesignedField(grid, fields[i]))
            reg.WriteString(QStringLiteral("TCaption"), fields[i]->displayLabel());
    }
}

} // namespace

// The values and their order make up the fingerprint's format. Changing either makes the
// fingerprints already stored differ from those of unchanged layouts, so those grids would have
// their stored layout applied at the next load.
int GetGridCRC(const TDBGridEh *grid)
{
    int crc = 0;
    for (const auto &[name, option] : optionValues)
        crc = CRC32ValI(grid->options().testFlag(option) ? 1 : 0, crc);
    for (int value : {colorValue(grid->color()), colorValue(grid->fixedColor()), grid->rowsHeight()})
        crc = CRC32ValI(value, crc);
    crc = fontsCRC(*grid, crc);
    // The columns are taken in the order the grid lists them, each led by its field name, so
    // exchanging two columns changes the result even when they look alike.
    for (const TColumnEh *column : grid->columns()) {
        crc = GetStrCRC(column->fieldName(), crc);
        for (int value : {column->width(), int(column->isVisible()), column->index(), colorValue(column->color()),
                          colorValue(column->titleColor())})
            crc = CRC32ValI(value, crc);
        if (column->isDesigned())
            crc = GetStrCRC(column->titleCaption(), crc);
        crc = fontsCRC(*column, crc);
    }
    const QList<Field *> fields = layoutFields(grid);
    for (qsizetype i = 0; i < fields.size(); ++i) {
        crc = GetStrCRC(fields[i]->fieldName(), crc);
        for (int value : {fields[i]->displayWidth(), int(fields[i]->isVisible()), int(i)})
            crc = CRC32ValI(value, crc);
        if (isDesignedField(grid, fields[i]))
            crc = GetStrCRC(fields[i]->displayLabel(), crc);
    }
    // The complement is taken once, at the end; the steps above chain on the plain running value.
    return ~crc;
}

void LoadGridSettings(TDBGridEh *grid, const QString &key, TReg *given)
{
    applyCommonSettings(grid);
    if (!grid->objectName().isEmpty()) {
        std::unique_ptr<TReg> own;
        TReg &reg = useReg(given, own);
        const QString path = gridKey(grid, key);
        if (reg.OpenKey(path, true)) {
            readString(reg, "Name", [&](const QString &hint) { grid->setToolTip(hint); });
            // The order is no part of the fingerprint, so it is restored whether or not the layout
            // matches.
            loadSortBy(grid, reg);
            // Taken before stored layout values are applied, so it describes the grid as it came
            // to this call.
            const int crc = GetGridCRC(grid);
            if (!reg.ValueExists(QStringLiteral("CRC")))
                writeDefaults(grid, path, crc, reg);
            else if (storedCRC(reg) != crc)
                applyLayout(grid, path, reg);
        }
    }
    // Comes last, since the stored layout may have hidden or moved the column that was first.
    selectFirstVisible(grid);
}

void SaveGridSettings(TDBGridEh *grid, const QString &key, TReg *given)
{
    if (grid->objectName().isEmpty())
        return;
    std::unique_ptr<TReg> own;
    TReg &reg = useReg(given, own);
    const QString path = gridKey(grid, key);
    if (!reg.OpenKey(path, true))
        return;
    // The hint and the order are outside the fingerprint, so they are written even when the layout
    // is unchanged.
    reg.WriteString(QStringLiteral("Name"), grid->toolTip());
    if (auto *table = qobject_cast<TFTable *>(grid->dataSource()))
        reg.WriteString(QStringLiteral("SortBy"), table->indexFieldNames());
    const int crc = GetGridCRC(grid);
    // Compared before saveLayout() replaces the stored number; an unchanged layout costs no
    // further writes.
    if (storedCRC(reg) == crc)
        return;
    saveLayout(grid, path, crc, reg);
}
