#pragma once
#include <QList>
#include <QString>

// The fields of each page of the hardware view: parts (named when the page
// shows or hides them), each on a tab of the page or on its body, each a
// list of fields of the page's table with their labels.
// Edit: a number or text in the column's bounds (the data module's).
// Number: a whole number with arrows that step it within those bounds.
// List: a drop-down of names (its items set by the page, HardwareLists.h).
// Choice: a list of the field's own names, each for a stored value.
// ReaderIdentity: the portable reader's identity (ReaderIdentityField.h).
enum class TFieldKind { Edit, Number, Check, InvertedCheck, List, Choice, ReaderIdentity };

struct THardChoice
{
    QString text;
    int value;
};

struct THardField
{
    const char *field;
    QString label;
    TFieldKind kind = TFieldKind::Edit;
    const char *list = nullptr; // a list's object name
    QList<THardChoice> choices = {};
    QString unit = {}; // after the label ("с")
};

struct THardPart
{
    QString name; // empty: always shown
    QString tab;  // empty: the page's body
    QList<THardField> fields;
};

struct THardPageLayout
{
    QString title;
    QList<THardPart> parts;
};

THardPageLayout ControllerPageLayout(int ctype);
THardPageLayout PortPageLayout(int port);
THardPageLayout PanelPageLayout(int page);
THardPageLayout DevicePageLayout(int dtype);
