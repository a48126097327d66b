#pragma once
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The choices the hardware pages offer in their lists: the panel models a
// controller kind takes, the ports, formats and modes a panel model has, and
// the modes of a link by the kind of the linked device. Texts are the
// Common library's names, which the data module turns back into codes.

// Panel models of the panel page's type list under a controller kind;
// accessShown: the access models whose add actions are shown (a VMNET line
// offers only those beside its own model). None: the list stays as it is.
std::optional<QList<int>> PanelTypeChoices(int ctype, const QSet<int> &accessShown);

// The lists of the device pages for a panel model, by the name of the list
// (DBComboBoxReader, DBComboBoxIn, DBComboBoxOut, DBComboBoxButton,
// DBComboBoxShleif, DBComboBoxPyronix, DBComboBoxKeyFormat,
// DBComboBoxReaderMode, DBComboBoxAPBReader, DBComboBoxConfirmReader,
// DBComboBoxRTEReader, DBComboBoxShleifType,
// DBComboBoxPyronixType). A list the model does not name stays as it is.
QHash<QString, QStringList> DevicePageLists(int ptype);

// The time zones a controller's clock may keep (its "Часовой пояс").
QStringList ControllerTimeZoneNames();

// The modes a link offers for a linked device of the kind (7 for the video
// grid, 8 for the weighing grid), in their order, and the mode a link in
// edit takes (none: it keeps its own).
struct TLinkModes
{
    QList<int> codes;
    std::optional<int> setMode;
};
// linkedKind: the linked device's DTYPE; ptype: the model of the link's
// panel; mode: the link's MODE (none when empty).
TLinkModes LinkModes(int linkedKind, int ptype, std::optional<int> mode);
// The names of output-mode codes (the mode column's texts).
QStringList OutModeNames(const QList<int> &codes);
// The Common library's names of the codes in a name table (one that takes the
// application number first); a code it does not name is not offered.
QStringList NamedCodes(QString (*table)(int app, int code), const QList<int> &codes);
