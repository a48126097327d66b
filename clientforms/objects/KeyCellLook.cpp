/*
 * Sets a key's font and background from USE and STOPCARD; the stop card comes last, so in a cell
 * its red replaces the grey.
 */
#include "KeyCellLook.h"

#include "TDBGridEh.h"

void KeyStateCellParams(TCellParams &params)
{
    const int use = params.value(QStringLiteral("USE")).toInt();
    if (use == 2 || use == 3) {
        params.fontColor = Qt::gray;
        params.font.setStrikeOut(true);
    }
    if (params.value(QStringLiteral("STOPCARD")).toString() == QLatin1String("T")) {
        if (params.column)
            params.fontColor = Qt::red;
        else
            params.background = Qt::red;
    }
}
