/*
 * Checks the helpers that inspect and dress widgets the forms have already built: tab order, buddy
 * labels, splitter panes, option state, attached objects, image indexes and tree updating. Small
 * forms are put together in each case and handed to the helpers, so no database or main form is
 * needed. The last case also runs a modal dialog through its whole life, from the factory that
 * makes it to its deletion.
 */
#include "AppLifecycle.h"
#include "FormHelpers.h"
#include "FormLook.h"

#include <QAction>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QTreeWidget>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QSplitter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

TEST(FormHelpers, FindControlsLabelsAndPanes)
{
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    auto *name = new QLineEdit(&form);
    auto *phone = new QLineEdit(&form);
    auto *label = new QLabel(QStringLiteral("&Телефон"), &form);
    label->setBuddy(phone);
    auto *splitter = new QSplitter(&form);
    // Has no parent yet; addWidget hands it to the splitter, so the form is its grandparent and
    // IsParentOf has to climb two levels.
    auto *left = new QLabel(QStringLiteral("левая"));
    splitter->addWidget(left);
    splitter->addWidget(new QLabel(QStringLiteral("правая")));
    for (QWidget *w : {static_cast<QWidget *>(name), static_cast<QWidget *>(label), static_cast<QWidget *>(phone),
                       static_cast<QWidget *>(splitter)})
        layout->addWidget(w);
    EXPECT_EQ(FindControlByTabOrder(&form, 0), name);
    EXPECT_EQ(FindControlByTabOrder(&form, 1), phone);
    // An index past the last control gives null instead of wrapping round to the first.
    EXPECT_EQ(FindControlByTabOrder(&form, 5), nullptr);
    EXPECT_EQ(FindFocusLabel(&form, phone), label);
    EXPECT_EQ(GetSplitterControl(splitter), left);
    EXPECT_TRUE(IsParentOf(&form, left));
    EXPECT_FALSE(IsParentOf(left, &form));
}

TEST(FormHelpers, OptionsAndAttachedObjects)
{
    QWidget form;
    QAction plain(QStringLiteral("Действие"));
    QAction option(QStringLiteral("Вариант"));
    option.setCheckable(true);
    // An action that cannot be checked counts as on; a checkable one must be both checked and
    // enabled.
    EXPECT_TRUE(IsOptionOn(&plain));
    EXPECT_FALSE(IsOptionOn(&option));
    option.setChecked(true);
    EXPECT_TRUE(IsOptionOn(&option));
    option.setEnabled(false);
    EXPECT_FALSE(IsOptionOn(&option));
    // Declared after the form, so it is destroyed first and leaves the form's children; otherwise
    // the form would delete an object on the stack.
    QCheckBox box(&form);
    box.setChecked(true);
    form.show();
    EXPECT_TRUE(IsOptionOn(&box));
    QObject menu;
    AttachFormObject(&form, &menu);
    EXPECT_EQ(GetFormObject(&form), &menu);
    EXPECT_FALSE(IsMainForm(&form));
}

TEST(FormLook, TidiesMenuBarsAndMakesStatusBarsHighEnough)
{
    QMainWindow form;
    QMenu *menu = form.menuBar()->addMenu(QStringLiteral("Файл"));
    QAction *separator = menu->addSeparator();
    menu->addAction(QStringLiteral("Выход"));
    // Far below the text height, so the last check holds only if ApplyFormLook raised it: a font
    // 15 pixels high needs at least 17.
    form.statusBar()->setMinimumHeight(1);
    HideMenuBarSeparators(&form);
    ApplyFormLook(&form);
    EXPECT_FALSE(separator->isVisible()) << "a leading separator";
    EXPECT_GE(form.statusBar()->minimumHeight(), form.statusBar()->fontMetrics().height() + 2);
}

TEST(FormHelpers, ImagesTreesAndModalFormsMadeOnDemand)
{
    QWidget form;
    form.setProperty("imageIndex", 7);
    auto *button = new QCheckBox(&form);
    EXPECT_EQ(GetControlImageIndex(button), 7) << "from the parent";
    button->setProperty("imageIndex", 3);
    EXPECT_EQ(GetControlImageIndex(button), 3);
    EXPECT_EQ(GetControlImageIndex(nullptr), -1);
    QTreeWidget tree;
    EXPECT_FALSE(IsTreeUpdating(&tree));
    tree.setProperty("Tag", 1);
    tree.setUpdatesEnabled(false);
    EXPECT_TRUE(IsTreeUpdating(&tree));
    // Turns null when the dialog is deleted, which is how the last check can see the release
    // without touching a dangling pointer.
    QPointer<QDialog> made;
    const int result = ShowModalFormClass(
        [&] {
            made = new QDialog;
            QTimer::singleShot(50, made, &QDialog::accept);
            return made.data();
        },
        5, true);
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_TRUE(made.isNull()) << "released";
}
