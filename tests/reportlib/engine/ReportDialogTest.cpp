// The dialog pages of a template: asked before the report is built, their
// values in the fields' scripts.
#include "ReportDialog.h"
#include "ReportError.h"
#include "ReportRenderer.h"
#include "ReportTemplate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Both of the first two tests parse this template and reach into it by control name, by button
// caption and by index, where the label is 0 and DateFrom is 1, so a change of order or wording
// here changes what they check. The title band reads all four named controls, which lets one
// rendered string show every answer. The raw string leaves &#10; for the XML parser to turn into
// the line break between the two Items; a real line break inside the attribute would be read as a
// space.
const char *const dialogTemplate = R"(<?xml version="1.0" encoding="utf-8"?>
<LodrinReport Version="1" ReportOptions.Name="Отчёт с вопросами">
<Page>
  <Band Type="ReportTitle" Height="8"><Text Left="0" Top="0" Width="190" Height="8">[Dialog.Dept] с [Dialog.DateFrom], [Dialog.OnlyDenied ? 'отказы' : 'все'], [Dialog.Note]</Text></Band>
</Page>
<DialogPage Name="Period" Caption="Период и отдел" Width="320" Height="170">
  <Label Left="10" Top="10" Width="80" Height="24">С</Label>
  <DateEdit Name="DateFrom" Left="100" Top="10" Width="120" Height="24">01.03.2024</DateEdit>
  <ComboBox Name="Dept" Left="100" Top="40" Width="200" Height="24" Items="Охрана&#10;Склад"/>
  <CheckBox Name="OnlyDenied" Left="100" Top="70" Width="200" Height="24">Только отказы</CheckBox>
  <Edit Name="Note" Left="100" Top="100" Width="200" Height="24">примечание</Edit>
  <Button Kind="OK" Left="120" Top="135" Width="80" Height="26">ОК</Button>
  <Button Kind="Cancel" Left="210" Top="135" Width="80" Height="26">Отмена</Button>
</DialogPage>
</LodrinReport>
)";

// Renders the report with the given answers and returns the text of the first item on the first
// page, here the title. value(0) yields an empty element when nothing was rendered, so a blank
// report fails the comparison instead of indexing out of range.
QString titleOf(const ReportTemplate &report, const QVariantMap &values)
{
    // The title uses only Dialog values, so the report needs no data tables.
    const QList<ReportTable> noTables;
    ReportRenderer renderer(report, noTables);
    renderer.setDialogValues(values);
    return renderer.render().pages.value(0).items.value(0).text;
}

TEST(ReportDialogTest, PageAskedBeforeTheReportGivesItsValuesToTheFields)
{
    const ReportTemplate report = ParseReportTemplate(dialogTemplate);
    ASSERT_EQ(report.dialogs.size(), 1);
    // What the person enters, pressing the page's own OK.
    int shown = 0;
    // The callback plays the person: it gets the page's window, and the dialog code it returns
    // decides whether the run goes on with values or ends with none.
    const std::optional<QVariantMap> values = AskDialogPages(report, {}, nullptr, [&](QDialog &page) {
        ++shown;
        EXPECT_EQ(page.windowTitle(), QStringLiteral("Период и отдел"));
        EXPECT_EQ(page.findChild<QDateEdit *>(QStringLiteral("DateFrom"))->date(), QDate(2024, 3, 1));
        EXPECT_EQ(page.findChild<QComboBox *>(QStringLiteral("Dept"))->currentText(), QStringLiteral("Охрана"));
        // Index 1 is the second line of Items, Склад.
        page.findChild<QComboBox *>(QStringLiteral("Dept"))->setCurrentIndex(1);
        page.findChild<QCheckBox *>(QStringLiteral("OnlyDenied"))->setChecked(true);
        page.findChild<QDateEdit *>(QStringLiteral("DateFrom"))->setDate(QDate(2024, 4, 2));
        // Only a click on the page's own OK sets an accepting result. If no caption matched, the
        // result would stay Rejected and the check on values below would stop the test.
        for (QPushButton *button : page.findChildren<QPushButton *>())
            if (button->text() == QStringLiteral("ОК"))
                button->click();
        return page.result();
    });
    ASSERT_TRUE(values);
    EXPECT_EQ(shown, 1);
    // The answer stays a date rather than text; it becomes 02.04.2024 only when the field is
    // rendered.
    EXPECT_EQ(values->value(QStringLiteral("DateFrom")), QVariant(QDate(2024, 4, 2)));
    EXPECT_EQ(titleOf(report, *values), QStringLiteral("Склад с 02.04.2024, отказы, примечание"));
}

TEST(ReportDialogTest, CancelEndsTheRunAndGivenValuesNeedNoPage)
{
    const ReportTemplate report = ParseReportTemplate(dialogTemplate);
    // The rejected result comes back as an empty optional, which is different from a map without
    // entries.
    EXPECT_FALSE(AskDialogPages(report, {}, nullptr, [](QDialog &page) {
        for (QPushButton *button : page.findChildren<QPushButton *>())
            if (button->text() == QStringLiteral("Отмена"))
                button->click();
        return page.result();
    }));

    // A run without a person gives every value: no page is shown.
    const QVariantMap given{{QStringLiteral("DateFrom"), QDate(2024, 5, 1)}, {QStringLiteral("Dept"), QStringLiteral("Склад")},
                            {QStringLiteral("OnlyDenied"), false}, {QStringLiteral("Note"), QStringLiteral("")}};
    // All four named controls are in the map, and the empty Note counts as given because its key
    // is present.
    const std::optional<QVariantMap> values = AskDialogPages(report, given, nullptr, [](QDialog &) {
        ADD_FAILURE() << "no page is shown when every value is given";
        return int(QDialog::Rejected);
    });
    ASSERT_TRUE(values);
    // OnlyDenied is false, so the script picks 'все', and the empty Note leaves the title ending
    // in a comma and a space.
    EXPECT_EQ(titleOf(report, *values), QStringLiteral("Склад с 01.05.2024, все, "));

    // Without a value a date is the one the template gives, else today; a
    // combo box its first choice.
    ReportTemplate open = report;
    // Control 1 is DateFrom, after the label. Clearing its text in a copy takes away the
    // template's own date and leaves the other controls as they were.
    open.dialogs[0].controls[1].text.clear();
    const QVariantMap defaults = DialogDefaults(open);
    EXPECT_EQ(defaults.value(QStringLiteral("DateFrom")), QVariant(QDate::currentDate()));
    EXPECT_EQ(defaults.value(QStringLiteral("Dept")), QVariant(QStringLiteral("Охрана")));
    // The labels and buttons of this template have no name, so a value taken from one would show
    // up under the empty key.
    EXPECT_FALSE(defaults.contains(QString())) << "labels and buttons have no value";
}

// A page without buttons of its own gets OK and Cancel, so it can be left.
TEST(ReportDialogTest, PageWithoutButtonsGetsOkAndCancel)
{
    ReportDialogPage page;
    page.controls = {{DialogControlKind::Edit, QStringLiteral("Name"), 10, 10, 100, 24, QStringLiteral("Ив"), {}, false, false}};
    ReportDialogWindow window(page, {});
    EXPECT_EQ(window.findChildren<QPushButton *>().size(), 2);
    // The window is taller than the page itself, since the added buttons need room beyond the
    // designed area.
    EXPECT_GT(window.height(), page.height);
    window.findChild<QLineEdit *>(QStringLiteral("Name"))->setText(QStringLiteral("Пет"));
    // The values are read from the widgets as they stand, so the typed text replaces the initial
    // one without the window being shown or accepted.
    EXPECT_EQ(window.values(), (QVariantMap{{QStringLiteral("Name"), QStringLiteral("Пет")}}));
}

// Without a person each input control takes the value given, else its
// template's own; a control with neither is named, never guessed (no
// today's date, no empty text).
TEST(ReportDialogTest, UnattendedPagesTakeTheTemplatesValuesOrNameTheControlWithout)
{
    // Each row is run twice: with nothing given, where expected applies, and with given assigned
    // to the control, where typed applies.
    struct Case
    {
        DialogControlKind kind;
        QString text;
        QStringList items;
        QVariant expected; // invalid: the run stops naming the control
        QString given;     // a value handed over, and what the control takes of it
        QVariant typed;
    };
    const QString dept = QStringLiteral("Отдел");
    // An empty date has no answer here, although DialogDefaults would fill in today. A check box
    // always has one, since unchecked is a value, and a combo box takes a given text that is not
    // among its items.
    const Case cases[] = {
        {DialogControlKind::Edit, QStringLiteral("Склад"), {}, QStringLiteral("Склад"), dept, dept},
        {DialogControlKind::Edit, QString(), {}, {}, dept, dept},
        {DialogControlKind::DateEdit, QStringLiteral("01.03.2024"), {}, QDate(2024, 3, 1), QStringLiteral("2024-05-01"), QDate(2024, 5, 1)},
        {DialogControlKind::DateEdit, QString(), {}, {}, QStringLiteral("01.05.2024"), QDate(2024, 5, 1)},
        {DialogControlKind::ComboBox, QString(), {QStringLiteral("Охрана"), QStringLiteral("Склад")}, QStringLiteral("Охрана"), dept, dept},
        {DialogControlKind::ComboBox, QString(), {}, {}, dept, dept},
        {DialogControlKind::CheckBox, QStringLiteral("Отказы"), {}, false, QStringLiteral("да"), true},
    };
    for (const Case &one : cases) {
        ReportTemplate report;
        report.dialogs = {ReportDialogPage()};
        report.dialogs[0].caption = QStringLiteral("Период");
        // The nameless label must neither add an entry to the answers nor be reported as a control
        // without a value.
        report.dialogs[0].controls = {{one.kind, QStringLiteral("Field"), 0, 0, 100, 24, one.text, one.items, false, false},
                                      {DialogControlKind::Label, QString(), 0, 30, 100, 24, QStringLiteral("Без значения"), {}, false, false}};
        SCOPED_TRACE(DialogControlKindName(one.kind).toStdString() + " " + one.text.toStdString());
        // Validity is tested, not truth: the check box row expects false, which is still a valid
        // value.
        if (one.expected.isValid()) {
            EXPECT_EQ(AnswerDialogPagesUnattended(report, {}), (QVariantMap{{QStringLiteral("Field"), one.expected}}));
        } else {
            // The failure line is reached only when the call returns normally; a ReportError has
            // to name both the control and the caption of its page.
            try {
                AnswerDialogPagesUnattended(report, {});
                ADD_FAILURE() << "a control without a value is answered";
            } catch (const ReportError &error) {
                EXPECT_TRUE(error.text().contains(QStringLiteral("«Field»"))) << error.what();
                EXPECT_TRUE(error.text().contains(QStringLiteral("«Период»"))) << error.what();
            }
        }
        // A value given always answers, typed as its control takes it; the
        // name is the control's in any case.
        const QVariantMap given = DialogValuesFromAssignments(report, {QStringLiteral("field=") + one.given});
        // This also runs for the rows that threw above, so a given value makes up for the missing
        // one. Both 2024-05-01 and 01.05.2024 arrive as the same date, and да as true.
        EXPECT_EQ(AnswerDialogPagesUnattended(report, given), (QVariantMap{{QStringLiteral("Field"), one.typed}}));
    }
}

} // namespace
