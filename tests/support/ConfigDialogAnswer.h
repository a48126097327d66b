#pragma once
// The configuration write and read dialogs (a message box with a check
// list) answered by the test once they are shown.
#include <QApplication>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

// The ticks given (item, state, in order), then OK.
inline void answerDialog(QList<std::pair<int, bool>> ticks)
{
    QTimer::singleShot(0, [ticks] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        auto *list = box->findChild<QListWidget *>();
        for (const auto &[item, state] : ticks)
            list->item(item)->setCheckState(state ? Qt::Checked : Qt::Unchecked);
        box->button(QMessageBox::Ok)->click();
    });
}
