// Makes a new saver folder: the saver program under the saver's name with its MP3 library,
// the pictures and music copied into the folder or referred to where they are, and a settings
// file NAME.002 with every key of the key table and ExtraFormats on (today's photos are often
// PNG, WebP or TIFF). Media entries as SaverMedia.h writes them. The maker writes the
// settings file of a new saver with the same two functions below.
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
    TProgramPlacement Program = TProgramPlacement::Linked; // the program: linked or copied
};

// The settings of a new saver named `name`: the key table's defaults and every effect, with
// "ScrName" the saver's name (empty while it has none), the caption in the desktop's
// sans-serif family (not the Windows "MS Sans Serif") and ExtraFormats on. The maker and
// imagesaver-tool new both start from here; a saver opened keeps what its file says.
TSaverSetting NewSaverSettings(const QString& name);

// Writes a new saver's settings file: every key the saver writes back but our own options,
// then our own options and the keys never written back whose values are not their defaults;
// the media sections as (key, value 1 or 0) pairs; the effects switched off. False with the
// reason.
bool WriteNewSaverSettings(const TProfileFile& file, const TSaverSetting& values,
                           const QList<std::pair<QString, bool>>& pictures,
                           const QList<std::pair<QString, bool>>& music, QString* error);

// Makes the saver and returns where it is; false with the reason when a media path is missing
// or cannot be written as an entry, the folder holds that saver already, none of the pictures
// given can be shown, or a file cannot be placed or written (then nothing it made is left).
// Each picture the saver would not show is reported with the reason and left out. "ScrName"
// is the saver's name unless `Settings` gives it.
bool MakeNewSaver(const TNewSaver& options, const QString& programFolder, const TReport& report,
                  TSaverLocation* made, QString* error);
