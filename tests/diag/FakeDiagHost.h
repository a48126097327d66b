#pragma once
// A host for the diagnostics library's tests: answers the one-letter
// requests from a table (or a function), keeps its texts alive, and records
// which requests came, in order.
#include "DiagAsk.h"
#include "DiagDialogs.h"
#include "Win1251.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <map>
#include <string>

class FakeDiagHost
{
public:
    // Answers for one code: a fixed number, or a text.
    std::map<char, intptr_t> numbers;
    std::map<char, QString> texts;
    // Panels by their index for 'n' and 'N'; 'n' answers -1 past the last.
    std::map<int, QString> panels;
    int slotCount = 0;
    // Decides any request the tables do not hold (default 0).
    std::function<intptr_t(char, uintptr_t)> answer;
    // Codes that are not recorded (asked too often to compare).
    std::string quiet = "-";

    std::string asked;
    std::deque<QByteArray> kept;

    TDiagAsk Ask() { return TDiagAsk(&FakeDiagHost::callBack, reinterpret_cast<intptr_t>(this)); }

    intptr_t text(const QString &value)
    {
        kept.push_back(toWin1251(value));
        return reinterpret_cast<intptr_t>(kept.back().constData());
    }

    intptr_t respond(char code, uintptr_t info)
    {
        if (quiet.find(code) == std::string::npos)
            asked += code;
        if (answer)
            if (intptr_t value = answer(code, info))
                return value;
        const auto index = static_cast<intptr_t>(info);
        if (code == 'n') {
            if (index >= slotCount)
                return -1;
            auto found = panels.find(int(index));
            return found == panels.end() ? 0 : text(found->second);
        }
        if (code == 'N') {
            auto found = panels.find(int(index));
            return found == panels.end() ? 0 : text(found->second);
        }
        if (auto found = texts.find(code); found != texts.end())
            return text(found->second);
        if (auto found = numbers.find(code); found != numbers.end())
            return found->second;
        return 0;
    }

    static intptr_t callBack(void *, uintptr_t lpInfo, intptr_t lParam, intptr_t lpData)
    {
        return reinterpret_cast<FakeDiagHost *>(lpData)->respond(char(lParam), lpInfo);
    }
};

// Dialogs answered from a script; every message is kept.
class ScriptedDialogs : public TDiagDialogs
{
public:
    bool confirm = true;
    TAddressChoice address{true, -1}; // Address -1: keep the one offered
    int speed = 0;                    // 0: keep the one offered
    bool allPanels = false;
    bool keepAllPanels = true;
    QString file;
    bool open = false;
    QStringList messages; // "error: ...", "information: ...", "warning: ...", "question: ..."
    QStringList confirmations;

    bool ConfirmAddress(const QString &, const QString &question, const QString &, TAddressChoice &choice) override
    {
        confirmations << question;
        choice.Known = address.Known;
        if (address.Address >= 0)
            choice.Address = address.Address;
        return confirm;
    }
    bool ConfirmSpeed(const QString &, const QString &question, const QString &, TAllPanelsOption option,
                      TSpeedChoice &choice) override
    {
        confirmations << question;
        offered = option;
        if (speed)
            choice.Speed = speed;
        if (!keepAllPanels)
            choice.AllPanels = allPanels;
        return confirm;
    }
    bool ConfirmSegment(const QString &, const QString &text) override
    {
        confirmations << text;
        return confirm;
    }
    void ShowError(const QString &text) override { messages << QStringLiteral("error: ") + text; }
    void ShowInformation(const QString &text) override { messages << QStringLiteral("information: ") + text; }
    void ShowWarning(const QString &text) override { messages << QStringLiteral("warning: ") + text; }
    bool AskYesNo(const QString &text) override
    {
        messages << QStringLiteral("question: ") + text;
        return open;
    }
    QString ChooseSaveFile(const QString &) override { return file; }
    void OpenDocument(const QString &) override {}

    TAllPanelsOption offered = TAllPanelsOption::Hidden;
};
