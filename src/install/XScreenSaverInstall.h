// Makes a saver folder an XScreenSaver hack and back: the saver's executable (SaverFiles.h), a
// program link beside it that the `programs:` list of ~/.xscreensaver runs, and the hack's XML
// description where xscreensaver-settings reads it.
//
// XScreenSaver tells hacks apart by their program's file name: the description is
// CONFIG_DIR/<program in lower case>.xml, and a listed program whose name matches an installed
// hack's description is shown with that hack's title, text and options. So the program a saver
// is listed under is never the saver's own name but "imagesaver-<name>" (lower case, each run
// of other characters than letters and digits one '-'), with "-2", "-3", ... added when an
// installed hack, a listed program or another file of the folder has that name already. It is
// a symbolic link to the saver's executable: the saver still runs as itself and reads its own
// settings file.
#pragma once

#include "install/SaverFiles.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Where the installer reads and writes.
struct TXScreenSaverPaths {
    QString SettingsFile;  // ~/.xscreensaver
    QString ConfigDir;     // the descriptions xscreensaver-settings reads
    QString ProgramFolder; // where `imagesaver` and `libmpegdll.so` come from
};
// $HOME/.xscreensaver, $IMAGESAVER_XSCREENSAVER_CONFIG_DIR or /usr/share/xscreensaver/config,
// and ProgramFolder().
TXScreenSaverPaths DefaultXScreenSaverPaths();

// What xscreensaver-settings shows of the saver.
struct TSaverDescription {
    QString Title; // the list's label
    QString Text;  // the paragraph under the preview
};

// The saver's title ("ScrName" when its settings file gives one, else its name) and, as text,
// the first paragraph of the read-me its settings dialog shows, else a sentence about the
// saver. Loads the saver's settings into the process-wide settings record.
TSaverDescription DescribeSaver(const TSaverLocation& saver);

// The first paragraph of a text (up to its first blank line), its lines joined by one blank.
QString FirstParagraph(const QString& text);

// "imagesaver-" + the saver's name made into a plain lower-case word.
QString ProgramBaseName(const QString& saverName);

// The program name the saver is (or would be) listed under: the name of a listed link of
// the saver's own, else the first of ProgramBaseName,
// then with "-2", "-3", ..., that is this saver's link already, or that no description in
// `configDir` other than one this installer wrote, no program of `listed` and no other file of
// the saver's folder uses (letter case ignored, as descriptions go by lower-case names).
QString ChooseProgramName(const TSaverLocation& saver, const QStringList& listed,
                          const QString& configDir);

// The XML description of a listed program.
QByteArray DescriptionXml(const QString& program, const TSaverDescription& description);

bool InstallXScreenSaver(const TSaverLocation& saver, const TSaverDescription& description,
                         const TXScreenSaverPaths& paths, const TReport& report, QString* error);
bool RemoveXScreenSaver(const TSaverLocation& saver, const TXScreenSaverPaths& paths,
                        const TReport& report, QString* error);
