#pragma once
#include <QStatusBar>

class QLabel;

// A status bar of numbered text panels (0: messages, 1: status, 2: database...).
class StatusBarPanels : public QStatusBar
{
    Q_OBJECT
public:
    explicit StatusBarPanels(int panels, QWidget *parent = nullptr);
    int panelCount() const { return int(m_panels.size()); }
    QString panelText(int index) const;
    void setPanelText(int index, const QString &text);

private:
    QList<QLabel *> m_panels;
};
