#pragma once
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QTimeEdit>
#include <QTimer>

#include <functional>
#include <gtest/gtest.h>

// The operator at the close-programs dialog: once it shows, sees its
// controls, acts on them and presses the button.
using CloseAppsOperate = std::function<void(QCheckBox *restart, QTimeEdit *delay, QCheckBox *closeSelf)>;

inline void AnswerCloseAppsDialog(QMessageBox::StandardButton button, const CloseAppsOperate &operate)
{
    QTimer::singleShot(0, [button, operate] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            ADD_FAILURE() << "the close-programs dialog is not showing";
            return;
        }
        operate(box->findChild<QCheckBox *>(QStringLiteral("CheckBoxRestart")),
                box->findChild<QTimeEdit *>(QStringLiteral("TimePickerRestart")),
                box->findChild<QCheckBox *>(QStringLiteral("CheckBoxCloseSelf")));
        box->button(button)->click();
    });
}
