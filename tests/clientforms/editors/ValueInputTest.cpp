#include "ValueInput.h"

#include "AppLifecycle.h"
#include "CommonTime.h"
#include "EditMasks.h"
#include "EditorsFixture.h"
#include "TDBEdit.h"
#include "TFormGetDate.h"
#include "TMonthCalendar.h"
#include "TUpDown.h"
#include "TableToolsHost.h"

#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace {

// Runs `act` on the date picker once it shows; `act` closes it.
void whenPickerShows(const std::function<void(TFormGetDate &)> &act)
{
    QTimer::singleShot(0, [act] {
        ASSERT_FALSE(FormGetDate.isNull());
        act(*FormGetDate);
    });
}

// A click of a value-picker button; the closed picker is freed before the
// next click, as the program's event loop frees it.
void clickPicker(QObject *button)
{
    InputDateTime(button);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void chooseRange(TFormGetDate &picker, QDate from, QDate to)
{
    ASSERT_TRUE(picker.MonthCalendar->setSelectionRange(from, to));
    picker.ActionOk->trigger();
}

void chooseDay(TFormGetDate &picker, QDate day)
{
    picker.MonthCalendar->setDate(day);
    picker.ActionOk->trigger();
}

// A form of masked edits, each followed by its value-picker button, and
// a stepping up-down after a plain number edit.
class ValueForm : public SettingsCase
{
protected:
    TMaskEdit *addEdit(const QString &mask, const QString &text)
    {
        auto *edit = new TMaskEdit(&form);
        edit->setEditMask(mask);
        edit->setText(text);
        buttons << new QToolButton(&form);
        return edit;
    }

    QWidget form;
    QList<QToolButton *> buttons;
};

QDate march(int day)
{
    return QDate(2024, 3, day);
}

} // namespace

// Two date edits two places apart are a period: a range chosen in either
// fills both, earlier day first; a single day changes only the edit whose
// button was pressed; Esc changes nothing.
TEST_F(ValueForm, DatePairIsFilledAsAPeriod)
{
    TMaskEdit *from = addEdit(DateMask, QStringLiteral("01.03.2024"));
    TMaskEdit *to = addEdit(DateMask, QStringLiteral("05.03.2024"));
    form.show();

    whenPickerShows([](TFormGetDate &picker) {
        EXPECT_TRUE(picker.TimePicker->isHidden());
        EXPECT_EQ(picker.MonthCalendar->rangeStart(), march(1));
        EXPECT_EQ(picker.MonthCalendar->rangeEnd(), march(5));
        chooseRange(picker, march(10), march(20));
    });
    clickPicker(buttons[0]);
    EXPECT_EQ(from->text(), QStringLiteral("10.03.2024"));
    EXPECT_EQ(to->text(), QStringLiteral("20.03.2024"));

    whenPickerShows([](TFormGetDate &picker) { chooseDay(picker, march(15)); });
    clickPicker(buttons[0]);
    EXPECT_EQ(from->text(), QStringLiteral("15.03.2024"));
    EXPECT_EQ(to->text(), QStringLiteral("20.03.2024"));

    whenPickerShows([](TFormGetDate &picker) { chooseRange(picker, march(2), march(8)); });
    clickPicker(buttons[1]);
    EXPECT_EQ(from->text(), QStringLiteral("02.03.2024"));
    EXPECT_EQ(to->text(), QStringLiteral("08.03.2024"));

    whenPickerShows([](TFormGetDate &picker) {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&picker, &escape);
    });
    clickPicker(buttons[1]);
    EXPECT_EQ(from->text(), QStringLiteral("02.03.2024"));
    EXPECT_EQ(to->text(), QStringLiteral("08.03.2024"));
}

// A lone time edit gets a picker without calendar on its own time.
TEST_F(ValueForm, TimeEditPicksATimeOnly)
{
    TMaskEdit *time = addEdit(TimeMask, QStringLiteral("10:00:00"));
    form.show();
    whenPickerShows([](TFormGetDate &picker) {
        EXPECT_TRUE(picker.MonthCalendar->isHidden());
        EXPECT_EQ(picker.TimePicker->time(), QTime(10, 0));
        picker.TimePicker->setTime(QTime(11, 0));
        picker.ActionOk->trigger();
    });
    clickPicker(buttons[0]);
    EXPECT_EQ(time->text(), QStringLiteral("11:00:00"));
}

// A click in another window closes the picker and changes nothing.
TEST_F(ValueForm, ClickElsewhereDropsTheChoice)
{
    TMaskEdit *date = addEdit(DateMask, QStringLiteral("01.03.2024"));
    form.show();
    QWidget elsewhere;
    elsewhere.show();
    whenPickerShows([&](TFormGetDate &picker) {
        QApplication::setActiveWindow(&picker);
        picker.MonthCalendar->setDate(march(9));
        QApplication::setActiveWindow(&elsewhere);
        if (picker.isVisible())
            picker.ActionOk->trigger(); // still open: the test fails below
    });
    clickPicker(buttons[0]);
    EXPECT_EQ(date->text(), QStringLiteral("01.03.2024"));
}

// Stepping a date-time edit by the part under the caret; hours, minutes and
// seconds change only the time of day.
TEST_F(ValueForm, DateTimeEditStepsThePartUnderTheCaret)
{
    TMaskEdit *edit = addEdit(DateTimeMask, QString());
    form.show();
    struct Case
    {
        int caret; // 0-based
        int direction;
        const char *expected;
    };
    const Case cases[] = {
        {0, 1, "01.02.2024 23:59:30"},  {3, 1, "29.02.2024 23:59:30"},  {6, 2, "31.01.2023 23:59:30"},
        {11, 1, "31.01.2024 00:59:30"}, {14, 1, "31.01.2024 00:00:30"}, {17, 2, "31.01.2024 23:59:29"},
    };
    for (const Case &c : cases) {
        edit->setText(QStringLiteral("31.01.2024 23:59:30"));
        edit->setCursorPosition(c.caret);
        EXPECT_TRUE(StepValue(buttons[0], c.direction));
        EXPECT_EQ(edit->text(), QLatin1String(c.expected)) << c.caret;
        EXPECT_EQ(edit->selectionStart(), c.caret) << c.caret;
    }
}

// A number edit stepped by an up-down stays within the up-down's bounds;
// with the buttons on the left, up steps down.
TEST_F(ValueForm, UpDownKeepsANumberWithinItsBounds)
{
    auto *edit = new TMaskEdit(&form);
    edit->setText(QStringLiteral("9"));
    auto *upDown = new TUpDown(&form);
    upDown->setRange(1, 10);
    AttachStepper(upDown);
    form.show();
    for (const char *expected : {"10", "10"}) {
        upDown->upButton()->click();
        EXPECT_EQ(edit->text(), QLatin1String(expected));
    }
    EXPECT_EQ(upDown->position(), 1); // no edit of its own: it never moves
    edit->setText(QStringLiteral("2"));
    for (const char *expected : {"1", "1"}) {
        upDown->downButton()->click();
        EXPECT_EQ(edit->text(), QLatin1String(expected));
    }
    upDown->setAlignButton(TUpDown::AlignButton::Left);
    upDown->downButton()->click();
    EXPECT_EQ(edit->text(), QStringLiteral("2"));
    edit->setReadOnly(true);
    upDown->downButton()->click();
    EXPECT_EQ(edit->text(), QStringLiteral("2"));
}

namespace {

// DB edits over the first key's row of a real table: K as a duration, or
// as milliseconds of a time of day, and DKUSES as a date.
class FieldInput : public SettingsCase
{
protected:
    FieldInput()
    {
        keys.keys.locate(QStringLiteral("ID"), 1);
        edit = new TDBEdit(&keys.form);
        button = new QToolButton(&keys.form);
    }

    Field *field(const char *name) { return keys.keys.fieldByName(QLatin1String(name)); }
    void setK(int value)
    {
        keys.keys.edit();
        field("K")->setValue(value);
        keys.keys.post();
    }
    // K shown through the duration converters of its mask.
    void showDuration(int seconds)
    {
        setK(seconds);
        Field *k = field("K");
        k->setEditMask(DurationMask);
        k->onGetText = [](const Field &f) { return GetDurationI(f.asInteger(), f.editMask()); };
        k->onSetText = [](Field &f, const QString &text) { f.setValue(SetDurationI(text, f.editMask())); };
        edit->setField(k);
    }
    int stepAt(int caret, int direction)
    {
        edit->setCursorPosition(caret);
        EXPECT_TRUE(StepValue(button, direction));
        return field("K")->asInteger();
    }

    KeysForm keys{2};
    TDBEdit *edit;
    QToolButton *button;
};

} // namespace

TEST_F(FieldInput, DurationStepsByHoursMinutesOrSeconds)
{
    showDuration(7140); // 1 h 59 min
    EXPECT_EQ(edit->text(), QStringLiteral("001:59:00"));
    EXPECT_EQ(stepAt(4, 1), 7200);
    EXPECT_EQ(edit->text(), QStringLiteral("002:00:00"));
    EXPECT_EQ(edit->selectedText(), QStringLiteral("00"));
    EXPECT_EQ(edit->selectionStart(), 4);
    EXPECT_EQ(stepAt(1, 2), 3600);
    EXPECT_EQ(stepAt(7, 1), 3601);
    keys.keys.post();
    EXPECT_EQ(keys.db.scalar(QStringLiteral("select K from KEYS where ID = 1")).toInt(), 3601);
}

TEST_F(FieldInput, TypedDurationGoesIntoTheFieldBeforeTheStep)
{
    showDuration(60);
    edit->setText(QStringLiteral("010:00:00"));
    edit->setModified(true);
    EXPECT_EQ(stepAt(0, 1), 11 * 3600);
    EXPECT_FALSE(edit->isModified());
}

TEST_F(FieldInput, TimeOfDayInMillisecondsSteps)
{
    setK(10 * 3600000);
    Field *k = field("K");
    k->setEditMask(TimeMask);
    k->onGetText = [](const Field &f) { return TimeText(QTime::fromMSecsSinceStartOfDay(f.asInteger())); };
    edit->setField(k);
    EXPECT_EQ(edit->text(), QStringLiteral("10:00:00"));
    EXPECT_EQ(stepAt(3, 1), 10 * 3600000 + 60000);
    EXPECT_EQ(stepAt(0, 2), 9 * 3600000 + 60000);
}

// An empty date left by Esc stays empty and the row is not touched; a day
// chosen goes into the field.
TEST_F(FieldInput, DatePickerEscLeavesAnEmptyDateEmpty)
{
    Field *date = field("DKUSES");
    date->setEditMask(DateMask);
    date->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    edit->setField(date);
    ASSERT_TRUE(date->isNull());
    whenPickerShows([](TFormGetDate &picker) {
        EXPECT_TRUE(picker.TimePicker->isHidden());
        picker.ActionCancel->trigger();
    });
    clickPicker(button);
    EXPECT_TRUE(date->isNull());
    EXPECT_EQ(keys.keys.state(), DataSetState::Browse);

    whenPickerShows([](TFormGetDate &picker) { chooseDay(picker, march(15)); });
    clickPicker(button);
    EXPECT_EQ(keys.keys.state(), DataSetState::Edit);
    EXPECT_EQ(date->asDateTime().date(), march(15));
    EXPECT_EQ(edit->text(), QStringLiteral("15.03.2024"));
}

// A read-only field is never changed.
TEST_F(FieldInput, ReadOnlyFieldIsLeftAlone)
{
    showDuration(60);
    field("K")->setReadOnly(true);
    EXPECT_FALSE(StepValue(button, 1));
    EXPECT_EQ(field("K")->asInteger(), 60);
}

namespace {

// A host that chooses the lookup row whose ID it was told.
class ChoosingHost : public MainFormBase, public TableToolsHost
{
public:
    int choice = 0;
    DataSet *asked = nullptr;
    bool LookupQuestion(DataSet *lookup) override
    {
        asked = lookup;
        return choice > 0 && lookup->locate(QStringLiteral("ID"), choice);
    }
};

} // namespace

// A lookup field's value comes from the host's choice of a lookup row,
// which starts on the field's current key; declining changes nothing.
TEST_F(FieldInput, LookupValueIsTheHostsChoice)
{
    FBTransaction read{&keys.db.db(), FBTransaction::readParams()};
    TFTable lookup;
    lookup.setDatabase(&keys.db.db());
    lookup.setTransaction(&read);
    lookup.setTableName(QStringLiteral("KEYS"));
    lookup.open();
    setK(2);
    Field *k = field("K");
    k->lookupDataSet = &lookup;
    k->keyFields = QStringLiteral("K");
    k->lookupKeyFields = QStringLiteral("ID");
    ChoosingHost host;
    SetMainForm(&host);

    SelectFieldValue(k, edit);
    EXPECT_EQ(host.asked, &lookup);
    EXPECT_EQ(lookup.fieldValue(QStringLiteral("ID")).toInt(), 2) << "the list starts on the current key";
    EXPECT_EQ(keys.keys.state(), DataSetState::Browse);

    host.choice = 1;
    SelectFieldValue(k, edit);
    SetMainForm(nullptr);
    EXPECT_EQ(keys.keys.state(), DataSetState::Edit);
    EXPECT_EQ(k->asInteger(), 1);
}
