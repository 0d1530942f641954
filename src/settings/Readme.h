// The read-me text that comes with a saver, which the settings dialog shows and the
// XScreenSaver installer takes the hack's text from.
#pragma once

#include <QString>

// The read-me text that comes with the saver: "readme.txt" in `folder` (found without regard
// to letter case, as the Windows file search finds it), read as UTF-8 when it is valid UTF-8
// and as Windows-1252 otherwise. Empty when there is no such file, it is no regular file
// (a FIFO, a device) or it cannot be read. At most kMaxReadmeBytes are read, so a huge file
// cannot stall the dialog; a UTF-8 text cut there loses the character the cut fell in.
QString ReadReadme(const QString& folder);
inline constexpr qint64 kMaxReadmeBytes = 1 << 20;
