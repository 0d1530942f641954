#include "settings/Readme.h"

#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

namespace {

// Windows-1252 code points of the bytes 0x80..0x9F; the other bytes are Latin-1.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The length of `bytes` without the UTF-8 sequence that a cut at its end left incomplete:
// the last lead byte is found (at most three continuation bytes back) and its sequence kept
// only when all of its bytes are there.
qsizetype WithoutCutCharacter(const QByteArray& bytes) {
    const qsizetype size = bytes.size();
    qsizetype lead = size;
    for (int back = 0; back < 4 && lead > 0; ++back)
        if ((static_cast<unsigned char>(bytes[--lead]) & 0xC0) != 0x80) break;
    if (lead == size) return size;
    const auto b = static_cast<unsigned char>(bytes[lead]);
    const qsizetype length = (b & 0xE0) == 0xC0   ? 2
                             : (b & 0xF0) == 0xE0 ? 3
                             : (b & 0xF8) == 0xF0 ? 4
                                                  : 1;
    return lead + length > size ? lead : size;
}

// `cut`: the bytes are the start of a longer text, so they may end inside a character.
QString DecodeText(const QByteArray& bytes, bool cut) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(cut ? QByteArrayView(bytes).first(WithoutCutCharacter(bytes))
                                   : QByteArrayView(bytes));
    if (!utf8.hasError()) return text;
    text.clear();
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        text.append(b >= 0x80 && b < 0xA0 ? QChar(kCp1252High[b - 0x80]) : QChar(b));
    }
    return text;
}

// The path of `name` in `folder`, matched without regard to letter case; an exact match wins.
QString FindFileNoCase(const QString& folder, const QString& name) {
    const QDir dir(folder);
    if (QFileInfo(dir.filePath(name)).isFile()) return dir.filePath(name);
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0) return dir.filePath(entry);
    return {};
}

} // namespace

QString ReadReadme(const QString& folder) {
    if (folder.isEmpty()) return {};
    const QString path = FindFileNoCase(folder, QStringLiteral("readme.txt"));
    if (path.isEmpty()) return {};
    QFile file;
    if (!OpenRegularFile(file, path)) return {};
    const QByteArray bytes = file.read(kMaxReadmeBytes);
    return DecodeText(bytes, !file.atEnd());
}
