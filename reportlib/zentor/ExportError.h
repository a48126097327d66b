#pragma once
#include <QString>

#include <stdexcept>

// A failure of the export that the user should read about: the host is told
// its text through its status line before the export answers 0.
class ExportError : public std::runtime_error
{
public:
    explicit ExportError(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString &text() const { return m_text; }

private:
    QString m_text;
};

// The host asked the export to stop (the user cancelled or the program is
// ending): the export answers 0 and asks nothing more.
class ExportCancelled : public std::exception
{
public:
    const char *what() const noexcept override { return "export cancelled by the host"; }
};
