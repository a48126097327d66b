#pragma once

// Nested waits: the first level shows the busy cursor, the last one restores
// the cursor; a capture level additionally keeps the mouse from the windows.
// Callers balance every Begin with an End (in a protected block).
void BeginWait(bool capture = false);
void EndWait(bool releaseCapture = false, bool allLevels = false);
void BeginCapture();
void EndCapture(bool allLevels = false);
int WaitLevel();
// A modal window opened after the outermost wait began: it asks the
// operator something (a preview, a file name) and is no part of the wait.
bool IsQuestionDuringWait();

// The grey overlay over the main window while a modal window is open; one
// overlay at a time, counting nested uses. Only while a main form shows.
void BeginGray(bool capture = false);
void EndGray(bool capture = false);
bool IsGrayShown();
