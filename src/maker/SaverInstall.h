// Installing a saved saver as an XScreenSaver hack: the installer's own code
// (install/XScreenSaverInstall.h, as `imagesaver-tool install-xscreensaver` runs it) in the
// maker's process.
#pragma once

#include "install/SaverFiles.h"
#include "maker/SaverDocument.h"

// Installs the document's saved folder; `say` gets each line the installer reports, and the
// reason when it fails (the document has no folder yet, or the install went wrong). The
// show's settings, which the installer reads the saver into, are as they were afterwards.
bool InstallAsScreenSaver(const TSaverDocument& document, const TReport& say);
