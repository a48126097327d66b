#pragma once
#include <QString>
#include <QVariant>

class TFTable;

// What the current-panel variants of writing and reading ("В ...", "Из ...")
// aim at: the current panel, enabled while it has an address and is active.
// A portable reader whose identity is not the one a server reported on this
// computer's base is not there to be written: the command then goes to
// whichever reader stands on the base (no panel ID), named by the reader's
// caption.
struct TCurrentPanelTarget
{
    QVariant id; // panel ID; null: no panel, or the reader on the base
    QString name;
    bool enabled = false;
    int panelType = -1; // -1 without a current panel
};

// readerIdentity: 16 hexadecimal digits, empty when no reader stands on the base.
TCurrentPanelTarget CurrentPanelTarget(TFTable *panels, const QString &readerIdentity, const QString &readerCaption);
