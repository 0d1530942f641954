#include "install/XScreenSaverInstall.h"

#include "install/XScreenSaverPrograms.h"
#include "settings/Readme.h"
#include "settings/SaverSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextStream>

#include <unistd.h>

namespace {

// Where XScreenSaver's settings program reads hack descriptions; the variable lets tests and
// packagers point elsewhere.
constexpr char kConfigDirVariable[] = "IMAGESAVER_XSCREENSAVER_CONFIG_DIR";
constexpr char kConfigDirDefault[] = "/usr/share/xscreensaver/config";
// The second line of every description this installer writes: removing deletes only such
// files, and so does the package's postrm on purge (packaging/postrm spells it too).
constexpr char kXmlMark[] = "<!-- written by imagesaver-tool install-xscreensaver -->";
// The link folder below the user's data folder.
constexpr char kLinkFolder[] = "/imagesaver/xscreensaver";

bool IsOurDescription(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(4096).contains(kXmlMark);
}

QString DescriptionPath(const QString& folder, const QString& program) {
    return folder + u'/' + program.toLower() + QStringLiteral(".xml");
}

bool WriteFile(const QString& path, const QByteArray& bytes, QString* error) {
    // Write through a link (a dotfile manager's, say) instead of replacing it.
    const QString target = QFileInfo(path).exists() ? QFileInfo(path).canonicalFilePath() : path;
    const QFile::Permissions permissions = QFileInfo(target).permissions();
    QSaveFile file(target);
    file.setDirectWriteFallback(true); // a writable file in a folder we may not write
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    if (permissions) QFile::setPermissions(target, permissions);
    return true;
}

// A missing file reads as empty.
bool ReadFile(const QString& path, QByteArray* bytes, QString* error) {
    QFile file(path);
    if (!file.exists()) {
        bytes->clear();
        return true;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        *error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    *bytes = file.readAll();
    return true;
}

// The programs list cannot hold a backslash (the resource file's escape) or a control
// character in a command.
bool IsListablePath(const QString& path, QString* error) {
    for (QChar c : path)
        if (c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7f) {
            *error = QStringLiteral("XScreenSaver's programs list cannot hold the path %1 "
                                    "(backslash or control character)")
                         .arg(path);
            return false;
        }
    return true;
}

// The listed programs in the saver folder itself, as earlier installs listed the saver: its
// program links there (also one whose link is gone, under the first program name), and its
// executable.
QStringList EarlierEntries(const TSaverLocation& saver, const QStringList& listed) {
    QStringList earlier;
    for (const QString& program : listed) {
        const QFileInfo info(program);
        if (info.absolutePath() != saver.Folder) continue;
        const bool link = info.isSymLink() && info.symLinkTarget() == saver.Executable;
        const bool gone =
            !info.exists() && !info.isSymLink() && info.fileName() == ProgramBaseName(saver.Name);
        if (program == saver.Executable || link || gone) earlier << program;
    }
    return earlier;
}

QString BackupPath(const QString& settings, const QString& program) {
    return settings + QStringLiteral(".bak-") + QFileInfo(program).fileName();
}

// The symbolic links of the link folder, broken ones too.
QFileInfoList LinksOf(const QString& linkFolder) {
    QFileInfoList links;
    for (const QFileInfo& info :
         QDir(linkFolder).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        if (info.isSymLink()) links << info;
    return links;
}

// The program link to the saver's executable, by its absolute path; a link left behind by a
// saver that moved or went is pointed at this one.
bool PlaceProgramLink(const TSaverLocation& saver, const QString& link, const TReport& report,
                      QString* error) {
    const QFileInfo info(link);
    if (info.isSymLink() && info.symLinkTarget() == saver.Executable) return true;
    if (!QDir().mkpath(info.absolutePath())) {
        *error = QStringLiteral("could not make the folder %1").arg(info.absolutePath());
        return false;
    }
    if (info.isSymLink() && !info.exists()) QFile::remove(link); // ChooseProgramName took it over
    const QByteArray target = QFile::encodeName(saver.Executable);
    if (symlink(target.constData(), QFile::encodeName(link).constData()) != 0) {
        *error = QStringLiteral("could not make the link %1 (%2)")
                     .arg(link, QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    report(QStringLiteral("linked %1 to %2").arg(link, saver.Executable));
    return true;
}

// Writes the hack's XML file where the settings program reads it; when that folder cannot be
// written (not root, say), beside the saver, and tells the user where it belongs.
void WriteDescription(const TSaverLocation& saver, const QString& program,
                      const TSaverDescription& description, const QString& configDir,
                      const TReport& report) {
    const QString wanted = DescriptionPath(configDir, program);
    const QByteArray xml = DescriptionXml(program, description);
    QFile existing(wanted);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == xml) {
        report(QStringLiteral("the description %1 is up to date").arg(wanted));
        return;
    }
    QString error;
    if (QFileInfo(configDir).isDir() && WriteFile(wanted, xml, &error)) {
        report(QStringLiteral("wrote the description %1").arg(wanted));
        return;
    }
    if (error.isEmpty()) error = QStringLiteral("no such folder");
    report(QStringLiteral("could not write the description to %1 (%2)").arg(wanted, error));
    const QString beside = DescriptionPath(saver.Folder, program);
    if (WriteFile(beside, xml, &error))
        report(QStringLiteral("wrote it to %1 instead: copy it to %2/ as root to show the "
                              "saver's label and description in xscreensaver-settings")
                   .arg(beside, configDir));
}

// Deletes a file and says so; a file that cannot be deleted is said and added to `failed`.
void RemoveReported(const QString& path, const QString& what, const TReport& report,
                    QStringList* failed) {
    if (QFile::remove(path)) {
        report(QStringLiteral("removed the %1 %2").arg(what, path));
        return;
    }
    report(QStringLiteral("could not remove the %1 %2").arg(what, path));
    *failed << path;
}

// Deletes the descriptions this installer wrote for a program, unless another listed program
// of the same name still needs the one in the configuration folder.
void RemoveDescription(const QString& saverFolder, const QString& program,
                       const QStringList& stillListed, const QString& configDir,
                       const TReport& report, QStringList* failed) {
    for (const QString& other : stillListed)
        if (QFileInfo(other).fileName().compare(program, Qt::CaseInsensitive) == 0) {
            report(QStringLiteral("kept the description: %1 still uses it").arg(other));
            return;
        }
    for (const QString& path :
         {DescriptionPath(configDir, program), DescriptionPath(saverFolder, program)})
        if (QFileInfo::exists(path) && IsOurDescription(path))
            RemoveReported(path, QStringLiteral("description"), report, failed);
}

enum class TRestore { NotThisInstall, Restored, Failed };

// When the file differs from what the install of `ours` (one entry) made of its backup only
// in that entry, the backup comes back byte for byte (the file is deleted when the install
// made it: no backup); `without` is the file with the entry removed.
TRestore RestoreBeforeInstall(const TXScreenSaverPaths& paths, const QStringList& ours,
                              const QByteArray& without, const TReport& report, QString* error) {
    const QString& settings = paths.SettingsFile;
    const QString& program = ours.first();
    if (ours.size() != 1 || QFileInfo(program).absolutePath() != paths.LinkFolder)
        return TRestore::NotThisInstall;
    const QString backup = BackupPath(settings, program);
    const bool backedUp = QFileInfo::exists(backup);
    QByteArray before;
    if (backedUp && !ReadFile(backup, &before, error)) return TRestore::NotThisInstall;
    // What the install made of the backup, less the entry: with or without the saver selected.
    const QByteArray added = AddProgram(before, ProgramCommand(program), program);
    if (ListedPrograms(before).contains(program) ||
        (RemoveProgram(added, program) != without &&
         RemoveProgram(SelectProgram(added, program), program) != without))
        return TRestore::NotThisInstall;
    if (backedUp) {
        if (!WriteFile(settings, before, error)) return TRestore::Failed;
        report(QStringLiteral("restored %1 from %2").arg(settings, backup));
    } else {
        if (!QFile::remove(settings)) {
            *error = QStringLiteral("could not remove ") + settings;
            return TRestore::Failed;
        }
        report(QStringLiteral("removed %1 (this tool had created it)").arg(settings));
    }
    return TRestore::Restored;
}

} // namespace

TXScreenSaverPaths DefaultXScreenSaverPaths() {
    const QString dir = qEnvironmentVariable(kConfigDirVariable);
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (!QDir::isAbsolutePath(data)) data = QDir::homePath() + QStringLiteral("/.local/share");
    return {QDir::homePath() + QStringLiteral("/.xscreensaver"),
            dir.isEmpty() ? QString::fromLatin1(kConfigDirDefault) : dir, ProgramFolder(),
            QDir::cleanPath(data + QString::fromLatin1(kLinkFolder))};
}

QString FirstParagraph(const QString& text) {
    QStringList lines;
    QTextStream stream(const_cast<QString*>(&text), QIODevice::ReadOnly);
    QString line;
    while (stream.readLineInto(&line)) {
        const QString trimmed = line.simplified();
        if (trimmed.isEmpty() && !lines.isEmpty()) break;
        if (!trimmed.isEmpty()) lines << trimmed;
    }
    return lines.join(u' ');
}

TSaverDescription DescribeSaver(const TSaverLocation& saver) {
    SetExecutablePath(saver.Executable);
    LocateSettingsFile();
    TSaverDescription d;
    d.Title = SettingsIni.ReadString(QStringLiteral("Set"), QStringLiteral("ScrName"), QString())
                  .trimmed();
    if (d.Title.isEmpty()) d.Title = saver.Name;
    d.Text = FirstParagraph(ReadReadme(BuilderFolder));
    if (d.Text.isEmpty())
        d.Text = QStringLiteral("%1: a slideshow of the pictures of the saver folder %2, with "
                                "transitions, captions and music as its settings file %3.002 "
                                "says.")
                     .arg(d.Title, saver.Folder, saver.Name);
    return d;
}

QString ProgramBaseName(const QString& saverName) {
    QString word;
    for (QChar c : saverName.toLower()) {
        if (c.isLetterOrNumber())
            word += c;
        else if (!word.isEmpty() && !word.endsWith(u'-'))
            word += u'-';
    }
    while (word.endsWith(u'-')) word.chop(1);
    return QStringLiteral("imagesaver-") + (word.isEmpty() ? QStringLiteral("saver") : word);
}

QString ChooseProgramName(const TSaverLocation& saver, const QStringList& listed,
                          const TXScreenSaverPaths& paths) {
    for (const QFileInfo& link : LinksOf(paths.LinkFolder))
        if (link.symLinkTarget() == saver.Executable) return link.fileName();
    const QString base = ProgramBaseName(saver.Name);
    const QStringList earlier = EarlierEntries(saver, listed); // give way to the new entry
    for (int n = 1;; ++n) {
        const QString name = n == 1 ? base : base + u'-' + QString::number(n);
        const QString path = paths.LinkFolder + u'/' + name;
        const QFileInfo file(path);
        if (file.isSymLink() && !file.exists()) return name; // left behind
        if (file.exists() || file.isSymLink()) continue;
        if (listed.contains(path)) return name;
        bool used = false;
        for (const QString& program : listed)
            used = used || (!earlier.contains(program) &&
                            QFileInfo(program).fileName().compare(name, Qt::CaseInsensitive) == 0);
        const QString xml = DescriptionPath(paths.ConfigDir, name);
        if (used || (QFileInfo::exists(xml) && !IsOurDescription(xml))) continue;
        return name;
    }
}

QByteArray DescriptionXml(const QString& program, const TSaverDescription& description) {
    QString xml;
    xml += QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    xml += QString::fromLatin1(kXmlMark) + QStringLiteral("\n\n");
    xml += QStringLiteral("<screensaver name=\"%1\" _label=\"%2\">\n\n")
               .arg(program.toHtmlEscaped(), description.Title.toHtmlEscaped());
    xml += QStringLiteral("  <command arg=\"-root\"/>\n\n");
    xml += QStringLiteral("  <_description>\n");
    xml += description.Text.toHtmlEscaped() + u'\n';
    xml += QStringLiteral("  </_description>\n");
    xml += QStringLiteral("</screensaver>\n");
    return xml.toUtf8();
}

namespace {

// The last line of an install: how the saver comes to be shown, or that XScreenSaver, which
// would show it, is not installed yet.
QString HowToShow(const QString& program, const QByteArray& file, const QString& title,
                  bool selected) {
    if (QStandardPaths::findExecutable(QStringLiteral("xscreensaver")).isEmpty())
        return QStringLiteral("XScreenSaver is not installed (the xscreensaver package): the "
                              "saver is listed for when it is");
    if (selected)
        return QStringLiteral("XScreenSaver now shows \"%1\" alone (mode one); choose "
                              "another in xscreensaver-settings")
            .arg(title);
    return QStringLiteral("to show it alone: choose \"%1\" in xscreensaver-settings, run "
                          "xscreensaver-command -select %2, or install again with --select")
        .arg(title)
        .arg(ListedPrograms(file).indexOf(program) + 1);
}

} // namespace

bool InstallXScreenSaver(const TSaverLocation& saver, const TSaverDescription& description,
                         const TXScreenSaverPaths& paths, const TReport& report, QString* error,
                         bool select) {
    const QString& settings = paths.SettingsFile;
    const bool existed = QFileInfo::exists(settings);
    QByteArray before;
    if (!ReadFile(settings, &before, error)) return false;
    const QStringList listed = ListedPrograms(before);
    const QString program =
        paths.LinkFolder + u'/' + ChooseProgramName(saver, listed, paths);
    if (!IsListablePath(program, error)) return false;
    if (!PlaceSaverProgram(saver, paths.ProgramFolder, report, error)) return false;
    if (!PlaceProgramLink(saver, program, report, error)) return false;

    // Entries in the saver folder itself (as earlier installs listed it) give way.
    const QStringList earlier = EarlierEntries(saver, listed);
    QByteArray after = before;
    for (const QString& old : earlier) after = RemoveProgram(after, old);
    const QByteArray command = ProgramCommand(program, description.Title);
    const bool adding = !listed.contains(program);
    after = adding ? AddProgram(after, command, program) : ReplaceProgram(after, program, command);
    if (select) after = SelectProgram(after, program);
    if (after == before) {
        report(QStringLiteral("%1 lists %2 already").arg(settings, program));
    } else {
        // The backup belongs to this entry: made when it is added, kept while it is changed.
        const QString backup = BackupPath(settings, program);
        if (adding && existed) {
            if (!WriteFile(backup, before, error)) return false;
            report(QStringLiteral("kept a copy of %1 as %2").arg(settings, backup));
        } else if (adding) {
            QFile::remove(backup); // none of this install: the file is new
        }
        if (!WriteFile(settings, after, error)) return false;
        report(QStringLiteral("%1 \"%2\" in the programs list of %3")
                   .arg(adding ? QStringLiteral("added") : QStringLiteral("wrote"),
                        QString::fromUtf8(command), settings));
        if (select)
            report(QStringLiteral("set mode: one, selected: %1 in %2")
                       .arg(ListedPrograms(after).indexOf(program))
                       .arg(settings));
    }
    for (const QString& old : earlier)
        if (QFileInfo(old).isSymLink() && QFile::remove(old))
            report(QStringLiteral("removed the earlier link %1").arg(old));
    WriteDescription(saver, QFileInfo(program).fileName(), description, paths.ConfigDir, report);
    report(HowToShow(program, after, description.Title, select));
    return true;
}

namespace {

// The programs of a saver folder, there or gone: the links into it (to the saver `name`'s
// executable when a name is given), and its earlier entries in the folder itself.
QStringList ProgramsOfFolder(const QString& folder, const QString& name,
                             const QFileInfoList& links, const QStringList& listed) {
    QStringList programs;
    const QString executable = name.isEmpty() ? QString() : ExecutableName(name);
    for (const QFileInfo& link : links) {
        const QFileInfo target(link.symLinkTarget());
        if (target.absolutePath() == folder &&
            (executable.isEmpty() || target.fileName() == executable))
            programs << link.filePath();
    }
    for (const QString& program : listed) {
        const QFileInfo info(program);
        if (info.absolutePath() != folder) continue;
        const bool earlier =
            name.isEmpty()
                ? info.isSymLink() || info.fileName().startsWith(QStringLiteral("imagesaver-"))
                : !EarlierEntries(SaverAt(folder, name), {program}).isEmpty();
        if (earlier) programs << program;
    }
    return programs;
}

// The programs known by a name: the link of that program name, else the links to the saver
// of that name, else a listed program of that name in the link folder whose link is gone.
QStringList ProgramsNamed(const QString& what, const QFileInfoList& links,
                          const QStringList& listed, const QString& linkFolder) {
    QStringList byProgram, bySaver;
    for (const QFileInfo& link : links) {
        if (link.fileName().compare(what, Qt::CaseInsensitive) == 0)
            byProgram << link.filePath();
        if (QFileInfo(link.symLinkTarget()).fileName() == ExecutableName(what))
            bySaver << link.filePath();
    }
    if (!byProgram.isEmpty()) return byProgram;
    if (!bySaver.isEmpty()) return bySaver;
    const QString program = linkFolder + u'/' + what;
    return listed.contains(program) ? QStringList{program} : QStringList();
}

} // namespace

bool FindInstalledPrograms(const QString& what, const QString& name,
                           const TXScreenSaverPaths& paths, QStringList* programs,
                           QString* error) {
    QByteArray file;
    if (!ReadFile(paths.SettingsFile, &file, error)) return false;
    const QStringList listed = ListedPrograms(file);
    const QFileInfoList links = LinksOf(paths.LinkFolder);
    if (what.contains(u'/') || QFileInfo(what).isDir()) {
        const QFileInfo given(what);
        *programs = ProgramsOfFolder(given.exists() ? given.canonicalFilePath()
                                                    : QDir::cleanPath(given.absoluteFilePath()),
                                     name, links, listed);
        return true;
    }
    *programs = ProgramsNamed(what, links, listed, paths.LinkFolder);
    if (programs->isEmpty()) {
        *error = QStringLiteral("no installed saver is known by %1: give its folder, its name "
                                "or its program's name")
                     .arg(what);
        return false;
    }
    if (programs->size() > 1) {
        QStringList which;
        for (const QString& program : *programs)
            which << QStringLiteral("%1 (%2)").arg(QFileInfo(program).fileName(),
                                                   QFileInfo(program).symLinkTarget());
        *error = QStringLiteral("several installed savers are named %1: give one of %2")
                     .arg(what, which.join(QStringLiteral(", ")));
        programs->clear();
        return false;
    }
    return true;
}

bool RemoveXScreenSaver(const QStringList& programs, const TXScreenSaverPaths& paths,
                        const TReport& report, QString* error) {
    const QString& settings = paths.SettingsFile;
    QByteArray current;
    if (!ReadFile(settings, &current, error)) return false;
    const QStringList listed = ListedPrograms(current);
    QStringList ours;
    for (const QString& program : programs)
        if (listed.contains(program)) ours << program;

    QByteArray after = current;
    for (const QString& program : ours) after = RemoveProgram(after, program);
    if (ours.isEmpty()) {
        report(QStringLiteral("%1 does not list %2")
                   .arg(settings, programs.isEmpty() ? QStringLiteral("the saver")
                                                     : programs.join(QStringLiteral(", "))));
    } else if (const TRestore restore = RestoreBeforeInstall(paths, ours, after, report, error);
               restore == TRestore::Failed) {
        return false;
    } else if (restore == TRestore::NotThisInstall) {
        for (const QString& program : ours)
            if (ListedPrograms(after).contains(program)) {
                *error = QStringLiteral("%1 lists %2 on a line shared with other hacks: "
                                        "remove it with xscreensaver-settings")
                             .arg(settings, program);
                return false;
            }
        if (!WriteFile(settings, after, error)) return false;
        report(QStringLiteral("removed %1 from the programs list of %2")
                   .arg(ours.join(QStringLiteral(", ")), settings));
    }

    QByteArray now;
    ReadFile(settings, &now, error);
    const QStringList stillListed = ListedPrograms(now);
    QStringList failed;
    for (const QString& program : programs) {
        const QFileInfo link(program);
        const QString saverFolder = link.isSymLink()
                                        ? QFileInfo(link.symLinkTarget()).absolutePath()
                                        : link.absolutePath();
        RemoveDescription(saverFolder, link.fileName(), stillListed, paths.ConfigDir, report,
                          &failed);
        if (link.absolutePath() == paths.LinkFolder) QFile::remove(BackupPath(settings, program));
        if (link.isSymLink()) RemoveReported(program, QStringLiteral("link"), report, &failed);
    }
    if (failed.isEmpty()) return true;
    *error = QStringLiteral("could not remove %1").arg(failed.join(QStringLiteral(", ")));
    return false;
}
