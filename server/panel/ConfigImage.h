#pragma once
// A panel's configuration image: its branch of the controller tree and its
// link maps turned into the bytes of memory areas 34 to 43, or into direct
// requests where the panel takes them that way (the type-30 header and
// reader words, the header of types 20-25, output groups and detectors).
#include "GXTypes.h"

#include <QByteArray>
#include <QList>

// One step of the image, in the order the panel receives them.
struct TImageStep
{
    // A memory area from its start (position 0), written in the first pass
    // and compared in the second.
    int Area = 0;
    QByteArray Bytes;
    // Otherwise a long-frame request (frame command and data) of the first
    // pass, and the read-back of the second pass (command 0: none).
    int Command = 0;
    QByteArray Data;
    int CheckCommand = 0;
    QByteArray CheckData;
};

struct TConfigImage
{
    int PanelType = 0;
    QList<TImageStep> Steps;
};

TConfigImage BuildConfigImage(const TParentPanel &panel);

// Whether a later area step of the image writes over step `index` in the
// same memory (areas 38 and 40 share one place in the older panels): the
// panel then holds the later bytes alone, and only those can be compared.
bool OverwrittenLater(const TConfigImage &image, int index);
// What the panel holds at a step's place once the step is written: its bytes
// over those of the earlier steps at the same place.
QByteArray PlacedBytes(const TConfigImage &image, int index);

// Output slots of a panel type (all its outputs, at most the 16 a panel
// holds) and input slots (readers x inputs per reader, one fewer for type 4).
int OutputSlots(int panelType);
int InputSlots(int panelType);
