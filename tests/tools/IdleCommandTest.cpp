// imagesaver-tool idle SAVER --after DURATION and idle --off, run as a user runs them, in a
// temporary home without a systemd user manager: the choice in idle.ini and an autostart
// entry that runs the imagesaver-idle beside the tool; --off leaves the home as it was.
#include "ToolTestSupport.h"

#include <QSettings>

namespace {

class IdleCommand : public ToolTest {
protected:
    TToolRun Run(const QStringList& args) {
        QProcessEnvironment env;
        env.insert("HOME", home_.path());
        env.insert("XDG_CONFIG_HOME", home_.filePath(".config"));
        env.insert("XDG_RUNTIME_DIR", runtime_.path()); // no user manager's socket there
        return RunImagesaverTool("idle", args, env);
    }
    // A saver folder with its executable, as `new` leaves it.
    QString Saver() {
        const QString folder = MakeSaver("Holiday", {"Holiday"});
        const QString executable = folder + "/Holiday";
        if (!QFile::exists(executable)) {
            WriteBytes(executable, "#!/bin/sh\n");
            QFile::setPermissions(executable, QFile::permissions(executable) | QFile::ExeOwner);
        }
        return folder;
    }
    QString Ini() const { return home_.filePath(".config/imagesaver/idle.ini"); }
    QString Entry() const { return home_.filePath(".config/autostart/imagesaver-idle.desktop"); }
};

TEST_F(IdleCommand, OnWritesChoiceAndAutostartEntryOffUndoesIt) {
    WriteBytes(home_.filePath(".profile"), "# the user's own\n");
    const auto before = FolderTree(home_.path());
    const QString saver = Saver();

    TToolRun run = Run({saver, "--after", "90s"});
    ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
    EXPECT_TRUE(run.Out.contains(Entry())) << run.Out.toStdString();
    const QSettings ini(Ini(), QSettings::IniFormat);
    EXPECT_EQ(ini.value("idle/saver").toString(), saver + "/Holiday");
    EXPECT_EQ(ini.value("idle/after").toString(), "90s");
    const QByteArray entry = ReadBytes(Entry());
    EXPECT_TRUE(entry.contains("\nExec=" + (BuildDir() + "/imagesaver-idle").toUtf8() + "\n"))
        << entry.toStdString();

    run = Run({"--off"});
    ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
    EXPECT_TRUE(run.Out.contains("removed " + Entry())) << run.Out.toStdString();
    QDir(savers_.path()).removeRecursively(); // the saver is not the home's
    EXPECT_EQ(FolderTree(home_.path()), before);
    run = Run({"--off"});
    EXPECT_EQ(run.Status, 0);
    EXPECT_TRUE(run.Out.contains("not turned on")) << run.Out.toStdString();
}

// A wrong command line (status 2) or a saver that cannot run (status 1) writes nothing.
TEST_F(IdleCommand, BadCommandLinesWriteNothing) {
    const QString saver = Saver();
    const QString bare = MakeSaver("Bare", {"Bare"});
    struct TRow {
        QStringList Args;
        int Status;
        const char* Says;
    };
    const TRow rows[] = {
        {{}, 2, "usage: imagesaver-tool idle"},
        {{saver}, 2, "--after"},
        {{saver, "--after", "5"}, 2, "'5' is no duration"},
        {{saver, "--after", "0m"}, 2, "'0m' is no duration"},
        {{"--after", "5m"}, 2, "usage"},
        {{"--off", saver}, 2, "usage"},
        {{saver, "--after", "5m", "--off"}, 2, "usage"},
        {{savers_.filePath("missing"), "--after", "5m"}, 1, "neither a saver folder"},
        {{bare, "--after", "5m"}, 1, "Bare is no executable file"},
    };
    const auto before = FolderTree(home_.path());
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Args.join(' ').toStdString());
        const TToolRun run = Run(row.Args);
        EXPECT_EQ(run.Status, row.Status) << run.Err.toStdString();
        EXPECT_TRUE(run.Err.contains(row.Says)) << run.Err.toStdString();
        EXPECT_EQ(FolderTree(home_.path()), before);
    }
}

} // namespace
