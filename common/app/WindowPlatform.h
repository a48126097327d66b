#pragma once

// Whether the program can make its windows: a display to reach, or a Qt
// platform named for it (QT_QPA_PLATFORM, the tests' offscreen one).
bool WindowPlatformAtHand();

// For a run that shows no window (a report saved to a file): where no
// display is at hand, Qt's offscreen platform stands in, so that the
// application object can be made. Call it before the application object.
void UseOffscreenPlatformWithoutDisplay();
