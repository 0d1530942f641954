/*
 * Detects a text file's encoding from its bytes and converts both ways so that re-encoding gives
 * the very same bytes. A UTF-16 byte order mark is checked first, then UTF-8 with or without its
 * mark, accepted only on an exact round trip. Otherwise Windows-1252 is used, which decodes any
 * bytes. Windows-1252 maps 0x80..0x9F through kCp1252High and every other byte to the same code
 * point. CharactersOutsideCp1252 finds what EncodeCp1252 would turn into '?'.
 */
#include "platform/TextCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <cstdint>

namespace {

const QByteArray kUtf8Bom("\xEF\xBB\xBF");
const QByteArray kUtf16LeBom("\xFF\xFE");
const QByteArray kUtf16BeBom("\xFE\xFF");

// Windows-1252 bytes 0x80..0x9F. The five bytes the code page leaves undefined map to the C1
// control of the same number, so every byte sequence decodes and encodes back unchanged.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The code page's byte for u, or -1 when it has none.
int Cp1252Byte(char16_t u) {
    // ASCII and 0xA0..0xFF map to themselves; other characters are searched in the table. Example:
    // U+20AC is at index 0 and gives 0x80, while U+0080 is not in the table and gives -1.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return u;
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == u) return 0x80 + i;
    return -1;
}

char EncodeCp1252Char(char16_t u) {
    const int b = Cp1252Byte(u);
    return b < 0 ? '?' : char(b); // callers that must not lose a character check first
}

// UTF-16 code unit by code unit, so that even lone surrogates come back as they were.
QString DecodeUtf16(QByteArrayView bytes, bool bigEndian) {
    // The length is half the byte count, rounded down. The loop condition skips an odd last byte,
    // which DecodeText keeps as Tail.
    QString text(bytes.size() / 2, Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        const char16_t a = uint8_t(bytes[i]), b = uint8_t(bytes[i + 1]);
        *out++ = QChar(bigEndian ? char16_t(a << 8 | b) : char16_t(b << 8 | a));
    }
    return text;
}

QByteArray EncodeUtf16(QStringView text, bool bigEndian) {
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    char* out = bytes.data();
    for (QChar c : text) {
        // Each code unit is written as it stands, surrogates included, mirroring DecodeUtf16.
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        *out++ = bigEndian ? hi : lo;
        *out++ = bigEndian ? lo : hi;
    }
    return bytes;
}

// UTF-8 only when it decodes without error and encodes back to the very same bytes.
bool DecodeUtf8Exactly(const QByteArray& bytes, QString& text) {
    // ConvertInitialBom keeps a leading byte order mark as U+FEFF in the text instead of dropping
    // it, so the byte comparison below can still match.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    text = decoder(bytes);
    if (decoder.hasError()) return false;
    QStringEncoder encoder(QStringEncoder::Utf8);
    // Bytes that decode but would not encode back identically are rejected; DecodeText then falls
    // through to the next choice.
    return QByteArray(encoder(text)) == bytes;
}

} // namespace

TDecodedText DecodeText(const QByteArray& bytes) {
    TDecodedText t;
    // The UTF-16 marks are checked before UTF-8, so bytes starting FF FE are always read as
    // UTF-16.
    if (bytes.startsWith(kUtf16LeBom) || bytes.startsWith(kUtf16BeBom)) {
        const bool bigEndian = bytes.startsWith(kUtf16BeBom);
        t.Encoding = bigEndian ? TEncoding::Utf16Be : TEncoding::Utf16Le;
        const QByteArrayView units = QByteArrayView(bytes).sliced(2);
        t.Text = DecodeUtf16(units, bigEndian);
        // Example: seven bytes are the mark plus five bytes, which decode to two characters with
        // the seventh byte as Tail.
        if (units.size() % 2) t.Tail = bytes.right(1);
    } else if (bytes.startsWith(kUtf8Bom) && DecodeUtf8Exactly(bytes.mid(3), t.Text)) {
        t.Encoding = TEncoding::Utf8WithBom;
    } else if (DecodeUtf8Exactly(bytes, t.Text)) {
        t.Encoding = TEncoding::Utf8;
    } else {
        t.Encoding = TEncoding::Windows1252;
        t.Text = DecodeCp1252(bytes);
    }
    return t;
}

QByteArray EncodeText(QStringView text, TEncoding encoding) {
    switch (encoding) {
    case TEncoding::Windows1252:
        return EncodeCp1252(text);
    case TEncoding::Utf16Le:
        return kUtf16LeBom + EncodeUtf16(text, false);
    case TEncoding::Utf16Be:
        return kUtf16BeBom + EncodeUtf16(text, true);
    case TEncoding::Utf8:
    case TEncoding::Utf8WithBom:
        break;
    }
    // Both UTF-8 cases encode here; only the mark differs.
    QStringEncoder encoder(QStringEncoder::Utf8);
    QByteArray bytes = encoder(text);
    return encoding == TEncoding::Utf8WithBom ? kUtf8Bom + bytes : bytes;
}

QString DecodeCp1252(QByteArrayView bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (char c : bytes) {
        const uint8_t b = uint8_t(c);
        *out++ = (b >= 0x80 && b < 0xA0) ? QChar(kCp1252High[b - 0x80]) : QChar(b);
    }
    return text;
}

QByteArray EncodeCp1252(QStringView text) {
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char* out = bytes.data();
    for (QChar c : text) *out++ = EncodeCp1252Char(c.unicode());
    return bytes;
}

QStringList CharactersOutsideCp1252(QStringView text) {
    QStringList missing;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (Cp1252Byte(text[i].unicode()) >= 0) continue;
        // A proper surrogate pair is taken as one entry; a lone surrogate is taken alone.
        const qsizetype n =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2
                                                                                            : 1;
        const QString c = text.sliced(i, n).toString();
        if (!missing.contains(c)) missing << c;
        // Steps past the low surrogate of a pair so it is not examined again.
        i += n - 1;
    }
    return missing;
}
