#pragma once
// The card file's main window on the demo site's database with its
// work-time page shown, offscreen, and the helpers its tests share.
#include "CardsWindowFixture.h"

#include "ClientDataSet.h"
#include "CommonTime.h"
#include "DMTables.h"
#include "DatasetRoutines.h"
#include "DemoSite.h"
#include "Dialogs.h"
#include "FormCalendar.h"
#include "WorkTimePages.h"
#include "WorkTimeTables.h"

#include <QApplication>
#include <QFrame>
#include <QTimer>
#include <QLineEdit>
#include <QScrollArea>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

// The demo site: Anna Sokolova (1) and Ilya Gromov (2) on the five-day
// graph from Monday 23 November 2026, Ilya on vacation on 27 and 28
// November, a group decline for group 1 on the 27th, passages from the
// 26th to 2 December.
constexpr int anna = 1, ilya = 2;

struct WorkTimePages : ::testing::Test
{
    CardsWindowFixture f;
    TWorkTimePages *page = nullptr;
    int user = 0;
    QStringList messages; // message boxes shown, by their texts

    // The demo site, with the rows of `more` added.
    void open(const QStringList &rights = {"RIGHT_CARDS"}, const QStringList &more = {})
    {
        FillDemoSite(f.db.db());
        if (!more.isEmpty())
            f.db.run(more);
        SetMessageDialogHook([this](const QString &text, QMessageBox::Icon) {
            messages << text;
            return QMessageBox::Ok;
        });
        user = f.addOperator(QStringLiteral("Оператор"), rights);
        startProgram();
    }
    void startProgram()
    {
        f.start(user);
        page = f.form->WorkTime;
        f.form->ActionWorkTime->trigger();
        setPeriod("23.11.2026", "02.12.2026");
    }
    // The program ends as it ends (the parameters are written) and starts again.
    void restart()
    {
        page->SaveParams();
        SetMainForm(nullptr);
        f.form.reset();
        f.dm.reset();
        startProgram();
    }
    ~WorkTimePages() override { SetMessageDialogHook({}); }

    void setPeriod(const QString &from, const QString &to)
    {
        page->MaskEditDFrom->setText(from);
        page->MaskEditDTo->setText(to);
        page->MaskEditDKeyPress();
    }
    void showPerson(int id) { ASSERT_TRUE(LocateRecord(f.form->Tables().TableCards, QStringLiteral("ID"), id)); }
    TClientDataSet *graph() const { return page->Tables().TableWTGraph; }
    // The planned row of a day, made current; false when the day has none.
    bool plannedDay(const QDate &day)
    {
        return graph()->locate(QStringLiteral("D"), GetDayNumber(day));
    }
    QFrame *monthPanel(const QDate &month) const
    {
        for (QFrame *panel : page->ScrollBoxGraph->widget()->findChildren<QFrame *>())
            if (panel->parentWidget() == page->ScrollBoxGraph->widget() && TFormCalendar::FirstDay(panel) == month)
                return panel;
        return nullptr;
    }
};

// Runs `act` on the modal dialog of that class once the program shows it
// (polled, not waited for by the clock); the caller then opens it.
template <typename Dialog> void WhenModal(std::function<void(Dialog &)> act)
{
    auto *poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        if (auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            act(*dialog);
        }
    });
    poll->start();
}
