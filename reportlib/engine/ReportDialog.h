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

// Whether the control gives the report a value: a named input control, not
// a label or a button.
bool TakesDialogValue(const ReportDialogControl &control);

// What an input control starts with: its own text, date (today when none),
// choice (the first when none) or check.
QVariant DialogControlDefault(const ReportDialogControl &control);

// The control as the page shows it, showing the value; a button is not yet
// wired to close anything.
QWidget *MakeDialogControl(const ReportDialogControl &control, const QVariant &value, QWidget *parent);

// The values the template's input controls start with: their own text, date
// (today when none), choice or check, replaced by those given.
QVariantMap DialogDefaults(const ReportTemplate &report, const QVariantMap &given = {});

// Values handed over as "NAME=VALUE" texts (a host's lines, a command
// line's switches), each typed as its control takes it: a date as
// dd.mm.yyyy, a check as 1 or 0, anything else as the text itself. The name
// is the control's, in any case. A text without "=", a name no control of
// the template has, or a value its control cannot take raises ReportError
// naming it.
QVariantMap DialogValuesFromAssignments(const ReportTemplate &report, const QStringList &assignments);

// Shows the template's dialog pages one after another, each through run
// (QDialog::exec unless given), and answers every input control's value;
// none when the user cancels a page. A page whose every input control has a
// given value is not shown: a run without a person (a test, a scheduled
// report) passes them all.
std::optional<QVariantMap> AskDialogPages(const ReportTemplate &report, const QVariantMap &given, QWidget *owner,
                                          const std::function<int(QDialog &)> &run = {});

// The pages answered when nobody is there to ask: an input control takes
// the value given, else the one its template gives it. A control with
// neither (an empty edit box, a date edit without a date, a combo box
// without choices) raises ReportError naming it and its page, so that no
// report is made on a guess.
QVariantMap AnswerDialogPagesUnattended(const ReportTemplate &report, const QVariantMap &given);
