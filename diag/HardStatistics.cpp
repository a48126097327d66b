/*
 * Counts good and bad packets per device address and turns the counts into chart bars. A report
 * first adds to the counters, then refreshes the charts whose selection covers the address; a new
 * selection rebuilds the controller or panel chart from the same counters. The counters are
 * indexed after a check against DevNames alone, so FitCounters has to run when that table has
 * grown and before the next report or rebuild. Socket and duration bars have no counters behind
 * them: their charts hold the whole record, and Clear loses it.
 */
#include "HardStatistics.h"

#include "CommonNames.h"

namespace {

const QColor GoodColor(0x00, 0xFF, 0x80); // $0080FF00 in the platform's BGR order
const QColor BadColor(Qt::red);

TStatChart chart(const QString &name, const QString &title, const QString &left, const QString &first,
                 const QString &second, QColor secondColor = BadColor)
{
    return TStatChart{name, title, left, QString(), false, TBarSeries(first, GoodColor), TBarSeries(second, secondColor)};
}

} // namespace

// The pointer leads into the vector, so a later Add or Clear on the same series can invalidate it.
TBar *TBarSeries::At(int position)
{
    for (TBar &bar : m_bars)
        if (bar.Position == position)
            return &bar;
    return nullptr;
}

void TBarSeries::Put(int position, const QString &label, double value)
{
    // An existing bar keeps the label it was added with; just the value changes.
    if (TBar *bar = At(position))
        bar->Value = value;
    else
        Add(position, label, value);
}

// Hard is declared before the other charts and so is built first, which lets them copy its titles
// here.
THardStatistics::THardStatistics()
    : Hard(chart(QStringLiteral("ChartHard"), QStringLiteral("Количество пакетов данных контроллера"),
                 QStringLiteral("Количество пакетов данных"), QStringLiteral("Корректных"),
                 QStringLiteral("Ошибочных"))),
      Controller(chart(QStringLiteral("ChartController"), Hard.Title, Hard.LeftAxis, Hard.First.Title,
                       Hard.Second.Title)),
      Panel(chart(QStringLiteral("ChartPanel"), QStringLiteral("Количество пакетов данных панели"),
                  QStringLiteral("Количество пакетов данных панели"), Hard.First.Title, Hard.Second.Title)),
      Socket(chart(QStringLiteral("ChartSocket"), QStringLiteral("Активные подключения"),
                   QStringLiteral("Количество пакетов данных"), Hard.First.Title, Hard.Second.Title)),
      TimeOut(chart(QStringLiteral("ChartTimeOut"), QStringLiteral("Длительность операций"),
                    QStringLiteral("Длительность операции (мс)"), QStringLiteral("Последняя"),
                    QStringLiteral("Максимальная")))
{
    Hard.ThreeD = true;
    SetNetworkLine(false);
    // One unnamed entry stands for address 0; its empty name makes AddHardInfo drop reports until
    // a name is set.
    DevNames.resize(1);
    FitCounters();
}

void THardStatistics::SetNetworkLine(bool network)
{
    Panel.BottomAxis = network ? QStringLiteral("Сетевой порт") : QStringLiteral("Скорость сети");
}

void THardStatistics::repaint(const TStatChart &chart) const
{
    if (Repaint)
        Repaint(chart);
}

int THardStatistics::groupPosition(int da) const
{
    if (!Group)
        return da;
    // In a group the position is the count of named entries up to da, which closes the gaps
    // between children: with names at 0, 1 and 128 alone, address 128 gets position 3. The caller
    // has checked that da lies within DevNames.
    int named = 0;
    for (int i = 0; i <= da; ++i)
        named += DevNames[size_t(i)].isEmpty() ? 0 : 1;
    return named;
}

void THardStatistics::putGood(TStatChart &chart, int position, const QString &label, int da)
{
    chart.First.Put(position, label, NOks[size_t(da)]);
    repaint(chart);
}

// A bad bar stands beside a good one: the good bar is added with the
// counter when missing (an existing one keeps its value).
void THardStatistics::putBad(TStatChart &chart, int position, const QString &label, int da)
{
    if (!chart.First.At(position))
        chart.First.Add(position, label, NOks[size_t(da)]);
    chart.Second.Put(position, label, NErrs[size_t(da)]);
    repaint(chart);
}

void THardStatistics::AddHardInfo(int da, int nOk, int nErr, const QString &devName)
{
    if (da < 0) {
        // A monitor connection: only while its page shows; bad answers are not shown.
        if (!SocketShown)
            return;
        // No counter exists for a connection, so the bar itself carries the running sum.
        if (TBar *bar = Socket.First.At(da))
            bar->Value += nOk;
        else
            Socket.First.Add(da, devName, nOk);
        repaint(Socket);
        return;
    }
    // Counters cover the addresses the tree names; anything else is dropped.
    if (size_t(da) >= DevNames.size())
        return;
    const QString name = DevNames[size_t(da)];
    if (name.isEmpty())
        return;
    Q_UNUSED(devName);
    NOks[size_t(da)] += nOk;
    NErrs[size_t(da)] += nErr;
    // A child owns 128 addresses: 130 belongs to child 1. Outside a group every address counts as
    // child 0.
    const bool onController = (Group ? da / 128 : 0) == m_shownChild;
    const bool onPanel = m_shownPanel == da;
    const QString speed = QString::number(NetSpeed);
    if (nOk != 0) {
        putGood(Hard, groupPosition(da), name, da);
        if (onController)
            putGood(Controller, da, name, da);
        // The bar at the current speed takes the panel's whole count, exchanges at earlier speeds
        // included.
        if (onPanel)
            putGood(Panel, NetSpeed, speed, da);
    }
    if (nErr != 0) {
        putBad(Hard, groupPosition(da), name, da);
        if (onController)
            putBad(Controller, da, name, da);
        if (onPanel)
            putBad(Panel, NetSpeed, speed, da);
    }
}

void THardStatistics::AddTimeOutInfo(int kind, int timeOut)
{
    // Durations reported while the page is hidden are not kept.
    if (timeOut < 0 || !TimeOutShown)
        return;
    const QString name = GetTimeOutName(kind);
    TimeOut.First.Put(kind, name, timeOut);
    // Reports of 40 and then 25 ms leave 25 as the last and 40 as the longest.
    if (TBar *longest = TimeOut.Second.At(kind)) {
        if (timeOut > longest->Value)
            longest->Value = timeOut;
    } else {
        TimeOut.Second.Add(kind, name, timeOut);
    }
    repaint(TimeOut);
}

// The shown child and panel stay selected, so the next report on them fills their charts again.
void THardStatistics::Clear()
{
    std::fill(NOks.begin(), NOks.end(), 0);
    std::fill(NErrs.begin(), NErrs.end(), 0);
    for (TStatChart *chart : {&Hard, &Controller, &Panel, &Socket, &TimeOut}) {
        chart->Clear();
        repaint(*chart);
    }
}

void THardStatistics::FitCounters()
{
    // Addresses still in the table keep their counts; those past the end of a shortened table are
    // lost.
    NOks.resize(DevNames.size(), 0);
    NErrs.resize(DevNames.size(), 0);
}

void THardStatistics::ShowController(int child)
{
    if (child == m_shownChild)
        return;
    m_shownChild = child;
    Controller.Clear();
    for (size_t i = 0; i < DevNames.size(); ++i) {
        if (Group && int(i) / 128 != child)
            continue;
        if (NOks[i] > 0)
            Controller.First.Add(int(i), DevNames[i], NOks[i]);
    }
    for (size_t i = 0; i < DevNames.size(); ++i) {
        if (Group && int(i) / 128 != child)
            continue;
        if (NErrs[i] > 0)
            Controller.Second.Add(int(i), DevNames[i], NErrs[i]);
    }
    repaint(Controller);
}

// Bars of earlier speeds are not restored: the counters do not keep them.
void THardStatistics::ShowPanel(int address)
{
    if (address == m_shownPanel)
        return;
    m_shownPanel = address;
    Panel.Clear();
    // Address -1, or one beyond the names, leaves the chart empty.
    if (address >= 0 && size_t(address) < DevNames.size()) {
        const QString speed = QString::number(NetSpeed);
        if (NOks[size_t(address)] > 0)
            Panel.First.Add(NetSpeed, speed, NOks[size_t(address)]);
        if (NErrs[size_t(address)] > 0)
            Panel.Second.Add(NetSpeed, speed, NErrs[size_t(address)]);
    }
    repaint(Panel);
}
