/*
 * Tests the text codec. DecodeText picks UTF-16 from its byte-order mark, UTF-8 with or without a
 * mark when the bytes are valid UTF-8, and otherwise Windows-1252. It puts any incomplete trailing
 * code unit into Tail, so EncodeText in the found encoding plus Tail rebuilds the input byte for
 * byte. The file also checks that all 256 Windows-1252 bytes round-trip, and how characters
 * outside that code page are listed and written.
 */
#include "platform/TextCodec.h"

#include <gtest/gtest.h>

namespace {

// The explicit size keeps the zero bytes that the UTF-16 rows contain. A plain const char*
// conversion would end the array at the first zero.
QByteArray Bytes(const char* bytes, qsizetype size) {
    return QByteArray(bytes, size);
}

} // namespace

// Each row's bytes decode to its encoding and text, and encode back to the very same bytes.
TEST(TextCodecTest, DecodesEachEncodingAndGivesTheBytesBack) {
    struct Case {
        const char* Name;
        QByteArray Bytes;
        TEncoding Encoding;
        QString Text;
        // Bytes left over that make no whole code unit, such as the odd last byte of UTF-16 input.
        // They are kept apart from Text so the round trip can still give them back.
        QByteArray Tail;
    };
    // A mark followed by invalid UTF-8 falls back to Windows-1252 as a whole, so the mark's bytes
    // come back as three ordinary characters rather than being dropped.
    const Case cases[] = {
        {"empty", "", TEncoding::Utf8, QString(), {}},
        {"ASCII", "a=1\r\n", TEncoding::Utf8, QStringLiteral("a=1\r\n"), {}},
        {"UTF-8", "caf\xc3\xa9", TEncoding::Utf8, QStringLiteral("caf\u00e9"), {}},
        {"UTF-8 with its mark", "\xef\xbb\xbf\xe2\x82\xac", TEncoding::Utf8WithBom,
         QStringLiteral("\u20ac"), {}},
        {"a second mark is text", "\xef\xbb\xbf\xef\xbb\xbfx", TEncoding::Utf8WithBom,
         QStringLiteral("\ufeffx"), {}},
        {"Windows-1252", "caf\xe9 \x80", TEncoding::Windows1252, QStringLiteral("caf\u00e9 \u20ac"),
         {}},
        {"undefined bytes are C1 controls", "\x81\x8d\x8f\x90\x9d", TEncoding::Windows1252,
         QStringLiteral("\u0081\u008d\u008f\u0090\u009d"), {}},
        {"overlong UTF-8 is no UTF-8", "\xc0\xaf", TEncoding::Windows1252,
         QStringLiteral("\u00c0\u00af"), {}},
        {"a mark before bad UTF-8", "\xef\xbb\xbf\xff", TEncoding::Windows1252,
         QStringLiteral("\u00ef\u00bb\u00bf\u00ff"), {}},
        {"UTF-16 little-endian", Bytes("\xff\xfe" "a\0\xac\x20", 6), TEncoding::Utf16Le,
         QStringLiteral("a\u20ac"), {}},
        {"UTF-16 big-endian", Bytes("\xfe\xff\0a\x20\xac", 6), TEncoding::Utf16Be,
         QStringLiteral("a\u20ac"), {}},
        {"UTF-16 with an odd last byte", Bytes("\xff\xfe" "a\0b", 5), TEncoding::Utf16Le,
         QStringLiteral("a"), "b"},
        {"UTF-16 with a lone surrogate", Bytes("\xff\xfe\0\xd8", 4), TEncoding::Utf16Le,
         QString(QChar(0xD800)), {}},
    };
    for (const Case& c : cases) {
        const TDecodedText decoded = DecodeText(c.Bytes);
        // The enum is compared as int so that a failure prints a readable number.
        EXPECT_EQ(int(decoded.Encoding), int(c.Encoding)) << c.Name;
        EXPECT_EQ(decoded.Text, c.Text) << c.Name;
        EXPECT_EQ(decoded.Tail, c.Tail) << c.Name;
        // Re-encoding must write the mark again for the marked encodings and must keep both a
        // second mark read as text and a lone surrogate. Otherwise the rebuilt bytes would differ
        // from the input.
        EXPECT_EQ(EncodeText(decoded.Text, decoded.Encoding) + decoded.Tail, c.Bytes) << c.Name;
    }
}

TEST(TextCodecTest, EveryWindows1252ByteComesBack) {
    QByteArray all;
    // Every value from 0 to 255, including the five that Windows-1252 leaves undefined, which
    // decode to C1 controls as an earlier row shows.
    for (int b = 0; b < 256; ++b) all += char(b);
    EXPECT_EQ(EncodeCp1252(DecodeCp1252(all)), all);
}

TEST(TextCodecTest, TellsTheCharactersWindows1252Lacks) {
    struct Case {
        QString Text;
        QStringList Missing;
        QByteArray Encoded;
    };
    const Case cases[] = {
        {QStringLiteral("caf\u00e9 \u20ac\u0178"), {}, "caf\xe9 \x80\x9f"},
        {QStringLiteral("\u6771\u4eac\u6771"), {QStringLiteral("\u6771"), QStringLiteral("\u4eac")},
         "???"},
        {QStringLiteral("a\U0001F600b\U0001F600"), {QStringLiteral("\U0001F600")}, "a??b??"},
        {QString(QChar(0xD800)), {QString(QChar(0xD800))}, "?"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CharactersOutsideCp1252(c.Text), c.Missing) << c.Text.toStdString();
        EXPECT_EQ(EncodeCp1252(c.Text), c.Encoded) << c.Text.toStdString();
    }
}
