// libFuzzer target for the profile-file reader and writer: any bytes as a settings file.
// Every read must end without a crash; one write must then succeed, read back as written,
// and leave every other key's value as it was. The reads run in batches (one parse each),
// the first write alone (synced), the second inside a batch.
#include "FuzzFolder.h"
#include "platform/ProfileFile.h"

#include <QByteArray>
#include <QFile>
#include <QStringDecoder>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "profile_fuzz: %s\n", what);
    std::abort();
}

QString FuzzFile() {
    static const TFuzzFolder folder{"f.ini"};
    static const QString path = QString::fromStdString(folder.File("f.ini"));
    return path;
}

// A sequence cut short at the end is no error to a decoder that waits for more: the text
// must encode back to the same bytes as well.
bool IsUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    const QString text = decoder(bytes);
    return !decoder.hasError() && text.toUtf8() == bytes;
}

// The file's bytes through plain system calls: the harness's own reads and writes stay out
// of the figures (and allocations) of each input.
QByteArray ReadBytes(const QByteArray& path) {
    QByteArray bytes;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return bytes;
    char buffer[8192];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
    ::close(fd);
    return bytes;
}

void WriteBytes(const QByteArray& path, QByteArrayView bytes) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), size_t(bytes.size())) != bytes.size())
        Fail("cannot write the input");
    ::close(fd);
}

// Section names worth trying: fixed ones and whatever stands between '[' and ']' at a line
// start.
QStringList SectionsOf(const QByteArray& bytes) {
    QStringList sections = {QStringLiteral("Set"), QStringLiteral("Pictures"), QStringLiteral("S")};
    for (qsizetype at = 0; at < bytes.size();) {
        qsizetype end = bytes.indexOf('\n', at);
        if (end < 0) end = bytes.size();
        const QByteArrayView t = QByteArrayView(bytes).sliced(at, end - at).trimmed();
        at = end + 1;
        const qsizetype close = t.lastIndexOf(']');
        if (t.startsWith('[') && close > 1) {
            sections << QString::fromUtf8(t.sliced(1, close - 1)).trimmed()
                     << QString::fromLatin1(t.sliced(1, close - 1)).trimmed();
        }
        sections.removeDuplicates(); // most names read alike in both encodings
        if (sections.size() > 12) break;
    }
    return sections;
}

struct TValue {
    QString Section, Key, Value;
};

QList<TValue> Snapshot(const TProfileFile& ini, const QStringList& sections) {
    QList<TValue> values;
    for (const QString& s : sections)
        for (const QString& k : ini.ReadSection(s)) {
            values.append({s, k, ini.ReadString(s, k, QStringLiteral("<missing>"))});
            (void)ini.ReadInteger(s, k, 0);
        }
    return values;
}

// Names of a Windows-1252 file that read back as they were written. (Only ASCII and the
// Latin-1 upper half are taken as representable here; the code page's other characters are
// simply not tried.)
bool Representable(const QString& name, bool utf8File) {
    if (utf8File) return true;
    for (QChar c : name)
        if (c.unicode() >= 0x80 && (c.unicode() < 0xA0 || c.unicode() > 0xFF)) return false;
    return true;
}

bool Same(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 2, qsizetype(size - 2));
    const QString path = FuzzFile();
    static const QByteArray localPath = QFile::encodeName(path);
    WriteBytes(localPath, bytes);
    const bool utf8 = IsUtf8(bytes);
    const TProfileFile ini(path);
    const QStringList sections = SectionsOf(bytes);
    QList<TValue> before;
    QStringList keys;
    const QString section = sections[data[0] % sections.size()];
    {
        const TProfileBatch reads(ini);
        before = Snapshot(ini, sections);
        keys = ini.ReadSection(section);
    }

    // One write: a key of the file or a new one, a value made of the input's first bytes.
    const QString key = keys.isEmpty() || (data[1] & 1) ? QStringLiteral("NewKey")
                                                        : keys[(data[1] >> 1) % keys.size()];
    const QString old = ini.ReadString(section, key, QStringLiteral("<missing>"));
    QString value;
    for (size_t i = 2; i < size && i < 40; ++i) {
        const char c = char(data[i] & 0x7F);
        value += (c == '\r' || c == '\n' || c == '\t' || (c >= ' ' && c < 0x7F)) ? QChar(c)
                                                                                 : QChar(u'x');
    }
    if (!ini.WriteString(section, key, value)) {
        // Only a write into a Windows-1252 file of a name it has no byte for is refused, and
        // then nothing changes.
        if (ini.Unencodable(section + key + value).isEmpty()) Fail("write failed");
        if (ReadBytes(localPath) != bytes) Fail("a refused write changed the file");
        return 0;
    }
    // A file read as Windows-1252 may become valid UTF-8 when the write replaced its only
    // non-UTF-8 bytes; its names and values then read differently, by design of the detection.
    if (!utf8 && IsUtf8(ReadBytes(localPath))) return 0;

    // A value that already read as the one given is kept as it stands.
    QString expected = value;
    expected.replace(u'\r', u' ').replace(u'\n', u' ');
    while (expected.startsWith(u' ') || expected.startsWith(u'\t') || expected.startsWith(u'\r'))
        expected.remove(0, 1);
    while (expected.endsWith(u' ') || expected.endsWith(u'\t') || expected.endsWith(u'\r'))
        expected.chop(1);
    if (old == value) expected = value;
    const TProfileBatch batch(ini);
    const QString readBack = ini.ReadString(section, key, QStringLiteral("<missing>"));
    if (key.contains(u'=') || key.startsWith(u';') || key.startsWith(u'[') ||
        section.contains(u']') || !Representable(section, utf8))
        return 0; // names the file format cannot hold as written
    if (readBack != expected) {
        std::fprintf(stderr, "[%s] [%s] [%s] [%s]\n", qPrintable(section), qPrintable(key),
                     qPrintable(readBack), qPrintable(expected));
        Fail("written value reads back otherwise");
    }

    for (const TValue& v : before) {
        if (Same(v.Section, section) && Same(v.Key, key)) continue;
        if (ini.ReadString(v.Section, v.Key, QStringLiteral("<missing>")) != v.Value)
            Fail("another value changed");
    }

    // Writing a value back as it reads leaves the bytes as they are.
    const QByteArray settled = ReadBytes(localPath);
    if (!ini.WriteString(section, key, readBack)) Fail("second write failed");
    if (ReadBytes(localPath) != settled) Fail("writing the same value changed the file");
    return 0;
}
