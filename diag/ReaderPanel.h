#pragma once
// The compact panel of the portable reader: every 300 ms it looks for a
// reader on the line and shows its identity, its clock beside the
// computer's, its battery and its settings; without a reader, the key
// touched to the device. The host's transfers show as a progress strip.
#include "DiagAsk.h"
#include "GXTypes.h"

#include <QColor>
#include <QTimer>
#include <QWidget>

#include <array>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class TDiagDialogs;
class TBatteryGauge;

// How the battery gauge shows a voltage.
struct TBatteryLook
{
    QString Text;
    int Width = 1;
    QColor Color;
    std::array<QColor, 4> Stripes; // factors 0.6, 0.7, 0.8, 0.9: outermost first
};
TBatteryLook BatteryLook(int mV, int clientWidth);

class TReaderPanel : public QWidget
{
    Q_OBJECT
public:
    TReaderPanel(const TDiagAsk &ask, TDiagDialogs &dialogs, QWidget *parent = nullptr);

    // The timer runs exactly in reader mode.
    void SetRunning(bool running);
    bool Running() const { return m_timer.isActive(); }
    // One tick; direct: called by the window (no wait for the host's cycle).
    void Tick(bool direct);
    // The reader whose settings are shown is forgotten: they are read again.
    void ForgetReader() { m_shownReader = {}; }
    void SetAutoHide(bool on);
    void SetClockPending() { m_clockPending = true; }

    void ShowBattery(int mV);
    void StepProgress(int n);
    // The host's transfer: a negative time-out starts a strip of that many
    // steps; the minimum integer hides it.
    void TransferProgress(int timeOut);
    bool ProgressShown() const;
    void StartGaugeTest();

    // What the panel shows, for the window's tests.
    QWidget *DataPanel() const { return m_dataPanel; }
    QWidget *ClockPanel() const { return m_clockPanel; }
    QWidget *BatteryPanel() const { return m_batteryPanel; }
    QLabel *NoReaderLabel() const { return m_noReader; }
    QLabel *IdentityLabel() const { return m_identity; }
    QLabel *VoltageLabel() const { return m_voltage; }
    const TBatteryLook &Battery() const { return m_battery; }
    QString FieldText(const QString &name) const;
    QString FieldHint(const QString &name) const;
    int ProgressWidth() const { return m_progressFilled; }
    int Opacity() const { return m_alpha; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildImage(QWidget *parent);
    void buildData(QWidget *parent);
    bool fadeStep();
    bool waitForHost();
    void exchanges(bool &mayTouch);
    void showNoReader(bool &mayTouch);
    void showReader(bool &mayTouch);
    void showSettings(const TReaderParams &block);
    void nameOwners();
    bool mayTouch();

    const TDiagAsk &m_ask;
    TDiagDialogs &m_dialogs;
    QTimer m_timer;
    QTimer m_gaugeTimer;
    int m_gaugeState = 0;
    int m_ticking = 0;
    bool m_clockPending = false;
    bool m_autoHide = false;
    int m_alpha = 255;
    std::array<int32_t, 2> m_shownReader{};
    int m_registrar = 0;
    int m_staff = 0;
    TBatteryLook m_battery;
    int m_progressDone = 0;
    int m_progressTotal = 0;
    int m_progressFilled = 0;

    QLabel *m_noReader = nullptr;
    QLabel *m_identity = nullptr;
    QWidget *m_clockPanel = nullptr;
    QLabel *m_time = nullptr;
    QLabel *m_date = nullptr;
    QLabel *m_timePC = nullptr;
    QToolButton *m_setClock = nullptr;
    QWidget *m_batteryPanel = nullptr;
    TBatteryGauge *m_gauge = nullptr;
    QLabel *m_voltage = nullptr;
    QWidget *m_progressPanel = nullptr;
    QWidget *m_progressBar = nullptr;
    QWidget *m_dataPanel = nullptr;
    QLineEdit *m_dtReg = nullptr;
    QLineEdit *m_reg = nullptr;
    QLineEdit *m_guard = nullptr;
    QLineEdit *m_pathId = nullptr;
    QLineEdit *m_pathMode = nullptr;
    QPlainTextEdit *m_note = nullptr;
    QLineEdit *m_readInterval = nullptr;
    QLineEdit *m_events = nullptr;

signals:
    void SetClockRequested();
};
