// What the real xscreensaver-settings lists for installed savers, read from its own list under
// an Xvfb of the test's own: the saver's title, whether or not its description could go into
// the settings program's folder (a user who is not root cannot write it), and whether or not
// the saver folder's path has blanks.
#include "tools/ToolTestSupport.h"

#include "support/Xvfb.h"

#include <QProcess>
#include <QStandardPaths>

namespace {

class XScreenSaverSettingsTest : public ToolTest {};

TEST_F(XScreenSaverSettingsTest, SettingsProgramListsSaversByTheirTitles) {
#ifndef IMAGESAVER_SETTINGS_LIST_NAMES
    GTEST_SKIP() << "settings-list-names was not built (libatspi2.0-dev)";
#else
    for (const char* program : {"xscreensaver-settings", "dbus-run-session", "Xvfb"})
        if (QStandardPaths::findExecutable(program).isEmpty())
            GTEST_SKIP() << program << " is not installed";
    const QString garden = MakeSaver("Urlaub 2024/Garten", {"Garden"});
    WriteBytes(garden + "/Garden.002", "[Set]\r\nScrName=My Garden\r\n");
    const QString holiday = MakeSaver("Ur laub", {"Urlaub"});
    WriteBytes(holiday + "/Urlaub.002", "[Set]\nScrName=Sch\xC3\xB6ne Ferien\n");
    const QString unwritable = home_.filePath("not the settings program's folder");
    for (const QString& folder : {garden, holiday}) {
        const TToolRun run = RunInstall({folder}, unwritable);
        ASSERT_EQ(run.Status, 0) << qPrintable(run.Err);
    }

    TXvfb xvfb(QSize(1024, 768));
    ASSERT_TRUE(xvfb.Started()) << xvfb.Error().toStdString();
    QProcess list;
    QProcessEnvironment env = xvfb.Environment();
    env.insert("HOME", home_.path());
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    list.setProcessEnvironment(env);
    list.start(IMAGESAVER_SETTINGS_LIST_NAMES, QStringList());
    ASSERT_TRUE(list.waitForFinished(60000));
    const QStringList names = QString::fromUtf8(list.readAllStandardOutput()).split('\n');
    ASSERT_EQ(list.exitCode(), 0) << list.readAllStandardError().toStdString();
    EXPECT_TRUE(names.contains("My Garden")) << qPrintable(names.join(" | "));
    EXPECT_TRUE(names.contains(QString::fromUtf8("Sch\u00f6ne Ferien")))
        << qPrintable(names.join(" | "));
    // The names the settings program makes of a command when it has no title for it.
    for (const char* made : {"Imagesaver-garden", "Imagesaver-urlaub", "Urlaub", "Ur"})
        EXPECT_FALSE(names.contains(made)) << made;
    EXPECT_TRUE(names.contains("Maze")) << "the hacks it lists as well";
#endif
}

} // namespace
