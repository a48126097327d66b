#pragma once
// Whether a window's tool bars show all their buttons: a tool bar that is
// too short puts its last actions behind its overflow button, where an
// operator does not look for them.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QStringList>
#include <QToolBar>
#include <QWidget>

#include <string>

// The window laid out at the width the programs must serve (1600 px).
inline void ShowAtWidth(QWidget &window, int width = 1600, int height = 1000)
{
    window.show();
    window.resize(width, height);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// The actions of the window's shown tool bars that stand in an overflow, as
// "tool bar: action" (tool bars on hidden pages do not count).
inline QStringList ActionsInToolBarOverflow(QWidget &window)
{
    QStringList hidden;
    for (QToolBar *bar : window.findChildren<QToolBar *>()) {
        if (!bar->isVisibleTo(&window))
            continue;
        for (QAction *action : bar->actions()) {
            QWidget *button = bar->widgetForAction(action);
            if (!action->isSeparator() && action->isVisible() && button && !button->isVisibleTo(bar))
                hidden << bar->windowTitle() + QStringLiteral(": ") + action->text();
        }
    }
    return hidden;
}

// A picture of the window for a look by eye, only when GARDIX_SHOTS names a folder.
inline void SaveToolBarShot(QWidget &window, const QString &name)
{
    const QString folder = qEnvironmentVariable("GARDIX_SHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    window.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// The window laid out at 1600 px (and its picture taken): the actions in an
// overflow, joined for a readable failure; empty when every button shows.
inline std::string ToolBarOverflowAt1600(QWidget &window, const QString &shotName)
{
    ShowAtWidth(window);
    SaveToolBarShot(window, shotName);
    return ActionsInToolBarOverflow(window).join(QStringLiteral(" | ")).toStdString();
}
