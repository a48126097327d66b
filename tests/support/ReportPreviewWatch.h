#pragma once
// Finding the report library's preview from a test that drives it.
#include <QApplication>
#include <QMetaObject>
#include <QWidget>

// The shown report preview once its whole report is laid out (a preview
// shows its first pages while the rest are laid out); null until then.
inline QWidget *CompleteReportPreview()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String("ReportPreview") && widget->isVisible()) {
            bool complete = false;
            QMetaObject::invokeMethod(widget, "isComplete", Q_RETURN_ARG(bool, complete));
            return complete ? widget : nullptr;
        }
    return nullptr;
}
