/*
 * Asks whether to end the programs of the system and, on OK, posts the request, all from the
 * constructor. A Choice starts with its defaults, takes over the stored values, is edited in ask,
 * and is then saved and turned into the arguments of the request. Tag stays 0 on each early return
 * and becomes 1 only after the request was posted.
 */
#include "FormCloseApps.h"

#include "AppState.h"
#include "CloseAppsRequest.h"
#include "CommonTime.h"
#include "CommonValues.h"
#include "DM.h"
#include "Dialogs.h"
#include "Reg.h"
#include "WaitCursor.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QScopeGuard>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// The database manager asks before its own exclusive work: it never ends
// itself through the request.
constexpr int databaseManagerApp = 13;

constexpr int pickerIndent = 16;

// Loading and saving share these names; a renamed one no longer finds what users have stored.
const QString restartValue = QStringLiteral("bRestart");
const QString delayValue = QStringLiteral("tRestart");
const QString closeSelfValue = QStringLiteral("bCloseSelf");

} // namespace

TFormCloseApps::TFormCloseApps(TDM &dm, QWidget *parent)
{
    if (!dm.Database.isConnected()) {
        ShowMessageDlg(QStringLiteral("Не выполнено подключение к базе данных!\r\n"
                                      "Завершение работы приложений невозможно."),
                       QMessageBox::Warning, QMessageBox::Ok);
        return;
    }
    // Decided once and passed to every step, so that loading, asking, saving and posting agree on
    // whether closeSelf counts.
    const bool closeSelfOffered = AppIndex != databaseManagerApp;
    Choice choice;
    loadChoice(choice, closeSelfOffered);
    if (!ask(choice, closeSelfOffered, parent))
        return;
    // Saved before posting, so the operator's choice is kept even when the request is refused.
    saveChoice(choice, closeSelfOffered);
    // No restart is -1 rather than 0, because 00:00:00 is a delay the time edit can hold; the
    // default 00:01:00 gives 60000.
    const int delayMs = choice.restart ? GetMilliseconds(choice.delay) : -1;
    if (!PostCloseAppsRequest(dm, delayMs, closeSelfOffered && choice.closeSelf)) {
        ShowNoRightMessage();
        return;
    }
    Tag = 1;
}

bool TFormCloseApps::ask(Choice &choice, bool closeSelfOffered, QWidget *parent)
{
    BeginGray();
    // Takes the overlay away on every way out of the function; declared before the box, it runs
    // after the box has been destroyed.
    const auto ungray = qScopeGuard([] { EndGray(); });
    const auto box = CreateAppMessageDialog(QStringLiteral("Завершить работу приложений комплекса ?"),
                                            QMessageBox::Question, QMessageBox::Ok | QMessageBox::Cancel,
                                            QMessageBox::NoButton, parent);
    box->setWindowTitle(closeSelfOffered ? QStringLiteral("Закрыть приложения комплекса")
                                         : QStringLiteral("Необходимо закрыть приложения комплекса"));

    auto *group = new QGroupBox(QStringLiteral("Параметры завершения"));
    group->setObjectName(QStringLiteral("GroupBoxRestart"));
    auto *restart = new QCheckBox(QStringLiteral("Перезапустить приложения через:"), group);
    restart->setObjectName(QStringLiteral("CheckBoxRestart"));
    restart->setChecked(choice.restart);
    auto *delay = new QTimeEdit(choice.delay, group);
    delay->setObjectName(QStringLiteral("TimePickerRestart"));
    delay->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    auto *closeSelf = new QCheckBox(QStringLiteral("Завершать данное приложение"), group);
    closeSelf->setObjectName(QStringLiteral("CheckBoxCloseSelf"));
    // When not offered, the box is shown unticked and disabled instead of being left out.
    closeSelf->setChecked(closeSelfOffered && choice.closeSelf);
    closeSelf->setEnabled(closeSelfOffered);

    auto *layout = new QVBoxLayout(group);
    layout->addWidget(restart);
    auto *pickerRow = new QHBoxLayout;
    pickerRow->setContentsMargins(pickerIndent, 0, 0, 0);
    pickerRow->addWidget(delay);
    pickerRow->addStretch();
    layout->addLayout(pickerRow);
    layout->addWidget(closeSelf);
    PlaceUnderPrompt(*box, group);

    if (ShowFormModal(box.get(), 0) != QMessageBox::Ok)
        return false;
    // Written only after OK, so a cancelled dialog leaves the caller's choice as it was.
    choice.restart = restart->isChecked();
    choice.delay = delay->time();
    choice.closeSelf = closeSelf->isChecked();
    return true;
}

QString TFormCloseApps::settingsKey()
{
    // The leading backslash makes the path count from the root of the store; the user id keeps
    // each operator's choices apart.
    return QLatin1Char('\\') + MakePath(AppRegKey, QString(), QString(), true, CurrentUserID);
}

void TFormCloseApps::loadChoice(Choice &choice, bool closeSelfOffered)
{
    TReg reg;
    // Without a key to open, the choice keeps the values it came with, which are the defaults of
    // the struct.
    if (!reg.OpenKey(settingsKey(), false))
        return;
    ReadIfStored(reg, restartValue, &TReg::ReadBool, choice.restart);
    ReadIfStored(reg, delayValue, &TReg::ReadTime, choice.delay);
    if (closeSelfOffered)
        ReadIfStored(reg, closeSelfValue, &TReg::ReadBool, choice.closeSelf);
}

void TFormCloseApps::saveChoice(const Choice &choice, bool closeSelfOffered)
{
    TReg reg;
    if (!reg.OpenKey(settingsKey(), true))
        return;
    reg.WriteBool(restartValue, choice.restart);
    reg.WriteTime(delayValue, choice.delay);
    // When not offered, closeSelf only holds the unticked state of the disabled box, which must
    // not replace a stored choice.
    if (closeSelfOffered)
        reg.WriteBool(closeSelfValue, choice.closeSelf);
}
