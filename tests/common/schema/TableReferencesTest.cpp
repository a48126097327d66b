// The schema's reference columns: every column that names another table's row
// is known, checked against the checked-in catalogue so that a new column
// cannot be missed by deletes and merges; and a row still named is found.
#include "TableReferences.h"
#include "TemplateDatabase.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// One column of a catalogue line, cut into its table, its name and the first word of its type.
struct TCatalogueColumn
{
    QString table, column, type;
};

// Reads the table lines of the catalogue, so "table T: A D_ID, B INTEGER" appends T to tables and
// gives the columns T.A and T.B. A file that cannot be opened gives an empty list, which the
// caller has to check, as a loop over no columns would pass.
QList<TCatalogueColumn> catalogueColumns(QStringList *tables)
{
    QFile file(QStringLiteral(CATALOGUE_FILE));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression tableLine(QStringLiteral("^table (\\w+): (.*)$"));
    QList<TCatalogueColumn> columns;
    for (const QString &line : QString::fromUtf8(file.readAll()).split('\n')) {
        const auto match = tableLine.match(line);
        if (!match.hasMatch())
            continue;
        *tables << match.captured(1);
        for (const QString &definition : match.captured(2).split(QStringLiteral(", "))) {
            // Words after the type are dropped, and value() gives an empty text instead of failing
            // when a definition has fewer than two words.
            const QStringList words = definition.split(' ');
            columns << TCatalogueColumn{match.captured(1), words.value(0), words.value(1)};
        }
    }
    return columns;
}

// The pointer is used after the loop has ended, so this relies on TableReferences() returning a
// list that lives on. A null result means the column is not known as a reference.
const TTableReference *findReference(const QString &table, const QString &column)
{
    for (const TTableReference &reference : TableReferences())
        if (reference.table == table && reference.column == column)
            return &reference;
    return nullptr;
}

} // namespace

TEST(TableReferences, EveryPointerColumnOfTheCatalogueIsKnown)
{
    QStringList tables;
    const QList<TCatalogueColumn> columns = catalogueColumns(&tables);
    ASSERT_FALSE(columns.isEmpty());
    const QStringList integerTypes = {"D_ID", "D_PTR", "D_PTR0", "D_INT", "D_SINT", "D_IDSINT", "INTEGER", "SMALLINT"};
    for (const TCatalogueColumn &c : columns) {
        // A column counts as a reference when its name starts with P, its type can hold a row
        // number and it is not listed as an exception. Columns such as CARDTYPE escape this
        // filter, so the next test names them one by one.
        if (!c.column.startsWith('P') || !integerTypes.contains(c.type) || IsNotTableReference(c.column))
            continue;
        const TTableReference *reference = findReference(c.table, c.column);
        // This has to be an ASSERT, since the next check reads through the pointer.
        ASSERT_NE(reference, nullptr) << "a new reference column: say which table it names, or that it names none: "
                                      << c.table.toStdString() << '.' << c.column.toStdString();
        EXPECT_TRUE(tables.contains(reference->master)) << c.table.toStdString() << '.' << c.column.toStdString();
    }
    // The other direction: a reference kept after its table or master has left the schema fails
    // here.
    for (const TTableReference &reference : TableReferences())
        EXPECT_TRUE(tables.contains(reference.table) && tables.contains(reference.master)) << reference.column.toStdString();
}

TEST(TableReferences, NamesTheMastersOfRegularIrregularAndKeyedColumns)
{
    // Most masters are not simply the column name without its P: PCONTROLLER leads to CONTROLS,
    // PDEVICE and PCDEVICE both lead to PDEVICES, and CARDTYPE has no leading P that stands for a
    // pointer.
    const struct
    {
        const char *table, *column, *master;
        bool link, followsDelete;
    } cases[] = {
        {"USERS", "PRIGHTTYPE", "RTYPES", false, false},   {"PANELS", "PCONTROLLER", "CONTROLS", false, false},
        {"WGDATES", "PWGRAPH", "WGRAPHS", false, false},   {"ALDEVS", "PTIMEZONE", "TZONES", false, false},
        {"ALDEVS", "PALEVEL", "ALEVELS", true, false},     {"CARDS", "PDEPARTMENT", "DEPARTS", false, false},
        {"CKEYS", "CARDTYPE", "CTYPES", false, false},     {"ASTEPS", "PACTION", "ACTIONS", true, true},  
        {"EVENTS", "PAZONEIN", "AZONES", false, true},     {"OIMAGES", "POBJECT", "OBJECTS", true, false},     {"ALDEVS", "PDEVICE", "PDEVICES", false, false},
        {"CKEYS", "PKEY", "KEYS", false, false},
        {"PCDEVS", "PCDEVICE", "PDEVICES", false, false},   {"WGDAYS", "PWDATE", "WGDATES", true, false},
    };
    for (const auto &c : cases) {
        const TTableReference *reference = findReference(c.table, c.column);
        ASSERT_NE(reference, nullptr) << c.table << '.' << c.column;
        EXPECT_EQ(reference->master, c.master) << c.column;
        EXPECT_EQ(reference->link, c.link) << c.table << '.' << c.column;
        EXPECT_EQ(reference->followsDelete, c.followsDelete) << c.table << '.' << c.column;
    }
    EXPECT_EQ(findReference("POBJECTS", "POBJECT"), nullptr) << "its table follows from the object type";
    EXPECT_EQ(findReference("EVENTS", "PAR1"), nullptr);
}

TEST(TableReferences, FindsTheTablesThatStillNameARow)
{
    TemplateDatabase db;
    // Zone 7 is named by one device row of each level table, while zone 8 is named by none.
    db.run({"INSERT INTO TZONES (ID, NAME) VALUES (7, 'Ночь')", "INSERT INTO TZONES (ID, NAME) VALUES (8, 'Пусто')",
            "INSERT INTO ALEVELS (ID, NAME) VALUES (9, 'Склад')",
            "INSERT INTO ALDEVS (PALEVEL, PDEVICE, PTIMEZONE) VALUES (9, 1, 7)",
            "INSERT INTO GLEVELS (ID, NAME) VALUES (9, 'Охрана')",
            "INSERT INTO GLDEVS (PGLEVEL, PDEVICE, PGZONE, PTIMEZONE) VALUES (9, 1, 1, 7)"});
    EXPECT_EQ(TablesUsingRow(db.db(), "TZONES", 7), (QStringList{"ALDEVS", "GLDEVS"}));
    EXPECT_EQ(TablesUsingRow(db.db(), "TZONES", 8), QStringList{});
    // ALDEVS does hold a row with PALEVEL 9, but that column is marked as a link in the cases
    // above, and link rows do not count as a use.
    EXPECT_EQ(TablesUsingRow(db.db(), "ALEVELS", 9), QStringList{}) << "a level's own device rows do not keep it";
}
