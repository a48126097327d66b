#pragma once
#include <QColor>
#include <QPalette>

// Whether an event's journal colour is one of its own: events without one
// give none, black or the text colour, and the plans then keep their
// background.
inline bool IsOwnRowColour(const QColor &colour, const QPalette &palette)
{
    return colour.isValid() && colour != Qt::black && colour != palette.color(QPalette::WindowText);
}
