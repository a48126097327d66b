/*
 * Finds a form's host interface by cross-cast and stops offering the main form's once its
 * closeQueryRemoved() is true.
 */
#include "TableToolsHost.h"

#include "AppLifecycle.h"

#include <QWidget>

TTitle::TTitle(QWidget *control) : Control(control), Title(control ? control->toolTip() : QString()) {}

TableToolsHost *HostOf(QWidget *form)
{
    return dynamic_cast<TableToolsHost *>(form);
}

TableToolsHost *MainHost()
{
    MainFormBase *form = MainForm();
    return form && !form->closeQueryRemoved() ? HostOf(form) : nullptr;
}
