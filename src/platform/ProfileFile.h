// A Windows profile (INI) file bound to one file name. It holds only the name: every read
// and every write goes to the file on disk at once (a TProfileBatch spares the parse of
// each read), and the file is not held open between operations.
//
// Reading rules:
// - Only a regular file is read: anything else under the name (a FIFO, a device, a folder)
//   reads as a missing file, and LoadProblem says so.
// - "[name]" opens a section (the name runs to the line's last ']'); "key=value" gives a
//   value; a line without '=' inside a section is a key with an empty value; lines starting
//   with ';' are comments; lines before the first section belong to no section.
// - Section and key names compare without regard to letter case; blanks (spaces, tabs, stray
//   carriage returns) around names and values are ignored. The first section and the first
//   key of a name win.
// - Strings: the value as it stands, at most 2047 characters.
// - Integers: signed 32-bit decimal, or hexadecimal after "0x", "0X" or "$" (up to 8 digits,
//   read as the 32-bit two's complement pattern). Any other text, an empty value included,
//   yields the default. Booleans are integers: any non-zero value is true.
// - A key that is missing yields the default.
// - The text is UTF-16 (little- or big-endian) after its byte order mark, else UTF-8 when
//   the bytes are valid UTF-8 (an initial byte order mark allowed), else Windows-1252.
//
// Writing rules:
// - A write whose value already reads as the one given (a string as ReadString returns it,
//   an integer or a Boolean as its number reads) changes nothing: the key keeps its bytes.
// - Otherwise a write changes only that key's value where the key stands; a missing key is
//   added after the last non-blank line of its section; a missing section is added at the end
//   of the file (after a blank line), and a missing file is created (UTF-8, CRLF line ends).
// - Everything else stays byte for byte: comments, unknown keys, order, other sections, the
//   file's encoding, its byte order mark, its line ends (new lines take the ending of the
//   file's first line) and the odd last byte of a UTF-16 file.
// - The new content goes to a temporary file in the same folder that then replaces the file
//   (permissions kept), so a failed write leaves the old file whole. A write that cannot
//   happen returns false; a file without any write permission bit is not written, whoever
//   runs the program.
// - A write that would put a character into a Windows-1252 file that the code page has no
//   byte for (東, say) does not happen and returns false: Unencodable tells which.
// - Line breaks inside a written value would split it into lines of their own (and could
//   forge other keys), so they are written as blanks.
//
// Files larger than kMaxProfileFileSize are not read (every key yields its default) and not
// written (every write fails): nothing we write back may lose what we could not read.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <utility>

class TProfileFile {
public:
    // The longest string a read returns, in UTF-16 units.
    static constexpr int kMaxStringLength = 2047;
    // The key-name block of ReadSection, in bytes of Windows-1252 for such a file and of
    // UTF-8 for the others: each name is followed by a zero byte and one more zero byte ends
    // the block.
    static constexpr int kKeyNameBlockSize = 16384;
    static constexpr qint64 kMaxProfileFileSize = 16 * 1024 * 1024;

    explicit TProfileFile(QString fileName) : FFileName(std::move(fileName)) {}

    const QString& FileName() const { return FFileName; }

    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    int32_t ReadInteger(const QString& section, const QString& key, int32_t def) const;
    bool ReadBool(const QString& section, const QString& key, bool def) const;

    bool WriteString(const QString& section, const QString& key, const QString& value) const;
    bool WriteInteger(const QString& section, const QString& key, int32_t value) const;
    bool WriteBool(const QString& section, const QString& key, bool value) const;
    // Replaces every key line of the section with these keys, in this order, where its first
    // key stood (after its last non-blank line when it had none); its other lines stay. A
    // missing section is added as WriteString adds one; with no keys it is not added.
    bool WriteSectionKeys(const QString& section,
                          const QList<std::pair<QString, QString>>& keys) const;

    // The section's key names in file order, as far as they fit the key-name block: further
    // names are lost and the last one may be cut short. Empty when the section is missing.
    QStringList ReadSection(const QString& section) const;
    // Every key name of the section in file order, with no block limit: what ReadSection
    // loses is told from it.
    QStringList ReadSectionNames(const QString& section) const;
    // True when a line opens a section of that name, even one without keys.
    bool SectionExists(const QString& section) const;
    // The characters of text that the file's encoding cannot hold, each once in order of
    // appearance: empty but for a Windows-1252 file (UTF-8 and UTF-16 hold every character,
    // and a missing file is made in UTF-8).
    QStringList Unencodable(QStringView text) const;
    // Why reads do not see the file's content although something stands under its name
    // (too large, not a regular file, unreadable); empty when it is read whole or is missing.
    QString LoadProblem() const;

private:
    QString FFileName;
};

// One use of a file: while a batch of its name lives, the file is parsed once and reads look
// their keys up in that parse, read anew only when the file's inode, size or times on disk
// change (so a replacement or an edit by another program is still seen); each write updates
// that parse. Each write still replaces the file at once, whole, so other readers see it.
// The batch's first write is durable like a single write; later ones write the copy that the
// write before them replaced and swap it into the file's place, without an fsync: Commit (or
// the end of the last batch) syncs the file and its folder once and removes that copy.
//
// A system crash inside a batch (a few milliseconds for the dialog's OK) can leave the file
// with the content of one of the batch's writes or, as the swapped copies are written in
// place, pieces of two of them; the content from before the batch is only ever replaced by a
// durable write. The batch trades that window for one sync in place of one per key.
class TProfileBatch {
public:
    explicit TProfileBatch(const TProfileFile& file);
    ~TProfileBatch();
    TProfileBatch(const TProfileBatch&) = delete;
    TProfileBatch& operator=(const TProfileBatch&) = delete;

    // Makes the writes so far durable; false when the sync failed.
    bool Commit();

private:
    QString FFileName;
};

// The string a read gives back once `value` is written: line breaks become blanks, the blanks
// at both ends are gone and at most kMaxStringLength units are kept.
QString StringAsStored(const QString& value);

// The integer rules above on one value (already trimmed); false when it is not a number.
bool ParseProfileInteger(QStringView text, int32_t& value);
