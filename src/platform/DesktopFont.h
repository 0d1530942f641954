// The desktop's own fonts, as fontconfig names them: read without a display, so that the
// maker and imagesaver-tool (which has none) decide alike.
#pragma once

#include <QString>

// The family fontconfig matches for "sans-serif", the alias a desktop configures for its
// plain text ("DejaVu Sans" on a plain Debian); "Sans Serif", which Qt resolves the same way
// when drawing, where fontconfig finds no font.
QString DesktopSansSerifFamily();
