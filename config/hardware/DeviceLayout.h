#pragma once
#include <QSet>
#include <QString>

#include <optional>

// Which parts of a device's page show, by the device's kind, port and
// modes and the model of its panel. Parts are named by the object names of
// the page's widgets; the view shows exactly these of the page's parts.
struct TDeviceState
{
    int dtype = 0;
    int ptype = 0;
    int addr = 0;
    int readerMode = 0;   // PAR2 of a reader
    int apbMode = 0;      // PAR4 of a reader
    int confirmMode = 0;  // PAR13 of a reader
    int inputType = 1;    // PAR20 of an input: 0 resistive loop
    bool checkDoor = false; // PAR8 of an input: closing of the door checked
    int loopType = 0;     // PAR35
    int loopLogic = 0;    // PAR36: 1 entry/exit
    int loopTactic = 0;   // PAR38: 0 by door closing, 1 by time
};

QSet<QString> DeviceParts(const TDeviceState &device);
// Every part a device page may hide (the others always show).
QSet<QString> OptionalDeviceParts();

// Which devices a link grid of the device's page offers: those of one panel
// (or of every panel) that pass a filter.
struct TLinkSource
{
    enum class Panel { This, Parent, Any }; // Parent: the panel the current one stands behind
    Panel panel = Panel::This;
    QString filter; // an SQL condition on PDEVICES; empty for none
    bool operator==(const TLinkSource &) const = default;
};

// The devices the page's links may take (kinds 0-3, the linked lookup) and
// the devices that may confirm or that a camera or scales may take (the
// confirming lookup); none where the page shows no such grid.
struct TLinkSources
{
    std::optional<TLinkSource> linked;
    std::optional<TLinkSource> confirming;
};

TLinkSources DeviceLinkSources(const TDeviceState &device, const QSet<QString> &parts);
