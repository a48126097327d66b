#pragma once
#include <QStringList>

#include <functional>

// How a status text joins the list.
enum class TStatusMode
{
    NewLine, // a line of its own
    Append,  // added to the end of the last line
    Replace, // in place of the last line (unless it already reads so)
};

// The status list of a run: what the window shows under "Информация:" and
// what the run log keeps (the same lines, but for the database tools'
// output, which the log keeps as the tool wrote it). After each write the
// listener runs, so that the window repaints and stays responsive during
// long operations.
class TStatusList
{
public:
    void ShowStatus(const QString &text, TStatusMode mode = TStatusMode::NewLine);
    // A line of the backup's or the restore's output: shown in our words
    // (ToolOutputText), logged as it is.
    void ShowToolLine(const QString &line);
    // Puts a line at a position (from 0; past the end: at the end): the
    // outcome of a step above the details that it wrote while it ran.
    void InsertStatus(int line, const QString &text);
    void Clear();
    const QStringList &Lines() const { return m_lines; }
    const QStringList &LogLines() const { return m_logLines; }
    void SetListener(std::function<void()> listener) { m_listener = std::move(listener); }
    const std::function<void()> &Listener() const { return m_listener; }

private:
    QStringList m_lines;
    QStringList m_logLines; // as many as m_lines
    std::function<void()> m_listener;
};
