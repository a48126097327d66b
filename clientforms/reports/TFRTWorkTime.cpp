// The answers of the report tools to the requests of time sheets and
// work-time statements, from the card file's work-time accounting, and to
// a template's requests for the program's period and filter.
#include "TFRT.h"

#include "CommonTime.h"
#include "DataPacket.h"
#include "ReportSelection.h"
#include "Win1251.h"
#include "WorkTimeAccounting.h"

namespace {

int dayNumber(const QDate &date)
{
    return date.isValid() ? GetDayNumber(date) : 0;
}

} // namespace

// A template report (no grid) asks "[", "]" and "f" of the program's
// selection when it has one.
bool TFRT::isSelectionRequest(char letter) const
{
    return m_grid.isNull() && reportSelection() && (letter == '[' || letter == ']' || letter == 'f');
}

intptr_t TFRT::selectionAnswer(char letter)
{
    TReportSelection &selection = *reportSelection();
    switch (letter) {
    case '[': return dayNumber(selection.ReportDFrom());
    case ']': return dayNumber(selection.ReportDTo());
    default: {
        const QString filter = selection.ReportFilter();
        return filter.isEmpty() ? 0 : text(filter);
    }
    }
}

intptr_t TFRT::workTimeAnswer(char letter, uintptr_t argument)
{
    const TWorkTimeAccounting *accounting = workTime();
    if (!accounting)
        return defaultAnswer();
    const auto settings = [accounting] { return accounting->WorkTimeSettings(); };
    switch (letter) {
    case '[': return dayNumber(accounting->WTRDFrom());
    case ']': return dayNumber(accounting->WTRDTo());
    case 'R': return packetOf(QStringLiteral("TableWTReport"));
    case 'r': return packetOf(QStringLiteral("TableWTRDays"));
    case 'D': return packetOf(QStringLiteral("TableWTRDeclines"));
    case 'W': return packetOf(QStringLiteral("TableWTRWorkTime"));
    case 'F': return packetOf(QStringLiteral("TableWTRFILO"));
    case 'G': return namedPacket(argument);
    case 'T': {
        const char *name = reinterpret_cast<const char *>(argument);
        return name ? reinterpret_cast<intptr_t>(accounting->ClientDataSet(fromWin1251(QByteArray(name)))) : 0;
    }
    case 'f': {
        const QString filter = accounting->WTReportFilter();
        return filter.isEmpty() ? 0 : text(filter);
    }
    case 'd': return flag(!settings().ExcludeDinner);
    case 'e': return flag(settings().FloatHour);
    case 'h': return flag(settings().DigitalHour);
    case 'u': return flag(settings().FIOFull);
    case 'n': return flag(settings().SortByFIO);
    case 't': return flag(settings().SortByTabN);
    case 'y': return text(settings().Yavka);
    case 'v': return text(settings().Vihodhoy);
    case 'x': return text(settings().Propusk);
    case 'p': return text(settings().Progul);
    case 'c': m_curPCard = int(argument); return defaultAnswer();
    case 'g': m_curPGraph = int(argument); return defaultAnswer();
    case 'w': return plannedTime(argument);
    default: return defaultAnswer();
    }
}

// A client dataset of the accounting as a data packet; Null when it has
// none of that name. The packet stays until the next one.
intptr_t TFRT::packetOf(const QString &dataSetName)
{
    m_value = TVarData{};
    m_value.VType = varNull;
    if (DataSet *dataSet = workTime()->ClientDataSet(dataSetName)) {
        m_packet = DataPacket(dataSet);
        m_value.VType = varString;
        m_value.VString = m_packet.constData();
    }
    return reinterpret_cast<intptr_t>(&m_value);
}

// "G" with a name hands that dataset's packet; without one (0) the library
// has copied the last packet, which is let go.
intptr_t TFRT::namedPacket(uintptr_t name)
{
    if (!name) {
        m_packet.clear();
        return defaultAnswer();
    }
    return packetOf(fromWin1251(QByteArray(reinterpret_cast<const char *>(name))));
}

// The planned working time in milliseconds of the sheet's card and work
// graph on that day: the shift less its dinner break unless the break
// counts as work; 0 without a shift.
intptr_t TFRT::plannedTime(uintptr_t day)
{
    TWorkTimeAccounting *accounting = workTime();
    const QDate date = GetDateOfDay(int(day));
    accounting->SelectWorkTime(m_curPCard, m_curPGraph, date, date, true);
    const std::optional<TWGDay> plan = accounting->WorkGraphDay();
    if (!plan || plan->TFrom == plan->TTo)
        return 0;
    qint64 planned = plan->TTo - plan->TFrom;
    if (accounting->WorkTimeSettings().ExcludeDinner && plan->TDinFrom != plan->TDinTo)
        planned -= plan->TDinTo - plan->TDinFrom;
    return intptr_t(planned);
}
