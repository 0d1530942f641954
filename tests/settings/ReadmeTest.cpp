/*
 * Exercises ReadReadme, which takes a folder path ending in '/' and returns the text of that
 * folder's read-me, or an empty string when there is none. Each test builds a throwaway folder
 * with QTemporaryDir, puts a file, FIFO, link or folder of the read-me's name in it, and compares
 * the returned text.
 */
#include "settings/Readme.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

// Every case gets a fresh folder. The name matches in any letter case. Bytes that are valid UTF-8
// decode as UTF-8 and other bytes as Windows-1252, as the two encoding cases expect. A file of
// another name counts as no read-me.
TEST(ReadReadmeTest, FindsTheFileAndDecodesIt) {
    struct Case {
        const char* FileName; // nullptr: no file
        QByteArray Bytes;
        QString Expected;
    };
    const Case cases[] = {
        {nullptr, {}, {}},
        {"readme.txt", "Hello\r\nworld", QStringLiteral("Hello\r\nworld")},
        {"ReadMe.TXT", "Any case", QStringLiteral("Any case")},
        {"readme.txt", "caf\xc3\xa9", QStringLiteral("caf\u00e9")},         // UTF-8
        {"readme.txt", "caf\xe9 \x80", QStringLiteral("caf\u00e9 \u20ac")}, // Windows-1252
        {"other.txt", "not the read-me", {}},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        // A null name leaves the folder empty, which must read as an empty string.
        if (c.FileName) {
            QFile file(dir.filePath(QString::fromLatin1(c.FileName)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.Bytes);
        }
        EXPECT_EQ(ReadReadme(dir.path() + u'/'), c.Expected) << (c.FileName ? c.FileName : "-");
    }
    EXPECT_EQ(ReadReadme(QString()), QString());
}

// The file is 1000 bytes past the limit. Plain ASCII gives one character per byte, so the text's
// length must equal kMaxReadmeBytes exactly.
TEST(ReadReadmeTest, ReadsNoMoreThanTheLimit) {
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("readme.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(kMaxReadmeBytes + 1000, 'a'));
    file.close();
    EXPECT_EQ(ReadReadme(dir.path() + u'/').size(), kMaxReadmeBytes);
}

// A read-me longer than the limit is cut at a character boundary: the cut never turns valid
// UTF-8 into Windows-1252, whichever byte of a character it falls on.
TEST(ReadReadmeTest, AUtf8TextCutAtTheLimitStaysUtf8) {
    struct Case {
        const char* Character;
        const char* Name;
    };
    const Case cases[] = {
        {"\xc3\xa9", "2 bytes"}, {"\xe2\x82\xac", "3 bytes"}, {"\xf0\x9f\x98\x80", "4 bytes"}};
    for (const Case& c : cases) {
        const QByteArray character(c.Character);
        // The offset puts 0 to size-1 leading 'a' bytes before the characters, so across the loop
        // the limit lands on every byte of a character.
        for (qsizetype offset = 0; offset < character.size(); ++offset) {
            QTemporaryDir dir;
            QFile file(dir.filePath(QStringLiteral("readme.txt")));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            const QByteArray head(offset, 'a');
            file.write(head + character.repeated(kMaxReadmeBytes / character.size() + 2));
            file.close();
            // The whole characters that fit within the limit.
            const qsizetype whole = (kMaxReadmeBytes - offset) / character.size();
            // Worked example: with a limit L, a 3-byte character and offset 1, the text keeps the
            // 'a' and (L - 1) / 3 whole characters, and the started character after them is
            // dropped.
            const QString expected = QString::fromUtf8(head + character.repeated(whole));
            const QString text = ReadReadme(dir.path() + u'/');
            EXPECT_EQ(text.size(), expected.size()) << c.Name << " offset " << offset;
            EXPECT_TRUE(text == expected) << c.Name << " offset " << offset;
        }
    }
}

// Only a regular file is a read-me: a FIFO (nobody ever writes to it) or a device of that
// name reads as none, at once.
TEST(ReadReadmeTest, OnlyARegularFileIsAReadme) {
    for (const char* name : {"readme.txt", "README.TXT"}) {
        QTemporaryDir dir;
        ASSERT_EQ(
            ::mkfifo(QFile::encodeName(dir.filePath(QString::fromLatin1(name))).constData(), 0600),
            0);
        EXPECT_EQ(ReadReadme(dir.path() + u'/'), QString()) << name;
    }
    // A symbolic link named readme.txt that points at /dev/zero stands for a device, which would
    // yield zero bytes without end.
    QTemporaryDir dir;
    ASSERT_TRUE(
        QFile::link(QStringLiteral("/dev/zero"), dir.filePath(QStringLiteral("readme.txt"))));
    EXPECT_EQ(ReadReadme(dir.path() + u'/'), QString()) << "a device";
}

TEST(ReadReadmeTest, AFolderNamedLikeTheFileIsNoReadme) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("readme.txt")));
    EXPECT_EQ(ReadReadme(dir.path() + u'/'), QString());
}
