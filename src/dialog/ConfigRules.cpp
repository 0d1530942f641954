#include "dialog/ConfigRules.h"

#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <algorithm>

std::optional<int> ReadSpinText(const QString& text, const QLocale& locale) {
    const QString trimmed = text.trimmed();
    bool ok = false;
    int value = locale.toInt(trimmed, &ok);
    // ASCII digits are what a keyboard types in every locale.
    if (!ok) value = trimmed.toInt(&ok, 10);
    if (!ok) return std::nullopt;
    return value;
}

int SpinTextValue(const QString& text, int min, int max, const QLocale& locale) {
    const std::optional<int> value = ReadSpinText(text, locale);
    return value ? std::clamp(*value, min, max) : min;
}

TExitState ExitConditionState(const TExitChecks& c) {
    TExitState s;
    s.MouseChecksEnabled = !c.ShowCursor;
    const bool mouseEnds = !c.ShowCursor && (c.MousePress || c.MouseMove);
    s.AlertVisible = !c.Keyboard && !mouseEnds;
    return s;
}

namespace {

bool StartsWithNoCase(const QString& text, QLatin1StringView prefix) {
    return text.startsWith(prefix, Qt::CaseInsensitive);
}

} // namespace

std::optional<QUrl> SafeWebAddress(const QString& text) {
    QString address = text.trimmed();
    if (StartsWithNoCase(address, QLatin1StringView("www."))) address.prepend(u"http://");
    const bool web = StartsWithNoCase(address, QLatin1StringView("http://")) ||
                     StartsWithNoCase(address, QLatin1StringView("https://"));
    const bool mail = StartsWithNoCase(address, QLatin1StringView("mailto:"));
    if (!web && !mail) return std::nullopt;
    // Read as a browser's address bar reads what is typed into it: blanks, a '%' that starts
    // no escape and other characters an address may not hold are encoded, not refused.
    const QUrl url(address, QUrl::TolerantMode);
    if (!url.isValid()) return std::nullopt;
    if (web && url.host().isEmpty()) return std::nullopt;
    if (mail && url.path().isEmpty()) return std::nullopt;
    return url;
}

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
