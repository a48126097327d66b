#pragma once
#include "HostCallback.h"

#include <QDate>
#include <QString>
#include <QVariantMap>

// What the host has selected, for the templates that take it: the period
// as journal day numbers ("[" and "]", 0 = open) and the host's filter ("f",
// empty = none): the SQL condition of the rows its grid shows, over the
// journal's columns. A dataset takes them by naming the parameters :DFROM
// and :DTO in its SQL (bound as numbers, never written into the text); the
// host's filter then becomes part of its statement (HostFilteredSql), so the
// dataset's columns must carry what the filter names (PCard, D, T...).
// Scripts see the period as the variables DFrom and DTo (dates, or null
// when open).
//
// A run also carries what the template's dialog pages were answered: a
// dataset's parameter named as a control (:DEPT for the control "Dept",
// regardless of case) is bound to its value. The host may give values
// itself (requests "Q" and "q", see TFLodrin::answerDialogPages).
struct HostSelection
{
    int dayFrom = 0, dayTo = 0;
    QString filter;
    QVariantMap dialogValues;

    static HostSelection Ask(const HostCallback &host);

    // The parameters' values: an open bound reaches as far as a day can.
    int firstDay() const { return dayFrom > 0 ? dayFrom : 0; }
    int lastDay() const;
    QDate dateFrom() const;
    QDate dateTo() const;
};
