/*
 * Keeps both pointers as given, without owning or checking them.
 */
#include "Rights.h"

TRights::TRights(QObject *action, QObject *origin, QObject *parent)
    : QObject(parent), m_action(action), m_origin(origin)
{
}
