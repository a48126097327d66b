/*
 * Polls the portable reader and shows its identity, clock, battery, settings and owners, or the
 * key touched to the line when no reader answers. A 300 ms timer calls Tick, which takes the line
 * from the host, runs the exchanges and gives the line back, also after an exception. After the
 * reads from the line the host is asked whether it is closing; if so, the step returns without
 * touching widgets, and the touch flag carries that answer up to Tick. A second timer runs the
 * battery gauge test, which keeps measured voltages off the display. A visible progress bar
 * suspends the polling.
 */
#include "ReaderPanel.h"

#include "CommonKeys.h"
#include "DiagDialogs.h"
#include "Gardix.h"
#include "LineDevices.h"
#include "LineTime.h"
#include "Win1251.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QThread>
#include <QTime>
#include <QToolButton>

#include <climits>
#include <cmath>
#include <cstring>

namespace {

using namespace DiagRequest;

constexpr int PanelWidth = 525, ImageHeight = 103, PanelHeight = 300;
constexpr int ReaderAddress = 1, LineDevice = 0;
// Both in millivolts: the bar is full and pure green at the first, and pure yellow at the second.
constexpr int FullVoltage = 4000, YellowVoltage = 3000;
const QColor Accent(0x00, 0x40, 0x82);
const QColor Info(0xFF, 0xFF, 0xE1);
const QString NoValue = QStringLiteral("---");

// PanelDA looks up a peer through the controller for connection type 2 alone; with this type it
// just fills in the address, with no exchange on the line.
constexpr int ReaderLine = 7;
TDA deviceAt(int address) { return PanelDA(address, ReaderLine); }

QColor shaded(const QColor &color, double factor)
{
    return QColor(int(color.red() * factor), int(color.green() * factor), int(color.blue() * factor));
}

qint64 keyBytes(const uint8_t bytes[8])
{
    // Copied rather than cast, since the byte array need not be aligned for a 64-bit read.
    qint64 value = 0;
    std::memcpy(&value, bytes, 8);
    return value;
}

int32_t word1to4(const uint8_t bytes[8])
{
    // Byte 0 is skipped. On a little-endian machine E8 03 00 00 in bytes 1 to 4 gives 1000.
    int32_t value = 0;
    std::memcpy(&value, bytes + 1, 4);
    return value;
}

QWidget *infoPanel(QWidget *parent, const QRect &where)
{
    auto *panel = new QWidget(parent);
    // Without this a plain child widget would not paint the palette's window colour, and the
    // picture beneath would show through.
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, Info);
    panel->setPalette(palette);
    panel->setGeometry(where);
    return panel;
}

// The reader as the panel's picture: a knurled metal cylinder lying across,
// its contact head on the left.
class TReaderImage : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // At the panel's width of 525 the body spans 60 to 505 and the grooves start at 210. The
        // head, drawn last, covers 8 to 158 and so hides the body's left end.
        const QRectF body(60, 18, width() - 80, height() - 36);
        QLinearGradient metal(0, body.top(), 0, body.bottom());
        metal.setColorAt(0, QColor(120, 124, 130));
        metal.setColorAt(0.35, QColor(235, 238, 242));
        metal.setColorAt(1, QColor(90, 94, 100));
        painter.setPen(Qt::NoPen);
        painter.setBrush(metal);
        painter.drawRoundedRect(body, 20, 20);
        painter.setPen(QPen(QColor(80, 84, 90, 90), 1));
        for (qreal x = body.left() + 150; x < body.right() - 20; x += 5)
            painter.drawLine(QPointF(x, body.top() + 4), QPointF(x, body.bottom() - 4));
        QLinearGradient head(0, 8, 0, height() - 8);
        head.setColorAt(0, QColor(40, 40, 46));
        head.setColorAt(0.4, QColor(110, 110, 120));
        head.setColorAt(1, QColor(30, 30, 34));
        painter.setPen(Qt::NoPen);
        painter.setBrush(head);
        painter.drawRoundedRect(QRectF(8, 8, 150, height() - 16), 30, 30);
    }
};

} // namespace

// The battery bar with its shaded stripes above and below.
class TBatteryGauge : public QWidget
{
public:
    using QWidget::QWidget;
    TBatteryLook look;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const int stripe = 2;
        // At a height of 18 the four stripes take 8 pixels above and 8 below, which leaves 2 for
        // the solid bar. Stripe 0, the darkest, lies outermost on both sides.
        const int barTop = 4 * stripe;
        const int barHeight = height() - 8 * stripe;
        painter.fillRect(0, barTop, look.Width, barHeight, look.Color);
        for (int i = 0; i < 4; ++i) {
            painter.fillRect(0, i * stripe, look.Width, stripe, look.Stripes[size_t(i)]);
            painter.fillRect(0, height() - (i + 1) * stripe, look.Width, stripe, look.Stripes[size_t(i)]);
        }
    }
};

// With a client width of 100, 2500 mV gives a width of 62 and the colour (255, 213, 0); 3500 mV
// gives 87 and (127, 255, 0). A negative voltage shows dashes and a red bar one pixel wide; above
// 4000 mV the bar stays full and green while the text shows the real value.
TBatteryLook BatteryLook(int mV, int clientWidth)
{
    TBatteryLook look;
    look.Text = mV < 0 ? NoValue : QStringLiteral("%1 V").arg(QLocale::system().toString(mV / 1000.0, 'f', 2));
    look.Width = std::max(1, int(std::trunc(double(mV) * clientWidth / FullVoltage)));
    look.Width = std::min(look.Width, std::max(1, clientWidth));
    // Up to 3000 mV green rises from 0 to 255 beside full red; above that red falls back to 0
    // beside full green.
    if (mV <= YellowVoltage) {
        const double e = std::clamp(1.0 - mV / double(YellowVoltage), 0.0, 1.0);
        look.Color = QColor(255, 255 - int(std::trunc(e * 255)), 0);
    } else {
        const double e = std::clamp(1.0 - (mV - YellowVoltage) / double(FullVoltage - YellowVoltage), 0.0, 1.0);
        look.Color = QColor(int(std::trunc(e * 255)), 255, 0);
    }
    const double factors[4] = {0.6, 0.7, 0.8, 0.9};
    for (size_t i = 0; i < 4; ++i)
        look.Stripes[i] = shaded(look.Color, factors[i]);
    return look;
}

TReaderPanel::TReaderPanel(const TDiagAsk &ask, TDiagDialogs &dialogs, QWidget *parent)
    : QWidget(parent), m_ask(ask), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("PanelKR"));
    setFixedSize(PanelWidth, PanelHeight);
    buildImage(this);
    buildData(this);
    m_timer.setInterval(300);
    connect(&m_timer, &QTimer::timeout, this, [this] { Tick(false); });
    m_gaugeTimer.setInterval(10);
    connect(&m_gaugeTimer, &QTimer::timeout, this, [this] {
        // The state starts at 1 and climbs by 50, so the shown voltage falls from full; past 4000
        // it jumps to -4000 and the voltage rises again. Multiples of 50 then land exactly on 0,
        // the value that stops the timer after showing 4000 mV.
        if (m_gaugeState == 0) {
            m_gaugeTimer.stop();
            return;
        }
        if (m_gaugeState >= FullVoltage)
            m_gaugeState = -FullVoltage;
        m_gaugeState += 50;
        ShowBattery(FullVoltage - std::abs(m_gaugeState));
    });
}

void TReaderPanel::buildImage(QWidget *parent)
{
    // Created before its siblings, the picture lies beneath the labels and panels placed on it.
    auto *image = new TReaderImage(parent);
    image->setObjectName(QStringLiteral("ImageKR"));
    image->setGeometry(0, 0, PanelWidth, ImageHeight);

    m_noReader = new QLabel(QStringLiteral("НЕТ УСТРОЙСТВА"), parent);
    m_noReader->setObjectName(QStringLiteral("LabelNoKR"));
    m_noReader->setGeometry(170, 38, 200, 24);
    m_noReader->setStyleSheet(QStringLiteral("color: #a00000; font-weight: bold;"));
    m_identity = new QLabel(parent);
    m_identity->setObjectName(QStringLiteral("LabelIDKR"));
    m_identity->setToolTip(QStringLiteral("Korvanel ID"));
    m_identity->setGeometry(14, 40, 140, 20);
    m_identity->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));

    m_clockPanel = infoPanel(parent, QRect(260, 26, 130, 50));
    m_clockPanel->setObjectName(QStringLiteral("PanelDTKR"));
    m_time = new QLabel(m_clockPanel);
    m_time->setObjectName(QStringLiteral("LabelTime"));
    m_time->setGeometry(6, 4, 90, 20);
    m_time->setStyleSheet(QStringLiteral("font-weight: bold;"));
    m_date = new QLabel(m_clockPanel);
    m_date->setObjectName(QStringLiteral("LabelDate"));
    m_date->setGeometry(6, 26, 90, 20);
    m_timePC = new QLabel(m_clockPanel);
    m_timePC->setObjectName(QStringLiteral("LabelTimePC"));
    m_timePC->setToolTip(QStringLiteral("Время ПК"));
    m_timePC->setGeometry(66, 4, 60, 20);
    m_timePC->hide();
    m_setClock = new QToolButton(m_clockPanel);
    m_setClock->setObjectName(QStringLiteral("SpeedButtonSetClock"));
    m_setClock->setToolTip(QStringLiteral("Установить дату и время = ПК"));
    m_setClock->setText(QStringLiteral("⟳"));
    m_setClock->setGeometry(100, 24, 24, 22);
    // The button's enter and leave events reach this panel through the filter alone; the voltage
    // label's double click needs one likewise.
    m_setClock->installEventFilter(this);
    connect(m_setClock, &QToolButton::clicked, this, &TReaderPanel::SetClockRequested);

    m_batteryPanel = infoPanel(parent, QRect(400, 26, 110, 50));
    m_batteryPanel->setObjectName(QStringLiteral("PanelBatteryKR"));
    m_gauge = new TBatteryGauge(m_batteryPanel);
    m_gauge->setObjectName(QStringLiteral("ShapeV"));
    m_gauge->setGeometry(5, 4, 100, 18);
    m_voltage = new QLabel(m_batteryPanel);
    m_voltage->setObjectName(QStringLiteral("LabelV"));
    m_voltage->setGeometry(30, 28, 60, 18);
    m_voltage->installEventFilter(this);
    // The marks follow the gauge, which starts at 5 and spans 100 pixels for 4 V: 3 V falls at 5 +
    // 75 = 80.
    const struct { const char *text; int x; } marks[] = {{"0", 2}, {"3", 78}, {"4", 98}};
    for (const auto &mark : marks) {
        auto *label = new QLabel(QString::fromLatin1(mark.text), m_batteryPanel);
        label->setGeometry(mark.x, 28, 10, 16);
        label->setStyleSheet(QStringLiteral("font-size: 7pt;"));
    }

    m_progressPanel = infoPanel(parent, QRect(14, 82, 240, 12));
    m_progressPanel->setObjectName(QStringLiteral("PanelProgressKR"));
    m_progressBar = new QWidget(m_progressPanel);
    m_progressBar->setObjectName(QStringLiteral("ShapeProgressKR"));
    m_progressBar->setStyleSheet(QStringLiteral("background: %1;").arg(Accent.name()));
    m_progressBar->setGeometry(0, 0, 0, 12);
    // Hidden means that no transfer runs; ProgressShown reads this very state.
    m_progressPanel->hide();
}

void TReaderPanel::buildData(QWidget *parent)
{
    m_dataPanel = new QWidget(parent);
    m_dataPanel->setObjectName(QStringLiteral("PanelDataKR"));
    m_dataPanel->setGeometry(0, ImageHeight, PanelWidth, PanelHeight - ImageHeight);
    const auto field = [this](const QString &caption, const QString &name, int row, int x, int width,
                              bool shown = true) {
        auto *label = new QLabel(caption, m_dataPanel);
        label->setGeometry(x, 8 + row * 28, 190, 22);
        auto *edit = new QLineEdit(m_dataPanel);
        edit->setObjectName(name);
        edit->setReadOnly(true);
        edit->setGeometry(x + 195, 8 + row * 28, width, 22);
        label->setVisible(shown);
        edit->setVisible(shown);
        return edit;
    };
    m_dtReg = field(QStringLiteral("Дата регистрации"), QStringLiteral("EditDTReg"), 0, 10, 150);
    m_reg = field(QStringLiteral("Регистратор"), QStringLiteral("EditReg"), 1, 10, 300);
    m_guard = field(QStringLiteral("Персонал"), QStringLiteral("EditGuard"), 2, 10, 300);
    // These two share row 3 with the notes and stay hidden, yet showSettings fills them and
    // FieldText can read them.
    m_pathId = field(QStringLiteral("Маршрут"), QStringLiteral("EditPathID"), 3, 10, 60, false);
    m_pathMode = field(QStringLiteral("Режим"), QStringLiteral("EditPathMode"), 3, 260, 40, false);
    auto *noteLabel = new QLabel(QStringLiteral("Заметки"), m_dataPanel);
    noteLabel->setGeometry(10, 8 + 3 * 28, 190, 22);
    m_note = new QPlainTextEdit(m_dataPanel);
    m_note->setObjectName(QStringLiteral("MemoTxt"));
    m_note->setReadOnly(true);
    m_note->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_note->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_note->setGeometry(205, 8 + 3 * 28, 300, 24);
    auto *intervalLabel = new QLabel(QStringLiteral("Минимальный интервал обработки одинаковых событий"), m_dataPanel);
    intervalLabel->setGeometry(10, 8 + 4 * 28, 360, 22);
    m_readInterval = new QLineEdit(m_dataPanel);
    m_readInterval->setObjectName(QStringLiteral("EditReadInterval"));
    m_readInterval->setReadOnly(true);
    m_readInterval->setGeometry(375, 8 + 4 * 28, 50, 22);
    auto *seconds = new QLabel(QStringLiteral("сек."), m_dataPanel);
    seconds->setGeometry(430, 8 + 4 * 28, 40, 22);
    auto *eventsLabel = new QLabel(QStringLiteral("Событий"), m_dataPanel);
    eventsLabel->setGeometry(10, 8 + 5 * 28, 190, 22);
    m_events = new QLineEdit(m_dataPanel);
    m_events->setObjectName(QStringLiteral("EditNEvents"));
    m_events->setReadOnly(true);
    m_events->setGeometry(205, 8 + 5 * 28, 60, 22);
    // Hidden also means that no settings have been read, which makes showReader fetch them.
    m_dataPanel->hide();
}

// Looks for a line edit first, then a memo, then a label, hidden ones included; an unknown name
// gives a null string.
QString TReaderPanel::FieldText(const QString &name) const
{
    if (auto *edit = findChild<QLineEdit *>(name))
        return edit->text();
    if (auto *memo = findChild<QPlainTextEdit *>(name))
        return memo->toPlainText();
    if (auto *label = findChild<QLabel *>(name))
        return label->text();
    return QString();
}

// For the registrar and staff fields the hint holds the key text once nameOwners has put a name in
// the field.
QString TReaderPanel::FieldHint(const QString &name) const
{
    auto *edit = findChild<QLineEdit *>(name);
    return edit ? edit->toolTip() : QString();
}

void TReaderPanel::SetRunning(bool running)
{
    // Starting an active timer would restart its interval, so repeated calls could keep putting
    // off the next tick.
    if (running && !m_timer.isActive())
        m_timer.start();
    else if (!running) {
        m_timer.stop();
        m_gaugeTimer.stop();
    }
}

void TReaderPanel::SetAutoHide(bool on)
{
    // Switching it off restores full opacity at once; switching it on leaves the fade where it
    // stands. The opacity is that of the whole top-level window.
    m_autoHide = on;
    if (!on)
        m_alpha = 255;
    window()->setWindowOpacity(m_alpha / 255.0);
}

// Pointing at the clock button shows the computer's time; a double click on
// the voltage runs the gauge through its range.
bool TReaderPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_setClock && (event->type() == QEvent::Enter || event->type() == QEvent::Leave))
        m_timePC->setVisible(event->type() == QEvent::Enter);
    else if (watched == m_voltage && event->type() == QEvent::MouseButtonDblClick)
        StartGaugeTest();
    // The events are merely watched: the button and the label still receive them.
    return QWidget::eventFilter(watched, event);
}

bool TReaderPanel::mayTouch() { return m_ask.Ask(Closing) == 0; }

// One step of the fade while the window is not in use; true when the window
// was hidden by it.
bool TReaderPanel::fadeStep()
{
    if (!m_autoHide)
        return false;
    QWidget *form = window();
    // Use takes both an active window and the pointer inside it; either one missing lets the fade
    // go on.
    const bool inUse = form->isActiveWindow() && form->rect().contains(form->mapFromGlobal(QCursor::pos()));
    // From 255 the fade takes 55 steps of 1, 20 of 5 and 10 of 10: 85 ticks, about 25 seconds at
    // 300 ms.
    if (inUse)
        m_alpha = 255;
    else if (m_alpha > 200)
        m_alpha -= 1;
    else if (m_alpha > 100)
        m_alpha -= 5;
    else if (m_alpha > 0)
        m_alpha = std::max(0, m_alpha - 10);
    form->setWindowOpacity(m_alpha / 255.0);
    // Only the step that hides the window returns true; a later tick finds it hidden already and
    // goes on to the exchanges.
    if (form->isVisible() && m_alpha == 0) {
        form->hide();
        return true;
    }
    return false;
}

// The host's own cycle holds the line: wait up to ten times 10 ms.
bool TReaderPanel::waitForHost()
{
    if (m_ask.Ask(HostCycle) == 0)
        return true;
    // processEvents below would otherwise deliver further timer ticks and enter Tick again during
    // the wait.
    m_timer.stop();
    for (int i = 0; i < 10 && m_ask.Ask(HostCycle) != 0; ++i) {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 10)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    m_timer.start();
    // Asked once more, since the loop also ends when its ten waits have run out.
    return m_ask.Ask(HostCycle) == 0;
}

void TReaderPanel::Tick(bool direct)
{
    // A transfer in progress is not disturbed by polling, and the fade stands still as well.
    if (ProgressShown())
        return;
    if (fadeStep())
        return;
    // Stops a Tick entered while the exchanges of another one are still running.
    if (m_ticking > 0)
        return;
    // A direct call does not wait for the host's cycle; a timer tick gives up here and leaves the
    // work to the next one.
    if (!direct && !waitForHost())
        return;
    ++m_ticking;
    bool touch = true;
    // From here on GiveLine must follow on both the normal and the exception path, or the host
    // would not get its line back.
    m_ask.Ask(TakeLine);
    try {
        exchanges(touch);
    } catch (...) {
        // The counter has to drop here too, or later ticks would all return at the check above.
        --m_ticking;
        m_ask.Ask(GiveLine);
        throw;
    }
    --m_ticking;
    if (direct && touch && mayTouch())
        update();
    m_ask.Ask(GiveLine);
}

void TReaderPanel::exchanges(bool &touch)
{
    TDA reader = deviceAt(ReaderAddress);
    // This answer picks the branch on each tick, so a reader that comes or goes changes the
    // display at the next one.
    const bool present = TestCom(&reader) != 0;
    // The assignment is meant: it also hands the host's answer to the caller through the
    // reference.
    if (!(touch = mayTouch()))
        return;
    m_noReader->setVisible(!present);
    if (present)
        showReader(touch);
    else
        showNoReader(touch);
}

void TReaderPanel::showNoReader(bool &touch)
{
    m_clockPanel->hide();
    m_batteryPanel->hide();
    // Hiding the data here makes showReader read the settings anew when a reader answers again,
    // even the same one.
    m_dataPanel->hide();
    TDA line = deviceAt(LineDevice);
    int64_t key = 0;
    const bool touched = ScanKey(&line, &key) != 0;
    if (!(touch = mayTouch()))
        return;
    // A key touched to the line is shown in the place of the reader's identity and acknowledged
    // with a beep.
    if (touched) {
        m_identity->setText(GetKeyText(key, -3, 0));
        m_identity->show();
        BeepBlink(&line, 0);
    } else {
        m_identity->hide();
    }
}

void TReaderPanel::showReader(bool &touch)
{
    TDA reader = deviceAt(ReaderAddress);
    TDA line = deviceAt(LineDevice);
    TSN identity{};
    const bool identified = GetSN(&reader, &identity) != 0;
    if (!(touch = mayTouch()))
        return;
    m_identity->setVisible(identified);
    // Each word becomes eight hex digits: 0x1A and 0x2B give 0000001A0000002B. The cast to
    // unsigned keeps a word with its top bit set at eight digits.
    if (identified)
        m_identity->setText(QStringLiteral("%1%2")
                                .arg(uint32_t(identity.SN_l[0]), 8, 16, QLatin1Char('0'))
                                .arg(uint32_t(identity.SN_l[1]), 8, 16, QLatin1Char('0'))
                                .toUpper());
    // The request is carried out here because the line is held now. The flag drops first, so a
    // failure warns once and is not repeated at the next tick; the clock read below then shows the
    // result.
    if (m_clockPending) {
        m_clockPending = false;
        const intptr_t set = m_ask.AskAt(SetDeviceClock, &reader);
        if (set != 0)
            BeepBlink(&line, 0);
        else
            m_dialogs.ShowWarning(QStringLiteral("Ошибка установки часов Korvanel."));
    }
    TDateTime clock = 0;
    const bool clockRead = GetClock(&reader, &clock) != 0;
    if (!(touch = mayTouch()))
        return;
    m_timePC->setText(QTime::currentTime().toString(QStringLiteral("hh:mm:ss")));
    m_clockPanel->setVisible(clockRead);
    if (clockRead) {
        const QDateTime moment = FromTDateTime(clock);
        // A clock value of exactly 0 shows as dashes, not as a date.
        m_time->setText(clock == 0 ? NoValue : moment.toString(QStringLiteral("hh:mm:ss")));
        m_date->setText(clock == 0 ? NoValue : moment.toString(QStringLiteral("dd.MM.yyyy")));
    }
    int32_t mV = 0;
    const bool batteryRead = GetBattery(&reader, &mV) != 0;
    if (!(touch = mayTouch()))
        return;
    m_batteryPanel->setVisible(batteryRead);
    // A running gauge test keeps the display; the measured voltage returns at the first tick after
    // it.
    if (batteryRead && !m_gaugeTimer.isActive())
        ShowBattery(mV);
    const std::array<int32_t, 2> shown{identity.SN_l[0], identity.SN_l[1]};
    // The settings block is read when none is shown or another reader answers, not at every tick.
    // The event count therefore stays as it was at that reading.
    if (m_dataPanel->isHidden() || shown != m_shownReader) {
        TReaderParams block{};
        const bool read = ReadParams(&reader, &block, 0) != 0;
        if (!(touch = mayTouch()))
            return;
        // A failed read hides the panel, which makes the next tick try again; the identity is
        // remembered on success alone.
        m_dataPanel->setVisible(read);
        if (read) {
            m_shownReader = shown;
            showSettings(block);
        }
    }
    // Called at every tick with settings shown, so a name the host could not give yet is asked for
    // again.
    if (!m_dataPanel->isHidden())
        nameOwners();
}

void TReaderPanel::showSettings(const TReaderParams &block)
{
    const QDateTime registered = FromTDateTime(block.DTReg);
    // The date comes from the device as raw bytes and may be no number at all; such a value, an
    // invalid date or 0 leaves the field blank.
    m_dtReg->setText(std::isfinite(block.DTReg) && registered.isValid() && block.DTReg != 0
                         ? registered.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"))
                         : QString());
    m_reg->setText(GetKeyText(keyBytes(block.RegKey), -3, 0));
    // An empty hint tells nameOwners that this field still shows the key text and needs a name.
    m_reg->setToolTip(QString());
    m_registrar = word1to4(block.RegKey);
    const QString guard = GetKeyText(keyBytes(block.GuardKey), -3, 0);
    m_guard->setText(guard);
    m_guard->setToolTip(QString());
    // First and last byte both zero mean a card number in bytes 1 to 4. Otherwise the key's text
    // is turned back into its number and negated: 15 becomes -15, and a negative result becomes 0.
    if (block.GuardKey[0] != 0 || block.GuardKey[7] != 0) {
        const qint64 number = SetKeyText(guard, 3, 0);
        m_staff = number < 0 ? 0 : int(-number); // a key: minus its number
    } else {
        m_staff = word1to4(block.GuardKey); // a card number
    }
    m_pathId->setText(QString::number(block.PathID));
    m_pathMode->setText(QString::number(block.PathMode));
    // The text may fill its array without a closing zero, hence the bounded length.
    m_note->setPlainText(fromWin1251(QByteArray(block.Txt, int(strnlen(block.Txt, sizeof block.Txt)))).left(31));
    m_readInterval->setText(QString::number(block.ReadInterval));
    m_events->setText(QString::number(block.NEvents));
}

// The registrar's and the staff member's names from the host, once: the key
// text moves into the hint.
void TReaderPanel::nameOwners()
{
    if (m_reg->toolTip().isEmpty()) {
        const QString name = m_ask.AskText(UserName, uintptr_t(intptr_t(m_registrar)));
        // A null string means no answer and leaves the key text in place.
        if (!name.isNull()) {
            m_reg->setToolTip(m_reg->text());
            m_reg->setText(name);
        }
    }
    if (m_guard->toolTip().isEmpty()) {
        // The host gets the address of this pair, the owner's number and the reader's address,
        // instead of a plain value.
        const int32_t owner[2] = {m_staff, ReaderAddress};
        const QString name = TDiagAsk::TextAt(m_ask.AskAt(OwnerByNumber, owner));
        if (!name.isNull()) {
            m_guard->setToolTip(m_guard->text());
            m_guard->setText(name);
        }
    }
}

void TReaderPanel::ShowBattery(int mV)
{
    // With the battery panel hidden a voltage is dropped, unless the gauge test is running.
    if (m_batteryPanel->isHidden() && !m_gaugeTimer.isActive())
        return;
    // The panel's 110 pixels less a margin of 5 on either side give the gauge's width of 100.
    m_battery = BatteryLook(mV, m_batteryPanel->width() - 10);
    m_voltage->setText(m_battery.Text);
    m_gauge->look = m_battery;
    m_batteryPanel->update();
}

void TReaderPanel::StartGaugeTest()
{
    // Starts at 1 because 0 is the stop state; a second double click during a run begins it again
    // from the top.
    m_gaugeState = 1;
    m_gaugeTimer.start();
}

// Asks for the panel's own hidden flag, not its visibility: the latter would be false whenever the
// whole window is hidden.
bool TReaderPanel::ProgressShown() const { return !m_progressPanel->isHidden(); }

void TReaderPanel::StepProgress(int n)
{
    // A transfer undoes the fade and brings a hidden window back, so that its progress can be
    // seen.
    if (m_autoHide) {
        m_alpha = 255;
        window()->setWindowOpacity(1.0);
    }
    if (window()->isHidden())
        window()->show();
    // INT_MIN resets the count; other values are added, and a negative one cannot take it below 0.
    if (n == INT_MIN)
        m_progressDone = 0;
    else
        m_progressDone = std::max(0, m_progressDone + n);
    // With a panel of 240 pixels and a total of 500, 125 done fills 60. A total of 0 gives an
    // empty bar instead of a division by zero.
    m_progressFilled = m_progressTotal == 0 ? 0 : int(std::trunc(double(m_progressPanel->width()) * m_progressDone / m_progressTotal));
    m_progressBar->setGeometry(0, 0, m_progressFilled, m_progressPanel->height());
    m_progressPanel->update();
}

void TReaderPanel::TransferProgress(int timeOut)
{
    // INT_MIN ends the transfer. It has to be caught before the negation below, which would
    // overflow on it.
    if (timeOut == INT_MIN) {
        m_progressPanel->hide();
        return;
    }
    // Empties the bar before the panel appears, so the previous transfer's fill is not shown. The
    // total arrives negated: -500 means 500.
    StepProgress(INT_MIN);
    m_progressTotal = -timeOut;
    m_progressPanel->show();
    window()->update();
}
