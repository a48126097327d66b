/*
 * Looks in the environment for a named Qt platform or a display, and selects Qt's offscreen
 * platform when it finds neither.
 */
#include "WindowPlatform.h"

#include <QByteArray>
#include <QtGlobal>

bool WindowPlatformAtHand()
{
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY")
           || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

void UseOffscreenPlatformWithoutDisplay()
{
    if (!WindowPlatformAtHand())
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
}
