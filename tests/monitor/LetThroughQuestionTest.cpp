// The question before a person is let through: the time choice stands
// between the text and the buttons, and its answer is the window chosen.
#include "LetThroughQuestion.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTimeEdit>

#include <gtest/gtest.h>

namespace {

// Four lines of differing length, so the layout checks run on a tall, uneven text and not on a
// single short line.
const QString question = QStringLiteral("Пропустить: Соколова Анна Петровна ?\n- через: Вход в офис\n"
                                        "- по карте: Карта 016,05913\n- по причине: Забыл пропуск");

// Maps through every parent between the two, so widgets nested at different depths compare in one
// coordinate system; the child must be a descendant of the dialog.
QRect placeIn(const QWidget &dialog, const QWidget &child)
{
    return QRect(child.mapTo(&dialog, QPoint(0, 0)), child.size());
}

} // namespace

TEST(LetThroughQuestion, TheTimeChoiceStandsBetweenTheTextAndTheButtons)
{
    TLetThroughQuestion box(QStringLiteral("Пропустить человека"), question);
    // Showing the window activates its layout; measured earlier, the children would not yet have
    // their final places.
    box.show();
    const QRect text = placeIn(box, *box.LabelQuestion);
    const QRect time = placeIn(box, *box.GroupBoxTime);
    const QRect buttons = placeIn(box, *box.Buttons);
    // QRect::bottom() is top + height - 1: a text at 0, 40 high, ends at 39, so a group starting
    // at 40 passes.
    EXPECT_LE(text.bottom(), time.top());
    EXPECT_LE(time.bottom(), buttons.top());
    EXPECT_TRUE(box.rect().contains(buttons)) << "the buttons stay inside the window";
    EXPECT_GE(box.LabelQuestion->width(), box.LabelQuestion->sizeHint().width()) << "the text is whole";
    if (const QString folder = qEnvironmentVariable("GARDIX_SHOTS"); !folder.isEmpty())
        box.grab().save(QDir(folder).filePath(QStringLiteral("let-through-question.png")));
}

TEST(LetThroughQuestion, AnswersNowOrTheWindowChosen)
{
    TLetThroughQuestion box(QStringLiteral("Пропустить человека"), question);
    EXPECT_EQ(box.Within(), std::nullopt) << "now, unless the operator chooses later";
    box.RadioButtonLater->setChecked(true);
    box.TimeEditWithin->setTime(QTime(0, 30));
    // An empty optional equals no QTime, so this checks both that an answer exists and its value.
    EXPECT_EQ(box.Within(), QTime(0, 30));
}
