#pragma once
// The dialogs of the service actions and the file saves, behind one face so
// that the actions run the same with the real windows and under a test's
// scripted answers.
#include <QList>
#include <QString>

#include <memory>

class QWidget;

// The address group of the address and panel-speed dialogs: the panel's
// address is known (and edited) or not (all panels are reached at once).
struct TAddressChoice
{
    bool Known = true;
    int Address = 0;
};

// Which of the two radio buttons of the controller's network-speed dialog
// is offered and checked.
enum class TAllPanelsOption { Hidden, NoneChecked, AllChecked, OnlyControllerFixed };

struct TSpeedChoice
{
    int Speed = 0;
    bool AllPanels = false;
};

class TDiagDialogs
{
public:
    virtual ~TDiagDialogs() = default;
    // Confirmations: false when cancelled.
    virtual bool ConfirmAddress(const QString &caption, const QString &question, const QString &warning,
                                TAddressChoice &choice) = 0;
    virtual bool ConfirmSpeed(const QString &caption, const QString &question, const QString &group,
                              TAllPanelsOption option, TSpeedChoice &choice) = 0;
    virtual bool ConfirmSegment(const QString &caption, const QString &text) = 0;
    virtual void ShowError(const QString &text) = 0;
    virtual void ShowInformation(const QString &text) = 0;
    virtual void ShowWarning(const QString &text) = 0;
    virtual bool AskYesNo(const QString &text) = 0;
    // The file to save into; empty when cancelled.
    virtual QString ChooseSaveFile(const QString &title) = 0;
    virtual void OpenDocument(const QString &path) = 0;
};

// The real dialogs, owned by the window.
std::unique_ptr<TDiagDialogs> MakeWindowDialogs(QWidget *window);

// The line speeds the speed actions offer and try, fastest first: the
// protocol's speed table without its first and last entries.
QList<int> ServiceSpeeds();
