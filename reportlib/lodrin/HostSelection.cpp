/*
 * Asks the host for its period and filter and turns day numbers into parameter bounds or dates,
 * with zero or less meaning an open bound.
 */
#include "HostSelection.h"

#include "CommonTime.h"

#include <limits>

HostSelection HostSelection::Ask(const HostCallback &host)
{
    HostSelection selection;
    selection.dayFrom = int(host.ask('['));
    selection.dayTo = int(host.ask(']'));
    selection.filter = host.askText('f').trimmed();
    return selection;
}

int HostSelection::lastDay() const
{
    return dayTo > 0 ? dayTo : std::numeric_limits<int>::max();
}

QDate HostSelection::dateFrom() const
{
    // An open bound gives an invalid QDate.
    return dayFrom > 0 ? GetDateOfDay(dayFrom) : QDate();
}

QDate HostSelection::dateTo() const
{
    return dayTo > 0 ? GetDateOfDay(dayTo) : QDate();
}
