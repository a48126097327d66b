#pragma once
#include <QColor>
#include <QStringList>

class QComboBox;
class QObject;

// The states of the controls of a form: read-only as the operator's rights
// leave it, and the items of a list.

// state < 0 only asks; else read-only := state > 0, and a read-only control
// gets the colour when it is valid. Returns 1 read-only, 0 not, -1 for a
// control of another kind. Kinds: QLineEdit, QTextEdit, QPlainTextEdit,
// QCheckBox, radio groups (QButtonGroup, or a QGroupBox of buttons); a
// QComboBox is disabled instead and reads "read-only" while disabled.
int SetReadOnlyState(QObject *control, int state, const QColor &colour = QColor());

// Replaces the items by the texts unless they already hold exactly these
// texts (in any order); true when replaced.
bool SetStringsItems(QComboBox *combo, const QStringList &texts);
