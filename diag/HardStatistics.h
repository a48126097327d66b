#pragma once
// Packet statistics of the diagnostics window: good and bad exchanges per
// device address, the socket connections' exchanges and the durations of
// timed operations, kept as the bars of five charts. Free of widgets: the
// chart views draw what these bars hold.
#include <QColor>
#include <QString>

#include <functional>
#include <vector>

struct TBar
{
    int Position;
    QString Label;
    double Value;
};

// One series of bars; the bar at a position is the first one there.
class TBarSeries
{
public:
    TBarSeries(QString title, QColor color) : Title(std::move(title)), Color(color) {}
    TBar *At(int position);
    const TBar *At(int position) const { return const_cast<TBarSeries *>(this)->At(position); }
    // The bar at the position takes the value, or a bar is added.
    void Put(int position, const QString &label, double value);
    void Add(int position, const QString &label, double value) { m_bars.push_back({position, label, value}); }
    void Clear() { m_bars.clear(); }
    const std::vector<TBar> &Bars() const { return m_bars; }

    QString Title;
    QColor Color;

private:
    std::vector<TBar> m_bars;
};

// A chart of two series: good and bad exchanges, or last and longest duration.
struct TStatChart
{
    QString Name;       // the chart's component name
    QString Title;      // hidden on the page; the socket node shows it
    QString LeftAxis;
    QString BottomAxis;
    bool ThreeD = false;
    TBarSeries First;
    TBarSeries Second;
    void Clear()
    {
        First.Clear();
        Second.Clear();
    }
};

class THardStatistics
{
public:
    THardStatistics();

    // Display name per address (index = address; in a group child x 128 +
    // address); the counters are as long.
    std::vector<QString> DevNames;
    std::vector<int> NOks, NErrs;

    TStatChart Hard, Controller, Panel, Socket, TimeOut;

    bool Group = false;          // the window shows a group of controllers
    int NetSpeed = 0;            // the RS-485 speed of the selected line, bit/s (a network line: the peer's port)
    bool SocketShown = false;    // the socket page is shown
    bool TimeOutShown = false;   // the durations page is shown
    int ShownChild() const { return m_shownChild; }
    int ShownPanel() const { return m_shownPanel; }

    // Called after a chart's bars changed.
    std::function<void(const TStatChart &)> Repaint;

    // The panel chart's axis names what NetSpeed holds on this kind of line.
    void SetNetworkLine(bool network);
    void AddHardInfo(int da, int nOk, int nErr, const QString &devName);
    void AddTimeOutInfo(int kind, int timeOut);
    // Every counter 0, every chart empty.
    void Clear();
    // The counters follow the names table (new entries 0).
    void FitCounters();
    // A selection: the controller chart shows child c, the panel chart
    // panel k; rebuilt from the counters when they showed another one.
    void ShowController(int child);
    void ShowPanel(int address);
    // The panel chart will be rebuilt at the next panel selection.
    void ForgetPanel() { m_shownPanel = -1; }

private:
    int groupPosition(int da) const;
    void putGood(TStatChart &chart, int position, const QString &label, int da);
    void putBad(TStatChart &chart, int position, const QString &label, int da);
    void repaint(const TStatChart &chart) const;

    int m_shownChild = 0;
    int m_shownPanel = -1;
};
