#include "StatusList.h"

void TStatusList::ShowStatus(const QString &text, TStatusMode mode)
{
    if (m_lines.isEmpty() || mode == TStatusMode::NewLine)
        m_lines << text;
    else if (mode == TStatusMode::Append)
        m_lines.last() += text;
    else if (m_lines.last() != text)
        m_lines.last() = text;
    if (m_listener)
        m_listener();
}

void TStatusList::InsertStatus(int line, const QString &text)
{
    m_lines.insert(qBound(0, line, int(m_lines.size())), text);
    if (m_listener)
        m_listener();
}

void TStatusList::Clear()
{
    m_lines.clear();
    if (m_listener)
        m_listener();
}
