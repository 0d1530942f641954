// The mouse cursor of the show. Mirrors the system's show-cursor counter: each
// ShowCursor(false) hides the cursor once more, each ShowCursor(true) takes one hiding back;
// the cursor is visible when no hiding is left. Implemented with Qt's application-wide
// override cursor (a blank cursor per hiding), so it covers every window of the process.
#pragma once

// Returns the number of hidings still in force after the call.
int ShowCursor(bool show);
// Takes back every hiding this process made (on the way out, whatever the path).
void RestoreCursor();
// How many hidings are in force.
int CursorHidings();
