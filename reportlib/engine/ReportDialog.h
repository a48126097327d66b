#pragma once
#include "ReportTemplate.h"

#include <QDialog>
#include <QVariantMap>

#include <functional>
#include <optional>

class QWidget;

// A dialog page of a template as a window: its labels, edit boxes, date
// edits, combo and check boxes where the template places them, and its OK
// and Cancel buttons (added at the bottom when the page has none). Each
// input control is named as in the template.
class ReportDialogWindow : public QDialog
{
    Q_OBJECT
public:
    ReportDialogWindow(const ReportDialogPage &page, const QVariantMap &values, QWidget *parent = nullptr);

    // The input controls' values by name: texts, dates and truth values.
    QVariantMap values() const;

private:
    const ReportDialogPage m_page;
};

// The values the template's input controls start with: their own text, date
// (today when none), choice or check, replaced by those given.
QVariantMap DialogDefaults(const ReportTemplate &report, const QVariantMap &given = {});

// Shows the template's dialog pages one after another, each through run
// (QDialog::exec unless given), and answers every input control's value;
// none when the user cancels a page. A page whose every input control has a
// given value is not shown: a run without a person (a test, a scheduled
// report) passes them all.
std::optional<QVariantMap> AskDialogPages(const ReportTemplate &report, const QVariantMap &given, QWidget *owner,
                                          const std::function<int(QDialog &)> &run = {});
