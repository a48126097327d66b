/*
 * Checks how a dataset field becomes a typed report value, and how that value becomes the variant
 * record handed to a report library. The fixture opens one card from a template database, and the
 * cases put a text handler and an edit mask on its fields before asking ReportValueOf for kind and
 * content. The last test goes on to ToVarData and to the date numbers both sides use.
 */
#include "ReportValue.h"

#include "CommonTime.h"
#include "FTable.h"
#include "TemplateDatabase.h"

#include <gtest/gtest.h>

namespace {

// One card owner (ID 7, created 15.03.2024 10:30), read by a table dataset
// whose fields get text handlers case by case.
class ReportValueTest : public ::testing::Test
{
protected:
    // The fields read the current row, so the table has to stand on card 7 before a test asks for
    // values.
    ReportValueTest()
    {
        db.run({"insert into CTYPES (ID, NAME) values (0, '')",
                "insert into CARDS (ID, NAME1, DCREATE) values (7, 'x', '2024-03-15 10:30')"});
        cards.setDatabase(&db.db());
        cards.setTransaction(&read);
        cards.setTableName("CARDS");
        cards.open();
        cards.locate("ID", 7);
    }
    // The handler keeps its own copy of the text and stays on the field. Each call replaces both
    // handler and mask, so an empty mask also clears the one a former case left.
    Field &field(const char *name, const QString &shown, const QString &mask = QString())
    {
        Field *f = cards.fieldByName(name);
        f->onGetText = [shown](const Field &) { return shown; };
        f->setEditMask(mask);
        return *f;
    }

    // The order matters: the transaction takes the database's address when it is built, and the
    // table is destroyed before both.
    TemplateDatabase db;
    FBTransaction read{&db.db(), FBTransaction::readParams()};
    TFTable cards;
};

// 10:30 is 10.5 of 24 hours, which gives 45366.4375.
constexpr double created = 45366 + 10.5 / 24; // 15.03.2024 10:30 as an OLE date

TEST_F(ReportValueTest, FieldsWithoutTextHandlerGiveTheirValue)
{
    const TReportValue date = ReportValueOf(*cards.fieldByName("DCREATE"));
    EXPECT_EQ(date.kind, TReportValue::Kind::Date);
    EXPECT_NEAR(date.number, created, 1e-9);
    EXPECT_EQ(ReportValueOf(*cards.fieldByName("ID")).kind, TReportValue::Kind::Integer);
    // The fixture's insert leaves this column out.
    EXPECT_EQ(ReportValueOf(*cards.fieldByName("DDIVORCE")).kind, TReportValue::Kind::Null);
}

TEST_F(ReportValueTest, TextsOfHandlersBecomeTypedWhereTheyCan)
{
    const QString dateMask = QStringLiteral("!99.99.9999;1; ");
    // A duration text made from the same number, so reading it back must give 45366.4375 again.
    const QString duration = GetDuration(created, QStringLiteral("%dч. %2.2dм."));
    struct Case { const char *field; QString shown; QString mask; TReportValue::Kind kind; double number; };
    // The same text can change kind with field and mask: "01.02.2024" in NAME1 is a date only
    // under the date mask. 1 February is 43 days before 15 March 2024, hence 45366 - 43 = 45323.
    const Case cases[] = {
        {"DCREATE", "42,5", {}, TReportValue::Kind::Text, 0},      // not a number in the C locale
        {"DCREATE", "42.5", {}, TReportValue::Kind::Double, 42.5},
        {"DCREATE", duration, {}, TReportValue::Kind::Duration, created},
        {"DCREATE", "01.02.2024 08:00:00", {}, TReportValue::Kind::Date, 45323 + 8.0 / 24},
        {"DCREATE", "tomorrow", {}, TReportValue::Kind::Text, 0},
        {"NAME1", "01.02.2024", dateMask, TReportValue::Kind::Date, 45323},
        {"NAME1", "01.02.2024", {}, TReportValue::Kind::Text, 0},
        {"NAME1", "ab.cd.efgh", dateMask, TReportValue::Kind::Text, 0},
        {"NAME1", "10:30:00", QStringLiteral("!99:99:99;1; "), TReportValue::Kind::Date, 10.5 / 24},
        {"ID", "7", {}, TReportValue::Kind::Integer, 7},
        {"ID", "007", {}, TReportValue::Kind::Text, 0}, // would not read back the same
    };
    for (const Case &c : cases) {
        // Names the failing case, since the checks below are the same lines for all of them.
        SCOPED_TRACE(c.shown.toStdString());
        const TReportValue value = ReportValueOf(field(c.field, c.shown, c.mask));
        EXPECT_EQ(value.kind, c.kind);
        // Integer and text are compared exactly, the fractions of a day within a tolerance; a text
        // must come back just as the handler gave it.
        if (c.kind == TReportValue::Kind::Integer)
            EXPECT_EQ(value.integer, qint64(c.number));
        else if (c.kind != TReportValue::Kind::Text)
            EXPECT_NEAR(value.number, c.number, 1e-9);
        else
            EXPECT_EQ(value.text, c.shown);
    }
}

TEST_F(ReportValueTest, VariantRecordPointsAtItsText)
{
    TVarData data;
    QByteArray buffer;
    TReportValue text;
    text.kind = TReportValue::Kind::Text;
    text.text = QString::fromUtf8("Пётр");
    ToVarData(text, data, buffer);
    EXPECT_EQ(data.VType, varString);
    // The four letters as Windows-1251 bytes, one byte each.
    EXPECT_EQ(QByteArray(data.VString), QByteArray("\xcf\xb8\xf2\xf0"));
    // Before day 0 (30.12.1899) the time still counts away from zero: day -1 and a quarter of a
    // day make -1.25, not -0.75.
    EXPECT_DOUBLE_EQ(ToOleDate(QDateTime(QDate(1899, 12, 29), QTime(6, 0))), -1.25);
}

} // namespace
