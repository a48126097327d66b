/*
 * Gives forms the installation's font, fits status bars to it, and switches the main form between
 * minimised and normal. The functions keep no state, and those that act on the main form do
 * nothing while there is none.
 */
#include "FormLook.h"

#include "AppLifecycle.h"
#include "CommonBridge.h"
#include "CommonPlaces.h"
#include "Dialogs.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>

namespace {

void applyTo(QWidget *form)
{
    QFont font = form->font();
    int size = font.pointSize();
    font.setFamily(GetAppFont(CommonLibID(), font.family(), size, true));
    // A font set in pixels reports a point size of -1, and such a value must not be written back.
    if (size > 0)
        font.setPointSize(size);
    form->setFont(font);
    // Measured after setFont(), so that bars inheriting the form's font use the new height: 16
    // pixels of text with a top margin of 1 give 16 + 2 + 2 = 20.
    for (QStatusBar *bar : form->findChildren<QStatusBar *>())
        bar->setMinimumHeight(bar->fontMetrics().height() + 2 + 2 * bar->contentsMargins().top());
}

} // namespace

void ApplyFormLook(QWidget *form)
{
    if (form) {
        applyTo(form);
        return;
    }
    for (QWidget *window : QApplication::topLevelWidgets())
        applyTo(window);
}

void HideMenuBarSeparators(QMainWindow *form)
{
    if (form && form->menuBar())
        HideMenuSeparators(form->menuBar()->actions());
}

void SetAppInitialMainFormState(bool minimised)
{
    if (MainFormBase *form = MainForm(); form && minimised)
        form->setWindowState(form->windowState() | Qt::WindowMinimized);
}

void SetAppIconic(bool iconic)
{
    // Only the minimised bit changes, so a maximised form keeps that state through both calls.
    if (MainFormBase *form = MainForm())
        form->setWindowState(iconic ? form->windowState() | Qt::WindowMinimized
                                    : form->windowState() & ~Qt::WindowMinimized);
}
