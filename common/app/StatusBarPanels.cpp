/*
 * Builds a status bar from a row of labels; reads and writes outside the row's range are ignored,
 * reads giving an empty text.
 */
#include "StatusBarPanels.h"

#include <QLabel>

StatusBarPanels::StatusBarPanels(int panels, QWidget *parent) : QStatusBar(parent)
{
    setSizeGripEnabled(false);
    for (int i = 0; i < panels; ++i) {
        auto *label = new QLabel(this);
        label->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        m_panels << label;
        if (i == 0)
            addWidget(label, 1);
        else
            addPermanentWidget(label);
    }
}

QString StatusBarPanels::panelText(int index) const
{
    return index >= 0 && index < m_panels.size() ? m_panels[index]->text() : QString();
}

void StatusBarPanels::setPanelText(int index, const QString &text)
{
    if (index < 0 || index >= m_panels.size())
        return;
    m_panels[index]->setText(text);
    // Painted at once, so the text appears even while long work keeps the event loop from running.
    if (isVisible())
        m_panels[index]->repaint();
}
