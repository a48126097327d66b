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
// what the run log keeps. After each write the listener runs, so that the
// window repaints and stays responsive during long operations.
class TStatusList
{
public:
    void ShowStatus(const QString &text, TStatusMode mode = TStatusMode::NewLine);
    // Puts a line at a position (from 0; past the end: at the end): the
    // outcome of a step above the details that it wrote while it ran.
    void InsertStatus(int line, const QString &text);
    void Clear();
    const QStringList &Lines() const { return m_lines; }
    void SetListener(std::function<void()> listener) { m_listener = std::move(listener); }
    const std::function<void()> &Listener() const { return m_listener; }

private:
    QStringList m_lines;
    std::function<void()> m_listener;
};
