#include "install/XScreenSaverPrograms.h"

#include <QFile>

#include <cctype>
#include <cstring>

namespace {

struct TFileLine {
    QByteArray Text; // without its line end
    QByteArray End;  // "\n", "\r\n", or "" for a last line without one
};

QList<TFileLine> SplitLines(const QByteArray& file) {
    QList<TFileLine> lines;
    qsizetype start = 0;
    while (start < file.size()) {
        const qsizetype nl = file.indexOf('\n', start);
        TFileLine line;
        if (nl < 0) {
            line.Text = file.mid(start);
            start = file.size();
        } else {
            line.Text = file.mid(start, nl - start);
            line.End = "\n";
            start = nl + 1;
        }
        if (line.Text.endsWith('\r') && !line.End.isEmpty()) {
            line.Text.chop(1);
            line.End = "\r\n";
        }
        lines.append(line);
    }
    return lines;
}

QByteArray JoinLines(const QList<TFileLine>& lines) {
    QByteArray file;
    for (const TFileLine& line : lines) file += line.Text + line.End;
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

// The lines [First, Last] of a resource's value; First is -1 when there is none. The value
// may run to the end of the file, then line Last still ends in a backslash.
struct TResourceLines {
    qsizetype First = -1;
    qsizetype Last = -1;
    qsizetype ValueStart = 0; // where the value begins on the first line (after the colon)
};

// The first line that starts the resource `name` (not a continuation of another value):
// First = -1 when there is none; ValueStart is just after its colon. Last is First.
TResourceLines FindResource(const QList<TFileLine>& lines, const QByteArray& name) {
    TResourceLines block;
    bool continued = false; // inside another resource's multi-line value
    for (qsizetype i = 0; i < lines.size() && block.First < 0; ++i) {
        const QByteArray& text = lines[i].Text;
        const bool wasContinued = continued;
        continued = Continues(text);
        if (wasContinued) continue;
        qsizetype p = 0;
        while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) ++p;
        if (p < text.size() && text[p] == '*') ++p; // the app-defaults spelling
        if (!text.mid(p).startsWith(name)) continue;
        p += name.size();
        while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) ++p;
        if (p >= text.size() || text[p] != ':') continue;
        block.First = block.Last = i;
        block.ValueStart = p + 1;
    }
    return block;
}

TResourceLines FindProgramsBlock(const QList<TFileLine>& lines) {
    TResourceLines block = FindResource(lines, "programs");
    if (block.First < 0) return block;
    while (Continues(lines[block.Last].Text) && block.Last + 1 < lines.size()) ++block.Last;
    return block;
}

// The part of line i that belongs to the value, without the joining backslash.
QByteArray ValuePart(const QList<TFileLine>& lines, const TResourceLines& block, qsizetype i) {
    QByteArray part = i == block.First ? lines[i].Text.mid(block.ValueStart) : lines[i].Text;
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
QStringList ProgramsOf(const QList<TFileLine>& lines, const TResourceLines& block) {
    QByteArray value;
    for (qsizetype i = block.First; i <= block.Last; ++i) value += ValuePart(lines, block, i);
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
QString OwnLineProgram(const QList<TFileLine>& lines, const TResourceLines& block, qsizetype i) {
    if (i == block.First) return {};
    QByteArray part = Trimmed(ValuePart(lines, block, i));
    if (part.endsWith("\\n")) part = Trimmed(part.chopped(2));
    if (part.isEmpty() || part.contains("\\n")) return {};
    return EntryProgram(part);
}

QByteArray EntryLine(const QByteArray& command, bool continued) {
    return "\t\t\t\t" + command + "\t\t\t    \\n" + (continued ? "\\" : "");
}

QByteArray LineEnd(const QList<TFileLine>& lines) {
    for (const TFileLine& line : lines)
        if (!line.End.isEmpty()) return line.End;
    return "\n";
}

} // namespace

QStringList ListedPrograms(const QByteArray& file) {
    const QList<TFileLine> lines = SplitLines(file);
    const TResourceLines block = FindProgramsBlock(lines);
    return block.First < 0 ? QStringList() : ProgramsOf(lines, block);
}

QByteArray AddProgram(const QByteArray& file, const QByteArray& command, const QString& program) {
    QList<TFileLine> lines = SplitLines(file);
    const QByteArray end = LineEnd(lines);
    const TResourceLines block = FindProgramsBlock(lines);
    if (block.First < 0) {
        if (!lines.isEmpty() && lines.back().End.isEmpty()) lines.back().End = end;
        lines.append({"programs:\t\t\t\t\t\t\t\t      \\", end});
        lines.append({EntryLine(command, true), end});
        lines.append({"", end});
        return JoinLines(lines);
    }
    if (ProgramsOf(lines, block).contains(program)) return file;

    TFileLine& last = lines[block.Last];
    const QByteArray lastPart = Trimmed(ValuePart(lines, block, block.Last));
    if (Continues(last.Text)) {
        // The value runs to the end of the file: go on after its last line.
        if (last.End.isEmpty()) last.End = end;
        lines.insert(block.Last + 1, {EntryLine(command, true), end});
    } else if (lastPart.isEmpty() && block.Last > block.First) {
        // The usual end: an empty line after the last "\n\".
        lines.insert(block.Last, {EntryLine(command, true), end});
    } else {
        // The value ends on a line with an entry (or on "programs:" itself): join that line
        // to a new last line.
        if (lastPart.isEmpty())
            last.Text += "\\";
        else if (lastPart.endsWith("\\n"))
            last.Text += "\\";
        else
            last.Text += " \\n\\";
        if (last.End.isEmpty()) last.End = end;
        lines.insert(block.Last + 1, {EntryLine(command, false), end});
    }
    return JoinLines(lines);
}

QByteArray RemoveProgram(const QByteArray& file, const QString& program) {
    QList<TFileLine> lines = SplitLines(file);
    TResourceLines block = FindProgramsBlock(lines);
    if (block.First < 0) return file;
    for (qsizetype i = block.Last; i > block.First; --i) {
        if (OwnLineProgram(lines, block, i) != program) continue;
        if (!Continues(lines[i].Text)) {
            // The value's last line goes: the line before it must end the value now.
            QByteArray& before = lines[i - 1].Text;
            if (Continues(before)) before.chop(1);
            lines[i - 1].End = lines[i].End;
        }
        lines.removeAt(i);
        --block.Last;
    }
    return JoinLines(lines);
}

QByteArray ReplaceProgram(const QByteArray& file, const QString& program,
                          const QByteArray& command) {
    QList<TFileLine> lines = SplitLines(file);
    const TResourceLines block = FindProgramsBlock(lines);
    if (block.First < 0) return file;
    for (qsizetype i = block.First + 1; i <= block.Last; ++i) {
        if (OwnLineProgram(lines, block, i) != program) continue;
        QByteArray& text = lines[i].Text;
        // What stays: the blanks, "-" and "visual:" before the entry, and its "\n\".
        qsizetype start = 0;
        const auto skipBlanks = [&] {
            while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) ++start;
        };
        skipBlanks();
        if (start < text.size() && text[start] == '-') ++start;
        skipBlanks();
        qsizetype word = start;
        while (word < text.size() && (isalnum(uchar(text[word])) || text[word] == '-' ||
                                      text[word] == '_'))
            ++word;
        if (word > start && word < text.size() && text[word] == ':') {
            start = word + 1;
            skipBlanks();
        }
        QByteArray end = Continues(text) ? "\\" : "";
        QByteArray entry = Trimmed(text.mid(start, text.size() - start - end.size()));
        if (entry.endsWith("\\n")) {
            entry = Trimmed(entry.chopped(2));
            end.prepend("\t\t\t    \\n");
        }
        if (entry != command) text = text.left(start) + command + end;
    }
    return JoinLines(lines);
}

// A colon goes in quotes too: it could pass for a visual's name at the start of an entry. A
// single quote inside becomes '"'"' (no backslash: the resource file gives backslashes their
// own meaning).
//
// The label cannot hold a double quote (it would end the label) or a backslash (the resource
// file's escape): they become a single quote and a slash; control characters become blanks.
QByteArray ProgramCommand(const QString& executable, const QString& label) {
    const QByteArray path = QFile::encodeName(executable);
    bool plain = true;
    for (char c : path)
        if (!(isalnum(uchar(c)) || strchr("/._+-,@%", c) || uchar(c) >= 0x80)) plain = false;
    QByteArray quoted = path;
    if (!plain) quoted = "'" + QByteArray(path).replace("'", "'\"'\"'") + "'";
    if (label.isEmpty()) return quoted + " -root";
    QString name = label;
    for (QChar& c : name)
        if (c == u'"')
            c = u'\'';
        else if (c == u'\\')
            c = u'/';
        else if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = u' ';
    return '"' + name.toUtf8() + "\"  " + quoted + " -root";
}

namespace {

// Sets the one-line resource `name` to `value`: in place when the file has it (its key and the
// blanks after the colon kept), else as a new line before the programs list.
void SetResource(QList<TFileLine>& lines, const QByteArray& name, const QByteArray& value) {
    const TResourceLines found = FindResource(lines, name);
    if (found.First >= 0) {
        QByteArray& text = lines[found.First].Text;
        qsizetype p = found.ValueStart;
        while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) ++p;
        text = text.left(p) + (p > found.ValueStart ? "" : "\t") + value;
        return;
    }
    const QByteArray end = LineEnd(lines);
    const TFileLine line{name + ":\t\t" + value, end};
    const TResourceLines programs = FindProgramsBlock(lines);
    if (programs.First >= 0) {
        lines.insert(programs.First, line);
        return;
    }
    if (!lines.isEmpty() && lines.back().End.isEmpty()) lines.back().End = end;
    lines.append(line);
}

} // namespace

QByteArray SelectProgram(const QByteArray& file, const QString& program) {
    const qsizetype index = ListedPrograms(file).indexOf(program);
    if (index < 0) return file;
    QList<TFileLine> lines = SplitLines(file);
    SetResource(lines, "mode", "one");
    SetResource(lines, "selected", QByteArray::number(index));
    return JoinLines(lines);
}
