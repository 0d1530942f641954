// imagesaver-tool set, run as the real program: the keys named change, nothing else of the
// file does, and wrong assignments change nothing.
#include "tools/ToolTestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// A settings file as a Windows building tool writes it: CR LF, Windows-1252 ("\xE9" is é),
// comments, keys of no table, media and transitions sections.
const QByteArray kWindowsMade = "; made on Windows\r\n"
                                "[Set]\r\n"
                                "ScrName=Plage\r\n"
                                "ImageInterval = 0x10\r\n"
                                "Unknown=kept \xE9\r\n"
                                "\r\n"
                                "[Caption]\r\n"
                                "Position=0\r\n"
                                "; the font\r\n"
                                "FontName=Arial\r\n"
                                "\r\n"
                                "[Transitions]\r\n"
                                "15=0\r\n"
                                "[Pictures]\r\n"
                                "C:\\Bilder\\strand.jpg=1\r\n";

// Each test starts from a saver folder named Beach whose Beach.002 is overwritten with
// kWindowsMade, so the file's bytes are known exactly.
class SetCommandTest : public ToolTest {
protected:
    void SetUp() override {
        ToolTest::SetUp();
        Folder = MakeSaver("Beach", {"Beach"});
        WriteBytes(File(), kWindowsMade);
    }
    QString File() const { return Folder + "/Beach.002"; }
    // Puts the folder first, so each case lists only its assignments and options.
    TToolRun Set(const QStringList& assignments) {
        return RunImagesaverTool("set", QStringList{Folder} + assignments);
    }
    QString Folder;
};

TEST_F(SetCommandTest, OnlyTheNamedKeysChangeByteForByte) {
    // The assignments mix a section-qualified key, a lowercase key name, a hex value to replace,
    // and keys that the file does not yet hold.
    const TToolRun run = Set({"Caption.Position=3", "scrname=Plage d'\u00e9t\u00e9", "FontSize=12",
                              "ImageInterval=20", "BackgroundColor=#0000FF"});
    ASSERT_EQ(run.Status, 0) << qPrintable(run.Err);
    // The expected file is the original edited in place. "ImageInterval = " keeps its spacing
    // while 0x10 becomes 20. é is written as the single Windows-1252 byte. Each absent key is
    // added with CR LF after the last key line of its section. #0000FF is stored as 16711680,
    // which is 0xFF0000, with the blue byte on top.
    QByteArray expected = kWindowsMade;
    expected.replace("ScrName=Plage\r\n", "ScrName=Plage d'\xE9t\xE9\r\n");
    expected.replace("ImageInterval = 0x10", "ImageInterval = 20");
    expected.replace("Unknown=kept \xE9\r\n", "Unknown=kept \xE9\r\nBackgroundColor=16711680\r\n");
    expected.replace("Position=0", "Position=3");
    expected.replace("FontName=Arial\r\n", "FontName=Arial\r\nFontSize=12\r\n");
    EXPECT_EQ(ReadBytes(File()), expected);
    EXPECT_TRUE(run.Out.contains("Caption.Position=3")) << qPrintable(run.Out);

    // The saver reads the values back.
    const TToolRun inspect = RunImagesaverTool("inspect", {Folder + "/Beach", "--json"});
    const QJsonObject o = QJsonDocument::fromJson(inspect.Out.toUtf8()).object();
    EXPECT_EQ(o["Position"].toInt(), 3);
    EXPECT_EQ(o["ScrName"].toString(), QString::fromUtf8("Plage d'\u00e9t\u00e9"));
    EXPECT_EQ(o["BackgroundColor"].toInt(), 0xFF0000);
}

TEST_F(SetCommandTest, WrongAssignmentsChangeNothing) {
    struct Case {
        QStringList args;
        int status;
        const char* message;
    };
    // No case writes anything. A bad key anywhere voids the valid EffectSpeed=2 beside it, and
    // Set.Position is unknown even though Caption.Position works. Usage errors exit with 2; a
    // missing settings file or text the code page cannot hold exits with 1.
    const Case cases[] = {
        {{"EffectSpeed=2", "Bogus=1"}, 2, "unknown key \"Bogus\""},
        {{"EffectSpeed=2", "Set.Position=1"}, 2, "unknown key \"Set.Position\""},
        {{"EffectSpeed=9"}, 2, "EffectSpeed runs from 1 to 5, not 9"},
        {{"RandomImage=maybe"}, 2, "RandomImage takes 1 or 0"},
        {{"EffectSpeed"}, 2, "is not KEY=VALUE"},
        {{}, 2, "usage: imagesaver-tool set FOLDER"},
        {{"--force", "EffectSpeed=2"}, 2, "unknown or repeated option --force"},
        {{"--name", "Other", "EffectSpeed=2"}, 1, "has no settings file Other.002"},
        // The file is in the Windows code page, which has neither character.
        {{"EffectSpeed=2", "ScrName=\u6771\u4eac trip", "Caption.FontName=\u00c9 \u4eac"},
         1,
         "Beach.002 is written in the Windows code page (Windows-1252), which has no "
         "\"\u6771\", \"\u4eac\" (ScrName, FontName): nothing was written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.args.join(' ')));
        const TToolRun run = Set(c.args);
        EXPECT_EQ(run.Status, c.status);
        EXPECT_TRUE(run.Err.contains(c.message)) << qPrintable(run.Err);
        // Checked after every case, so a partial write by any one of them would show.
        EXPECT_EQ(ReadBytes(File()), kWindowsMade);
    }
    // A folder path that does not exist is reported as no folder, with status 1.
    const TToolRun missing = RunImagesaverTool("set", {Folder + "/none", "EffectSpeed=2"});
    EXPECT_EQ(missing.Status, 1);
    EXPECT_TRUE(missing.Err.contains("is not a folder")) << qPrintable(missing.Err);
}

TEST_F(SetCommandTest, UnwritableFileLosesNothingAndSaysWhy) {
    // chattr +i needs privileges and a filesystem that supports the flag, so the test is skipped
    // when it fails.
    if (QProcess::execute("chattr", {"+i", File()}) != 0)
        GTEST_SKIP() << "cannot make a file immutable here";
    const TToolRun run = Set({"EffectSpeed=2"});
    // The flag is cleared right after the run, before any assertion, so a failing check still
    // leaves a file the temporary folder can delete.
    QProcess::execute("chattr", {"-i", File()});
    EXPECT_EQ(run.Status, 1);
    EXPECT_TRUE(run.Err.contains("Unable to write to " + File() + ": the file cannot be written"))
        << qPrintable(run.Err);
    EXPECT_EQ(ReadBytes(File()), kWindowsMade);
}

} // namespace
