#pragma once
#include <QList>
#include <QString>

// The fields of each page of the hardware view: parts (named when the page
// shows or hides them), each on a tab of the page or on its body, each a
// list of fields of the page's table with their labels.
// List: a drop-down of names (its items set by the page, HardwareLists.h).
// ReaderIdentity: the portable reader's identity (ReaderIdentityField.h).
enum class TFieldKind { Edit, Check, InvertedCheck, List, ReaderIdentity };

struct THardField
{
    const char *field;
    QString label;
    TFieldKind kind = TFieldKind::Edit;
    const char *list = nullptr; // a list's object name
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
