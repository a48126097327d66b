/*
 * Builds the settings key of a grid from object names and the user id.
 */
#include "GridRegKey.h"

#include "AppState.h"
#include "TDBGridEh.h"

QString GridRegKey(const TDBGridEh *grid)
{
    const QString key = AppRegKey + '\\' + grid->window()->objectName() + '\\' + QString::number(CurrentUserID) + '\\'
                        + grid->objectName();
    // AppRegKey may already begin with a backslash, which must not be doubled.
    return key.startsWith('\\') ? key : '\\' + key;
}
