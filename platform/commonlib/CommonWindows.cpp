/*
 * Moves a window's placement between a TWndPos and named values under a settings key. Loading
 * needs both Left and Top and gives up before touching the caller's structure when either is
 * absent; after that, a missing value leaves the caller's own number in place. Saving stores State
 * for every form, and it is loading that skips it for forms without an ordinary border.
 */
#include "CommonWindows.h"

#include "Reg.h"

namespace {

const QString leftName = QStringLiteral("Left");
const QString topName = QStringLiteral("Top");
const QString widthName = QStringLiteral("Width");
const QString heightName = QStringLiteral("Height");
const QString stateName = QStringLiteral("State");
const QString monitorName = QStringLiteral("Monitor");
const QString keyPreviewName = QStringLiteral("KeyPreview");

int readInt(TReg &reg, const QString &name, int fallback)
{
    return reg.ValueExists(name) ? reg.ReadInteger(name) : fallback;
}

} // namespace

int LoadWndPos(const QString &key, TWndPos &pos, bool sizeable, bool noBorderOrTool)
{
    TReg reg;
    if (!reg.OpenKeyReadOnly(key) || !reg.ValueExists(leftName) || !reg.ValueExists(topName))
        return 1;
    pos.Left = reg.ReadInteger(leftName);
    pos.Top = reg.ReadInteger(topName);
    if (sizeable) {
        // The current size serves as the fallback, so a placement once stored without a size
        // changes only the position.
        pos.Width = readInt(reg, widthName, pos.Width);
        pos.Height = readInt(reg, heightName, pos.Height);
    }
    if (!noBorderOrTool)
        pos.State = readInt(reg, stateName, pos.State);
    pos.Monitor = readInt(reg, monitorName, pos.Monitor);
    if (reg.ValueExists(keyPreviewName))
        pos.KeyPreview = reg.ReadBool(keyPreviewName);
    return 0;
}

void SaveWndPos(const QString &key, const TWndPos &pos, bool sizeable)
{
    TReg reg;
    if (!reg.OpenKey(key, true))
        return;
    reg.WriteInteger(leftName, pos.Left);
    reg.WriteInteger(topName, pos.Top);
    if (sizeable) {
        reg.WriteInteger(widthName, pos.Width);
        reg.WriteInteger(heightName, pos.Height);
    }
    reg.WriteInteger(stateName, pos.State);
    reg.WriteInteger(monitorName, pos.Monitor);
    reg.WriteBool(keyPreviewName, pos.KeyPreview);
}
