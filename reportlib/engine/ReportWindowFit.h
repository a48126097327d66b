#pragma once
#include <QSize>

class QWidget;

// Sizes a report window as large as it wants within the screen it opens on
// (its parent's, or its own), with room for a window manager's title bar
// and a panel, and places it at the top, across the middle.
void FitReportWindowIntoScreen(QWidget &window, QSize wanted);
