/*
 * Keeps two parallel lists, the shown lines and the logged ones, in step: each write changes both
 * at the same position, then runs the listener if one is set.
 */
#include "StatusList.h"

#include "ToolOutputText.h"

void TStatusList::ShowStatus(const QString &text, TStatusMode mode)
{
    // An empty list takes the text as a new line whatever the mode, because last() needs an
    // element.
    if (m_lines.isEmpty() || mode == TStatusMode::NewLine) {
        m_lines << text;
        m_logLines << text;
    } else if (mode == TStatusMode::Append) {
        m_lines.last() += text;
        m_logLines.last() += text;
    } else if (m_lines.last() != text) {
        m_lines.last() = text;
        m_logLines.last() = text;
    }
    if (m_listener)
        m_listener();
}

void TStatusList::ShowToolLine(const QString &line)
{
    m_lines << ToolOutputText(line);
    m_logLines << line;
    if (m_listener)
        m_listener();
}

void TStatusList::InsertStatus(int line, const QString &text)
{
    // With three lines, position 9 becomes 3 (the end) and -1 becomes 0.
    const int at = qBound(0, line, int(m_lines.size()));
    m_lines.insert(at, text);
    m_logLines.insert(at, text);
    if (m_listener)
        m_listener();
}

void TStatusList::Clear()
{
    m_lines.clear();
    m_logLines.clear();
    if (m_listener)
        m_listener();
}
