// Writing a saver folder from the maker's document: NAME.002 (only what differs from what the
// file holds), the saver program and its MP3 library, and the media, through the install
// library that `imagesaver-tool new` and `install-xscreensaver` use (install/SaverFiles.h,
// install/SaverMedia.h, install/SettingAssignment.h).
#pragma once

#include "install/SaverFiles.h"
#include "install/SaverMedia.h"
#include "maker/SaverDocument.h"

#include <QString>
#include <QStringList>
#include <functional>

struct TSaverWrite {
    QString Folder; // ends with '/'
    QString Name;
    // The settings file the document came from; copied to the new place first when it is
    // another file, so keys, comments and sections the maker does not know travel along.
    QString SourceSettings;
    const TSaverSetting* Values = nullptr;
    // What the target file holds (after the copy above); nullptr for a new file.
    const TSaverSetting* Saved = nullptr;
    // The target file holds no settings: it is replaced whole by a new one (written beside it
    // first, so a failed write leaves it as it was).
    bool ReplaceSettings = false;
    // In: the entries as they are now. Out: as written.
    TMediaEntries Pictures, Music;
    TMediaEntries SavedPictures, SavedMusic;
    // Entries added in the maker, and files of the source folder when saving elsewhere, are
    // copied into the saver folder; else they are referred to where they are.
    bool CopyMedia = true;
    TProgramPlacement Program = TProgramPlacement::Linked; // how a new folder holds the program
    TReport Report = [](const QString&) {};
    // How a media file is copied in as it is (scrambling ones are written by the descrambler);
    // a benchmark slows it down to stand for a slow disk.
    TCopyFile Copy = PlainCopy;
    // How far the media are, in files: each file an entry stands for counts once it is placed
    // (copied, or found where it stays). Called on the thread the write runs on; the total
    // grows once when pictures must change between plain and scrambled.
    std::function<void(qint64 done, qint64 total)> Progress = [](qint64, qint64) {};
    // Asked before each file; once true the write stops and takes back what it made.
    std::function<bool()> Cancelled = [] { return false; };
};

// False with a message saying what could not be done and why; what was already in the
// folder stays (each settings write replaces the file whole or not at all). A cancelled
// write leaves the folder as it was and says kSaveCancelled. It touches no state of other
// threads, so it may run on a thread of its own.
bool WriteSaverFolder(TSaverWrite& write, QString* error);
extern const QString kSaveCancelled;

// Where the imagesaver program and libmpegdll.so are taken from: beside this program unless
// set (tests point it at the build folder).
QString SaverProgramFolder();
void SetDefaultProgramFolder(const QString& folder);
