/*
 * Tests TProfileFile, a reader and writer of INI-style files, on files in a fresh temporary folder
 * for each test. The fixture names the file test.ini, writes and reads its raw bytes, and builds a
 * new TProfileFile for each call, so most reads see only what is on disk. The batch tests instead
 * keep one object under a TProfileBatch and check that its parse keeps pace with its own writes
 * and with outside changes. The cases fix number and Boolean parsing, case- and blank-blind names,
 * text encodings, the 16,384-byte key-name block, byte-exact writes, refusals on unwritable,
 * oversized or non-regular files, and characters a Windows-1252 file cannot hold.
 */
#include "platform/ProfileFile.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <fcntl.h>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class ProfileFileTest : public ::testing::Test {
protected:
    // Declared before Path so it is built first, because Path's initializer calls Dir.filePath;
    // the file itself does not exist until a test writes it.
    QTemporaryDir Dir;
    QString Path = Dir.filePath(QStringLiteral("test.ini"));

    // Truncates and replaces the whole file. An ASSERT inside this void helper returns only from
    // the helper, not from the test.
    void Write(const QByteArray& bytes) {
        QFile f(Path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Gives "<missing>" rather than empty bytes when the file cannot be opened, so a vanished file
    // never passes as an empty one.
    QByteArray Read() const {
        QFile f(Path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // A new object for each call, so no read can lean on what an earlier object parsed; only the
    // batch tests keep one object.
    TProfileFile Ini() const { return TProfileFile(Path); }
};

// Makes a file unwritable for as long as it lives, in a way that holds for root too: the
// immutable attribute when the file system has it, plain permissions for other users.
class TUnwritable {
public:
    // Root ignores permission bits, so as root only the immutable attribute through chattr stops a
    // write; any other user gets an owner-read-only mode. If this fails, Ok stays false and the
    // tests skip.
    explicit TUnwritable(const QString& path) : FPath(path) {
        if (geteuid() != 0) {
            FOk = QFile::setPermissions(path, QFile::ReadOwner);
            FChmod = true;
        } else {
            FOk = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path}) == 0;
        }
    }
    // Undoes only what succeeded. An immutable file cannot be removed even by root, so the
    // temporary folder's cleanup depends on chattr -i.
    ~TUnwritable() {
        if (!FOk) return;
        if (FChmod)
            QFile::setPermissions(FPath, QFile::ReadOwner | QFile::WriteOwner);
        else
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), FPath});
    }
    bool Ok() const { return FOk; }

private:
    QString FPath;
    bool FOk = false;
    bool FChmod = false;
};

} // namespace

TEST_F(ProfileFileTest, IntegerValues) {
    struct Case {
        const char* value;
        int32_t expected;
    };
    // Hex given with 0x, 0X or $ is taken as a 32-bit pattern, so $FFFFFFFF is -1, while decimal
    // must fit int32: 2147483647 passes and 2147483648 falls back. Leading zeros do not count
    // toward the width (0x00000000010 is 16), but $1FFFFFFFF needs 33 bits. Outer blanks are
    // allowed. Inner blanks, trailing letters, a sign before a hex prefix, a bare prefix or sign,
    // an empty value and a decimal point all give the default.
    const Case cases[] = {
        {"5", 5},
        {"  42  ", 42},
        {"-7", -7},
        {"+7", 7},
        {"0x10", 16},
        {"0X1f", 31},
        {"$10", 16},
        {"$FFFFFFFF", -1}, // the 32-bit pattern
        {"0x00000000010", 16},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        // Rows that must fall back to the default (-99).
        {"2147483648", -99},
        {"99999999999999999999", -99},
        {"$1FFFFFFFF", -99},
        {"0x", -99},
        {"$", -99},
        {"-", -99},
        {"", -99},
        {"abc", -99},
        {"12abc", -99},
        {"1 2", -99},
        {"-0x10", -99},
        {"1.5", -99},
    };
    for (const Case& c : cases) {
        // Each row rewrites the whole file, so no row sees another's value.
        Write(QByteArray("[Set]\nValue=") + c.value + "\n");
        EXPECT_EQ(Ini().ReadInteger(QStringLiteral("Set"), QStringLiteral("Value"), -99),
                  c.expected)
            << "value '" << c.value << "'";
    }
}

TEST_F(ProfileFileTest, BooleansAreIntegers) {
    struct Case {
        const char* value;
        bool def;
        bool expected;
    };
    // ReadBool goes through the integer read: any nonzero integer is true, whether 0 or $0 is
    // false, and text that is no integer, empty included, gives the default, so "yes" follows def.
    const Case cases[] = {
        {"1", false, true},    {"0", true, false},  {"2", false, true}, {"-1", false, true},
        {"yes", false, false}, {"yes", true, true}, {"", true, true},   {"$0", true, false},
    };
    for (const Case& c : cases) {
        Write(QByteArray("[Set]\nFlag=") + c.value + "\n");
        EXPECT_EQ(Ini().ReadBool(QStringLiteral("Set"), QStringLiteral("Flag"), c.def), c.expected)
            << "value '" << c.value << "' default " << c.def;
    }
}

TEST_F(ProfileFileTest, NamesIgnoreCaseAndBlanks) {
    // Orphan precedes any section and so belongs to none. The header is matched trimmed and
    // case-blind, blanks and tabs around key and value are dropped, ';' lines are comments, a line
    // without '=' is a key with an empty value, and a line that starts with '=' gives no name at
    // all.
    Write("; a comment\r\nOrphan=1\r\n  [  sEt ]  \r\n\t imageINTERVAL \t=  \t 7 \t\r\n"
          ";ImageInterval=8\r\nNoEquals  \r\n=nameless\r\n[Set]\r\nLater=1\r\n"
          "[Other]\r\nImageInterval=9\r\nImageInterval=10\r\n"
          "[ Odd]Name ]\r\nKey=3\r\n");
    const TProfileFile ini = Ini();
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("SET"), QStringLiteral("ImageInterval"), 0), 7);
    EXPECT_EQ(
        ini.ReadString(QStringLiteral("set"), QStringLiteral("noequals"), QStringLiteral("d")),
        QString());
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("other"), QStringLiteral("imageinterval"), 0), 9)
        << "the first key of a name wins";
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Set"), QStringLiteral("Later"), 0), 0)
        << "only the first section of a name is read";
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Set"), QStringLiteral("Missing"), 4), 4);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Nowhere"), QStringLiteral("X"), 4), 4);
    // Names keep their spelling from the file, and only the first [Set] counts, which is why Later
    // reads as missing.
    EXPECT_EQ(ini.ReadSection(QStringLiteral("set")),
              QStringList({QStringLiteral("imageINTERVAL"), QStringLiteral("NoEquals")}));
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("OTHER")));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("Orphan")));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("Set]")));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("odd]name"), QStringLiteral("Key"), 0), 3)
        << "a section's name runs to the line's last ']'";
    // "[ Odd]Name ]" names "Odd]Name" once trimmed, so "Odd" alone matches nothing.
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("Odd")));
}

TEST_F(ProfileFileTest, MissingFileYieldsDefaults) {
    const TProfileFile ini = Ini();
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("d")),
              QStringLiteral("d"));
    EXPECT_TRUE(ini.ReadSection(QStringLiteral("S")).isEmpty());
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("S")));
}

TEST_F(ProfileFileTest, StringsAreCutAt2047Characters) {
    // 3000 characters come back as their first 2047. The blanks around a value are trimmed, but
    // the one between its words is kept.
    Write("[S]\nLong=" + QByteArray(3000, 'x') + "\nShort=  two words  \n");
    EXPECT_EQ(Ini().ReadString(QStringLiteral("S"), QStringLiteral("Long"), QString()).size(),
              2047);
    EXPECT_EQ(Ini().ReadString(QStringLiteral("S"), QStringLiteral("Short"), QString()),
              QStringLiteral("two words"));
}

TEST_F(ProfileFileTest, TextEncodings) {
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // The same text in five forms: UTF-8 with and without a byte order mark, UTF-16 of either byte
    // order told apart by its mark, and a row with no mark whose bytes are not valid UTF-8 yet
    // still read as the same text. Line ends vary between LF and CRLF.
    const Case cases[] = {
        {"UTF-8", "[S]\nText=Gr\xC3\xBC\xC3\x9F\x65 \xE2\x82\xAC\n"},
        {"UTF-8 with byte order mark",
         "\xEF\xBB\xBF[S]\nText=Gr\xC3\xBC\xC3\x9F\x65 \xE2\x82\xAC\n"},
        {"Windows-1252", "[S]\nText=Gr\xFC\xDF\x65 \x80\n"},
        {"UTF-16 little-endian", Utf16WithBom(u"[S]\r\nText=Grüße €\r\n", false)},
        {"UTF-16 big-endian", Utf16WithBom(u"[S]\nText=Grüße €\n", true)},
    };
    for (const Case& c : cases) {
        Write(c.bytes);
        EXPECT_EQ(Ini().ReadString(QStringLiteral("S"), QStringLiteral("Text"), QString()),
                  QStringLiteral(u"Grüße €"))
            << c.name;
    }
}

TEST_F(ProfileFileTest, KeyNameBlockHolds16384Bytes) {
    // 163 names of 99 bytes and their zero bytes fill 16,300 bytes; 83 are left, one of them
    // for the block's final zero: the 164th name keeps 82 characters, the rest is lost.
    QByteArray file = "[Media]\r\n";
    for (int i = 0; i < 170; ++i)
        file += QByteArray::number(100 + i) + QByteArray(96, 'n') + "=1\r\n";
    Write(file);
    const QStringList names = Ini().ReadSection(QStringLiteral("Media"));
    ASSERT_EQ(names.size(), 164);
    EXPECT_EQ(names[162], QStringLiteral("262") + QString(96, u'n'));
    // The 82 characters left for the 164th name are its three digits and 79 of its 'n's.
    EXPECT_EQ(names[163], QStringLiteral("263") + QString(79, u'n'));

    // Names that fill the block exactly are all seen; a following one is lost whole.
    file = "[Media]\r\n";
    // These lines have no '=', so keys without values count as names too. The 82-byte name and its
    // zero take bytes 16,301 to 16,383 and the block's final zero takes the 16,384th, which leaves
    // no room at all for "Lost".
    for (int i = 0; i < 163; ++i)
        file += QByteArray::number(100 + i) + QByteArray(96, 'n') + "\r\n";
    file += QByteArray(82, 'e') + "\r\nLost\r\n";
    Write(file);
    const QStringList exact = Ini().ReadSection(QStringLiteral("Media"));
    ASSERT_EQ(exact.size(), 164);
    EXPECT_EQ(exact.last(), QString(82, u'e'));
}

TEST_F(ProfileFileTest, KeyNameBlockCutsUtf8AtCharacterBoundaries) {
    // 16,381 bytes of names leave two: one for the cut name, one for the block's zero; the
    // cut name's first character needs two bytes, so nothing of it is left.
    QByteArray file = "[M]\n" + QByteArray(16380, 'a') + "\n\xC3\xA9z\n";
    Write(file);
    const QStringList names = Ini().ReadSection(QStringLiteral("M"));
    // The cut name still counts as an entry; it is only empty, not dropped.
    ASSERT_EQ(names.size(), 2);
    EXPECT_EQ(names[1], QString());
}

TEST_F(ProfileFileTest, WriteChangesOnlyTheValue) {
    struct Case {
        const char* name;
        QByteArray before;
        const char* section;
        const char* key;
        const char* value;
        QByteArray after;
    };
    // Only the value changes. Spacing before it stays, but a trailing " ; x" goes with the old
    // value, and an equal value leaves every byte alone. A new key goes after the section's last
    // non-blank line, using the file's own line ending. A missing section is appended after one
    // blank line. The encoding, byte order mark, stray bytes, lone surrogates and an odd trailing
    // byte are all kept. Each '\r' and '\n' in a value becomes a blank, so the value cannot open a
    // section.
    const Case cases[] = {
        {"value replaced in place", "; c\r\n[Set]\r\nA = 1 ; x\r\nB=2\r\n", "set", "a", "9",
         "; c\r\n[Set]\r\nA = 9\r\nB=2\r\n"},
        {"same value, same bytes", "[Set]\r\n  A\t=  1  \r\n", "Set", "A", "1",
         "[Set]\r\n  A\t=  1  \r\n"},
        {"key without '='", "[Set]\nA  \nB=2\n", "Set", "A", "5", "[Set]\nA=5\nB=2\n"},
        {"missing key after the section's last line", "[Set]\nA=1\n\n[Caption]\nX=1\n", "Set",
         "New", "v", "[Set]\nA=1\nNew=v\n\n[Caption]\nX=1\n"},
        {"missing key in an empty section", "[Set]\r\n[Caption]\r\n", "Set", "K", "v",
         "[Set]\r\nK=v\r\n[Caption]\r\n"},
        {"missing key, unterminated last line", "[Set]\r\nA=1", "Set", "B", "2",
         "[Set]\r\nA=1\r\nB=2"},
        {"section name holding ']'", "[a]b]\nK=1\n[a]\nK=2\n", "a]b", "K", "9",
         "[a]b]\nK=9\n[a]\nK=2\n"},
        {"missing section", "[Set]\nA=1\n", "Caption", "X", "10",
         "[Set]\nA=1\n\n[Caption]\nX=10\n"},
        {"missing section, unterminated", "[Set]\r\nA=1", "Caption", "X", "1",
         "[Set]\r\nA=1\r\n\r\n[Caption]\r\nX=1\r\n"},
        {"missing section after a blank line", "[Set]\nA=1\n\n", "C", "X", "1",
         "[Set]\nA=1\n\n[C]\nX=1\n"},
        {"Windows-1252 kept", "[S]\r\nT=\x81\x8D old\r\nU=Caf\xE9\r\n", "S", "U", "Grüße €",
         "[S]\r\nT=\x81\x8D old\r\nU=Gr\xFC\xDF\x65 \x80\r\n"},
        {"UTF-8 byte order mark kept", "\xEF\xBB\xBF[S]\nT=a\n", "S", "T", "é",
         "\xEF\xBB\xBF[S]\nT=\xC3\xA9\n"},
        {"UTF-16 little-endian kept", Utf16WithBom(u"[S]\r\nT=a\r\nU=\xD800 lone\r\n", false), "S",
         "T", "é€", Utf16WithBom(u"[S]\r\nT=é€\r\nU=\xD800 lone\r\n", false)},
        {"UTF-16 big-endian kept, key added", Utf16WithBom(u"[S]\nT=a\n", true), "S", "New", "€",
         Utf16WithBom(u"[S]\nT=a\nNew=€\n", true)},
        {"UTF-16 section added", Utf16WithBom(u"[S]\r\nT=a", false), "C", "X", "1",
         Utf16WithBom(u"[S]\r\nT=a\r\n\r\n[C]\r\nX=1\r\n", false)},
        {"UTF-16 odd last byte kept", Utf16WithBom(u"[S]\nT=a\n", false) + 'z', "S", "T", "b",
         Utf16WithBom(u"[S]\nT=b\n", false) + 'z'},
        {"line breaks in a value are written as blanks", "[S]\nT=a\n", "S", "T", "x\r\n[Set]\nY=1",
         "[S]\nT=x  [Set] Y=1\n"},
    };
    for (const Case& c : cases) {
        Write(c.before);
        EXPECT_TRUE(Ini().WriteString(QString::fromLatin1(c.section), QString::fromLatin1(c.key),
                                      QString::fromUtf8(c.value)))
            << c.name;
        // The whole file is compared byte for byte, not just the key read back.
        EXPECT_EQ(Read(), c.after) << c.name;
    }
}

TEST_F(ProfileFileTest, WriteCreatesAMissingFile) {
    // Writing to a missing file creates it with CRLF line ends, and WriteBool stores true as 1.
    EXPECT_TRUE(Ini().WriteInteger(QStringLiteral("Set"), QStringLiteral("ImageInterval"), -5));
    EXPECT_TRUE(Ini().WriteBool(QStringLiteral("Set"), QStringLiteral("RandomImage"), true));
    EXPECT_EQ(Read(), QByteArray("[Set]\r\nImageInterval=-5\r\nRandomImage=1\r\n"));
}

TEST_F(ProfileFileTest, WriteKeepsPermissions) {
    Write("[S]\nA=1\n");
    const auto mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(Path, mode));
    ASSERT_TRUE(Ini().WriteString(QStringLiteral("S"), QStringLiteral("A"), QStringLiteral("2")));
    // The mask 0x7077 keeps the owner, group and other bits and drops Qt's "user" bits, which
    // depend on who runs the test. The rewritten file must keep exactly the mode set above.
    EXPECT_EQ(QFile::permissions(Path) & 0x7077, mode);
}

TEST_F(ProfileFileTest, WriteToAReadOnlyFileFailsAndKeepsIt) {
    const QByteArray before = "[S]\nA=1\n";
    Write(before);
    TUnwritable guard(Path);
    // Skipped rather than failed where neither chmod nor chattr takes effect, as for root on a
    // file system without the immutable attribute.
    if (!guard.Ok()) GTEST_SKIP() << "cannot make a file read-only here";
    EXPECT_FALSE(Ini().WriteString(QStringLiteral("S"), QStringLiteral("A"), QStringLiteral("2")));
    EXPECT_EQ(Read(), before);
}

TEST_F(ProfileFileTest, WriteWhereAFolderStandsFails) {
    // A folder stands at the file's path: the write fails, and reads give their defaults.
    ASSERT_TRUE(QDir(Dir.path()).mkdir(QStringLiteral("test.ini")));
    EXPECT_FALSE(Ini().WriteString(QStringLiteral("S"), QStringLiteral("A"), QStringLiteral("2")));
    EXPECT_EQ(Ini().ReadString(QStringLiteral("S"), QStringLiteral("A"), QStringLiteral("d")),
              QStringLiteral("d"));
}

TEST_F(ProfileFileTest, WriteIntoAMissingFolderFails) {
    const TProfileFile ini(Dir.filePath(QStringLiteral("gone/test.ini")));
    EXPECT_FALSE(ini.WriteString(QStringLiteral("S"), QStringLiteral("A"), QStringLiteral("2")));
}

TEST_F(ProfileFileTest, BinaryJunkReadsAsNoKeysAndRoundTrips) {
    QByteArray junk;
    // Arbitrary bytes, not parsed into any section. The checks below only need them to read as no
    // keys and to survive the write unchanged.
    for (int i = 0; i < 4096; ++i) junk += char((i * 7919) & 0xFF);
    Write(junk);
    EXPECT_EQ(Ini().ReadInteger(QStringLiteral("Set"), QStringLiteral("X"), 3), 3);
    ASSERT_TRUE(Ini().WriteString(QStringLiteral("New"), QStringLiteral("K"), QStringLiteral("v")));
    // startsWith shows the new section was appended after the junk, which stays untouched.
    EXPECT_TRUE(Read().startsWith(junk)) << "what could not be read is kept byte for byte";
    EXPECT_EQ(Ini().ReadString(QStringLiteral("New"), QStringLiteral("K"), QString()),
              QStringLiteral("v"));
}

// Found by the fuzzer: a name ending in a stray '\r' was read with it and written without it,
// so the write added a second key instead of changing the first.
TEST_F(ProfileFileTest, StrayCarriageReturnsStayOutOfNamesAndValues) {
    // "Name\r\r\n" is a key without '=' whose name must not keep the extra '\r', and "Key=v\r"
    // ends the file with no '\n'.
    Write("[Set]\nName\r\r\nKey=v\r");
    EXPECT_EQ(Ini().ReadSection(QStringLiteral("Set")),
              QStringList({QStringLiteral("Name"), QStringLiteral("Key")}));
    EXPECT_EQ(Ini().ReadString(QStringLiteral("Set"), QStringLiteral("Key"), QString()),
              QStringLiteral("v"));
    ASSERT_TRUE(
        Ini().WriteString(QStringLiteral("Other"), QStringLiteral("X"), QStringLiteral("1")));
    EXPECT_EQ(Ini().ReadString(QStringLiteral("Set"), QStringLiteral("Key"), QString()),
              QStringLiteral("v"));
    ASSERT_TRUE(
        Ini().WriteString(QStringLiteral("Set"), QStringLiteral("Name"), QStringLiteral("2")));
    EXPECT_EQ(Ini().ReadSection(QStringLiteral("Set")),
              QStringList({QStringLiteral("Name"), QStringLiteral("Key")}));
    // After the write, [Set] still has exactly one Name, now 2, and the lookup with blank-padded,
    // differently cased names still finds it.
    EXPECT_EQ(Ini().ReadInteger(QStringLiteral(" set\t"), QStringLiteral("name "), 0), 2);
}

TEST_F(ProfileFileTest, OversizedFileIsNeitherReadNorWritten) {
    QByteArray big = "[Set]\nImageInterval=7\n";
    // kMaxProfileFileSize bytes of ';' on top of the two lines push the file past the limit. Such
    // a file counts as unread: the read gives its default, the write fails, and the size stays as
    // it was.
    big += QByteArray(TProfileFile::kMaxProfileFileSize, ';');
    Write(big);
    EXPECT_EQ(Ini().ReadInteger(QStringLiteral("Set"), QStringLiteral("ImageInterval"), 3), 3);
    EXPECT_FALSE(Ini().WriteString(QStringLiteral("Set"), QStringLiteral("ImageInterval"),
                                   QStringLiteral("1")))
        << "a file we could not read must not be replaced by what we understood of it";
    EXPECT_EQ(QFileInfo(Path).size(), big.size());
    EXPECT_TRUE(Ini().LoadProblem().contains(QStringLiteral("16 MiB")))
        << Ini().LoadProblem().toStdString();
}

// A value that reads as what is written is left as it stands: a lone carriage return inside
// it, another spelling of the same number, a string beyond the longest read.
TEST_F(ProfileFileTest, WritingTheValueAReadGivesKeepsTheBytes) {
    const QByteArray longValue(3000, 'x');
    struct Case {
        const char* name;
        QByteArray file;
        std::function<bool(const TProfileFile&)> write;
    };
    const QString s = QStringLiteral("S"), k = QStringLiteral("K");
    // Each row writes what a read of the file already gives: 0x10 and $FFFFFFFF read as 16 and -1,
    // 2 reads as true, and the 3000-character value reads cut to 2047. Written back, that cut
    // string must leave the full value in place.
    const Case cases[] = {
        {"lone carriage return", "[S]\r\nK=a\rb\r\n",
         [&](const TProfileFile& f) { return f.WriteString(s, k, QStringLiteral("a\rb")); }},
        {"hexadecimal integer", "[S]\nK = 0x10 \n",
         [&](const TProfileFile& f) { return f.WriteInteger(s, k, 16); }},
        {"dollar integer", "[S]\nK=$FFFFFFFF\n",
         [&](const TProfileFile& f) { return f.WriteInteger(s, k, -1); }},
        {"Boolean written as 2", "[S]\nK=2\n",
         [&](const TProfileFile& f) { return f.WriteBool(s, k, true); }},
        {"string cut by the read", "[S]\nK=" + longValue + "\n",
         [&](const TProfileFile& f) { return f.WriteString(s, k, f.ReadString(s, k, QString())); }},
    };
    for (const Case& c : cases) {
        Write(c.file);
        EXPECT_TRUE(c.write(Ini())) << c.name;
        EXPECT_EQ(Read(), c.file) << c.name;
    }
    // A value that reads otherwise is written.
    Write("[S]\nK=2\n");
    // K=2 does not read as 1, so this write does change the file.
    ASSERT_TRUE(Ini().WriteInteger(s, k, 1));
    EXPECT_EQ(Read(), QByteArray("[S]\nK=1\n"));
}

TEST_F(ProfileFileTest, WriteToAFileWithoutWritePermissionFails) {
    // No write bit: refused for every user, root included, whatever the folder allows.
    for (const QFile::Permissions mode :
         {QFile::Permissions(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther),
          QFile::Permissions(QFile::ReadOwner | QFile::ExeOwner)}) {
        const QByteArray before = "[S]\nA=1\n";
        Write(before);
        // The refusal must not change the mode either, as the check after the write shows.
        ASSERT_TRUE(QFile::setPermissions(Path, mode));
        EXPECT_FALSE(
            Ini().WriteString(QStringLiteral("S"), QStringLiteral("A"), QStringLiteral("2")))
            << mode.toInt();
        EXPECT_EQ(Read(), before);
        EXPECT_EQ(QFile::permissions(Path) & 0x7077, mode);
        // Restores write permission so the next pass's Write can truncate the file.
        ASSERT_TRUE(QFile::setPermissions(Path, QFile::ReadOwner | QFile::WriteOwner));
    }
}

TEST_F(ProfileFileTest, AFifoReadsAsAbsent) {
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path).constData(), 0644), 0);
    // The reads run aside: should one wait for a writer, opening the other end frees it.
    auto reads = std::async(std::launch::async, [this] {
        const TProfileFile ini = Ini();
        return ini.ReadString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("d")) +
               u'|' + ini.ReadSection(QStringLiteral("S")).join(u',') + u'|' +
               (ini.SectionExists(QStringLiteral("S")) ? u'y' : u'n');
    });
    const bool finished = EndsWithoutFifoWriter(reads, Path);
    EXPECT_TRUE(finished) << "a read waited for a writer of the FIFO";
    // "d||n" means the default string, no names and no section.
    EXPECT_EQ(reads.get(), QStringLiteral("d||n"));
    EXPECT_TRUE(Ini().LoadProblem().contains(QStringLiteral("not a regular file")))
        << Ini().LoadProblem().toStdString();
    // The write fails and the FIFO stays a FIFO, not a regular file put in its place.
    EXPECT_FALSE(Ini().WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("1")))
        << "a FIFO is not replaced by a file";
    EXPECT_TRUE(QFileInfo(Path).exists() && !QFileInfo(Path).isFile());
}

TEST_F(ProfileFileTest, LoadProblemNamesWhatWasNotRead) {
    // A missing file and a readable one both give an empty LoadProblem; only a folder in the
    // file's place is named as not a regular file.
    EXPECT_EQ(Ini().LoadProblem(), QString()) << "a missing file is no problem";
    Write("[S]\nA=1\n");
    EXPECT_EQ(Ini().LoadProblem(), QString());
    ASSERT_TRUE(QFile::remove(Path));
    ASSERT_TRUE(QDir(Dir.path()).mkdir(QStringLiteral("test.ini")));
    EXPECT_TRUE(Ini().LoadProblem().contains(QStringLiteral("not a regular file")))
        << Ini().LoadProblem().toStdString();
}

// In a batch, the file is parsed once; every write still reaches the disk at once and is
// read back, and a file replaced from outside is read anew.
TEST_F(ProfileFileTest, BatchReadsSeeWritesAndOutsideChanges) {
    Write("[S]\r\nA=1\r\n");
    const TProfileFile ini = Ini();
    // The batch lives until the test ends, so every read through ini below happens inside it.
    TProfileBatch batch(ini);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("S"), QStringLiteral("A"), 0), 1);
    ASSERT_TRUE(ini.WriteInteger(QStringLiteral("S"), QStringLiteral("A"), 2));
    EXPECT_EQ(Read(), QByteArray("[S]\r\nA=2\r\n")) << "others see the write at once";
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("s"), QStringLiteral("a"), 0), 2);
    ASSERT_TRUE(ini.WriteString(QStringLiteral("T"), QStringLiteral("B"), QStringLiteral("x")));
    EXPECT_EQ(ini.ReadSection(QStringLiteral("T")), QStringList(QStringLiteral("B")));
    EXPECT_EQ(TProfileFile(Path).ReadString(QStringLiteral("T"), QStringLiteral("B"), QString()),
              QStringLiteral("x"));

    // Another program replaces the file (a new file renamed over it) and one edits it in place
    // to another size.
    const QString other = Dir.filePath(QStringLiteral("other.ini"));
    {
        QFile f(other);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[S]\nA=7\n");
    }
    // The rename puts a different file at the path, and the later Write keeps the file but changes
    // its size. Each change must be read anew: A reads 7 and then 42, and section T, written
    // earlier, is gone.
    ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(Path).constData()),
              0);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("S"), QStringLiteral("A"), 0), 7);
    EXPECT_TRUE(ini.ReadSection(QStringLiteral("T")).isEmpty());
    Write("[S]\nA=42\n");
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("S"), QStringLiteral("A"), 0), 42);
    ASSERT_TRUE(ini.WriteInteger(QStringLiteral("S"), QStringLiteral("B"), 5));
    // The write applies to the file now on disk, keeping its LF line ends, not to the earlier CRLF
    // content.
    EXPECT_EQ(Read(), QByteArray("[S]\nA=42\nB=5\n")) << "a write applies to the file as it is";
    EXPECT_TRUE(batch.Commit());
}

// A batch's parse follows each write without reading the file again: after every write of
// a sequence, what the batch reads is what a fresh read of the same bytes gives.
TEST_F(ProfileFileTest, BatchReadsAfterEachWriteMatchAFreshRead) {
    // The starting files cover a trailing comment, a key outside any section, a key without '=', a
    // second section whose name differs only in case, an unterminated last line, an empty file,
    // and blank lines with empty sections.
    const QByteArray files[] = {
        "; c\r\n[Set]\r\nA = 1 ; x\r\nB=2\r\n\r\n[Caption]\r\nX=1\r\n",
        "top=1\n[Set]\nA  \nB=2\n\n[set]\nA=dup\n[Caption]\nX=1",
        "[Set]\r\nA=1",
        "",
        "\r\n\r\n[Caption]\r\n[Set]\r\n",
    };
    using TWrite = std::function<bool(const TProfileFile&)>;
    const auto str = [](const char* section, const char* key, const char* value) -> TWrite {
        return [=](const TProfileFile& ini) {
            return ini.WriteString(QString::fromLatin1(section), QString::fromLatin1(key),
                                   QString::fromLatin1(value));
        };
    };
    // These writes grow, shrink and empty values, add keys and a section, hit the lower-case
    // duplicate section, and replace a section's keys whole.
    const TWrite writes[] = {
        str("Set", "A", "a much longer value than before"),
        str("Set", "B", ""),
        str("Set", "A", "x"),
        str("Set", "New", "v"),
        str("Caption", "X", "12345"),
        str("Music", "m.mp3", "1"),
        str("set", "new", "w"),
        [](const TProfileFile& ini) {
            return ini.WriteSectionKeys(QStringLiteral("Caption"),
                                        {{QStringLiteral("Y"), QStringLiteral("2")}});
        },
        str("Music", "m.mp3", "0"),
        str("Set", "B", "back"),
    };
    const char* sections[] = {"Set", "Caption", "Music", "Nowhere"};
    // "top" lies before any section, and several keys are missing from some files, so the default
    // "?" is compared too.
    const char* keys[] = {"A", "B", "New", "X", "Y", "m.mp3", "top"};
    const QString copy = Dir.filePath(QStringLiteral("copy.ini"));
    for (const QByteArray& file : files) {
        Write(file);
        const TProfileFile ini = Ini();
        TProfileBatch batch(ini);
        for (size_t w = 0; w < std::size(writes); ++w) {
            ASSERT_TRUE(writes[w](ini)) << file.constData() << " write " << w;
            QFile::remove(copy);
            // QFile::copy does not overwrite, hence the remove above. The copy is parsed fresh
            // from the bytes now on disk, while ini answers through its batch.
            ASSERT_TRUE(QFile::copy(Path, copy));
            const TProfileFile fresh(copy);
            for (const char* sectionName : sections) {
                const QString section = QString::fromLatin1(sectionName);
                EXPECT_EQ(ini.ReadSection(section), fresh.ReadSection(section))
                    << file.constData() << " write " << w << " [" << sectionName << "]";
                for (const char* keyName : keys) {
                    const QString key = QString::fromLatin1(keyName);
                    EXPECT_EQ(ini.ReadString(section, key, QStringLiteral("?")),
                              fresh.ReadString(section, key, QStringLiteral("?")))
                        << file.constData() << " write " << w << " " << sectionName << "."
                        << keyName;
                }
            }
        }
        EXPECT_TRUE(batch.Commit());
    }
}

// Writes of a batch swap a spare copy in and out of the file's place: other readers see each
// one whole, the file keeps its permissions, and nothing but the file is left at the end.
TEST_F(ProfileFileTest, BatchWritesKeepTheFileAndLeaveNoSpare) {
    Write("[S]\nA=1\n");
    const auto mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(Path, mode));
    {
        const TProfileFile ini = Ini();
        TProfileBatch batch(ini);
        for (int value = 2; value <= 12; ++value) {
            ASSERT_TRUE(ini.WriteInteger(QStringLiteral("S"), QStringLiteral("A"), value));
            EXPECT_EQ(Read(), "[S]\nA=" + QByteArray::number(value) + "\n");
            // The mode, including ReadGroup, must survive every single write, not just the last
            // one.
            EXPECT_EQ(QFile::permissions(Path) & 0x7077, mode) << "after write " << value;
        }
        EXPECT_TRUE(batch.Commit());
        // QDir::Hidden lists dot files as well, so a hidden spare copy would show up here.
        EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList(QStringLiteral("test.ini")))
            << "the commit removes the spare copy";
        // A write after Commit but still inside the batch's scope; the check after the block shows
        // that ending the batch cleans up what this write left.
        ASSERT_TRUE(ini.WriteInteger(QStringLiteral("S"), QStringLiteral("A"), 13));
    }
    EXPECT_EQ(Read(), QByteArray("[S]\nA=13\n"));
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList(QStringLiteral("test.ini")))
        << "the batch's end removes the spare copy";
}

// A read inside a batch creates nothing. The first write creates the file with CRLF line ends, and
// the second adds to it.
TEST_F(ProfileFileTest, BatchOfAMissingFileCreatesItOnTheFirstWrite) {
    const TProfileFile ini = Ini();
    TProfileBatch batch(ini);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("S"), QStringLiteral("A"), 3), 3);
    EXPECT_FALSE(QFile::exists(Path));
    ASSERT_TRUE(ini.WriteInteger(QStringLiteral("S"), QStringLiteral("A"), 4));
    ASSERT_TRUE(ini.WriteInteger(QStringLiteral("S"), QStringLiteral("B"), 5));
    EXPECT_EQ(Read(), QByteArray("[S]\r\nA=4\r\nB=5\r\n"));
    EXPECT_TRUE(batch.Commit());
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList(QStringLiteral("test.ini")))
        << "no temporary file is left behind";
}

TEST_F(ProfileFileTest, WriteSectionKeysReplacesOnlyThatSectionsKeys) {
    using Keys = QList<std::pair<QString, QString>>;
    struct Case {
        const char* name;
        QByteArray before;
        Keys keys;
        QByteArray after;
    };
    // The given keys replace all of [P]'s keys, in the order given and at the place of its first
    // key; "[p]" is found case-blind. Comments, blank lines and other sections stay. A section
    // without keys gets them after its last non-blank line, and a missing one is appended. An
    // empty list clears the keys and never adds a section, and a new file gets CRLF.
    const Case cases[] = {
        {"reordered, a key dropped, comments and other sections kept",
         "[Set]\r\nA=1\r\n[p]\r\n; mine\r\nb.jpg=1\r\na.jpg=0\r\nc.jpg=1\r\n[Music]\r\nm=1\r\n",
         {{"a.jpg", "0"}, {"b.jpg", "1"}},
         "[Set]\r\nA=1\r\n[p]\r\n; mine\r\na.jpg=0\r\nb.jpg=1\r\n[Music]\r\nm=1\r\n"},
        {"keys go where the first key stood",
         "[P]\nx=1\n; after\n\n[Q]\n",
         {{"y", "1"}},
         "[P]\ny=1\n; after\n\n[Q]\n"},
        {"a section without keys gets them after its last non-blank line",
         "[P]\n; c\n\n[Q]\n",
         {{"y", "0"}},
         "[P]\n; c\ny=0\n\n[Q]\n"},
        {"a missing section is added at the end",
         "[Set]\nA=1",
         {{"k", "1"}},
         "[Set]\nA=1\n\n[P]\nk=1\n"},
        {"no keys empties the section", "[P]\r\na=1\r\nb=1\r\n", {}, "[P]\r\n"},
        {"no keys and no section changes nothing", "[Set]\r\n", {}, "[Set]\r\n"},
        {"an unterminated last line", "[P]\r\n; c", {{"k", "1"}}, "[P]\r\n; c\r\nk=1\r\n"},
        {"line breaks in values become blanks", "", {{"k", "a\nb"}}, "[P]\r\nk=a b\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write(c.before);
        ASSERT_TRUE(Ini().WriteSectionKeys(QStringLiteral("P"), c.keys));
        EXPECT_EQ(Read(), c.after);
    }
}

TEST_F(ProfileFileTest, WriteSectionKeysKeepsWindows1252Text) {
    // The name with its Windows-1252 byte is matched and rewritten in that same byte, and old.jpg
    // is dropped because the list leaves it out.
    Write("[P]\r\ncaf\xE9.jpg=1\r\nold.jpg=1\r\n");
    ASSERT_TRUE(Ini().WriteSectionKeys(QStringLiteral("P"),
                                       {{QStringLiteral("caf\u00e9.jpg"), QStringLiteral("0")}}));
    EXPECT_EQ(Read(), QByteArray("[P]\r\ncaf\xE9.jpg=0\r\n"));
}

// A Windows-1252 file has no byte for most characters: writing one would leave '?' in the
// file, so no such write happens, and the file says which characters it cannot hold.
TEST_F(ProfileFileTest, CharactersTheCodePageLacksAreRefusedAndNamed) {
    const QByteArray cp1252 = "[Set]\r\nScrName=Caf\xE9\r\n[P]\r\na.jpg=1\r\n";
    const QString tokyo = QString::fromUtf8("\u6771\u4eac trip \u20ac \U0001F600 \u6771");
    Write(cp1252);
    // Each missing character is named once, in order of first appearance, so the repeat at the end
    // adds nothing. The character beyond the basic plane counts as one, though it takes two UTF-16
    // units. The euro sign and U+0178 have Windows-1252 bytes and are not named.
    EXPECT_EQ(Ini().Unencodable(tokyo),
              QStringList({QString::fromUtf8("\u6771"), QString::fromUtf8("\u4eac"),
                           QString::fromUtf8("\U0001F600")}));
    EXPECT_TRUE(Ini().Unencodable(QString::fromUtf8("Gr\u00fc\u00dfe \u20ac \u0178")).isEmpty());
    // All three writes are refused, even the one into a section the file lacks, and the file keeps
    // its exact bytes.
    EXPECT_FALSE(Ini().WriteString(QStringLiteral("Set"), QStringLiteral("ScrName"), tokyo));
    EXPECT_FALSE(Ini().WriteString(QStringLiteral("New"), QStringLiteral("K"), tokyo));
    EXPECT_FALSE(Ini().WriteSectionKeys(QStringLiteral("P"), {{tokyo + ".jpg", "1"}}));
    EXPECT_EQ(Read(), cp1252);

    // UTF-8 and UTF-16 files, and a file yet to be made, hold every character.
    for (const QByteArray& other : {QByteArray("[Set]\nScrName=Caf\xC3\xA9\n"),
                                    Utf16WithBom(u"[S]\n", false), QByteArray()}) {
        // The empty entry stands for no file; the write below then creates one, which must hold
        // any character.
        if (other.isEmpty())
            QFile::remove(Path);
        else
            Write(other);
        EXPECT_TRUE(Ini().Unencodable(tokyo).isEmpty()) << other.constData();
        EXPECT_TRUE(Ini().WriteString(QStringLiteral("Set"), QStringLiteral("ScrName"), tokyo));
        EXPECT_EQ(Ini().ReadString(QStringLiteral("Set"), QStringLiteral("ScrName"), {}), tokyo);
    }
}

TEST_F(ProfileFileTest, WriteSectionKeysToAReadOnlyFileFailsAndKeepsIt) {
    Write("[P]\na=1\n");
    TUnwritable lock(Path);
    if (!lock.Ok()) GTEST_SKIP() << "cannot make the file unwritable here";
    // An empty key list would still change the file by dropping a=1, so the refusal is what keeps
    // the file whole.
    EXPECT_FALSE(Ini().WriteSectionKeys(QStringLiteral("P"), {}));
    EXPECT_EQ(Read(), QByteArray("[P]\na=1\n"));
}
