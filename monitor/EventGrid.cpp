#include "EventGrid.h"

#include "ColumnDisplay.h"
#include "CommaText.h"
#include "CreateAddFields.h"
#include "EventList.h"
#include "FTable.h"
#include "FieldCache.h"
#include "JournalGridLook.h"
#include "StartUp.h"
#include "TColumnEh.h"
#include "TDBGridEh.h"
#include "WaitCursor.h"

#include <QLabel>

namespace {

// Shown at first, with their widths.
const std::pair<const char *, int> shownColumns[] = {{"Photo", 45}, {"CDate", 80}, {"CTime", 70}, {"CEvent", 260}};
const char *const hiddenColumns[] = {
    "CDateTime", "LUser",   "LComputer", "CApplication", "CComment",    "LObject",  "LKey",      "LKeyName",
    "LCardType", "DFrom",   "DTo",       "LALevel",      "LGLevel",     "LMaket",   "LTabN",     "LName1",
    "LName2",    "LName3",  "CFIO",      "LGroup",       "LFirm",       "LDepartment", "LPost",  "DCreate",
    "DModify",   "DPhoto",  "DDivorce",  "WeightMin",    "WeightMax",   "LAZoneIn", "LAZoneOut"};

// The owner's FIELDS text as of its stamp, read through the text cache from
// the cards table (moved to the owner's row only when the cache is stale).
QString ownerFieldsText(TFTable *cards, int owner, const QDateTime &stamp)
{
    Field *fields = cards && cards->isActive() ? cards->findField(QStringLiteral("FIELDS")) : nullptr;
    if (!fields || owner == 0 || !stamp.isValid())
        return {};
    QStringList lines;
    GetFieldTextCacheFile(fields, owner, &lines, stamp, true);
    return lines.join(QLatin1Char('\n'));
}

// The extra-field columns of the row and CFields: one line per extra field
// with its label and value.
void calcOwnerFields(DataSet &table, TFTable *cards)
{
    const QString text = ownerFieldsText(cards, table.fieldValue("PCard").toInt(), table.fieldValue("DFields").toDateTime());
    if (text.isEmpty())
        return;
    TableCalcAddFields(table, text);
    QStringList lines;
    for (const QString &item : FromCommaText(text))
        if (const Field *field = table.findField(item.left(8)); field && field->isCalculated())
            // A label "Group|Name" heads a grouped column; the text names the field alone.
            lines << field->displayLabel().section(QLatin1Char('|'), -1) + QStringLiteral(": ") + field->asString();
    table.fieldByName("CFields")->setValue(lines.join(QLatin1Char('\n')));
}

} // namespace

QColor LightenedRowColor(const QColor &colour)
{
    // Half way to white: the row keeps its hue, the current one stands out.
    const auto half = [](int channel) { return channel + (255 - channel) / 2; };
    return QColor(half(colour.red()), half(colour.green()), half(colour.blue()));
}

void EventGridCellParams(const TDBGridEh &grid, TCellParams &params)
{
    JournalCellParams(params);
    if (params.selected && (grid.options() & TDBGridEh::dgRowSelect))
        params.font.setBold(true);
    const QColor colour = GetJournalRowColor(params.value(QStringLiteral("EVENT")).toInt(),
                                             params.value(QStringLiteral("COMMENTTYPE")).toInt());
    if (params.selected || !colour.isValid() || colour == grid.fontColor())
        return;
    params.background = LightenedRowColor(colour);
    if (!params.font.strikeOut()) // a dismissed owner's row stays grey
        params.fontColor = grid.fontColor();
}

TDBGridEh *CreateEventGrid(QWidget *parent, TEventList &events)
{
    auto *grid = new TDBGridEh(parent);
    grid->setObjectName(QStringLiteral("DBGridEvents"));
    grid->setOptions(TDBGridEh::dgTitles | TDBGridEh::dgIndicator | TDBGridEh::dgColLines | TDBGridEh::dgRowLines
                     | TDBGridEh::dgRowSelect | TDBGridEh::dgAlwaysShowSelection);
    // The live list has no row commands: rows come from the servers only.
    grid->setProperty("readOnly", true);
    grid->setDataSource(&events.TableVistor);
    for (const auto &[name, width] : shownColumns)
        grid->addColumn(QString::fromLatin1(name))->setWidth(width);
    for (const char *name : hiddenColumns)
        grid->addColumn(QString::fromLatin1(name))->setVisible(false);
    return grid;
}

void ConfigureEventGrid(TDBGridEh *grid, TEventList &events, TFTable *cards)
{
    ConfigureJournalGrid(grid, cards);
    grid->onGetCellParams = [](TDBGridEh &g, TCellParams &params) { EventGridCellParams(g, params); };
    events.onCalcOwnerFields = [cards](DataSet &table) { calcOwnerFields(table, cards); };
}

void ExtraFieldsAfterRefresh(TEventList &events, TDBGridEh *grid, TFTable *tableFields)
{
    TClientDataSet &table = events.TableVistor;
    QList<QVariantList> rows;
    QVariantList current;
    if (table.isActive()) {
        for (int row = 0; row < table.recordCount(); ++row)
            rows << table.recordAt(row).values;
        if (!table.isEmpty())
            current = {table.fieldValue("D"), table.fieldValue("T"), table.fieldValue("ID")};
    }
    BeginWait();
    table.disableControls();
    try {
        CreateAddFields(&table, grid, tableFields);
        // Taking fields closes the table, and an in-memory table loses its rows.
        if (!table.isActive() || table.recordCount() == 0) {
            table.createDataSet();
            for (const QVariantList &values : std::as_const(rows))
                table.appendRecord(values);
        }
        if (current.isEmpty() || !table.findKey(current))
            table.last();
    } catch (...) {
        table.enableControls();
        EndWait();
        throw;
    }
    table.enableControls();
    EndWait();
}

void ShowOwnerPhoto(QLabel *picture, TFTable *cards, int owner, const QDateTime &stamp)
{
    Field *photo = cards && cards->isActive() ? cards->findField(QStringLiteral("PHOTO")) : nullptr;
    TPicture image;
    if (photo && owner != 0 && stamp.isValid())
        GetScaledPhotoCacheFile(photo, owner, &image, stamp, picture->width(), picture->height(), false, true);
    picture->setPixmap(image.image.isNull() ? QPixmap()
                                            : QPixmap::fromImage(image.image).scaled(picture->size(), Qt::KeepAspectRatio,
                                                                                    Qt::SmoothTransformation));
}
