// Writing a saver folder: NAME.002, the program under the saver's name, libmpegdll.so and,
// when asked, copies of the media. The one place the maker writes a saver.
#pragma once

#include "maker/SaverDocument.h"

#include <QString>

struct TSaverWrite {
    QString Folder; // ends with '/'
    QString Name;
    // The settings file the document came from; copied to the new place first when it is
    // another file, so keys, comments and sections the maker does not know travel along.
    QString SourceSettings;
    const TSaverSetting* Values = nullptr;
    // What the target file holds (after the copy above); nullptr for a new file.
    const TSaverSetting* Saved = nullptr;
    // In: the entries as they are now. Out: as written (copies' paths).
    TMediaEntries Pictures, Music;
    TMediaEntries SavedPictures, SavedMusic;
    bool CopyMedia = true;
    // Where the imagesaver program and libmpegdll.so are found; empty: beside this program.
    QString ProgramFolder;
};

// False with a message saying what could not be done and why; what was already in the
// folder stays (each settings write replaces the file whole or not at all).
bool WriteSaverFolder(TSaverWrite& write, QString* error);

// The program folder used when TSaverWrite::ProgramFolder is empty; tests point it at the
// build folder.
void SetDefaultProgramFolder(const QString& folder);
