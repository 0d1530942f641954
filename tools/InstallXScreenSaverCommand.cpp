// imagesaver-tool install-xscreensaver SAVER_FOLDER [--name NAME] [--remove]
//
// Makes a saver folder an XScreenSaver hack: the executable under the saver's name beside its
// settings file, one entry in the `programs:` resource of ~/.xscreensaver, and the hack's XML
// description where xscreensaver-settings reads it. --remove takes the entry and the
// description away again.
//
// The programs resource is a multi-line value: each entry is one command ending in the two
// characters "\n", and every line but the value's last ends in a backslash, which joins it to
// the next line. xscreensaver-settings writes it as (between the bars)
//
//   |programs:                                 \|
//   |                  maze -root              \n\|
//   |-  GL:            superquadrics -root     \n\|
//   ||
//
// (a leading "-" disables an entry, "GL:" names a visual, a "Label" in double quotes may
// precede the command). The file is edited as bytes, one line at a time, so that every line
// the tool does not add or join stays as it was.
#include "ToolCommands.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

constexpr char kUsage[] = "install-xscreensaver SAVER_FOLDER [--name NAME] [--remove]";
// Where XScreenSaver's settings program reads hack descriptions; the variable lets tests and
// packagers point elsewhere.
constexpr char kConfigDirVariable[] = "IMAGESAVER_XSCREENSAVER_CONFIG_DIR";
constexpr char kConfigDirDefault[] = "/usr/share/xscreensaver/config";
// The first line of every description this tool writes: --remove deletes only such files.
constexpr char kXmlMark[] = "<!-- written by imagesaver-tool install-xscreensaver -->";
constexpr char kBackupSuffix[] = ".bak-imagesaver";

int Fail(const QString& message) {
    std::fprintf(stderr, "imagesaver-tool install-xscreensaver: %s\n", qPrintable(message));
    return 1;
}

// ---------------------------------------------------------------------------------------
// The programs resource, as lines of bytes.

struct Line {
    QByteArray text; // without its line end
    QByteArray end;  // "\n", "\r\n", or "" for a last line without one
};

QList<Line> SplitLines(const QByteArray& file) {
    QList<Line> lines;
    qsizetype start = 0;
    while (start < file.size()) {
        const qsizetype nl = file.indexOf('\n', start);
        Line line;
        if (nl < 0) {
            line.text = file.mid(start);
            start = file.size();
        } else {
            line.text = file.mid(start, nl - start);
            line.end = "\n";
            start = nl + 1;
        }
        if (line.text.endsWith('\r') && !line.end.isEmpty()) {
            line.text.chop(1);
            line.end = "\r\n";
        }
        lines.append(line);
    }
    return lines;
}

QByteArray JoinLines(const QList<Line>& lines) {
    QByteArray file;
    for (const Line& line : lines) file += line.text + line.end;
    return file;
}

bool Continues(const QByteArray& text) {
    return text.endsWith('\\');
}

QByteArray Trimmed(QByteArray text) {
    while (!text.isEmpty() && (text.front() == ' ' || text.front() == '\t')) text.remove(0, 1);
    while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\t')) text.chop(1);
    return text;
}

// The lines [first, last] of the programs resource; first is -1 when there is none. The
// value may run to the end of the file, then `last` still ends in a backslash.
struct Block {
    qsizetype first = -1;
    qsizetype last = -1;
    qsizetype valueStart = 0; // where the value begins on the first line (after the colon)
};

Block FindProgramsBlock(const QList<Line>& lines) {
    Block block;
    bool continued = false; // inside another resource's multi-line value
    for (qsizetype i = 0; i < lines.size() && block.first < 0; ++i) {
        const QByteArray& text = lines[i].text;
        const bool wasContinued = continued;
        continued = Continues(text);
        if (wasContinued) continue;
        qsizetype p = 0;
        while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) ++p;
        if (p < text.size() && text[p] == '*') ++p; // the app-defaults spelling
        if (!text.mid(p).startsWith("programs")) continue;
        p += 8;
        while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) ++p;
        if (p >= text.size() || text[p] != ':') continue;
        block.first = i;
        block.valueStart = p + 1;
    }
    if (block.first < 0) return block;
    block.last = block.first;
    while (Continues(lines[block.last].text) && block.last + 1 < lines.size()) ++block.last;
    return block;
}

// The part of line i that belongs to the value, without the joining backslash.
QByteArray ValuePart(const QList<Line>& lines, const Block& block, qsizetype i) {
    QByteArray part = i == block.first ? lines[i].text.mid(block.valueStart) : lines[i].text;
    if (Continues(part)) part.chop(1);
    return part;
}

// The first word of a command as /bin/sh reads it (quotes and backslashes resolved).
QByteArray ShellFirstWord(const QByteArray& command) {
    QByteArray word;
    qsizetype i = 0;
    while (i < command.size() && command[i] != ' ' && command[i] != '\t') {
        const char c = command[i++];
        if (c == '\'') {
            while (i < command.size() && command[i] != '\'') word += command[i++];
            ++i;
        } else if (c == '"') {
            while (i < command.size() && command[i] != '"') {
                if (command[i] == '\\' && i + 1 < command.size()) ++i;
                word += command[i++];
            }
            ++i;
        } else if (c == '\\' && i < command.size()) {
            word += command[i++];
        } else {
            word += c;
        }
    }
    return word;
}

// The program an entry of the list runs: after the optional "-" (disabled), "visual:" and
// "Label" in double quotes.
QString EntryProgram(const QByteArray& entry) {
    QByteArray e = Trimmed(entry);
    if (e.startsWith('-')) e = Trimmed(e.mid(1));
    qsizetype p = 0;
    while (p < e.size() && (isalnum(uchar(e[p])) || e[p] == '-' || e[p] == '_')) ++p;
    if (p > 0 && p < e.size() && e[p] == ':' &&
        (p + 1 == e.size() || e[p + 1] == ' ' || e[p + 1] == '\t'))
        e = Trimmed(e.mid(p + 1));
    if (e.startsWith('"')) {
        const qsizetype close = e.indexOf('"', 1);
        e = close < 0 ? QByteArray() : Trimmed(e.mid(close + 1));
    }
    return QFile::decodeName(ShellFirstWord(e));
}

// Every program of the list, in order (entries are separated by the two characters "\n").
QStringList ListedPrograms(const QList<Line>& lines, const Block& block) {
    QByteArray value;
    for (qsizetype i = block.first; i <= block.last; ++i) value += ValuePart(lines, block, i);
    QStringList programs;
    for (qsizetype start = 0; start < value.size();) {
        qsizetype stop = value.indexOf("\\n", start);
        if (stop < 0) stop = value.size();
        const QByteArray entry = value.mid(start, stop - start);
        if (!Trimmed(entry).isEmpty()) programs << EntryProgram(entry);
        start = stop + 2;
    }
    return programs;
}

// The program of line i when that line holds exactly one entry, else an empty string (a line
// shared by several entries, or the "programs:" line, is left alone).
QString OwnLineProgram(const QList<Line>& lines, const Block& block, qsizetype i) {
    if (i == block.first) return {};
    QByteArray part = Trimmed(ValuePart(lines, block, i));
    if (part.endsWith("\\n")) part = Trimmed(part.chopped(2));
    if (part.isEmpty() || part.contains("\\n")) return {};
    return EntryProgram(part);
}

QByteArray EntryLine(const QByteArray& command, bool continued) {
    return "\t\t\t\t" + command + "\t\t\t    \\n" + (continued ? "\\" : "");
}

QByteArray LineEnd(const QList<Line>& lines) {
    for (const Line& line : lines)
        if (!line.end.isEmpty()) return line.end;
    return "\n";
}

// The file with `command` appended to its programs list, or unchanged when `program` is
// listed already (enabled or not). Appending keeps the indexes of the entries before it,
// which the "selected" resource refers to.
QByteArray AddProgram(const QByteArray& file, const QByteArray& command, const QString& program) {
    QList<Line> lines = SplitLines(file);
    const QByteArray end = LineEnd(lines);
    const Block block = FindProgramsBlock(lines);
    if (block.first < 0) {
        if (!lines.isEmpty() && lines.back().end.isEmpty()) lines.back().end = end;
        lines.append({"programs:\t\t\t\t\t\t\t\t      \\", end});
        lines.append({EntryLine(command, true), end});
        lines.append({"", end});
        return JoinLines(lines);
    }
    if (ListedPrograms(lines, block).contains(program)) return file;

    Line& last = lines[block.last];
    const QByteArray lastPart = Trimmed(ValuePart(lines, block, block.last));
    if (Continues(last.text)) {
        // The value runs to the end of the file: go on after its last line.
        if (last.end.isEmpty()) last.end = end;
        lines.insert(block.last + 1, {EntryLine(command, true), end});
    } else if (lastPart.isEmpty() && block.last > block.first) {
        // The usual end: an empty line after the last "\n\".
        lines.insert(block.last, {EntryLine(command, true), end});
    } else {
        // The value ends on a line with an entry (or on "programs:" itself): join that line
        // to a new last line.
        if (lastPart.isEmpty())
            last.text += "\\";
        else if (lastPart.endsWith("\\n"))
            last.text += "\\";
        else
            last.text += " \\n\\";
        if (last.end.isEmpty()) last.end = end;
        lines.insert(block.last + 1, {EntryLine(command, false), end});
    }
    return JoinLines(lines);
}

// The file without the entries that run `program` on lines of their own.
QByteArray RemoveProgram(const QByteArray& file, const QString& program) {
    QList<Line> lines = SplitLines(file);
    Block block = FindProgramsBlock(lines);
    if (block.first < 0) return file;
    for (qsizetype i = block.last; i > block.first; --i) {
        if (OwnLineProgram(lines, block, i) != program) continue;
        if (!Continues(lines[i].text)) {
            // The value's last line goes: the line before it must end the value now.
            QByteArray& before = lines[i - 1].text;
            if (Continues(before)) before.chop(1);
            lines[i - 1].end = lines[i].end;
        }
        lines.removeAt(i);
        --block.last;
    }
    return JoinLines(lines);
}

// ---------------------------------------------------------------------------------------
// The saver and its files.

struct Saver {
    QString folder;     // canonical, without a final separator
    QString name;       // the saver's name; its settings file is name + ".002"
    QString executable; // folder + "/" + ExecutableName(name)
};

// The saver finds its settings file as its own name less the extension + ".002". A saver name
// with a dot in it ("Show v1.2") would lose its last part as an "extension", so its
// executable carries one of its own, the screen savers' ".scr".
QString ExecutableName(const QString& saverName) {
    return saverName.contains(u'.') ? saverName + QStringLiteral(".scr") : saverName;
}

// The command of the programs entry. XScreenSaver hands a command with shell characters to
// /bin/sh and splits any other at blanks, so a path with blanks or such characters goes in
// single quotes (so does a colon, which could pass for a visual's name at the start of an
// entry); a single quote inside becomes '"'"' (no backslash: the resource file gives
// backslashes their own meaning).
QByteArray ProgramCommand(const QString& executable) {
    const QByteArray path = QFile::encodeName(executable);
    bool plain = true;
    for (char c : path)
        if (!(isalnum(uchar(c)) || strchr("/._+-,@%", c) || uchar(c) >= 0x80)) plain = false;
    QByteArray quoted = path;
    if (!plain) quoted = "'" + QByteArray(path).replace("'", "'\"'\"'") + "'";
    return quoted + " -root";
}

QString XmlEscaped(const QString& text) {
    return text.toHtmlEscaped();
}

QByteArray Description(const Saver& saver) {
    const QString program = QFileInfo(saver.executable).fileName();
    QString xml;
    xml += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    xml += QString::fromLatin1(kXmlMark) + "\n\n";
    xml += QString("<screensaver name=\"%1\" _label=\"%2\">\n\n")
               .arg(XmlEscaped(program), XmlEscaped(saver.name));
    xml += "  <command arg=\"-root\"/>\n\n";
    xml += "  <_description>\n";
    xml += XmlEscaped(QString("%1: a slideshow of the pictures of the saver folder %2, "
                              "with transitions, captions and music as its settings file "
                              "%1.002 says.")
                          .arg(saver.name, saver.folder)) +
           "\n";
    xml += "  </_description>\n";
    xml += "</screensaver>\n";
    return xml.toUtf8();
}

QString DescriptionFileName(const Saver& saver) {
    return QFileInfo(saver.executable).fileName().toLower() + ".xml";
}

bool IsOurDescription(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(4096).contains(kXmlMark);
}

bool WriteFile(const QString& path, const QByteArray& bytes, QString* error) {
    // Write through a link (a dotfile manager's, say) instead of replacing it.
    const QString target = QFileInfo(path).exists() ? QFileInfo(path).canonicalFilePath() : path;
    const QFile::Permissions permissions = QFileInfo(target).permissions();
    QSaveFile file(target);
    file.setDirectWriteFallback(true); // a writable file in a folder we may not write
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    if (permissions) QFile::setPermissions(target, permissions);
    return true;
}

bool ReadFile(const QString& path, QByteArray* bytes, QString* error) {
    QFile file(path);
    if (!file.exists()) {
        bytes->clear();
        return true;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    *bytes = file.readAll();
    return true;
}

// Finds the saver of a folder: --name, or the base name of its one settings file.
// Removing needs no settings file: the saver may be gone already.
bool FindSaver(const QString& folderArg, const QString& nameArg, bool removing, Saver* saver,
               QString* error) {
    const QFileInfo folder(folderArg);
    if (!folder.isDir()) {
        *error = QString("%1 is not a folder").arg(folderArg);
        return false;
    }
    saver->folder = folder.canonicalFilePath();
    const QDir dir(saver->folder);
    if (!nameArg.isEmpty()) {
        if (nameArg.contains('/') || nameArg == "." || nameArg == "..") {
            *error = QString("--name %1 is not a file name").arg(nameArg);
            return false;
        }
        if (!removing && !QFileInfo(dir.filePath(nameArg + ".002")).isFile()) {
            *error = QString("%1 has no settings file %2.002").arg(saver->folder, nameArg);
            return false;
        }
        saver->name = nameArg;
    } else {
        const QStringList settings = dir.entryList({"*.002"}, QDir::Files, QDir::Name);
        if (settings.isEmpty()) {
            *error = QString("%1 holds no saver settings file (NAME.002): nothing to install")
                         .arg(saver->folder);
            return false;
        }
        if (settings.size() > 1) {
            *error = QString("%1 holds several settings files (%2): choose one with --name")
                         .arg(saver->folder, settings.join(", "));
            return false;
        }
        saver->name = settings.first().chopped(4);
    }
    saver->executable = dir.filePath(ExecutableName(saver->name));
    for (QChar c : saver->executable)
        if (c == '\\' || c.unicode() < 0x20 || c.unicode() == 0x7f) {
            *error = QString("XScreenSaver's programs list cannot hold the path %1 "
                             "(backslash or control character)")
                         .arg(saver->executable);
            return false;
        }
    return true;
}

// Places `source` at `target` as a hard link, or as a copy where links cannot be made
// (another file system). Says what it did.
bool PlaceFile(const QString& source, const QString& target, QString* error) {
    if (link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0) {
        std::printf("linked %s to %s\n", qPrintable(target), qPrintable(source));
        return true;
    }
    QFile file(source);
    if (!file.copy(target)) {
        *error = QString("could not place %1 as %2 (%3)").arg(source, target, file.errorString());
        return false;
    }
    QFile::setPermissions(target, QFileInfo(source).permissions());
    std::printf("copied %s to %s\n", qPrintable(source), qPrintable(target));
    return true;
}

bool PlaceExecutable(const Saver& saver, QString* error) {
    const QString toolDir = QCoreApplication::applicationDirPath();
    if (QFileInfo(saver.executable).exists()) {
        if (!QFileInfo(saver.executable).isFile() || !QFileInfo(saver.executable).isExecutable()) {
            *error = QString("%1 exists but is not an executable file").arg(saver.executable);
            return false;
        }
        std::printf("%s is there already\n", qPrintable(saver.executable));
    } else {
        const QString program = toolDir + "/imagesaver";
        if (!QFileInfo(program).isExecutable()) {
            *error = QString("the saver program %1 is missing (build it first)").arg(program);
            return false;
        }
        if (!PlaceFile(program, saver.executable, error)) return false;
    }
    // The MP3 decoding library travels with the executable.
    const QString library = toolDir + "/libmpegdll.so";
    const QString libraryTarget = saver.folder + "/libmpegdll.so";
    if (QFileInfo(library).isFile() && !QFileInfo(libraryTarget).exists())
        return PlaceFile(library, libraryTarget, error);
    return true;
}

QString ConfigDir() {
    const QString dir = qEnvironmentVariable(kConfigDirVariable);
    return dir.isEmpty() ? QString::fromLatin1(kConfigDirDefault) : dir;
}

// Writes the description where the settings program reads it; when that folder cannot be
// written (not root, say), beside the saver, and tells the user where it belongs.
void WriteDescription(const Saver& saver) {
    const QString name = DescriptionFileName(saver);
    const QString wanted = ConfigDir() + "/" + name;
    const QByteArray xml = Description(saver);
    if (QFileInfo::exists(wanted) && !IsOurDescription(wanted)) {
        std::printf("left %s alone: another hack's description has that name\n",
                    qPrintable(wanted));
        return;
    }
    QFile existing(wanted);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == xml) {
        std::printf("the description %s is up to date\n", qPrintable(wanted));
        return;
    }
    QString error;
    if (QFileInfo(ConfigDir()).isDir() && WriteFile(wanted, xml, &error)) {
        std::printf("wrote the description %s\n", qPrintable(wanted));
        return;
    }
    if (error.isEmpty()) error = "no such folder";
    const QString beside = saver.folder + "/" + name;
    std::printf("could not write the description to %s (%s)\n", qPrintable(wanted),
                qPrintable(error));
    if (WriteFile(beside, xml, &error))
        std::printf("wrote it to %s instead: copy it to %s/ as root to show the saver's "
                    "label and description in xscreensaver-settings\n",
                    qPrintable(beside), qPrintable(ConfigDir()));
}

// Deletes the descriptions this tool wrote for the saver, unless another listed program of
// the same name still needs the one in the configuration folder.
void RemoveDescription(const Saver& saver, const QStringList& stillListed) {
    const QString program = QFileInfo(saver.executable).fileName();
    for (const QString& other : stillListed)
        if (QFileInfo(other).fileName().compare(program, Qt::CaseInsensitive) == 0) {
            std::printf("kept the description: %s still uses it\n", qPrintable(other));
            return;
        }
    for (const QString& path : {ConfigDir() + "/" + DescriptionFileName(saver),
                                saver.folder + "/" + DescriptionFileName(saver)}) {
        if (!QFileInfo::exists(path) || !IsOurDescription(path)) continue;
        if (QFile::remove(path))
            std::printf("removed the description %s\n", qPrintable(path));
        else
            std::printf("could not remove the description %s\n", qPrintable(path));
    }
}

QString SettingsFile() {
    return QDir::homePath() + "/.xscreensaver";
}

int Install(const Saver& saver) {
    QString error;
    if (!PlaceExecutable(saver, &error)) return Fail(error);

    const QString settings = SettingsFile();
    const bool existed = QFileInfo::exists(settings);
    QByteArray before;
    if (!ReadFile(settings, &before, &error)) return Fail(settings + ": " + error);
    const QByteArray after = AddProgram(before, ProgramCommand(saver.executable), saver.executable);
    if (after == before) {
        std::printf("%s lists %s already\n", qPrintable(settings), qPrintable(saver.executable));
    } else {
        const QString backup = settings + kBackupSuffix;
        if (existed && !QFileInfo::exists(backup)) {
            if (!WriteFile(backup, before, &error)) return Fail(backup + ": " + error);
            std::printf("kept a copy of %s as %s\n", qPrintable(settings), qPrintable(backup));
        }
        if (!WriteFile(settings, after, &error)) return Fail(settings + ": " + error);
        std::printf("added \"%s\" to the programs list of %s\n",
                    ProgramCommand(saver.executable).constData(), qPrintable(settings));
    }
    WriteDescription(saver);
    return 0;
}

int Remove(const Saver& saver) {
    const QString settings = SettingsFile();
    const QString backup = settings + kBackupSuffix;
    const QByteArray command = ProgramCommand(saver.executable);
    QString error;
    QByteArray current, saved;
    if (!ReadFile(settings, &current, &error)) return Fail(settings + ": " + error);
    if (!ReadFile(backup, &saved, &error)) return Fail(backup + ": " + error);

    const bool listed = QFileInfo::exists(settings) &&
                        AddProgram(current, command, saver.executable) == current &&
                        !current.isEmpty();
    if (!listed) {
        std::printf("%s does not list %s\n", qPrintable(settings), qPrintable(saver.executable));
    } else if (QFileInfo::exists(backup) &&
               AddProgram(saved, command, saver.executable) == current) {
        // Nothing else changed since the entry went in: the earlier file comes back whole.
        if (!WriteFile(settings, saved, &error)) return Fail(settings + ": " + error);
        std::printf("restored %s from %s\n", qPrintable(settings), qPrintable(backup));
    } else if (AddProgram({}, command, saver.executable) == current) {
        // The file is the one this tool created.
        if (!QFile::remove(settings)) return Fail("could not remove " + settings);
        std::printf("removed %s (this tool had created it)\n", qPrintable(settings));
    } else {
        const QByteArray after = RemoveProgram(current, saver.executable);
        if (after == current)
            return Fail(QString("%1 lists %2 on a line shared with other hacks: "
                                "remove it with xscreensaver-settings")
                            .arg(settings, saver.executable));
        if (!WriteFile(settings, after, &error)) return Fail(settings + ": " + error);
        std::printf("removed %s from the programs list of %s\n", qPrintable(saver.executable),
                    qPrintable(settings));
    }

    QByteArray now;
    ReadFile(settings, &now, &error);
    const QList<Line> lines = SplitLines(now);
    const Block block = FindProgramsBlock(lines);
    RemoveDescription(saver, block.first < 0 ? QStringList() : ListedPrograms(lines, block));
    return 0;
}

} // namespace

int RunInstallXScreenSaver(const QStringList& args) {
    QString folder, name;
    bool remove = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == "--remove")
            remove = true;
        else if (a == "--name" && i + 1 < args.size())
            name = args[++i];
        else if (!a.startsWith("--") && folder.isEmpty())
            folder = a;
        else {
            std::fprintf(stderr, "usage: imagesaver-tool %s\n", kUsage);
            return 2;
        }
    }
    if (folder.isEmpty()) {
        std::fprintf(stderr, "usage: imagesaver-tool %s\n", kUsage);
        return 2;
    }
    Saver saver;
    QString error;
    if (!FindSaver(folder, name, remove, &saver, &error)) return Fail(error);
    return remove ? Remove(saver) : Install(saver);
}
