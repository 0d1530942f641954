/*
 * Checks that the system folder and module paths follow IMAGESAVER_SYSTEM_DIR, and that a module
 * that is absent, or is not a loadable shared object, reports itself unloaded and yields no
 * exports. The fixture points the variable at a fresh temporary folder in SetUp and puts the
 * earlier state back in TearDown.
 */
#include "platform/SystemFolder.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class SystemFolderTest : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    // Read when the fixture is constructed, before SetUp overwrites the variable. TearDown uses
    // its null state to choose between unsetting the variable and restoring this value.
    QByteArray Old = qgetenv("IMAGESAVER_SYSTEM_DIR");
    void SetUp() override { qputenv("IMAGESAVER_SYSTEM_DIR", Dir.path().toUtf8()); }
    void TearDown() override {
        if (Old.isNull())
            qunsetenv("IMAGESAVER_SYSTEM_DIR");
        else
            qputenv("IMAGESAVER_SYSTEM_DIR", Old);
    }
};

} // namespace

TEST_F(SystemFolderTest, ModuleNamesMapToSharedObjects) {
    EXPECT_EQ(SystemFolder(), Dir.path() + u'/');
    // The module name becomes lower-case "lib" plus its base name plus ".so" in that folder.
    // MPR.DLL gives libmpr.so and PASSWORD.CPL gives libpassword.so, so the extension is dropped
    // whatever it is.
    EXPECT_EQ(SystemModulePath(QStringLiteral("MPR.DLL")),
              Dir.path() + QStringLiteral("/libmpr.so"));
    EXPECT_EQ(SystemModulePath(QStringLiteral("PASSWORD.CPL")),
              Dir.path() + QStringLiteral("/libpassword.so"));
}

TEST_F(SystemFolderTest, DefaultFolderWithoutTheVariable) {
    qunsetenv("IMAGESAVER_SYSTEM_DIR");
    // Only the tail is checked, so the test holds whatever prefix the default folder has here.
    EXPECT_TRUE(SystemFolder().endsWith(QStringLiteral("/lib/imagesaver/system/")));
}

TEST_F(SystemFolderTest, MissingOrBrokenModuleLoadsNothing) {
    TSystemModule missing(QStringLiteral("MPR.DLL"));
    EXPECT_FALSE(missing.IsLoaded());
    EXPECT_EQ(missing.Export("PwdChangePasswordA"), nullptr);

    QFile junk(SystemModulePath(QStringLiteral("PASSWORD.CPL")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // The file exists but holds no shared object, so this half tests a load that fails rather than
    // a file that is missing.
    junk.write("not a shared object");
    junk.close();
    TSystemModule broken(QStringLiteral("PASSWORD.CPL"));
    EXPECT_FALSE(broken.IsLoaded());
    EXPECT_EQ(broken.Export("VerifyScreenSavePwd"), nullptr);
}
