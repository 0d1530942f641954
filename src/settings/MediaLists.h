// The media lists of the settings file ("Pictures", "Music", "Flash", "Video", "Web"), the
// folder of what comes with the saver (BuilderFolder), and small file utilities.
//
// Paths: entries may use '/' or '\' as separators (files made on Windows keep working); a
// resolved entry is stored with '/'. Addresses ("://") are kept exactly as written. A colon
// does not split names. A relative entry counts from SaverFolder, never from the working
// folder of whoever started the saver; a Windows drive path (C:\Pics\b.jpg) names no place
// here and is looked up as b.jpg beside the saver, then in BuilderFolder + "sample/". A path
// that does not exist as written may be found in another letter case (see ResolveMediaEntry).
#pragma once

#include "platform/WinTypes.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <span>

// A media entry, or a file of a folder entry, that was left out, and why: "empty", "not
// found", "folder written without its final separator", "value 0", "more than one file
// matches in another letter case", "name not valid UTF-8, left out", "read cut short", each
// followed by the paths it concerns. Filled by ReadMediaSection for the inspect tool.
struct TDroppedMediaEntry {
    QString Section;
    QString Entry; // the key as written in the file
    QString Reason;
};
extern QList<TDroppedMediaEntry> DroppedMediaEntries;

// The keys of a media section that the key-name block of ReadSection could not hold whole,
// in file order: the saver never sees them (the first may have been read cut short, as
// another entry). Only sections that lost keys are listed.
struct TCutOffMediaEntries {
    QString Section;
    QStringList Entries;
};
extern QList<TCutOffMediaEntries> CutOffMediaEntries;

// Empties DroppedMediaEntries and CutOffMediaEntries; called by LocateSettingsFile.
void ClearMediaReports();

// Appends the usable entries of the settings file's section to the list (a picture folder
// as its pictures, a web folder as the addresses of its .url files).
void ReadMediaSection(const QString& section, QStringList& list);
// True when the entry is usable; it may then be replaced by the path it was found under.
// Each place (the entry's own path, then SaverFolder + its name, then BuilderFolder +
// "sample/" + its name) is tried as written first; when that path does not exist, a path
// whose every component matches an entry of its folder letter-case-blind is taken when it is
// the only one, and more than one turns the entry down.
bool ResolveMediaEntry(QString& entry);
// The same for a saver in `saverFolder` (ending with '/') instead of SaverFolder: it reads no
// state another thread may change (BuilderFolder is set once at start), so any thread may call
// it.
bool ResolveMediaEntryIn(QString& entry, const QString& saverFolder);
// The endings of the picture files a folder contributes, in the order it adds them. The extra
// ones count only while ExtraFormats is on: off, a folder leaves their files out and an entry
// of theirs fails to load like any unknown extension.
struct TPictureEnding {
    const char* Ending; // lower case, without the dot
    bool Extra;
};
std::span<const TPictureEnding> PictureEndings();
// True when the extension (with or without its dot, any letter case) is an extra ending.
bool IsExtraPictureEnding(QString extension);
// How a picture folder entry is expanded: the extra endings with ExtraFormats; with
// Subfolders its subfolders' pictures too, after its own, folder by folder in name order,
// depth first. Hidden subfolders (a name starting with '.': thumbnail caches, trash) are not
// looked into. A mistaken "/" must not scan the whole disk, nor a link back up the tree run
// without end: folders more than kSubfolderDepth levels below the entry and those past the
// first kSubfolderCount subfolders of one entry are left out, and a folder reached a second
// time (a link, a bind mount: the same device and inode) is taken once.
struct TPictureFolderRule {
    bool ExtraFormats = false;
    bool Subfolders = false;
};
inline constexpr int kSubfolderDepth = 8;      // levels below the folder entry
inline constexpr int kSubfolderCount = 10000; // subfolders of one folder entry
struct TSaverSetting;
TPictureFolderRule PictureFolderRule(const TSaverSetting& settings);
// Appends the files of the folder (and its subfolders, as the rule says) of each of
// PictureEndings in turn (the extra ones only with ExtraFormats) not yet in the list. A path
// already in the list is a duplicate; so is one that differs from it in letter case only
// when both lead to the same file.
void AddPictureFolder(const QString& folder, QStringList& list, TPictureFolderRule rule);
// Fills the list with the names of the folder's files (hidden ones too, links that lead to a
// file, never folders or dangling links) that match the mask ('*' and '?', letter case
// ignored), in name order with letter case ignored: the order in which a Windows file system
// lists a folder, whatever order the file system here keeps. Without withExtension each name
// loses the part from its last '.' on. Names that are not valid UTF-8 cannot be named by a
// QString path and are left out (folder expansion reports them).
void ListFiles(const QString& folder, const QString& mask, QStringList& list, bool withExtension);
// The file name of the path without its extension: "a/My.scr.scr" gives "My".
QString NameWithoutExt(const QString& path);

// The registered folder of this saver (registry stand-in key "Software\Quenbry\<SaverName>",
// else "Software\Quenbry\OrvelPro", default value), else "/opt/Pellax/Screensaver Pro/"
// when that folder exists, else "/opt/Pellax/Screensaver/". Ends with '/'.
QString FindBuilderFolder();

// Small helpers of the rules above.
bool MaskMatches(QStringView name, QStringView mask);
QString LocalPath(QString path); // '\' separators as '/'
bool FolderExists(const QString& path);
bool FileExists(const QString& path); // anything but a folder, after following links
