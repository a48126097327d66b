#pragma once
#include <QObject>

// A rights question from the table tools to the form that owns a grid: may
// `action` run for `origin` (the object that asked)? The form answers through its close-query
// handler, recognising the question by this class.
class TRights : public QObject
{
    Q_OBJECT
public:
    TRights(QObject *action, QObject *origin, QObject *parent = nullptr);

    QObject *action() const { return m_action; }
    QObject *origin() const { return m_origin; }

private:
    QObject *m_action;
    QObject *m_origin;
};
