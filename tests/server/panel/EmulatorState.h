#pragma once
// The emulator's state file ("--state"): what the device commands set in
// the emulated panels, one "<panel> <device> <field>=<value> ..." line each.
#include "ProtocolHarness.h"

#include <QString>
#include <QStringList>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

class EmulatorState
{
public:
    EmulatorState() : m_folder(gardix::testing::uniqueTempFolder("gardix-state")), m_path(m_folder + "/state") {}
    ~EmulatorState() { std::filesystem::remove_all(m_folder); }
    EmulatorState(const EmulatorState &) = delete;
    EmulatorState &operator=(const EmulatorState &) = delete;

    // Emulator arguments with the state switch added.
    std::vector<std::string> with(std::vector<std::string> args) const
    {
        args.insert(args.end(), {"--state", m_path});
        return args;
    }
    QStringList lines() const
    {
        std::ifstream in(m_path);
        std::stringstream text;
        text << in.rdbuf();
        return QString::fromStdString(text.str()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // The line of one device ("1 slot:0"), empty when it was never set.
    QString device(const QString &name) const
    {
        for (const QString &line : lines())
            if (line.startsWith(name + QLatin1Char(' ')))
                return line;
        return {};
    }

private:
    std::string m_folder, m_path;
};
