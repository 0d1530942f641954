#include "install/XScreenSaverInstall.h"

#include "dialog/ConfigRules.h"
#include "install/XScreenSaverPrograms.h"
#include "settings/SaverSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

#include <unistd.h>

namespace {

// Where XScreenSaver's settings program reads hack descriptions; the variable lets tests and
// packagers point elsewhere.
constexpr char kConfigDirVariable[] = "IMAGESAVER_XSCREENSAVER_CONFIG_DIR";
constexpr char kConfigDirDefault[] = "/usr/share/xscreensaver/config";
// The first line of every description this installer writes: removing deletes only such files.
constexpr char kXmlMark[] = "<!-- written by imagesaver-tool install-xscreensaver -->";
constexpr char kBackupSuffix[] = ".bak-imagesaver";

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

// The listed programs that run this saver: its program links (also one whose link is gone,
// under the first program name), and its executable itself, as earlier installs listed it.
QStringList ProgramsOfSaver(const TSaverLocation& saver, const QStringList& listed) {
    QStringList ours;
    for (const QString& program : listed) {
        const QFileInfo info(program);
        if (info.absolutePath() != saver.Folder) continue;
        const bool link = info.isSymLink() && info.symLinkTarget() == saver.Executable;
        const bool gone =
            !info.exists() && !info.isSymLink() && info.fileName() == ProgramBaseName(saver.Name);
        if (program == saver.Executable || link || gone) ours << program;
    }
    return ours;
}

// The program link: a relative symbolic link, so the folder can move.
bool PlaceProgramLink(const TSaverLocation& saver, const QString& link, const TReport& report,
                      QString* error) {
    if (QFileInfo(link).isSymLink()) return true; // ChooseProgramName found it ours
    const QByteArray target = QFile::encodeName(ExecutableName(saver.Name));
    if (symlink(target.constData(), QFile::encodeName(link).constData()) != 0) {
        *error = QStringLiteral("could not make the link %1 (%2)")
                     .arg(link, QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    report(QStringLiteral("linked %1 to %2").arg(link, saver.Executable));
    return true;
}

// Writes the description where the settings program reads it; when that folder cannot be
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

// Deletes the descriptions this installer wrote for a program, unless another listed program
// of the same name still needs the one in the configuration folder.
void RemoveDescription(const TSaverLocation& saver, const QString& program,
                       const QStringList& stillListed, const QString& configDir,
                       const TReport& report) {
    for (const QString& other : stillListed)
        if (QFileInfo(other).fileName().compare(program, Qt::CaseInsensitive) == 0) {
            report(QStringLiteral("kept the description: %1 still uses it").arg(other));
            return;
        }
    for (const QString& path :
         {DescriptionPath(configDir, program), DescriptionPath(saver.Folder, program)}) {
        if (!QFileInfo::exists(path) || !IsOurDescription(path)) continue;
        if (QFile::remove(path))
            report(QStringLiteral("removed the description %1").arg(path));
        else
            report(QStringLiteral("could not remove the description %1").arg(path));
    }
}

} // namespace

TXScreenSaverPaths DefaultXScreenSaverPaths() {
    const QString dir = qEnvironmentVariable(kConfigDirVariable);
    return {QDir::homePath() + QStringLiteral("/.xscreensaver"),
            dir.isEmpty() ? QString::fromLatin1(kConfigDirDefault) : dir, ProgramFolder()};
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
                          const QString& configDir) {
    for (const QString& program : listed) { // listed under a link of its own already
        const QFileInfo file(program);
        if (file.absolutePath() == saver.Folder && file.isSymLink() &&
            file.symLinkTarget() == saver.Executable)
            return file.fileName();
    }
    const QString base = ProgramBaseName(saver.Name);
    for (int n = 1;; ++n) {
        const QString name = n == 1 ? base : base + u'-' + QString::number(n);
        const QString path = saver.Folder + u'/' + name;
        const QFileInfo file(path);
        if (file.isSymLink() && file.symLinkTarget() == saver.Executable) return name;
        if (!file.exists() && !file.isSymLink() && listed.contains(path)) return name;
        if (file.exists() || file.isSymLink()) continue;
        bool used = false;
        for (const QString& program : listed)
            used = used || QFileInfo(program).fileName().compare(name, Qt::CaseInsensitive) == 0;
        const QString xml = DescriptionPath(configDir, name);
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

bool InstallXScreenSaver(const TSaverLocation& saver, const TSaverDescription& description,
                         const TXScreenSaverPaths& paths, const TReport& report, QString* error) {
    const QString& settings = paths.SettingsFile;
    const bool existed = QFileInfo::exists(settings);
    QByteArray before;
    if (!ReadFile(settings, &before, error)) return false;
    const QStringList listed = ListedPrograms(before);
    const QString program = saver.Folder + u'/' + ChooseProgramName(saver, listed, paths.ConfigDir);
    if (!IsListablePath(program, error)) return false;
    if (!PlaceSaverProgram(saver, paths.ProgramFolder, report, error)) return false;
    if (!PlaceProgramLink(saver, program, report, error)) return false;

    // An entry that runs the executable itself (as earlier installs listed it) gives way.
    QByteArray after = before;
    for (const QString& old : ProgramsOfSaver(saver, listed))
        if (old != program) after = RemoveProgram(after, old);
    const QByteArray command = ProgramCommand(program);
    after = AddProgram(after, command, program);
    if (after == before) {
        report(QStringLiteral("%1 lists %2 already").arg(settings, program));
    } else {
        const QString backup = settings + QString::fromLatin1(kBackupSuffix);
        if (existed && !QFileInfo::exists(backup)) {
            if (!WriteFile(backup, before, error)) return false;
            report(QStringLiteral("kept a copy of %1 as %2").arg(settings, backup));
        }
        if (!WriteFile(settings, after, error)) return false;
        report(QStringLiteral("added \"%1\" to the programs list of %2")
                   .arg(QString::fromLocal8Bit(command), settings));
    }
    WriteDescription(saver, QFileInfo(program).fileName(), description, paths.ConfigDir, report);
    return true;
}

bool RemoveXScreenSaver(const TSaverLocation& saver, const TXScreenSaverPaths& paths,
                        const TReport& report, QString* error) {
    const QString& settings = paths.SettingsFile;
    const QString backup = settings + QString::fromLatin1(kBackupSuffix);
    QByteArray current, saved;
    if (!ReadFile(settings, &current, error) || !ReadFile(backup, &saved, error)) return false;
    const QStringList ours = ProgramsOfSaver(saver, ListedPrograms(current));
    if (ours.isEmpty()) {
        report(QStringLiteral("%1 does not list %2").arg(settings, saver.Executable));
        return true;
    }

    QByteArray after = current;
    for (const QString& program : ours) after = RemoveProgram(after, program);
    const QByteArray command = ProgramCommand(ours.first());
    if (ours.size() == 1 && QFileInfo::exists(backup) &&
        !ListedPrograms(saved).contains(ours.first()) &&
        AddProgram(saved, command, ours.first()) == current) {
        // Nothing else changed since the entry went in: the earlier file comes back whole.
        if (!WriteFile(settings, saved, error)) return false;
        report(QStringLiteral("restored %1 from %2").arg(settings, backup));
    } else if (ours.size() == 1 && AddProgram({}, command, ours.first()) == current) {
        // The file is the one this installer created.
        if (!QFile::remove(settings)) {
            *error = QStringLiteral("could not remove ") + settings;
            return false;
        }
        report(QStringLiteral("removed %1 (this tool had created it)").arg(settings));
    } else {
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
    for (const QString& program : ours) {
        RemoveDescription(saver, QFileInfo(program).fileName(), stillListed, paths.ConfigDir,
                          report);
        if (program != saver.Executable && QFileInfo(program).isSymLink() && QFile::remove(program))
            report(QStringLiteral("removed the link %1").arg(program));
    }
    return true;
}
