#pragma once
#include "DiagExports.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <array>


class TDiagHost;

// While the diagnostics window uses the line on its own ('{' ... '}'), the
// program-wide flag is set; Esc clears it so that the window's loop stops.
// The brackets nest: a refresh of the window's tree that the host asks for
// while a save runs brackets its own work inside the save's, and its end
// does not end the save's.
bool IsDiagExclusive();

// The server's answers to the diagnostics window's one-letter requests.
// Texts are handed out as Windows-1251 copies that stay valid for the next
// 16 texts; dates as date-time values valid for the next 16 dates.
class TDiagCallback : public QObject
{
    Q_OBJECT
public:
    explicit TDiagCallback(TDiagHost &host, QObject *parent = nullptr);
    // An exclusive use still open is ended.
    ~TDiagCallback() override;

    // The window disabled during an exclusive use (the main form).
    void SetMainWindow(QWidget *window) { m_mainWindow = window; }

    intptr_t Answer(char letter, uintptr_t lpInfo);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void beginExclusive();
    void endExclusive();
    void closeExclusive();
    intptr_t answerPanel(char letter, uintptr_t lpInfo);
    intptr_t answerOtherPanel(int index);
    intptr_t answerKey(char letter, uintptr_t lpInfo);
    intptr_t answerShortName(uintptr_t lpInfo);
    intptr_t text(const QString &value);
    intptr_t textOrNil(const QString &value) { return value.isNull() ? 0 : text(value); }
    intptr_t date(const class QDateTime &value);

    TDiagHost &m_host;
    QPointer<QWidget> m_mainWindow;
    int m_brackets = 0; // open '{' without their '}'
    QStringList m_otherPanels;
    std::array<QByteArray, 16> m_texts;
    std::array<double, 16> m_dates{};
    int m_nextText = 0;
    int m_nextDate = 0;
};
