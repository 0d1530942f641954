#include "settings/Readme.h"

#include "platform/RegularFile.h"
#include "platform/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

namespace {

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
QString DecodeReadme(const QByteArray& bytes, bool cut) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(cut ? QByteArrayView(bytes).first(WithoutCutCharacter(bytes))
                                   : QByteArrayView(bytes));
    return utf8.hasError() ? DecodeCp1252(bytes) : text;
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
    return DecodeReadme(bytes, !file.atEnd());
}
