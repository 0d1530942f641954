#include "platform/ProfileFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QStringEncoder>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

enum class TEncoding { Utf8, Utf8WithBom, Windows1252 };

const QByteArray kUtf8Bom("\xEF\xBB\xBF");
const QString kDefaultLineEnd = QStringLiteral("\r\n");

// Windows-1252 bytes 0x80..0x9F. The five bytes the code page leaves undefined map to the C1
// control of the same number, so every byte sequence decodes and encodes back unchanged.
const char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString DecodeCp1252(const QByteArray& bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (char c : bytes) {
        const uint8_t b = uint8_t(c);
        *out++ = (b >= 0x80 && b < 0xA0) ? QChar(kCp1252High[b - 0x80]) : QChar(b);
    }
    return text;
}

char EncodeCp1252Char(char16_t u) {
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return char(u);
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == u) return char(0x80 + i);
    return '?'; // not in the code page
}

QByteArray EncodeCp1252(QStringView text) {
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char* out = bytes.data();
    for (QChar c : text) *out++ = EncodeCp1252Char(c.unicode());
    return bytes;
}

QByteArray EncodeText(QStringView text, TEncoding encoding) {
    if (encoding == TEncoding::Windows1252) return EncodeCp1252(text);
    QStringEncoder encoder(QStringEncoder::Utf8);
    QByteArray bytes = encoder(text);
    return encoding == TEncoding::Utf8WithBom ? kUtf8Bom + bytes : bytes;
}

// UTF-8 only when it decodes without error and encodes back to the very same bytes; anything
// else is read as Windows-1252, which round-trips every byte.
bool DecodeUtf8Exactly(const QByteArray& bytes, QString& text) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    text = decoder(bytes);
    if (decoder.hasError()) return false;
    QStringEncoder encoder(QStringEncoder::Utf8);
    return QByteArray(encoder(text)) == bytes;
}

struct TProfileText {
    bool Usable = true; // false: the file exists but could not be read whole
    TEncoding Encoding = TEncoding::Utf8;
    QString Text;
};

TProfileText LoadText(const QString& fileName) {
    TProfileText t;
    QFile file(fileName);
    if (!file.exists()) return t;
    if (!file.open(QIODevice::ReadOnly)) {
        t.Usable = false;
        return t;
    }
    // The size first: reading with the limit as the length would allocate the whole limit.
    if (file.size() > TProfileFile::kMaxProfileFileSize) {
        t.Usable = false;
        return t;
    }
    const QByteArray bytes = file.readAll();
    if (bytes.size() > TProfileFile::kMaxProfileFileSize || file.error() != QFile::NoError) {
        t.Usable = false;
        return t;
    }
    if (bytes.startsWith(kUtf8Bom) && DecodeUtf8Exactly(bytes.mid(3), t.Text)) {
        t.Encoding = TEncoding::Utf8WithBom;
    } else if (DecodeUtf8Exactly(bytes, t.Text)) {
        t.Encoding = TEncoding::Utf8;
    } else {
        t.Encoding = TEncoding::Windows1252;
        t.Text = DecodeCp1252(bytes);
    }
    return t;
}

// A carriage return counts as a blank so that a stray one (a "\r\r\n" line end, or one at
// the end of the file) never becomes part of a name or a value.
bool IsBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\r';
}

// [begin, end) of text with the blanks at both ends removed.
void TrimSpan(QStringView text, qsizetype& begin, qsizetype& end) {
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
}

// A name given by a caller, with the same blanks removed that the file's names lose.
QString TrimBlanks(const QString& name) {
    qsizetype b = 0, e = name.size();
    TrimSpan(name, b, e);
    return name.sliced(b, e - b);
}

enum class TLineKind { Other, Section, Key };

// One line of the file. Positions index the whole text.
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

TLine ParseLine(QStringView text, qsizetype begin, qsizetype end, qsizetype next) {
    TLine line;
    line.Begin = begin;
    line.End = end;
    line.Next = next;
    qsizetype b = begin, e = end;
    TrimSpan(text, b, e);
    line.IsBlank = b == e;
    if (line.IsBlank || text[b] == u';') return line;
    const QStringView content = text.sliced(b, e - b);
    if (content[0] == u'[') {
        const qsizetype close = content.lastIndexOf(u']');
        if (close > 0) {
            qsizetype nb = b + 1, ne = b + close;
            TrimSpan(text, nb, ne);
            line.Kind = TLineKind::Section;
            line.Name = text.sliced(nb, ne - nb);
            return line;
        }
    }
    const qsizetype equals = content.indexOf(u'=');
    qsizetype nb = b, ne = equals < 0 ? e : b + equals;
    TrimSpan(text, nb, ne);
    if (nb == ne) return line; // "=value": a key without a name is no key
    line.Kind = TLineKind::Key;
    line.Name = text.sliced(nb, ne - nb);
    line.NameEnd = ne;
    line.HasEquals = equals >= 0;
    line.ValueBegin = line.ValueEnd = e;
    if (line.HasEquals) {
        line.ValueBegin = b + equals + 1;
        TrimSpan(text, line.ValueBegin, line.ValueEnd);
    }
    return line;
}

// Lines end with "\n" or "\r\n"; the last line may have no end.
std::vector<TLine> ParseLines(QStringView text) {
    std::vector<TLine> lines;
    qsizetype begin = 0;
    while (begin < text.size()) {
        qsizetype newline = text.indexOf(u'\n', begin);
        qsizetype next = newline < 0 ? text.size() : newline + 1;
        qsizetype end = newline < 0 ? text.size() : newline;
        if (end > begin && text[end - 1] == u'\r' && newline >= 0) --end;
        lines.push_back(ParseLine(text, begin, end, next));
        begin = next;
    }
    return lines;
}

bool SameName(QStringView a, QStringView b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Index of the first line opening the section, or -1.
qsizetype FindSection(const std::vector<TLine>& lines, QStringView section) {
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].Kind == TLineKind::Section && SameName(lines[i].Name, section))
            return qsizetype(i);
    return -1;
}

// One past the section's last line.
qsizetype SectionEnd(const std::vector<TLine>& lines, qsizetype header) {
    qsizetype i = header + 1;
    while (i < qsizetype(lines.size()) && lines[size_t(i)].Kind != TLineKind::Section) ++i;
    return i;
}

qsizetype FindKey(const std::vector<TLine>& lines, QStringView section, QStringView key) {
    const qsizetype header = FindSection(lines, section);
    if (header < 0) return -1;
    const qsizetype end = SectionEnd(lines, header);
    for (qsizetype i = header + 1; i < end; ++i)
        if (lines[size_t(i)].Kind == TLineKind::Key && SameName(lines[size_t(i)].Name, key))
            return i;
    return -1;
}

// The value of the key, or false when the key is missing.
bool FindValue(const QString& fileName, const QString& section, const QString& key,
               QString& value) {
    const TProfileText t = LoadText(fileName);
    const std::vector<TLine> lines = ParseLines(t.Text);
    const qsizetype k = FindKey(lines, TrimBlanks(section), TrimBlanks(key));
    if (k < 0) return false;
    const TLine& line = lines[size_t(k)];
    value = t.Text.sliced(line.ValueBegin, line.ValueEnd - line.ValueBegin);
    return true;
}

QString LineEndOf(const QString& text, const std::vector<TLine>& lines) {
    for (const TLine& line : lines)
        if (line.Next > line.End) return text.sliced(line.End, line.Next - line.End);
    return kDefaultLineEnd;
}

// The text with the key set to value, following the writing rules of the header.
QString WithValue(const QString& text, const QString& section, const QString& key,
                  const QString& value) {
    const std::vector<TLine> lines = ParseLines(text);
    const QString eol = LineEndOf(text, lines);
    const QString keyLine = key + u'=' + value;
    QString result = text;
    const qsizetype header = FindSection(lines, section);
    if (header < 0) {
        if (!lines.empty()) {
            if (lines.back().Next == lines.back().End) result += eol; // unterminated last line
            if (!lines.back().IsBlank) result += eol;
        }
        return result + u'[' + section + u']' + eol + keyLine + eol;
    }
    const qsizetype k = FindKey(lines, section, key);
    if (k >= 0) {
        const TLine& line = lines[size_t(k)];
        if (line.HasEquals)
            return result.replace(line.ValueBegin, line.ValueEnd - line.ValueBegin, value);
        return result.replace(line.NameEnd, line.End - line.NameEnd, u'=' + value);
    }
    qsizetype last = header;
    for (qsizetype i = header + 1; i < SectionEnd(lines, header); ++i)
        if (!lines[size_t(i)].IsBlank) last = i;
    const TLine& after = lines[size_t(last)];
    if (after.Next == after.End) return result.insert(after.End, eol + keyLine);
    return result.insert(after.Next, keyLine + eol);
}

QString OneLine(QString value) {
    return value.replace(u'\r', u' ').replace(u'\n', u' ');
}

// The text with the section's key lines replaced by `keys` (see WriteSectionKeys).
QString WithSectionKeys(const QString& text, const QString& section,
                        const QList<std::pair<QString, QString>>& keys) {
    const std::vector<TLine> lines = ParseLines(text);
    const QString eol = LineEndOf(text, lines);
    QString block;
    for (const auto& [key, value] : keys) block += TrimBlanks(key) + u'=' + OneLine(value) + eol;
    const qsizetype header = FindSection(lines, section);
    if (header < 0) {
        if (keys.isEmpty()) return text;
        QString result = text;
        if (!lines.empty()) {
            if (lines.back().Next == lines.back().End) result += eol; // unterminated last line
            if (!lines.back().IsBlank) result += eol;
        }
        return result + u'[' + section + u']' + eol + block;
    }
    const qsizetype end = SectionEnd(lines, header);
    qsizetype insertAt = -1, lastNonBlank = header;
    for (qsizetype i = header + 1; i < end; ++i) {
        const TLine& line = lines[size_t(i)];
        if (line.Kind == TLineKind::Key && insertAt < 0) insertAt = i;
        if (!line.IsBlank && line.Kind != TLineKind::Key) lastNonBlank = i;
    }
    if (insertAt < 0) insertAt = lastNonBlank + 1;

    QString result = text.left(lines[size_t(header)].Next);
    bool terminated = lines[size_t(header)].Next > lines[size_t(header)].End;
    const auto put = [&](const QString& part) {
        if (!terminated) result += eol;
        result += part;
        terminated = true;
    };
    for (qsizetype i = header + 1; i < end; ++i) {
        const TLine& line = lines[size_t(i)];
        if (i == insertAt && !block.isEmpty()) put(block);
        if (line.Kind == TLineKind::Key) continue;
        if (!terminated) result += eol;
        result += text.sliced(line.Begin, line.Next - line.Begin);
        terminated = line.Next > line.End;
    }
    if (insertAt >= end && !block.isEmpty()) put(block);
    if (end < qsizetype(lines.size())) {
        if (!terminated) result += eol;
        result += text.sliced(lines[size_t(end)].Begin);
    }
    return result;
}

bool WriteAll(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        left -= n;
    }
    return true;
}

// Writes the whole content to a new file beside the target and renames it over the target,
// so the target is either the old file or the new one, never a part of either. Every
// failure (short write, full disk, size limit, read-only file or folder) returns false
// with the target untouched. (QSaveFile is not used: it commits a file cut short when a
// write fails after a partial write.)
bool SaveBytes(const QString& fileName, const QByteArray& bytes) {
    QString target = fileName;
    const QFileInfo info(fileName);
    if (info.isSymLink() && info.exists()) target = info.canonicalFilePath();
    const QByteArray targetPath = QFile::encodeName(target);
    struct stat old {};
    const bool exists = ::stat(targetPath.constData(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) return false;
    // An immutable or read-only file refuses the replacement as it refuses a write, root
    // included (the rename onto an immutable file fails as well).
    if (exists && ::access(targetPath.constData(), W_OK) != 0) return false;

    const QByteArray folder = QFile::encodeName(QFileInfo(target).absolutePath());
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = folder + "/." + QFile::encodeName(QFileInfo(target).fileName()) + "." +
                    QByteArray::number(quint64(::getpid())) + "." +
                    QByteArray::number(QRandomGenerator::global()->generate()) + ".tmp";
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    bool ok = true;
    if (exists) {
        ok = ::fchmod(fd, old.st_mode & 07777) == 0;
        if (ok && ::fchown(fd, old.st_uid, old.st_gid) != 0) {
            // Another user's file written by root keeps working for root; no reason to fail.
        }
    }
    ok = ok && WriteAll(fd, bytes) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temporary.constData(), targetPath.constData()) == 0;
    if (!ok) ::unlink(temporary.constData());
    return ok;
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
    const TProfileText t = LoadText(FFileName);
    if (!t.Usable) return false;
    const QString text = WithValue(t.Text, TrimBlanks(section), TrimBlanks(key), OneLine(value));
    return SaveBytes(FFileName, EncodeText(text, t.Encoding));
}

bool TProfileFile::WriteInteger(const QString& section, const QString& key, int32_t value) const {
    return WriteString(section, key, QString::number(value));
}

bool TProfileFile::WriteBool(const QString& section, const QString& key, bool value) const {
    return WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TProfileFile::WriteSectionKeys(const QString& section,
                                    const QList<std::pair<QString, QString>>& keys) const {
    const TProfileText t = LoadText(FFileName);
    if (!t.Usable) return false;
    const QString text = WithSectionKeys(t.Text, TrimBlanks(section), keys);
    return SaveBytes(FFileName, EncodeText(text, t.Encoding));
}

QStringList TProfileFile::ReadSection(const QString& section) const {
    const TProfileText t = LoadText(FFileName);
    const std::vector<TLine> lines = ParseLines(t.Text);
    QStringList names;
    const qsizetype header = FindSection(lines, TrimBlanks(section));
    if (header < 0) return names;
    qsizetype room = kKeyNameBlockSize - 1; // the block's own final zero byte
    for (qsizetype i = header + 1; i < SectionEnd(lines, header); ++i) {
        const TLine& line = lines[size_t(i)];
        if (line.Kind != TLineKind::Key) continue;
        const QByteArray bytes =
            EncodeText(line.Name, t.Encoding == TEncoding::Windows1252 ? TEncoding::Windows1252
                                                                       : TEncoding::Utf8);
        if (bytes.size() + 1 <= room) {
            names << line.Name.toString();
            room -= bytes.size() + 1;
            continue;
        }
        // The last name is cut to what fits before its zero byte; a character cut in two
        // is dropped (the stateful decoder keeps an unfinished sequence back).
        if (room > 1) {
            const QByteArray cut = bytes.left(room - 1);
            if (t.Encoding == TEncoding::Windows1252) {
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
    for (qsizetype i = header + 1; i < SectionEnd(lines, header); ++i)
        if (lines[size_t(i)].Kind == TLineKind::Key) names << lines[size_t(i)].Name.toString();
    return names;
}

bool TProfileFile::SectionExists(const QString& section) const {
    const TProfileText t = LoadText(FFileName);
    return FindSection(ParseLines(t.Text), TrimBlanks(section)) >= 0;
}
