// The text of a profile (INI) file as lines, and the edits that writes make to it. Pure
// functions of the text: reading the file, its encoding, the caches and the durable write
// are ProfileFile's. The reading and writing rules are the ones ProfileFile.h lists.
#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <utility>
#include <vector>

enum class TLineKind { Other, Section, Key };

// One line of the text. Positions index the whole text; Name views it, so a line is valid as
// long as the text it was parsed from is neither changed nor freed.
struct TLine {
    TLineKind Kind = TLineKind::Other;
    qsizetype Begin = 0;      // first character of the line
    qsizetype End = 0;        // end of its content (its line end excluded)
    qsizetype Next = 0;       // first character of the next line
    QStringView Name;         // section or key name, trimmed
    qsizetype NameEnd = 0;    // end of a key's name
    qsizetype ValueBegin = 0; // a key's value, trimmed; empty when the line has no '='
    qsizetype ValueEnd = 0;
    bool HasEquals = false;
    bool IsBlank = true; // nothing but blanks
};

// A name given by a caller, with the same blanks removed that the file's names lose (spaces,
// tabs and carriage returns at both ends).
QStringView TrimBlanks(QStringView name);

// Every line of the text. Lines end with "\n" or "\r\n"; the last line may have no end.
std::vector<TLine> ParseLines(QStringView text);
// Appends the lines from `begin` until `stop` (a line's start, or the text's end).
void ParseLinesInto(QStringView text, qsizetype begin, qsizetype stop, std::vector<TLine>& lines);

// Index of the first line opening the section (names compare without regard to letter
// case), or -1.
qsizetype FindSection(const std::vector<TLine>& lines, QStringView section);
// One past the section's last line.
qsizetype SectionEnd(const std::vector<TLine>& lines, qsizetype header);
// Index of the section's first key line of that name, or -1.
qsizetype FindKey(const std::vector<TLine>& lines, QStringView section, QStringView key);

// One change of a text: `Removed` characters at `At` replaced by `Inserted`.
struct TEdit {
    qsizetype At = 0;
    qsizetype Removed = 0;
    QString Inserted;
};

// The change that sets the key to value (already one line): the value replaced where the
// key stands, else the key added after its section's last non-blank line, else the section
// added at the end after a blank line. New lines take the ending of the text's first line
// ("\r\n" when it has none).
TEdit ValueEdit(const QString& text, const std::vector<TLine>& lines, const QString& section,
                const QString& key, const QString& value);
// The lines of `text`, which is `before` with the edit made, from the lines of `before`: only
// the lines the edit touches are parsed again; the lines before it keep their parse and the
// lines after it move by the change of length. Equal to ParseLines(text).
std::vector<TLine> EditedLines(const QString& before, const std::vector<TLine>& lines,
                               const QString& text, const TEdit& edit);

// The value with its line breaks written as blanks, so that it stays one line.
QString OneLine(QString value);

// The text with every key line of the section replaced by `keys`, in this order, where its
// first key stood (after its last non-blank line when it had none); its other lines stay.
// A missing section is added as ValueEdit adds one; with no keys it is not added.
QString WithSectionKeys(const QString& text, const QString& section,
                        const QList<std::pair<QString, QString>>& keys);
