/*
 * Searches the line for panels that answer, and writes addresses and speeds to the devices on it.
 * The setting actions each supply a confirming dialog, an exchange and the two outcome texts, and
 * one common routine runs them between taking and giving back the line. The dialog's choice lives
 * in the calling method and is shared by reference, so the exchange sees what the user entered.
 * After a speed change the host has to move its own line to the same speed, and the action counts
 * as done only if it agrees.
 */
#include "ServiceActions.h"

#include "DeviceConstants.h"
#include "DiagDialogs.h"
#include "DiagFormat.h"
#include "Gardix.h"
#include "LineDevices.h"

namespace {

using namespace DiagRequest;

// As a target this address reaches whatever is listening, which is why the dialogs ask for other
// panels to be disconnected when one panel's own address is unknown.
constexpr int AllDevices = 255;
// The kind tells WriteParams what its second argument points to: a TDIP pair of speeds for
// KindLine, a TDA for KindAddress. The two have to be changed together.
constexpr uint8_t KindLine = 2, KindAddress = 3;
constexpr int TcpLine = 2;
constexpr int ConnectionSegmented = 4, ConnectionSecond = 5;

const QString CRLF = QStringLiteral("\r\n");

// The speed and address actions act on serial lines (types 4 and 5).
TDA deviceAt(int address) { return PanelDA(address, 0); }

// One block carries both port speeds. The callers fill in the port they mean and pass 0 for the
// other.
bool writeSpeeds(int address, uint32_t rs232, uint32_t rs485)
{
    TDA da = deviceAt(address);
    TDIP dip{rs232, rs485};
    return WriteParams(&da, &dip, KindLine) != 0;
}

} // namespace

QList<int> ServiceSpeeds()
{
    QList<int> speeds;
    // The first and last entries of the table are left out. Writing the test as i + 1 < size
    // avoids the wrap-around that size - 1 would give on an empty table. The dialogs take the
    // first speed of this list, so the table needs at least three entries.
    for (size_t i = 1; i + 1 < gardix::device::SpeedTable.size(); ++i)
        speeds << int(gardix::device::SpeedTable[i]);
    return speeds;
}

// Returns the addresses that answered, in ascending order. A stop request ends the search early
// and still returns those found so far.
std::vector<int> TServiceActions::Search(int connectionType)
{
    std::vector<int> found;
    m_ask.Ask(TakeLine);
    // The destructor gives the line back on each way out: the normal end, a stop, or an exception
    // from a call in the loop.
    struct GiveBack
    {
        const TDiagAsk &ask;
        ~GiveBack() { ask.Ask(GiveLine); }
    } giveBack{m_ask};
    const int first = connectionType == TcpLine ? 128 : 1;
    const int last = connectionType == TcpLine ? 511 : 127;
    const QString attempt = QStringLiteral("Попытка опроса панели с адресом");
    for (int address = first; address <= last; ++address) {
        // Multiples of 128 are not tried. On a TCP line that leaves out 128, 256 and 384, so 381
        // of the 384 addresses in the range are polled; the serial range 1 to 127 contains none.
        if (address % 128 == 0)
            continue;
        if (m_ask.Ask(Pending) != 0)
            break;
        m_status(QStringLiteral("%1 %2...").arg(attempt, AddressText(address)));
        TDA da = PanelDA(address, connectionType);
        if (TestCom(&da))
            found.push_back(address);
    }
    return found;
}

// texts is a reference on purpose: the speed actions fill in their texts inside confirm, after
// this call has begun, and finish reads them at the end. A copy taken on entry would show empty
// messages.
void TServiceActions::run(const std::function<bool()> &confirm, const std::function<bool()> &exchange,
                          const Texts &texts)
{
    Result result = Result::NotTried;
    // The line is given back and the status cleared before the message box opens, while exclusive
    // mode lasts until it is closed. A refused confirmation leaves NotTried and shows nothing.
    const auto finish = [&] {
        m_ask.Ask(GiveLine);
        m_status(QString());
        if (result == Result::Failed)
            m_dialogs.ShowError(texts.failed);
        else if (result == Result::Done)
            m_dialogs.ShowInformation(texts.done);
        m_ask.Ask(EndExclusive);
    };
    m_ask.Ask(TakeLine);
    try {
        if (confirm()) {
            m_ask.Ask(BeginExclusive);
            // Failed is assumed until the exchange succeeds, so an exception is reported as a
            // failure too before it is passed on.
            result = Result::Failed;
            if (exchange()) {
                // The panels are reread only after a successful exchange, when the settings the
                // host holds may no longer match the devices.
                m_ask.Ask(RereadPanels);
                result = Result::Done;
            }
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

// current is where the command is sent, target is what the device is to become; the new address
// travels as a TDA of its own.
bool TServiceActions::writeAddress(int current, int target)
{
    TDA da = deviceAt(current);
    TDA newAddress = deviceAt(target);
    return WriteParams(&da, &newAddress, KindAddress) != 0;
}

// Address 0 is the controller itself, as the status texts of the callers show; other addresses are
// panels behind it.
bool TServiceActions::writeNetSpeed(int address, int speed) { return writeSpeeds(address, 0, uint32_t(speed)); }

bool TServiceActions::writeSerialSpeed(int speed) { return writeSpeeds(0, uint32_t(speed), 0); }

// The host switches its own line to the new speed; only 0 accepts it.
bool TServiceActions::accepted(char request, int speed) const { return m_ask.AskValue(request, speed) == 0; }

void TServiceActions::SetAddress(int address, const QString &name)
{
    // Starts with the panel's present address as known. The dialog may change it, and exchange
    // reads the result through the same variable.
    TAddressChoice choice{true, address};
    const auto confirm = [&] {
        return m_dialogs.ConfirmAddress(QStringLiteral("Установить адрес панели..."),
                                        QStringLiteral("Для %1 установить адрес = %2h ?").arg(name, Hex2(address)),
                                        QStringLiteral("В данном случае для инициализации адреса отключите все другие панели!"),
                                        choice);
    };
    const auto exchange = [&] {
        m_status(QStringLiteral("Попытка установить адрес = %1h для %2...").arg(Hex2(address), name));
        // If the user doesn't know the present address, the command goes to all devices, so every
        // connected panel would take the new address. Hence the dialog's request to disconnect the
        // others.
        return writeAddress(choice.Known ? choice.Address : AllDevices, address);
    };
    run(confirm, exchange,
        {QStringLiteral("Адрес = %1h для %2 установить не удалось.").arg(Hex2(address), name),
         QStringLiteral("Адрес = %1h для %2 успешно установлен.").arg(Hex2(address), name)});
}

void TServiceActions::SetSegment(int address, const QString &name)
{
    // The segment is bits 5 to 7 of the address; the lower five bits are those set with DIP1 to
    // DIP5. Address 101 is 3 * 32 + 5: shifted right by 5 it gives 3, so segment 3 is written. For
    // 357 the shift gives 11, and the mask brings it to 3 again.
    const int segment = (address >> 5) & 7;
    const auto confirm = [&] {
        return m_dialogs.ConfirmSegment(
            QStringLiteral("Установить адрес сегмента..."),
            QStringLiteral("Для %1 установить адрес сегмента = %2 ?").arg(name).arg(segment) + CRLF + CRLF
                + QStringLiteral("Для инициализации установите DIP-переключатели адреса панели (DIP1-DIP5)") + CRLF
                + QStringLiteral("в положение ON и нажмите кнопку сброса у панели."));
    };
    const auto exchange = [&] {
        m_status(QStringLiteral("Попытка установить адрес сегмента = %1 для %2...").arg(segment).arg(name));
        // The segment number itself is sent as the new address, to all devices, after the user has
        // put the panel's switches in the position the dialog asks for.
        return writeAddress(AllDevices, segment);
    };
    run(confirm, exchange,
        {QStringLiteral("Адрес сегмента = %1 для %2 установить не удалось.").arg(segment).arg(name) + CRLF + CRLF
             + QStringLiteral("Проверьте положение DIP-переключателей адреса панели (DIP1-DIP5)") + CRLF
             + QStringLiteral("и нажмите кнопку сброса у панели."),
         QStringLiteral("Адрес сегмента = %1 для %2 успешно установлен.").arg(segment).arg(name) + CRLF + CRLF
             + QStringLiteral("Установите рабочий адрес панели с помощью DIP-переключателей адреса (DIP1-DIP5)")
             + CRLF + QStringLiteral("и нажмите кнопку сброса у панели.")});
}

void TServiceActions::SetSpeedRS232(const QString &name)
{
    TSpeedChoice choice{ServiceSpeeds().first(), false};
    Texts texts; // they name the speed chosen in the dialog
    const auto confirm = [&] {
        const bool go = m_dialogs.ConfirmSpeed(QStringLiteral("Установить скорость COM-порта (порт RS-232)..."),
                                               QStringLiteral("Для %1 установить скорость COM-порта ?").arg(name),
                                               QStringLiteral("Скорость COM-порта"), TAllPanelsOption::Hidden, choice);
        // Built after the dialog has returned, because only then does choice hold the chosen
        // speed.
        const QString what = QStringLiteral("Скорость COM-порта = %1 (бод) для %2").arg(choice.Speed).arg(name);
        texts = {what + QStringLiteral(" установить не удалось."), what + QStringLiteral(" успешно установлена.")};
        return go;
    };
    const auto exchange = [&] {
        m_status(QStringLiteral("Попытка установить скорость COM-порта = %1 (бод) для %2...").arg(choice.Speed).arg(name));
        // The order matters: the device is written at the old speed, and the host is asked to
        // switch only if that succeeded. Switching first would leave the host unable to reach the
        // device.
        return writeSerialSpeed(choice.Speed) && accepted(SerialSpeedSet, choice.Speed);
    };
    run(confirm, exchange, texts);
}

TServiceActions::Texts TServiceActions::netSpeedTexts(int speed, const QString &name)
{
    const QString what = QStringLiteral("Скорость сети = %1 (бод) для %2").arg(speed).arg(name);
    return {what + QStringLiteral(" установить не удалось."), what + QStringLiteral(" успешно установлена.")};
}

void TServiceActions::SetControllerNetSpeed(const QString &name, int connectionType)
{
    // The connection type decides whether the dialog offers to include the panels, and with which
    // preset. choice starts with the matching value, so the box and the variable agree when the
    // dialog opens.
    const TAllPanelsOption option = connectionType == ConnectionSegmented ? TAllPanelsOption::OnlyControllerFixed
                                    : connectionType == ConnectionSecond  ? TAllPanelsOption::AllChecked
                                                                          : TAllPanelsOption::NoneChecked;
    TSpeedChoice choice{ServiceSpeeds().first(), option == TAllPanelsOption::AllChecked};
    Texts texts;
    const auto confirm = [&] {
        const bool go = m_dialogs.ConfirmSpeed(QStringLiteral("Установить скорость сети (порт RS-485)..."),
                                               QStringLiteral("Для %1 установить скорость сети ?").arg(name),
                                               QStringLiteral("Скорость сети"), option, choice);
        texts = netSpeedTexts(choice.Speed, name);
        return go;
    };
    const auto exchange = [&] {
        if (choice.AllPanels) {
            // Every panel still listening at some speed q is moved to the
            // chosen one; what fails here decides nothing.
            for (int q : ServiceSpeeds()) {
                m_status(QStringLiteral("Попытка установить скорость сети = %1 (бод) для всех панелей на скорости %2 (бод)...")
                             .arg(choice.Speed)
                             .arg(q));
                // The controller has to run at speed q itself before panels at q can hear it; only
                // then is the new speed sent to all of them. If the controller doesn't accept q,
                // the broadcast is skipped.
                if (writeNetSpeed(0, q))
                    writeNetSpeed(AllDevices, choice.Speed);
            }
        }
        m_status(QStringLiteral("Попытка установить скорость сети = %1 (бод) для %2...").arg(choice.Speed).arg(name));
        // The loop leaves the controller at a trial speed, so it is set to the chosen one here in
        // any case. This write and the host's answer decide the result.
        return writeNetSpeed(0, choice.Speed) && accepted(NetSpeedSet, choice.Speed);
    };
    run(confirm, exchange, texts);
}

void TServiceActions::SetPanelNetSpeed(int address, const QString &name, int netSpeed)
{
    TAddressChoice choice{true, address};
    const auto confirm = [&] {
        return m_dialogs.ConfirmAddress(QStringLiteral("Установить скорость сети (порт RS-485)..."),
                                        QStringLiteral("Для %1 установить скорость сети = %2 (бод) ?").arg(name).arg(netSpeed),
                                        QStringLiteral("В данном случае для инициализации скорости отключите все другие панели!"),
                                        choice);
    };
    const auto exchange = [&] {
        // An unknown address turns into a command to all devices, as in SetAddress, with the same
        // need to disconnect the other panels.
        const int current = choice.Known ? choice.Address : AllDevices;
        for (int q : ServiceSpeeds()) {
            m_status(QStringLiteral("Попытка установить скорость сети = %1 (бод) для %2 на скорости %3 (бод)...")
                         .arg(netSpeed)
                         .arg(name)
                         .arg(q));
            // The panel's present speed isn't known, so the controller is moved through the speeds
            // until the panel takes the new one. The first success ends the loop, because the
            // panel has then left speed q.
            if (writeNetSpeed(0, q) && writeNetSpeed(current, netSpeed))
                break;
        }
        m_status(QStringLiteral("Попытка установить скорость сети = %1 (бод) для контроллера...").arg(netSpeed));
        // Brings the controller from the last speed tried to the new one, so that it and the panel
        // can talk again, and then has the host follow.
        return writeNetSpeed(0, netSpeed) && accepted(NetSpeedSet, netSpeed);
    };
    run(confirm, exchange, netSpeedTexts(netSpeed, name));
}
