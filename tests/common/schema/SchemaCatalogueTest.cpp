// A database built from the schema holds exactly the objects of the
// checked-in catalogue: names, column orders, domains, defaults, positions of
// triggers, index and constraint names, and the database events it posts.
// After a deliberate schema change, regenerate the list with
// "gardix-createdb --catalogue <new file>" and review the difference.
#include "SchemaCatalogue.h"
#include "TemplateDatabase.h"

#include <QFile>

#include <gtest/gtest.h>

TEST(SchemaCatalogue, MatchesTheCheckedInList)
{
    TemplateDatabase db;
    QFile file(QStringLiteral(CATALOGUE_FILE));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList expected = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    const QStringList actual = SchemaCatalogue(db.db()).split('\n', Qt::SkipEmptyParts);
    for (const QString &line : expected)
        EXPECT_TRUE(actual.contains(line)) << "missing from the database: " << line.toStdString();
    for (const QString &line : actual)
        EXPECT_TRUE(expected.contains(line)) << "not in the catalogue: " << line.toStdString();
}

TEST(SchemaCatalogue, NamesEveryDatabaseEventTheProgramsListenFor)
{
    TemplateDatabase db;
    const QString catalogue = SchemaCatalogue(db.db());
    for (const char *event : {"change_table", "change_eventinfo", "change_users", "test_event", "change_vistor",
                              "change_azstate", "change_eventout", "change_repls", "change_event", "change_ostate",
                              "change_video"})
        EXPECT_TRUE(catalogue.contains(QStringLiteral("event %1\n").arg(event))) << event;
}
