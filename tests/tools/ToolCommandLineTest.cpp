// imagesaver-tool's own command line, run as the real program: the help and version requests
// a user types without reading, and commands that print nothing but their own lines, also
// where no session set XDG_RUNTIME_DIR (sudo, cron, a service).
#include "tools/ToolTestSupport.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

const char* const kCommandNames[] = {"inspect", "render", "scramble", "install-xscreensaver",
                                     "gallery", "new",    "set"};

TEST(ToolCommandLineTest, HelpListsEveryCommandOnStandardOutput) {
    for (const char* request : {"--help", "-h", "help"}) {
        SCOPED_TRACE(request);
        const TToolRun run = RunImagesaverTool(QString::fromLatin1(request), {});
        EXPECT_EQ(run.Status, 0);
        EXPECT_TRUE(run.Out.startsWith("usage: imagesaver-tool ")) << run.Out.toStdString();
        for (const char* name : kCommandNames)
            EXPECT_TRUE(run.Out.contains(QStringLiteral("imagesaver-tool %1 ").arg(name)))
                << name;
        EXPECT_TRUE(run.Err.isEmpty()) << run.Err.toStdString();
    }
}

TEST(ToolCommandLineTest, VersionIsTheProjectsVersion) {
    const TToolRun run = RunImagesaverTool(QStringLiteral("--version"), {});
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Out, QStringLiteral("imagesaver-tool %1\n").arg(IMAGESAVER_VERSION));
    EXPECT_TRUE(run.Err.isEmpty()) << run.Err.toStdString();
}

// "COMMAND --help", "COMMAND -h" wherever it stands, and "help COMMAND": that command's usage,
// and nothing of its work (here: a folder it would make or a file it would write).
TEST(ToolCommandLineTest, EachCommandsHelpPrintsItsUsageAndDoesNothing) {
    QTemporaryDir dir;
    const QString made = dir.filePath("made");
    WriteBytes(dir.filePath("in.bmp"), "BM");
    for (const char* name : kCommandNames) {
        const QString command = QString::fromLatin1(name);
        const QList<QPair<QString, QStringList>> requests = {
            {command, {"--help"}},
            {command, {"-h"}},
            {command, {made, dir.filePath("in.bmp"), "--help"}},
            {"help", {command}},
        };
        for (const auto& [first, rest] : requests) {
            SCOPED_TRACE((first + " " + rest.join(u' ')).toStdString());
            const TToolRun run = RunImagesaverTool(first, rest);
            EXPECT_EQ(run.Status, 0) << run.Err.toStdString();
            EXPECT_TRUE(run.Out.startsWith(QStringLiteral("usage: imagesaver-tool %1 ").arg(name)))
                << run.Out.toStdString();
            EXPECT_TRUE(run.Err.isEmpty()) << run.Err.toStdString();
            EXPECT_FALSE(QFileInfo::exists(made));
        }
    }
}

TEST(ToolCommandLineTest, UnknownCommandsAreUsageErrors) {
    const QList<QPair<QString, QStringList>> rows = {
        {"frobnicate", {}},
        {"help", {"frobnicate"}},
        {"--HELP", {}},
        {"--help=render", {}},
    };
    for (const auto& [first, rest] : rows) {
        SCOPED_TRACE(first.toStdString());
        const TToolRun run = RunImagesaverTool(first, rest);
        EXPECT_EQ(run.Status, 2);
        EXPECT_TRUE(run.Out.isEmpty()) << run.Out.toStdString();
        EXPECT_TRUE(run.Err.startsWith(QStringLiteral("imagesaver-tool: unknown command")))
            << run.Err.toStdString();
    }
}

// Commands run where no session made a runtime folder: each prints its own lines only,
// whether it succeeds or fails.
TEST(ToolCommandLineTest, CommandsPrintOnlyTheirOwnLinesWithoutARuntimeFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(QImage(8, 6, QImage::Format_RGB32).save(dir.filePath("a.png")));
    WriteBytes(dir.filePath("Beach.002"), "[Set]\n");
    WriteBytes(dir.filePath("Beach"), "");
    struct Row {
        const char* Command;
        QStringList Args;
        int Status;
        const char* Err; // the whole of stderr
    };
    const Row rows[] = {
        {"scramble", {dir.filePath("a.png"), dir.filePath("s.png")}, 0, ""},
        {"render",
         {"--old", dir.filePath("a.png"), "--new", dir.filePath("a.png"), "--effect", "1",
          "--progress", "50", "--out", dir.filePath("frame.png")},
         0,
         ""},
        {"inspect", {dir.filePath("Beach")}, 0, ""},
        {"set", {dir.path(), "ImageInterval=7"}, 0, ""},
        {"new",
         {dir.filePath("New"), "--pictures", dir.filePath("a.png"), "--refer"},
         0,
         ""},
        {"scramble",
         {dir.filePath("missing.png"), dir.filePath("t.png")},
         1,
         "imagesaver-tool scramble: "},
    };
    const TEnv noRuntimeFolder("XDG_RUNTIME_DIR", QByteArray());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Command);
        const TToolRun run = RunImagesaverTool(QString::fromLatin1(row.Command), row.Args);
        EXPECT_EQ(run.Status, row.Status) << run.Err.toStdString();
        if (*row.Err) {
            EXPECT_TRUE(run.Err.startsWith(QString::fromLatin1(row.Err))) << run.Err.toStdString();
            EXPECT_EQ(run.Err.count(u'\n'), 1) << run.Err.toStdString();
        } else {
            EXPECT_TRUE(run.Err.isEmpty()) << run.Err.toStdString();
            EXPECT_FALSE(run.Out.isEmpty()) << "each says what it did";
        }
        EXPECT_FALSE(run.Out.contains("QStandardPaths")) << run.Out.toStdString();
    }
}

} // namespace
