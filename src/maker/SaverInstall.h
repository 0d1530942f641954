// Making a saved saver the screen saver, in the maker's process with the tools' own code:
// as an XScreenSaver hack (install/XScreenSaverInstall.h, as `imagesaver-tool
// install-xscreensaver` runs it), or as the saver imagesaver-idle starts (idle/IdleSetup.h, as
// `imagesaver-tool idle SAVER --after D` runs it); and which of them is in use.
#pragma once

#include "install/SaverFiles.h"
#include "maker/SaverDocument.h"

#include <QString>
#include <QStringList>

// Installs the document's saved folder; `say` gets each line the installer reports, and the
// reason when it fails (the document has no folder yet, or the install went wrong). The
// show's settings, which the installer reads the saver into, are as they were afterwards.
bool InstallAsScreenSaver(const TSaverDocument& document, const TReport& say);

// Turns imagesaver-idle on for the document's saved folder after `after` idle ("7m"), the
// program imagesaver-idle beside the saver program; `say` as above.
bool UseAsScreenSaver(const TSaverDocument& document, const QString& after, const TReport& say);

// How the document's saver is made the screen saver now.
struct TScreenSaverUse {
    QString IdleSaver;        // the saver imagesaver-idle starts (idle.ini); empty: none
    QString IdleAfter;        // its delay as typed there
    bool IdleThis = false;    // that saver is the document's
    QStringList XScreenSaver; // the document's programs that ~/.xscreensaver lists
    // In a sentence or two, for the maker to show.
    QString Words() const;
};
TScreenSaverUse ScreenSaverUseOf(const TSaverDocument& document);
