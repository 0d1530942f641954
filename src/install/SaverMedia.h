// The media entries of a saver's settings file, as the tool and the maker write them.
//
// A copied file goes to "pictures/" or "music/" of the saver folder (renamed "name (2).ext"
// where a file of that name, letter case ignored, is there already: the settings file's keys
// ignore case) and its entry is written relative to the saver folder with '\' separators,
// "pictures\beach.jpg": the form a saver reads back both on Windows and here, where '\' is
// read as '/' and a relative entry counts from the saver folder, so the folder can be moved.
// A referred file's entry is its absolute path. A picture folder stays one folder entry
// (ending in the separator), which the saver expands when it starts; copied, it becomes
// "pictures\<folder>\" holding the pictures the saver takes from a folder.
#pragma once

#include "install/SaverFiles.h"
#include "platform/ProfileFile.h"
#include "settings/MediaLists.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>

// The saver folder's subfolders of copied media.
extern const QString kPicturesFolder; // "pictures"
extern const QString kMusicFolder;    // "music"

// Copies one file to a path that is free; false with the reason. A picture copied for a saver
// that scrambles its pictures is written scrambled by such a function.
using TCopyFile = std::function<bool(const QString& source, const QString& target, QString* why)>;
bool PlainCopy(const QString& source, const QString& target, QString* why);

// What keeps the saver from showing a picture file, empty when it shows it: an ending it has
// no decoder for (or an extra one without `extraFormats`), a file it cannot read, or content
// that does not decode as the kind its ending names (a PNG named ".jpg").
QString PictureProblem(const QString& file, bool extraFormats);
// Why a picture folder shows nothing, empty when it shows a picture; each picture of it the
// saver would skip is reported ("not shown: FILE: REASON").
QString PictureFolderProblem(const QString& folder, TPictureFolderRule rule,
                             const TReport& report);
// PictureProblem for a file, PictureFolderProblem for a folder.
QString PicturePathProblem(const QString& path, TPictureFolderRule rule, const TReport& report);
// True when the picture file, or a picture of the folder (and of its subfolders with
// `subfolders`), shows only with ExtraFormats on: its ending is one of the extra formats
// (PNG, WebP, TIFF, HEIC/HEIF, AVIF) and its content decodes.
bool NeedsExtraFormats(const QString& path, bool subfolders);

// The music files a folder holds, by name: the endings the music player plays.
QStringList MusicFilesOf(const QString& folder);

// The entry of a file or folder referred to where it is: its absolute path, a folder's ending
// with '/'. Empty with the reason when the saver would read the path as another one (it holds
// '\', "**", a control character or a blank at its end).
QString ReferredEntry(const QString& path, QString* error);

// Copies a file into the saver folder's `subfolder` (made when missing) and returns its entry
// "<subfolder>\<name>"; empty with the reason when it cannot be copied.
QString CopiedFileEntry(const TSaverLocation& saver, const QString& file, const QString& subfolder,
                        const TCopyFile& copy, const TReport& report, QString* error);
// Copies the pictures the saver shows from a folder (as the rule expands it; files
// PictureProblem turns down stay behind) into "pictures/<folder>/", those of its subfolders
// into the same subfolders below it, and returns its entry "pictures\<folder>\"; empty with
// the reason.
//
// The saver folder's "pictures" and "music" are written only when they are folders of their
// own: one that is a symbolic link is refused, so nothing is written outside the saver.
// A folder whose pictures are scrambled (another saver's own) is copied without that check:
// `checkContent` false.
QString CopiedPictureFolderEntry(const TSaverLocation& saver, const QString& folder,
                                 TPictureFolderRule rule, const TCopyFile& copy,
                                 const TReport& report, QString* error, bool checkContent = true);

// The key an entry is written under: '=' as "**", which the saver reads back as '=' (a key
// cannot hold '=').
QString MediaEntryKey(const QString& entry);

// Replaces the keys of a media section by these (key, value 1 or 0) pairs, in order, in one
// write; its comments stay. "Unable to write to FILE: REASON" when it cannot be written.
bool WriteMediaSection(const TProfileFile& file, const QString& section,
                       const QList<std::pair<QString, bool>>& keys, QString* error);
