// A saver folder on disk: its settings file NAME.002 and the `imagesaver` executable under
// the saver's name beside it (with the MP3 library `libmpegdll.so`). Shared by every command
// that makes, changes or installs savers.
#pragma once

#include <QSet>
#include <QString>
#include <functional>

// Receives one line about what an operation did ("linked ...", "copied ..."); the tool prints
// it, a window shows it.
using TReport = std::function<void(const QString& line)>;

struct TSaverLocation {
    QString Folder;     // absolute, without a final separator
    QString Name;       // the saver's name; its settings file is Name + ".002"
    QString Executable; // Folder + "/" + ExecutableName(Name)
};

// The saver finds its settings file as its own name less the extension + ".002". A saver name
// with a dot in it ("Show v1.2") would lose its last part as an "extension", so its executable
// carries one of its own, the screen savers' ".scr".
QString ExecutableName(const QString& saverName);
QString SettingsFilePath(const TSaverLocation& saver);
TSaverLocation SaverAt(const QString& folder, const QString& name);

// True when `name` can name a saver (a plain file name: not empty, no '/', '\' or control
// characters, not "." or ".."); else false with the reason.
bool IsSaverName(const QString& name, QString* error);

// Finds the saver of an existing folder: `name`, or the base name of the folder's one settings
// file when `name` is empty. With settingsRequired, a named saver must have its settings file
// (removing an installed saver needs none: it may be gone already).
bool FindSaver(const QString& folder, const QString& name, bool settingsRequired,
               TSaverLocation* saver, QString* error);

// Makes the folder and its missing parents; false with "could not make the folder PATH:
// REASON" (the system's reason) when one cannot be made.
bool MakeFolderPath(const QString& path, QString* error);

// Copies a file's bytes to `target`, which must not exist (not even as a symbolic link: a copy
// is never written through one); false with the system's reason, and nothing left at `target`.
bool CopyFileBytes(const QString& source, const QString& target, QString* why);

// What an operation adds under a folder, removed again when the operation fails: Undo removes
// every entry that was not there when this was made (the whole folder, and the parents made
// for it, when it did not exist), deepest first. Symbolic links are removed as links and never
// followed; what was there before stays, changed or not.
class TAddedFiles {
public:
    explicit TAddedFiles(const QString& folder);
    void Undo() const;

private:
    QString FFolder;     // absolute, cleaned
    QString FTopMade;    // the outermost folder that did not exist; empty when FFolder existed
    QSet<QString> FKept; // every path under FFolder when this was made
};

// Where the `imagesaver` executable is found: beside the running program (built or installed);
// `libmpegdll.so` beside it too, or in the installed private library folder.
QString ProgramFolder();

// How a saver folder holds the program and the MP3 library: Linked, as symbolic links to those
// of `programFolder` (the saver runs whatever is installed there, so upgrades reach it; the
// saver still reads the settings file beside its link), or Portable, as copies of its own (the
// folder runs on a machine without the package, and `imagesaver-tool update` renews them).
enum class TProgramPlacement { Linked, Portable };

// Puts the saver program from `programFolder` into the saver folder under the saver's name
// (unless an executable file is there already) and the MP3 library beside it (unless one is
// there, or none was built), linked or copied.
bool PlaceSaverProgram(const TSaverLocation& saver, const QString& programFolder,
                       const TReport& report, QString* error,
                       TProgramPlacement placement = TProgramPlacement::Linked);

// Brings the copies of a portable saver folder up to date with `programFolder`: each saver's
// executable (every NAME.002 with its program beside it) and libmpegdll.so that is a copy and
// differs from the program folder's is replaced whole (a new file renamed over it, its
// permissions kept); links are left as they are, they follow already. False with the reason
// when the folder holds no saver or a copy cannot be replaced.
bool UpdateSaverPrograms(const QString& folder, const QString& programFolder,
                         const TReport& report, QString* error);
