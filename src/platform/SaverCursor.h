// The mouse cursor of the show. Mirrors the system's show-cursor counter: ShowCursor(true)
// adds one, ShowCursor(false) takes one away, and the cursor is visible while the counter is
// 0 or more (it starts at 0). Hidden means Qt's application-wide override cursor is blank, so
// every window of the process is covered.
#pragma once

// Returns the counter after the change.
int ShowCursor(bool show);
// Back to the start (counter 0, cursor visible), whatever the path out of the program.
void RestoreCursor();
// Whether the cursor is hidden now.
bool CursorHidden();
