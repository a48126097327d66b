#pragma once
#include <QString>

class TDMTables;

// The icon actions every client program offers for the object kinds of the
// site: each carries an image index into the shared image list (see
// ImageList.h) and, for some, a caption. Hosts use them for menus, trees and
// pages; they never execute.
struct TObjectAction
{
    const char *name;    // "ActionController", ...
    int imageIndex;      // -1: no icon
    const char *caption; // empty: none, or the display name of its table
};

// The action of that name, or none.
const TObjectAction *FindObjectAction(const QString &name);
// The image index of an action; -1 for an unknown name.
int ObjectActionImage(const QString &name);
// The action's caption: the display name of the data module's table for the
// actions named after a table (tables given), the controller and panel type
// names of the portable reader, else the fixed caption (empty when none).
QString ObjectActionCaption(const QString &name, const TDMTables *tables = nullptr);

// Image index of a device kind (object type) and its sub-type; -1 for none.
int GetDeviceImageIndex(int deviceType, int subType);
// Image index for the object of a journal event (by its event class); the
// panel of an event shows the portable reader while the program runs in the
// portable-reader shell.
int GetDeviceImageIndexByEvent(int event, int commentType);
// Image index of a running program by its application number (an active
// user's row holds it negated); -1 for a program without a picture.
int GetApplicationImageIndex(int application);
// Image index of a key by its kind and use (check points, programming book,
// barcodes, ordinary keys).
int GetKeyImageIndex(int keyType, int keyUse);
