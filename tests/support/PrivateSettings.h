#pragma once
#include <QStandardPaths>
#include <QTemporaryDir>

// The settings, data and cache folders of one test case, apart from every
// other case running at the same time: the settings files are the user's own
// otherwise, and parallel cases would overwrite each other's.
class PrivateSettings
{
public:
    PrivateSettings()
    {
        QStandardPaths::setTestModeEnabled(false);
        for (const char *variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            qputenv(variable, QFile::encodeName(m_dir.path() + '/' + variable));
    }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};
