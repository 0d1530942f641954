#include "platform/ProfileFile.h"

#include "platform/DurableFile.h"
#include "platform/ProfileText.h"
#include "platform/RegularFile.h"
#include "platform/TextCodec.h"

#include <QFile>
#include <QMutex>
#include <QStringDecoder>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

struct TProfileText {
    bool Usable = true; // false: something stands under the name but could not be read whole
    QString Problem;    // why, for Usable false or a name that is no regular file
    TEncoding Encoding = TEncoding::Utf8;
    QString Text;
    QByteArray Tail; // the odd last byte of a UTF-16 file, kept as it stands
    TFileStamp Stamp;
};

QString SystemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Reads the file whole. Only a regular file is read: a FIFO, a device or a folder under the
// name reads as a missing file (opening without blocking, so a FIFO without a writer cannot
// hold the reader).
TProfileText LoadText(const QString& fileName) {
    TProfileText t;
    const TRegularDescriptor opened = OpenRegularDescriptor(fileName);
    if (opened.NotRegular) {
        t.Problem = QStringLiteral("not a regular file: read as missing");
        return t;
    }
    if (opened.Fd < 0) {
        if (opened.Error != ENOENT && opened.Error != ENOTDIR) {
            t.Usable = false;
            t.Problem = QStringLiteral("cannot be read: ") + SystemError(opened.Error);
        }
        return t;
    }
    const int fd = opened.Fd;
    const struct stat& st = opened.Info;
    t.Stamp = TFileStamp::Of(st);
    // The size first: reading with the limit as the length would allocate the whole limit.
    const auto tooLarge = [&t] {
        t.Usable = false;
        t.Problem = QStringLiteral("larger than 16 MiB: not read, every key has its default");
    };
    if (st.st_size > TProfileFile::kMaxProfileFileSize) {
        ::close(fd);
        tooLarge();
        return t;
    }
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            t.Usable = false;
            t.Problem = QStringLiteral("cannot be read: ") + SystemError(errno);
            break;
        }
        if (n == 0) break;
        bytes.append(buffer, n);
        if (bytes.size() > TProfileFile::kMaxProfileFileSize) {
            tooLarge();
            break;
        }
    }
    ::close(fd);
    if (t.Usable) {
        TDecodedText decoded = DecodeText(bytes);
        t.Encoding = decoded.Encoding;
        t.Text = std::move(decoded.Text);
        t.Tail = std::move(decoded.Tail);
    }
    return t;
}

// A folded name's hash: libstdc++'s byte hash, several times cheaper per lookup of a short
// name than Qt's string hash, and every read makes two lookups.
struct TNameHash {
    size_t operator()(const QString& name) const noexcept {
        return std::hash<std::u16string_view>()(std::u16string_view(
            reinterpret_cast<const char16_t*>(name.utf16()), size_t(name.size())));
    }
};
using TNameIndex = std::unordered_map<QString, qsizetype, TNameHash>; // folded name -> line

// The file as read, its lines and, built by the first lookups of a read, an index of the
// first section of each name and, per section once a key of it is looked up, of the first
// key of each name in it (the names that win).
struct TParsedFile {
    TProfileText File;
    std::vector<TLine> Lines; // their names view File.Text, which never changes
    bool Indexed = false;
    TNameIndex Sections;                            // of the header lines
    std::unordered_map<qsizetype, TNameIndex> Keys; // header line -> its keys' lines
};
using TParsedPtr = std::shared_ptr<TParsedFile>;

TParsedPtr Parse(TProfileText text) {
    auto parsed = std::make_shared<TParsedFile>();
    parsed->File = std::move(text);
    parsed->Lines = ParseLines(parsed->File.Text);
    return parsed;
}

// The name with every code point case-folded, so that two names are equal exactly when
// they compare equal without regard to case (Qt folds code point by code point too). Into a
// string whose room is reused, so that a lookup allocates nothing.
void FoldInto(QStringView name, QString& folded) {
    folded.resize(0);
    for (qsizetype i = 0; i < name.size(); ++i) {
        char32_t c = name[i].unicode();
        if (name[i].isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(name[i], name[i + 1]);
            ++i;
        }
        c = QChar::toCaseFolded(c);
        if (QChar::requiresSurrogates(c)) {
            folded += QChar(QChar::highSurrogate(c));
            folded += QChar(QChar::lowSurrogate(c));
        } else {
            folded += QChar(char16_t(c));
        }
    }
}

QString Folded(QStringView name) {
    QString folded;
    folded.reserve(name.size());
    FoldInto(name, folded);
    return folded;
}

// The folded name of a lookup, in a buffer kept for it (lookups run under CacheMutex).
const QString& LookupName(QStringView name, int which) {
    static QString buffers[2];
    FoldInto(name, buffers[which]);
    return buffers[which];
}

// Adds the line under the line's folded name unless an earlier line has that name.
void IndexFirst(TNameIndex& index, const std::vector<TLine>& lines, qsizetype i) {
    index.emplace(Folded(lines[size_t(i)].Name), i); // an earlier one stays
}

void IndexSections(TParsedFile& f) {
    for (size_t i = 0; i < f.Lines.size(); ++i)
        if (f.Lines[i].Kind == TLineKind::Section) IndexFirst(f.Sections, f.Lines, qsizetype(i));
    f.Indexed = true;
}

// The section's keys by folded name, indexed on the first lookup.
const TNameIndex& SectionKeys(TParsedFile& f, qsizetype header) {
    const auto found = f.Keys.find(header);
    if (found != f.Keys.end()) return found->second;
    TNameIndex& keys = f.Keys[header];
    const qsizetype end = SectionEnd(f.Lines, header);
    for (qsizetype i = header + 1; i < end; ++i)
        if (f.Lines[size_t(i)].Kind == TLineKind::Key) IndexFirst(keys, f.Lines, i);
    return keys;
}

qsizetype IndexedSection(TParsedFile& f, QStringView section) {
    if (!f.Indexed) IndexSections(f);
    const auto found = f.Sections.find(LookupName(section, 0));
    return found == f.Sections.end() ? -1 : found->second;
}

// The line of the key, or null when it is missing.
const TLine* IndexedKey(TParsedFile& f, QStringView section, QStringView key) {
    const qsizetype header = IndexedSection(f, section);
    if (header < 0) return nullptr;
    const TNameIndex& keys = SectionKeys(f, header);
    const auto line = keys.find(LookupName(key, 1));
    return line == keys.end() ? nullptr : &f.Lines[size_t(line->second)];
}

QStringView ValueOf(const TParsedFile& f, const TLine& line) {
    return QStringView(f.File.Text).sliced(line.ValueBegin, line.ValueEnd - line.ValueBegin);
}

// The file after the edit; only the lines the edit touches are parsed again.
TParsedPtr Edited(const TParsedFile& f, const TEdit& e) {
    auto next = std::make_shared<TParsedFile>();
    next->File.Encoding = f.File.Encoding;
    next->File.Tail = f.File.Tail;
    QString& text = next->File.Text;
    text = f.File.Text;
    text.replace(e.At, e.Removed, e.Inserted);
    next->Lines = EditedLines(f.File.Text, f.Lines, text, e);
    return next;
}

// The files with an open batch, by the name their TProfileFile holds. A batch's entry keeps
// the file as last read or written while its stamp on disk stays the same.
struct TBatchEntry {
    int Batches = 0;
    QByteArray Path; // the name as the file system takes it, encoded once for every read
    TParsedPtr Parsed;
    TSaveRun Run;
};
QMutex CacheMutex; // guards the entries and the parsed files they share
std::map<QString, TBatchEntry> BatchEntries;

// The file as it is on disk: the batch's parse while the file is unchanged, else read anew.
TParsedPtr Current(const QString& fileName) {
    const auto entry = BatchEntries.find(fileName);
    if (entry == BatchEntries.end()) return Parse(LoadText(fileName));
    TParsedPtr& parsed = entry->second.Parsed;
    if (!parsed || !(parsed->File.Stamp == StampOf(entry->second.Path)))
        parsed = Parse(LoadText(fileName));
    return parsed;
}

// The key's value as a read finds it, or false when the key is missing.
bool FindValue(const QString& fileName, const QString& section, const QString& key,
               QString& value) {
    QMutexLocker lock(&CacheMutex);
    const TParsedPtr f = Current(fileName);
    const TLine* line = IndexedKey(*f, TrimBlanks(section), TrimBlanks(key));
    if (!line) return false;
    value = ValueOf(*f, *line).toString();
    return true;
}

// Saves the file with the edit in its encoding (keeping an odd trailing byte); inside a
// batch without a sync, and the batch's parse follows. CacheMutex is held.
bool SaveEdit(const QString& fileName, const TParsedFile& f, const TEdit& edit) {
    if (f.File.Encoding == TEncoding::Windows1252 && !CharactersOutsideCp1252(edit.Inserted).isEmpty())
        return false; // the file would hold '?' in their place
    const TParsedPtr next = Edited(f, edit);
    const auto entry = BatchEntries.find(fileName);
    const bool inBatch = entry != BatchEntries.end();
    TSaved saved;
    if (!SaveBytes(fileName, EncodeText(next->File.Text, next->File.Encoding) + next->File.Tail,
                   inBatch ? &entry->second.Run : nullptr, saved))
        return false;
    if (inBatch) {
        next->File.Stamp = saved.Stamp;
        entry->second.Parsed = next;
        entry->second.Run.Unsynced = saved.Target;
    }
    return true;
}

// Sets the key unless its value already reads as the one given (same says whether it does).
bool WriteValue(const QString& fileName, const QString& section, const QString& key,
                const QString& value, const std::function<bool(QStringView)>& same) {
    QMutexLocker lock(&CacheMutex);
    const TParsedPtr f = Current(fileName);
    if (!f->File.Usable) return false;
    const QString s = TrimBlanks(section).toString(), k = TrimBlanks(key).toString();
    // One lookup in a file that the write then replaces: a scan costs less than an index.
    const qsizetype line = FindKey(f->Lines, s, k);
    if (line >= 0 && same(ValueOf(*f, f->Lines[size_t(line)]))) return true;
    return SaveEdit(fileName, *f, ValueEdit(f->File.Text, f->Lines, s, k, OneLine(value)));
}

// Cuts text to at most max UTF-16 units without splitting a surrogate pair.
QString CutString(QString text, qsizetype max) {
    if (text.size() <= max) return text;
    if (text[max - 1].isHighSurrogate()) --max;
    text.truncate(max);
    return text;
}

int HexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
}

} // namespace

bool ParseProfileInteger(QStringView text, int32_t& value) {
    qsizetype i = 0;
    if (text.startsWith(u"0x", Qt::CaseInsensitive))
        i = 2;
    else if (text.startsWith(u'$'))
        i = 1;
    if (i > 0) {
        if (i == text.size()) return false;
        uint64_t v = 0;
        for (; i < text.size(); ++i) {
            const int digit = HexDigit(text[i]);
            if (digit < 0) return false;
            v = v * 16 + uint64_t(digit);
            if (v > 0xFFFFFFFFu) return false;
        }
        value = int32_t(uint32_t(v)); // the 32-bit pattern: $FFFFFFFF is -1
        return true;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    if (i == text.size()) return false;
    int64_t v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9') return false;
        v = v * 10 + (text[i].unicode() - u'0');
        if (v > int64_t(1) << 31) return false;
    }
    if (negative) v = -v;
    if (v > INT32_MAX || v < INT32_MIN) return false;
    value = int32_t(v);
    return true;
}

QString TProfileFile::ReadString(const QString& section, const QString& key,
                                 const QString& def) const {
    QString value;
    if (!FindValue(FFileName, section, key, value)) return def;
    return CutString(value, kMaxStringLength);
}

int32_t TProfileFile::ReadInteger(const QString& section, const QString& key, int32_t def) const {
    QString text;
    int32_t value = 0;
    if (!FindValue(FFileName, section, key, text) || !ParseProfileInteger(text, value)) return def;
    return value;
}

bool TProfileFile::ReadBool(const QString& section, const QString& key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool TProfileFile::WriteString(const QString& section, const QString& key,
                               const QString& value) const {
    return WriteValue(FFileName, section, key, value, [&value](QStringView current) {
        return CutString(current.toString(), kMaxStringLength) == value;
    });
}

bool TProfileFile::WriteInteger(const QString& section, const QString& key, int32_t value) const {
    return WriteValue(FFileName, section, key, QString::number(value),
                      [value](QStringView current) {
                          int32_t number = 0;
                          return ParseProfileInteger(current, number) && number == value;
                      });
}

bool TProfileFile::WriteBool(const QString& section, const QString& key, bool value) const {
    const QString text = value ? QStringLiteral("1") : QStringLiteral("0");
    return WriteValue(FFileName, section, key, text, [value](QStringView current) {
        int32_t number = 0;
        return ParseProfileInteger(current, number) && (number != 0) == value;
    });
}

bool TProfileFile::WriteSectionKeys(const QString& section,
                                    const QList<std::pair<QString, QString>>& keys) const {
    QMutexLocker lock(&CacheMutex);
    const TParsedPtr f = Current(FFileName);
    if (!f->File.Usable) return false;
    const QString& text = f->File.Text;
    return SaveEdit(FFileName, *f,
                    {0, text.size(), WithSectionKeys(text, TrimBlanks(section).toString(), keys)});
}

QStringList TProfileFile::ReadSection(const QString& section) const {
    QMutexLocker lock(&CacheMutex);
    const TParsedPtr f = Current(FFileName);
    const std::vector<TLine>& lines = f->Lines;
    QStringList names;
    const qsizetype header = IndexedSection(*f, TrimBlanks(section));
    if (header < 0) return names;
    // Names count in bytes of Windows-1252 in such a file, else of UTF-8.
    const bool cp1252 = f->File.Encoding == TEncoding::Windows1252;
    qsizetype room = kKeyNameBlockSize - 1; // the block's own final zero byte
    const qsizetype end = SectionEnd(lines, header);
    for (qsizetype i = header + 1; i < end; ++i) {
        const TLine& line = lines[size_t(i)];
        if (line.Kind != TLineKind::Key) continue;
        const QByteArray bytes =
            EncodeText(line.Name, cp1252 ? TEncoding::Windows1252 : TEncoding::Utf8);
        if (bytes.size() + 1 <= room) {
            names << line.Name.toString();
            room -= bytes.size() + 1;
            continue;
        }
        // The last name is cut to what fits before its zero byte; a character cut in two
        // is dropped (the stateful decoder keeps an unfinished sequence back).
        if (room > 1) {
            const QByteArray cut = bytes.left(room - 1);
            if (cp1252) {
                names << DecodeCp1252(cut);
            } else {
                QStringDecoder decoder(QStringDecoder::Utf8);
                names << QString(decoder(cut));
            }
        }
        break;
    }
    return names;
}

QStringList TProfileFile::ReadSectionNames(const QString& section) const {
    const TProfileText t = LoadText(FFileName); // the lines view its text
    const std::vector<TLine> lines = ParseLines(t.Text);
    QStringList names;
    const qsizetype header = FindSection(lines, TrimBlanks(section));
    if (header < 0) return names;
    const qsizetype end = SectionEnd(lines, header);
    for (qsizetype i = header + 1; i < end; ++i)
        if (lines[size_t(i)].Kind == TLineKind::Key) names << lines[size_t(i)].Name.toString();
    return names;
}

bool TProfileFile::SectionExists(const QString& section) const {
    QMutexLocker lock(&CacheMutex);
    return IndexedSection(*Current(FFileName), TrimBlanks(section)) >= 0;
}

QStringList TProfileFile::Unencodable(QStringView text) const {
    QMutexLocker lock(&CacheMutex);
    if (Current(FFileName)->File.Encoding != TEncoding::Windows1252) return {};
    return CharactersOutsideCp1252(text);
}

QString TProfileFile::LoadProblem() const {
    QMutexLocker lock(&CacheMutex);
    return Current(FFileName)->File.Problem;
}

TProfileBatch::TProfileBatch(const TProfileFile& file) : FFileName(file.FileName()) {
    QMutexLocker lock(&CacheMutex);
    TBatchEntry& entry = BatchEntries[FFileName];
    if (entry.Batches++ == 0) entry.Path = QFile::encodeName(FFileName);
}

TProfileBatch::~TProfileBatch() {
    Commit();
    QMutexLocker lock(&CacheMutex);
    const auto entry = BatchEntries.find(FFileName);
    if (--entry->second.Batches == 0) BatchEntries.erase(entry);
}

bool TProfileBatch::Commit() {
    QMutexLocker lock(&CacheMutex);
    return CommitSaveRun(BatchEntries.at(FFileName).Run);
}

QString StringAsStored(const QString& value) {
    return CutString(TrimBlanks(OneLine(value)).toString(), TProfileFile::kMaxStringLength);
}
