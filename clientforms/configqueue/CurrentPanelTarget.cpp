/*
 * Picks the panel that a current-panel command aims at, falling back to the reader on the base
 * when the panel's stored identity does not match the reported one.
 */
#include "CurrentPanelTarget.h"

#include "FTable.h"

namespace {

constexpr int portableReaderPanelType = 11;

} // namespace

TCurrentPanelTarget CurrentPanelTarget(TFTable *panels, const QString &readerIdentity, const QString &readerCaption)
{
    TCurrentPanelTarget target;
    // Without a current row the defaults stand: null id, disabled, type -1.
    if (!panels->isActive() || panels->isEmpty())
        return target;
    const auto field = [panels](const char *name) { return panels->fieldByName(QString::fromLatin1(name)); };
    target.panelType = field("PTYPE")->asInteger();
    target.id = field("ID")->value();
    target.name = field("NAME")->asString();
    target.enabled = field("ADDR")->asInteger() > 0 && field("PAR1")->asInteger() == 0;
    // PAR11 shows the reader's identity in the form the server reports it.
    if (target.panelType == portableReaderPanelType && field("PAR11")->displayText() != readerIdentity) {
        // The null id drops the panel, and the target is enabled whatever its ADDR and PAR1 say.
        target.id = QVariant();
        target.name = readerCaption;
        target.enabled = true;
    }
    return target;
}
