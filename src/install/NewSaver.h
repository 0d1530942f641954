// Makes a new saver folder: the saver program under the saver's name with its MP3 library,
// the pictures and music copied into the folder or referred to where they are, and a settings
// file NAME.002 with every key of the key table and ExtraFormats on (today's photos are often
// PNG, WebP or TIFF). Media entries as SaverMedia.h writes them.
#pragma once

#include "install/SaverFiles.h"
#include "install/SaverMedia.h"
#include "install/SettingAssignment.h"

#include <optional>

struct TNewSaver {
    QString Folder;                     // made when missing
    QString Name;                       // empty: the folder's name
    QStringList Pictures;               // files and folders, in order
    QStringList Music;                  // files and folders, in order
    QList<TSettingAssignment> Settings; // on top of the key table's defaults
    std::optional<TEffectSet> Effects;  // none: the saver's own set
    bool CopyMedia = true;              // false: refer to the media where they are
};

// Makes the saver and returns where it is; false with the reason when a media path is missing
// or cannot be written as an entry, the folder holds that saver already, or a file cannot be
// placed or written. "ScrName" is the saver's name unless `Settings` gives it.
bool MakeNewSaver(const TNewSaver& options, const QString& programFolder, const TReport& report,
                  TSaverLocation* made, QString* error);
