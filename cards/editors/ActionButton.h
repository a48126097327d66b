#pragma once
#include <QAction>
#include <QPushButton>

// A push button that runs the action and follows its enabled state (a tool
// button beside an edit would be taken for the edit's picker).
inline QPushButton *ActionButton(QAction *action)
{
    auto *button = new QPushButton(QString(action->text()).remove(QLatin1Char('&')));
    button->setObjectName(QStringLiteral("Button") + action->objectName().mid(6));
    button->setEnabled(action->isEnabled());
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
    QObject::connect(action, &QAction::changed, button, [button, action] { button->setEnabled(action->isEnabled()); });
    return button;
}
