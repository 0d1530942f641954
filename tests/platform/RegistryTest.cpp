/*
 * Checks that the registry is read from an ini file under XDG_CONFIG_HOME, one section per key
 * path with its values as entries. The fixture points that variable at a fresh temporary directory
 * for each test and puts the old value back afterwards, and WriteRegistry lays out the file there.
 * The tests show that key paths match regardless of letter case, a leading backslash or forward
 * slashes, that "@" holds the value read with an empty name, and that integers accept decimal and
 * 0x hex but not words.
 */
#include "platform/Registry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class RegistryTest : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    // Read in the member initializer, before SetUp changes the variable, so TearDown restores the
    // caller's value.
    QByteArray OldConfig = qgetenv("XDG_CONFIG_HOME");

    void SetUp() override { qputenv("XDG_CONFIG_HOME", Dir.path().toUtf8()); }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", OldConfig); }

    void WriteRegistry(const QByteArray& text) {
        // The folder must exist before the file can be opened for writing.
        ASSERT_TRUE(QDir(Dir.path()).mkpath(QStringLiteral("imagesaver")));
        QFile f(Dir.filePath(QStringLiteral("imagesaver/registry.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The QFile destructor closes the file, so the text is on disk before the test opens the
        // key.
        f.write(text);
    }
};

} // namespace

TEST_F(RegistryTest, FileFollowsXdgConfigHome) {
    EXPECT_EQ(RegistryFileName(), Dir.path() + QStringLiteral("/imagesaver/registry.ini"));
}

TEST_F(RegistryTest, NoFileMeansNoKey) {
    EXPECT_FALSE(TRegistryKey::Open(QStringLiteral("Software\\Quenbry\\OrvelPro")));
}

TEST_F(RegistryTest, KeysAndValues) {
    WriteRegistry("[Software\\Quenbry\\OrvelPro]\n@=/opt/orvel\nNamed=text\n"
                  "[Software\\Quenbry\\Empty]\n"
                  "[Control Panel\\desktop]\nScreenSaveUsePassword=1\nHex=0x10\nWord=yes\n");
    // The leading backslash and lower case still find the key written as
    // "Software\Quenbry\OrvelPro".
    const auto orvel = TRegistryKey::Open(QStringLiteral("\\software\\quenbry\\orvelpro"));
    ASSERT_TRUE(orvel);
    EXPECT_EQ(orvel->ReadString(QString()), QStringLiteral("/opt/orvel"));
    EXPECT_EQ(orvel->ReadString(QStringLiteral("named")), QStringLiteral("text"));
    EXPECT_EQ(orvel->ReadString(QStringLiteral("Missing")), QString());

    const auto empty = TRegistryKey::Open(QStringLiteral("Software/Quenbry/Empty"));
    ASSERT_TRUE(empty) << "a key without values exists";
    EXPECT_FALSE(empty->ValueExists(QString()));
    EXPECT_EQ(empty->ReadString(QString()), QString());

    const auto desktop = TRegistryKey::Open(QStringLiteral("Control Panel\\desktop"));
    ASSERT_TRUE(desktop);
    EXPECT_TRUE(desktop->ValueExists(QStringLiteral("screensaveusepassword")));
    EXPECT_EQ(desktop->ReadInteger(QStringLiteral("ScreenSaveUsePassword")), 1);
    EXPECT_EQ(desktop->ReadInteger(QStringLiteral("Hex")), 16);
    EXPECT_EQ(desktop->ReadInteger(QStringLiteral("Word")), std::nullopt);
    EXPECT_EQ(desktop->ReadInteger(QStringLiteral("Missing")), std::nullopt);

    // Only sections written in the file are keys, so "Software\Quenbry" is absent although keys
    // lie below it.
    EXPECT_FALSE(TRegistryKey::Open(QStringLiteral("Software\\Quenbry")))
        << "a parent of a key is no key of its own here";
    EXPECT_FALSE(TRegistryKey::Open(QString()));
}
