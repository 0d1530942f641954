// Makes a saver folder an XScreenSaver hack and back: the saver's executable (SaverFiles.h), a
// program link that the `programs:` list of ~/.xscreensaver runs, and the hack's XML
// description where xscreensaver-settings reads it.
//
// XScreenSaver tells hacks apart by their program's file name: a hack's XML file is
// CONFIG_DIR/<program in lower case>.xml, and a listed program whose name matches an installed
// hack's description is shown with that hack's title, text and options. So the program a saver
// is listed under is never the saver's own name but "imagesaver-<name>" (lower case, each run
// of other characters than letters and digits one '-'), with "-2", "-3", ... added when an
// installed hack, a listed program or another saver's link has that name already. It is a
// symbolic link to the saver's executable in a folder of ours (the link folder), whose path
// holds no blank: xscreensaver-settings splits a command at its blanks, quotes or not. The
// saver still runs as itself and reads its own settings file.
//
// The entry gives the saver's title in double quotes before the command, so the settings
// program lists it by its title with or without the XML file.
//
// A saver is known by its link: installing a saver folder again after it moved takes over the
// link left behind (its target gone) and its entry, and --remove finds the entry by the link's
// name, the saver's name, or the folder the link points into, gone or not.
//
// Each install that adds an entry keeps the file as it was before as
// ~/.xscreensaver.bak-<program>; removing that entry brings it back byte for byte when nothing
// else changed since, and removes just the entry otherwise. The backup goes with the entry.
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
    QString LinkFolder;    // the program links the list runs
};
// $HOME/.xscreensaver, $IMAGESAVER_XSCREENSAVER_CONFIG_DIR or /usr/share/xscreensaver/config,
// ProgramFolder(), and ${XDG_DATA_HOME:-$HOME/.local/share}/imagesaver/xscreensaver.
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

// The program name the saver is (or would be) listed under: the name of its link in the link
// folder, else the first of ProgramBaseName, then with "-2", "-3", ..., whose link is left
// behind by a saver that moved or went (its target gone), or that is listed with its link
// gone, or that nothing uses: no file of the link folder, no program of `listed` (but the
// saver's entries in its own folder, which give way) and no description in the configuration
// folder other than one this installer wrote (letter case ignored, as descriptions go by
// lower-case names).
QString ChooseProgramName(const TSaverLocation& saver, const QStringList& listed,
                          const TXScreenSaverPaths& paths);

// The XML description of a listed program.
QByteArray DescriptionXml(const QString& program, const TSaverDescription& description);

// Places the saver's program and link, lists it in ~/.xscreensaver and writes its description;
// with `select` also makes it the one saver the daemon shows (SelectProgram). The last report
// says how to show it, or that XScreenSaver is not installed (no `xscreensaver` on PATH).
bool InstallXScreenSaver(const TSaverLocation& saver, const TSaverDescription& description,
                         const TXScreenSaverPaths& paths, const TReport& report, QString* error,
                         bool select = false);

// The installed programs that `what` names, for RemoveXScreenSaver: the link folder's links
// into a saver folder (`what` a folder's path, there or gone; only the saver `name` when one
// is given) with the entries earlier installs put in that folder itself; else the link whose
// program name is `what` ("imagesaver-garden"), or the links of the saver named `what`
// ("Garden"). A name that nothing is known by, or several savers have, is an error; a
// folder with nothing installed gives no programs.
bool FindInstalledPrograms(const QString& what, const QString& name,
                           const TXScreenSaverPaths& paths, QStringList* programs,
                           QString* error);

// Takes the programs' entries out of the list (the file as it was before the install when
// that is all that changed since), and deletes their links, descriptions and backups. A link or
// description that cannot be deleted (a description root wrote, removed by another user) is
// reported and named in `error`, the rest still done, and the result is false.
bool RemoveXScreenSaver(const QStringList& programs, const TXScreenSaverPaths& paths,
                        const TReport& report, QString* error);
