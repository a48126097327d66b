/*
 * Passes questions to the main form's FormCloseQuery, falling back to the caller's default answer.
 */
#include "HostQuestion.h"

#include "AppLifecycle.h"

bool HasHostHandler()
{
    return MainForm() && !MainForm()->closeQueryRemoved();
}

bool AskHost(QObject *sender, bool canClose)
{
    if (HasHostHandler())
        MainForm()->FormCloseQuery(sender, canClose);
    return canClose;
}
