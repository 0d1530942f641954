// imagesaver-tool install-xscreensaver, run as the real program against a temporary home.
#include "tools/ToolTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QXmlStreamReader>

#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// A ~/.xscreensaver as xscreensaver-settings writes it, with other hacks (one disabled, one
// with a visual, one with a label) and other resources around the list.
const char kWrittenBySettings[] =
    "# XScreenSaver Preferences File\n"
    "# Written by xscreensaver-settings 6.06 for alice.\n"
    "\n"
    "timeout:\t0:10:00\n"
    "lock:\t\tFalse\n"
    "mode:\t\tone\n"
    "selected:\t1\n"
    "\n"
    "programs:\t\t\t\t\t\t\t\t      \\\n"
    "\t\t\t\tmaze -root\t\t\t\t    \\n\\\n"
    "  GL: \t\t\t\tsuperquadrics -root\t\t\t    \\n\\\n"
    "-\t\t\t\txjack -root\t\t\t\t    \\n\\\n"
    "  \"My Label\"  \t\t/opt/hacks/thing --speed 3 -root\t    \\n\\\n"
    "\n"
    "\n"
    "pointerHysteresis:\t10\n"
    "authWarningSlack:\t20\n";

struct Fixture {
    const char* why;
    QByteArray file;
};

QByteArray Crlf(QByteArray text) {
    return text.replace("\n", "\r\n");
}

const Fixture kFixtures[] = {
    {"written by xscreensaver-settings", kWrittenBySettings},
    {"the same with CR LF line ends", Crlf(kWrittenBySettings)},
    {"app-defaults style: the last entry ends the value",
     "timeout: 0:05:00\n*programs:\tmaze -root \\n\\\n\txjack -root \\n\ndpmsEnabled: True\n"},
    {"the last entry without its \\n", "programs:\tmaze -root \\n\\\n\txjack -root\nfade: True\n"},
    {"the whole list on the programs line", "programs: maze -root\nmode: random\n"},
    {"an empty list", "lock: False\nprograms:\nmode: random\n"},
    {"an empty continued list", "programs: \\\n\nmode: random\n"},
    {"no programs resource, no final line end", "timeout: 0:05:00\nmode: random"},
    {"the list runs to the end of the file", "mode: random\nprograms: \\\n  maze -root \\n\\"},
    {"another value's continuation line looks like the list",
     "textProgram:\tfortune \\\nprograms: not really\nprograms: \\\n\tmaze -root \\n\\\n\n"},
    {"an empty file", ""},
};

// The value of the resource NAME ("mode", "selected"): the first line "NAME:" (or "*NAME:")
// that continues no other value, trimmed; empty when there is none.
QByteArray ResourceValue(const QByteArray& file, const QByteArray& name) {
    bool continued = false;
    for (const QByteArray& line : FileLines(file)) {
        const bool inside = continued;
        continued = line.endsWith('\\');
        QByteArray key = line.trimmed();
        if (key.startsWith('*')) key.remove(0, 1);
        const qsizetype colon = key.indexOf(':');
        if (!inside && colon >= 0 && key.left(colon).trimmed() == name)
            return key.mid(colon + 1).trimmed();
    }
    return {};
}

// The lines outside the programs list but those of the resources "mode" and "selected".
QList<QByteArray> LinesBesideTheChoice(const QByteArray& file) {
    QList<QByteArray> lines = LinesOutsidePrograms(file);
    lines.removeIf([](const QByteArray& line) {
        const QByteArray key = line.trimmed();
        return key.startsWith("mode:") || key.startsWith("selected:");
    });
    return lines;
}

} // namespace

class InstallXScreenSaverTest : public ToolTest {
protected:
    // Runs the install over ~/.xscreensaver as `before` (no backup yet); the file it left.
    QByteArray InstallOver(const QByteArray& before, const QStringList& install) {
        WriteSettings(before);
        QFile::remove(BackupPath());
        const TToolRun run = RunInstall(install);
        EXPECT_EQ(run.Status, 0) << qPrintable(run.Err);
        return ReadSettings();
    }
    // The same install run again changes nothing of `installed`, and removing the saver
    // brings the file back to `before` byte for byte.
    void ExpectRepeatableAndUndone(const QStringList& install, const QByteArray& installed,
                                   const QByteArray& before) {
        ASSERT_EQ(RunInstall(install).Status, 0);
        EXPECT_EQ(ReadSettings(), installed) << "a second run changed the file";
        const TToolRun removed = RunInstall({install.first(), "--remove"});
        ASSERT_EQ(removed.Status, 0) << qPrintable(removed.Err);
        EXPECT_EQ(ReadSettings(), before);
    }
};

TEST_F(InstallXScreenSaverTest, FreshHomeGetsOneEntryAndRemoveLeavesNothing) {
    const QString folder = MakeSaver("Savers/Demo", {"Demo"});
    const TToolRun first = RunInstall({folder});
    ASSERT_EQ(first.Status, 0) << qPrintable(first.Err);

    const QString exe = QDir(folder).canonicalPath() + "/Demo";
    const QString program = Link("imagesaver-demo");
    EXPECT_EQ(ProgramsEntries(ReadSettings()), QStringList{Entry("Demo", "imagesaver-demo")});
    EXPECT_EQ(QFileInfo(program).symLinkTarget(), exe);
    EXPECT_FALSE(QFileInfo::exists(BackupPath())); // there was nothing to back up

    // The executable is the saver program under the saver's name, with its library.
    EXPECT_TRUE(QFileInfo(exe).isExecutable());
    EXPECT_EQ(ReadBytes(exe), ReadBytes(BuildDir() + "/imagesaver"));
    if (QFileInfo::exists(BuildDir() + "/libmpegdll.so")) {
        EXPECT_EQ(ReadBytes(folder + "/libmpegdll.so"), ReadBytes(BuildDir() + "/libmpegdll.so"));
    }

    const QString xml = QString::fromUtf8(ReadBytes(ConfigDir() + "/imagesaver-demo.xml"));
    EXPECT_TRUE(xml.contains("<screensaver name=\"imagesaver-demo\" _label=\"Demo\">"))
        << xml.toStdString();
    EXPECT_TRUE(xml.contains("<command arg=\"-root\"/>"));
    EXPECT_TRUE(xml.contains("<_description>"));
    EXPECT_TRUE(first.Out.contains(ConfigDir() + "/imagesaver-demo.xml")) << qPrintable(first.Out);
    EXPECT_TRUE(first.Out.contains(SettingsPath())) << qPrintable(first.Out);

    const QByteArray installed = ReadSettings();
    ASSERT_EQ(RunInstall({folder}).Status, 0);
    EXPECT_EQ(ReadSettings(), installed);

    const TToolRun removed = RunInstall({folder, "--remove"});
    ASSERT_EQ(removed.Status, 0) << qPrintable(removed.Err);
    EXPECT_FALSE(QFileInfo::exists(SettingsPath()));
    EXPECT_FALSE(QFileInfo::exists(ConfigDir() + "/imagesaver-demo.xml"));
    EXPECT_FALSE(QFileInfo(program).isSymLink());
    EXPECT_TRUE(QFileInfo(exe).isExecutable()) << "the executable stays";
}

// The saver reads NAME.002 where NAME is its executable's name less its extension.
TEST_F(InstallXScreenSaverTest, SaverNameWithADotKeepsItsSettingsFile) {
    const QString folder = MakeSaver("Savers/Show", {"Show v1.2"});
    ASSERT_EQ(RunInstall({folder}).Status, 0);
    const QString exe = QDir(folder).canonicalPath() + "/Show v1.2.scr";
    EXPECT_TRUE(QFileInfo(exe).isExecutable());
    EXPECT_EQ(ProgramsEntries(ReadSettings()),
              QStringList{Entry("Show v1.2", "imagesaver-show-v1-2")});
    const TToolRun inspect = RunImagesaverTool("inspect", {exe, "--json"});
    EXPECT_TRUE(inspect.Out.contains("Show v1.2.002")) << qPrintable(inspect.Out);
}

TEST_F(InstallXScreenSaverTest, ExistingFileGainsExactlyOneEntryAndComesBackByteForByte) {
    const QString folder = MakeSaver("Demo", {"Demo"});
    const QString entry = Entry("Demo", "imagesaver-demo");
    for (const Fixture& f : kFixtures) {
        SCOPED_TRACE(f.why);
        const QByteArray installed = InstallOver(f.file, {folder});
        EXPECT_EQ(ProgramsEntries(installed), ProgramsEntries(f.file) << entry)
            << installed.constData();
        EXPECT_EQ(LinesOutsidePrograms(installed), LinesOutsidePrograms(f.file))
            << installed.constData();
        EXPECT_EQ(ReadBytes(BackupPath()), f.file);

        ExpectRepeatableAndUndone(QStringList{folder}, installed, f.file);
    }
}

// --select makes the saver the one XScreenSaver shows: mode "one", "selected" the index of its
// entry among all entries (disabled ones count). Removing it brings the file back as it was.
TEST_F(InstallXScreenSaverTest, SelectMakesItTheOneSaverAndRemoveUndoesIt) {
    const QString folder = MakeSaver("Demo", {"Demo"});
    const QString entry = Entry("Demo", "imagesaver-demo");
    for (const Fixture& f : kFixtures) {
        SCOPED_TRACE(f.why);
        const QByteArray installed = InstallOver(f.file, {folder, "--select"});
        const QStringList entries = ProgramsEntries(installed);
        EXPECT_EQ(entries, ProgramsEntries(f.file) << entry) << installed.constData();
        EXPECT_EQ(ResourceValue(installed, "mode"), "one") << installed.constData();
        EXPECT_EQ(ResourceValue(installed, "selected"), QByteArray::number(entries.size() - 1))
            << installed.constData();
        EXPECT_EQ(LinesBesideTheChoice(installed), LinesBesideTheChoice(f.file))
            << installed.constData();

        ExpectRepeatableAndUndone(QStringList{folder, "--select"}, installed, f.file);
    }
}

// The last line says how to show the saver, and says so when XScreenSaver is not installed
// (the saver is listed for when it is: still status 0).
TEST_F(InstallXScreenSaverTest, LastLineSaysHowToChooseTheSaver) {
    const QString folder = MakeSaver("Demo", {"Demo"});
    QTemporaryDir withDaemon, withoutDaemon;
    WriteBytes(withDaemon.filePath("xscreensaver"), "#!/bin/sh\nexit 0\n");
    QFile::setPermissions(withDaemon.filePath("xscreensaver"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    struct Case {
        QString path;
        QStringList options;
        const char* lastLine;
    };
    const Case cases[] = {
        {withoutDaemon.path(), {}, "XScreenSaver is not installed"},
        {withoutDaemon.path(), {"--select"}, "XScreenSaver is not installed"},
        {withDaemon.path(), {}, "xscreensaver-command -select 5"},
        {withDaemon.path(), {"--select"}, "shows \"Demo\" alone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.path + " " + c.options.join(' ')).toStdString());
        WriteSettings(kWrittenBySettings); // four hacks before it
        QFile::remove(BackupPath());
        QProcessEnvironment env;
        env.insert("HOME", home_.path());
        env.insert("XDG_DATA_HOME", LinkFolder().section('/', 0, -3));
        env.insert("IMAGESAVER_XSCREENSAVER_CONFIG_DIR", ConfigDir());
        env.insert("PATH", c.path);
        const TToolRun run =
            RunImagesaverTool("install-xscreensaver", QStringList{folder} + c.options, env);
        EXPECT_EQ(run.Status, 0) << qPrintable(run.Err);
        const QString last = run.Out.trimmed().section('\n', -1);
        EXPECT_TRUE(last.contains(c.lastLine)) << qPrintable(run.Out);
        ASSERT_EQ(RunInstall({folder, "--remove"}).Status, 0);
    }
}

TEST_F(InstallXScreenSaverTest, RemoveKeepsWhatTheUserChangedSinceAndOtherSavers) {
    const QString a = QDir(MakeSaver("A", {"Alpha"})).canonicalPath();
    const QString b = QDir(MakeSaver("B", {"Beta"})).canonicalPath();
    WriteSettings(kWrittenBySettings);
    ASSERT_EQ(RunInstall({a}).Status, 0);
    ASSERT_EQ(RunInstall({b}).Status, 0);
    const QStringList before = ProgramsEntries(kWrittenBySettings);
    EXPECT_EQ(ProgramsEntries(ReadSettings()), QStringList(before)
                                                   << Entry("Alpha", "imagesaver-alpha")
                                                   << Entry("Beta", "imagesaver-beta"));

    ASSERT_EQ(RunInstall({a, "--remove"}).Status, 0);
    EXPECT_EQ(ProgramsEntries(ReadSettings()),
              QStringList(before) << Entry("Beta", "imagesaver-beta"));
    EXPECT_FALSE(QFileInfo::exists(ConfigDir() + "/imagesaver-alpha.xml"));
    EXPECT_TRUE(QFileInfo::exists(ConfigDir() + "/imagesaver-beta.xml"));

    // The user changes another setting: removing the saver keeps that change.
    QByteArray changed = ReadSettings();
    changed.replace("timeout:\t0:10:00", "timeout:\t0:20:00");
    WriteSettings(changed);
    ASSERT_EQ(RunInstall({b, "--remove"}).Status, 0);
    QByteArray expected = kWrittenBySettings;
    expected.replace("timeout:\t0:10:00", "timeout:\t0:20:00");
    EXPECT_EQ(ReadSettings(), expected);
}

// The user joined the saver's entry to another hack's line: --remove says so and deletes
// neither of them.
TEST_F(InstallXScreenSaverTest, RemoveLeavesALineSharedWithAnotherHack) {
    const QString folder = MakeSaver("Demo", {"Demo"});
    WriteSettings(kWrittenBySettings);
    ASSERT_EQ(RunInstall({folder}).Status, 0);
    const QByteArray entry = Entry("Demo", "imagesaver-demo").toUtf8();
    const QByteArray layouts[] = {
        "mode: one\nprograms:\t\\\n\t" + entry + " \\n maze -root \\n\\\n\tqix -root \\n\\\n\n",
        "mode: one\nprograms:\t\\\n\tmaze -root \\n " + entry + " \\n\\\n\n",
        "mode: one\nprograms: " + entry + " \\n maze -root\ntimeout: 0:10:00\n",
    };
    for (const QByteArray& shared : layouts) {
        SCOPED_TRACE(shared.constData());
        WriteSettings(shared);
        const TToolRun removed = RunInstall({folder, "--remove"});
        EXPECT_NE(removed.Status, 0);
        EXPECT_TRUE(removed.Err.contains("shared with other hacks")) << qPrintable(removed.Err);
        EXPECT_EQ(ReadSettings().toStdString(), shared.toStdString());
        EXPECT_TRUE(QFileInfo::exists(ConfigDir() + "/imagesaver-demo.xml"));
    }
}

// xscreensaver-settings splits a command at its blanks, quotes or not: a saver folder whose
// path has blanks is run through the link folder, and the entry names the saver by its title.
TEST_F(InstallXScreenSaverTest, PathWithBlanksAndQuotesIsListedWithoutThem) {
    const QString folder = QDir(MakeSaver("My Savers/it's here", {"Urlaub"})).canonicalPath();
    WriteBytes(folder + "/Urlaub.002", "[Set]\r\nScrName=Sch\xC3\xB6ne \"Ferien\" 1\\2\r\n");
    ASSERT_EQ(RunInstall({folder}).Status, 0);
    const QStringList entries = ProgramsEntries(ReadSettings());
    ASSERT_EQ(entries.size(), 1);
    const QString command = entries.first().mid(entries.first().lastIndexOf('"') + 1).trimmed();
    EXPECT_EQ(command, Link("imagesaver-urlaub") + " -root");
    EXPECT_FALSE(Link("imagesaver-urlaub").contains(' '));
    EXPECT_EQ(QFileInfo(Link("imagesaver-urlaub")).symLinkTarget(), folder + "/Urlaub");
    // The label keeps the title, but for what would end it or escape in the resource file.
    EXPECT_TRUE(entries.first().startsWith(QString::fromUtf8("\"Sch\u00f6ne 'Ferien' 1/2\"  ")))
        << qPrintable(entries.first());
    // XScreenSaver hands the command to /bin/sh when it has quotes; see what sh makes of it.
    QProcess sh;
    sh.start("/bin/sh", {"-c", "printf '%s\\n' " + command});
    ASSERT_TRUE(sh.waitForFinished());
    EXPECT_EQ(QString::fromUtf8(sh.readAllStandardOutput()), Link("imagesaver-urlaub") + "\n-root\n");
}

TEST_F(InstallXScreenSaverTest, ExistingExecutableAndForeignDescriptionAreLeftAlone) {
    const QString folder = MakeSaver("Demo", {"Demo"});
    WriteBytes(folder + "/Demo", "#!/bin/sh\nexit 0\n");
    QFile::setPermissions(folder + "/Demo", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    WriteBytes(ConfigDir() + "/demo.xml", "<screensaver name=\"demo\" _label=\"Other\"/>\n");
    const TToolRun run = RunInstall({folder});
    ASSERT_EQ(run.Status, 0) << qPrintable(run.Err);
    EXPECT_EQ(ReadBytes(folder + "/Demo"), "#!/bin/sh\nexit 0\n");
    EXPECT_EQ(ReadBytes(ConfigDir() + "/demo.xml"),
              "<screensaver name=\"demo\" _label=\"Other\"/>\n");
    ASSERT_EQ(RunInstall({folder, "--remove"}).Status, 0);
    EXPECT_TRUE(QFileInfo::exists(ConfigDir() + "/demo.xml"));
}

TEST_F(InstallXScreenSaverTest, UnwritableConfigFolderPutsTheDescriptionBesideTheSaver) {
    const QString folder = MakeSaver("Demo", {"Demo"});
    const QString missing = home_.filePath("no such folder");
    const TToolRun run = RunInstall({folder}, missing);
    ASSERT_EQ(run.Status, 0) << qPrintable(run.Err);
    EXPECT_TRUE(
        run.Out.contains("could not write the description to " + missing + "/imagesaver-demo.xml"))
        << qPrintable(run.Out);
    EXPECT_TRUE(ReadBytes(folder + "/imagesaver-demo.xml").contains("_label=\"Demo\""));
    EXPECT_EQ(ProgramsEntries(ReadSettings()).size(), 1);
    ASSERT_EQ(RunInstall({folder, "--remove"}, missing).Status, 0);
    EXPECT_FALSE(QFileInfo::exists(folder + "/imagesaver-demo.xml"));
}

TEST_F(InstallXScreenSaverTest, FoldersThatAreNoSaverGiveClearErrorsAndChangeNothing) {
    const QString none = MakeSaver("None", {});
    const QString two = MakeSaver("Two", {"Alpha", "Beta"});
    struct Case {
        QStringList args;
        QString message;
    };
    const Case cases[] = {
        {{none}, "no saver settings file (NAME.002)"},
        {{two}, "several settings files (Alpha.002, Beta.002): choose one with --name"},
        {{two, "--name", "Gamma"}, "has no settings file Gamma.002"},
        {{home_.filePath("missing")}, "is not a folder"},
    };
    for (const Case& c : cases) {
        const TToolRun run = RunInstall(c.args);
        EXPECT_EQ(run.Status, 1) << qPrintable(c.args.join(' '));
        EXPECT_TRUE(run.Err.contains(c.message)) << qPrintable(run.Err);
    }
    EXPECT_EQ(RunInstall({}).Status, 2);
    EXPECT_EQ(RunInstall({two, "--bogus"}).Status, 2);
    EXPECT_FALSE(QFileInfo::exists(SettingsPath()));
    EXPECT_TRUE(QDir(ConfigDir()).isEmpty());

    const TToolRun named = RunInstall({two, "--name", "Beta"});
    ASSERT_EQ(named.Status, 0) << qPrintable(named.Err);
    EXPECT_EQ(ProgramsEntries(ReadSettings()), QStringList{Entry("Beta", "imagesaver-beta")});
}

// A --remove that cannot delete what it should (here the XML file in a configuration folder
// the user may not write, as root's install leaves it) says so and ends with status 1.
TEST_F(InstallXScreenSaverTest, RemoveThatCannotDeleteFailsWithStatusOne) {
    const QString folder = MakeSaver("Savers/Demo", {"Demo"});
    ASSERT_EQ(RunInstall({folder}).Status, 0);
    const QString xml = ConfigDir() + "/imagesaver-demo.xml";
    ASSERT_TRUE(QFileInfo::exists(xml));

    // Root may delete anything: the removal then runs as nobody, who owns the home and the
    // saver but not the configuration folder. Another user loses the right to write it.
    QStringList runner;
    const auto chmod = [](const QString& path, const char* mode) {
        return QProcess::execute("chmod", {mode, path}) == 0;
    };
    if (getuid() == 0) {
        for (const QString& dir : {home_.path(), runtime_.path(), savers_.path()})
            ASSERT_EQ(QProcess::execute("chown", {"-R", "65534:65534", dir}), 0);
        runner = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
        ASSERT_TRUE(chmod(ConfigDir(), "0755"));
    } else {
        ASSERT_TRUE(chmod(ConfigDir(), "0555"));
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home_.path());
    env.insert("XDG_DATA_HOME", LinkFolder().section('/', 0, -3));
    env.insert("XDG_RUNTIME_DIR", runtime_.path());
    env.insert("IMAGESAVER_XSCREENSAVER_CONFIG_DIR", ConfigDir());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess tool;
    tool.setProcessEnvironment(env);
    runner << BuildDir() + "/imagesaver-tool" << "install-xscreensaver" << folder << "--remove";
    tool.start(runner.takeFirst(), runner);
    ASSERT_TRUE(tool.waitForFinished(60000));
    const QString out = QString::fromUtf8(tool.readAllStandardOutput());
    const QString err = QString::fromUtf8(tool.readAllStandardError());
    chmod(ConfigDir(), "0700");

    EXPECT_EQ(tool.exitCode(), 1) << qPrintable(out + err);
    EXPECT_TRUE(QFileInfo::exists(xml));
    EXPECT_TRUE((out + err).contains("could not remove the description " + xml))
        << qPrintable(out + err);
    // What could go went: the entry and the link.
    EXPECT_TRUE(ProgramsEntries(ReadSettings()).isEmpty());
    EXPECT_FALSE(QFileInfo(Link("imagesaver-demo")).isSymLink());
}

TEST_F(InstallXScreenSaverTest, DescriptionIsWellFormedXmlForAnyName) {
    const QString folder = MakeSaver("Cartoons", {"Tom & Jerry <1>"});
    ASSERT_EQ(RunInstall({folder}).Status, 0);
    const QString path = ConfigDir() + "/imagesaver-tom-jerry-1.xml";
    QXmlStreamReader xml(ReadBytes(path));
    QString label, command;
    bool described = false;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.name() == u"screensaver") label = xml.attributes().value("_label").toString();
        if (xml.name() == u"command") command = xml.attributes().value("arg").toString();
        if (xml.name() == u"_description")
            described = xml.readElementText().contains("Tom & Jerry <1>");
    }
    EXPECT_FALSE(xml.hasError()) << qPrintable(xml.errorString());
    EXPECT_EQ(label, "Tom & Jerry <1>");
    EXPECT_EQ(command, "-root");
    EXPECT_TRUE(described);
}

// XScreenSaver finds a hack's description by its program's name: a saver named like an
// installed hack must not take that hack's description, nor hide the hack.
TEST_F(InstallXScreenSaverTest, SaverNamedLikeAnInstalledHackGetsAProgramOfItsOwn) {
    const QByteArray galaxy = "<?xml version=\"1.0\"?>\n<screensaver name=\"galaxy\" "
                              "_label=\"Galaxy\">\n<command arg=\"-root\"/>\n</screensaver>\n";
    WriteBytes(ConfigDir() + "/galaxy.xml", galaxy);
    WriteSettings("programs:\t\\\n\t\t\t\tgalaxy -root\t\t\t    \\n\\\n\n");
    const QString folder = QDir(MakeSaver("Space", {"Galaxy"})).canonicalPath();
    const TToolRun run = RunInstall({folder});
    ASSERT_EQ(run.Status, 0) << qPrintable(run.Err);

    const QString program = Link("imagesaver-galaxy");
    EXPECT_EQ(ProgramsEntries(ReadSettings()),
              (QStringList{"galaxy -root", Entry("Galaxy", "imagesaver-galaxy")}));
    EXPECT_EQ(QFileInfo(program).symLinkTarget(), folder + "/Galaxy");
    EXPECT_EQ(ReadBytes(ConfigDir() + "/galaxy.xml"), galaxy);
    EXPECT_TRUE(ReadBytes(ConfigDir() + "/imagesaver-galaxy.xml")
                    .contains("name=\"imagesaver-galaxy\" _label=\"Galaxy\""));
    EXPECT_TRUE(run.Out.contains(program)) << qPrintable(run.Out);

    ASSERT_EQ(RunInstall({folder, "--remove"}).Status, 0);
    EXPECT_EQ(ProgramsEntries(ReadSettings()), QStringList{"galaxy -root"});
    EXPECT_EQ(ReadBytes(ConfigDir() + "/galaxy.xml"), galaxy);
}

// Two saver folders with one saver name, and names a description of another hack or a file of
// the link folder already holds: each saver is listed under a program name of its own, the
// same one on every run.
TEST_F(InstallXScreenSaverTest, EverySaverFolderGetsAProgramNameNothingElseUses) {
    const QString first = QDir(MakeSaver("One", {"Demo"})).canonicalPath();
    const QString second = QDir(MakeSaver("Two", {"Demo"})).canonicalPath();
    const QString third = QDir(MakeSaver("Three", {"Demo"})).canonicalPath();
    WriteBytes(ConfigDir() + "/imagesaver-demo-3.xml",
               "<screensaver name=\"imagesaver-demo-3\"/>\n");
    QDir().mkpath(LinkFolder());
    WriteBytes(Link("imagesaver-demo-4"), "a file of the user's\n");
    for (const QString& folder : {first, second, third, first, second, third})
        ASSERT_EQ(RunInstall({folder}).Status, 0) << qPrintable(folder);
    EXPECT_EQ(ProgramsEntries(ReadSettings()),
              (QStringList{Entry("Demo", "imagesaver-demo"), Entry("Demo", "imagesaver-demo-2"),
                           Entry("Demo", "imagesaver-demo-5")}));
    for (const char* xml : {"imagesaver-demo", "imagesaver-demo-2", "imagesaver-demo-5"})
        EXPECT_TRUE(QFileInfo::exists(ConfigDir() + "/" + xml + ".xml")) << xml;
    EXPECT_EQ(ReadBytes(Link("imagesaver-demo-4")), "a file of the user's\n");

    ASSERT_EQ(RunInstall({second, "--remove"}).Status, 0);
    EXPECT_EQ(ProgramsEntries(ReadSettings()),
              (QStringList{Entry("Demo", "imagesaver-demo"), Entry("Demo", "imagesaver-demo-5")}));
    EXPECT_TRUE(QFileInfo::exists(ConfigDir() + "/imagesaver-demo.xml"));
    EXPECT_FALSE(QFileInfo::exists(ConfigDir() + "/imagesaver-demo-2.xml"));
    EXPECT_TRUE(QFileInfo::exists(ConfigDir() + "/imagesaver-demo-3.xml"));
}

// Entries that earlier installs put in the saver folder itself (the executable, or a program
// link beside it) give way to the link folder's entry, and --remove takes either away.
TEST_F(InstallXScreenSaverTest, EarlierEntriesInTheSaverFolderAreReplaced) {
    const QString folder = QDir(MakeSaver("Demo", {"Demo"})).canonicalPath();
    ASSERT_TRUE(QFile::copy(BuildDir() + "/imagesaver", folder + "/Demo"));
    for (const QString& earlier : {folder + "/Demo", folder + "/imagesaver-demo"}) {
        SCOPED_TRACE(qPrintable(earlier));
        if (earlier != folder + "/Demo") {
            ASSERT_TRUE(QFile::link("Demo", earlier));
        }
        const QByteArray before = "mode: one\nprograms: \\\n\tmaze -root \\n\\\n\t" +
                                  QFile::encodeName(earlier) + " -root \\n\\\n\n";
        WriteSettings(before);
        ASSERT_EQ(RunInstall({folder}).Status, 0);
        EXPECT_EQ(ProgramsEntries(ReadSettings()),
                  (QStringList{"maze -root", Entry("Demo", "imagesaver-demo")}));
        EXPECT_TRUE(QFileInfo::exists(folder + "/Demo"));
        EXPECT_FALSE(QFileInfo(folder + "/imagesaver-demo").isSymLink());
        ASSERT_EQ(RunInstall({folder, "--remove"}).Status, 0);
        EXPECT_EQ(ProgramsEntries(ReadSettings()), QStringList{"maze -root"});

        if (earlier != folder + "/Demo") {
            ASSERT_TRUE(QFile::link("Demo", earlier));
        }
        WriteSettings(before);
        ASSERT_EQ(RunInstall({folder, "--remove"}).Status, 0);
        EXPECT_EQ(ProgramsEntries(ReadSettings()), QStringList{"maze -root"});
        EXPECT_FALSE(QFileInfo(folder + "/imagesaver-demo").isSymLink());
    }
}

// A saver is known by its link, not by its folder's path: a folder that moved and is installed
// again keeps its one entry, and --remove finds it by the old path, the saver's name or the
// program's name once the folder is gone.
TEST_F(InstallXScreenSaverTest, MovedSaverKeepsOneEntryAndIsRemovedByItsName) {
    const QString old = QDir(MakeSaver("Old/Garden", {"Garden"})).canonicalPath();
    const QString moved = QDir(savers_.path()).canonicalPath() + "/New Place";
    const QString entry = Entry("Garden", "imagesaver-garden");
    WriteSettings(kWrittenBySettings);
    ASSERT_EQ(RunInstall({old}).Status, 0);
    ASSERT_TRUE(QDir().rename(old, moved));
    const TToolRun again = RunInstall({moved});
    ASSERT_EQ(again.Status, 0) << qPrintable(again.Err);
    EXPECT_EQ(ProgramsEntries(ReadSettings()), ProgramsEntries(kWrittenBySettings) << entry);
    EXPECT_EQ(QFileInfo(Link("imagesaver-garden")).symLinkTarget(), moved + "/Garden");
    EXPECT_FALSE(QFileInfo::exists(Link("imagesaver-garden-2")));
    // Nothing is installed from the old place any more.
    const TToolRun stale = RunInstall({old, "--remove"});
    EXPECT_EQ(stale.Status, 0) << qPrintable(stale.Err);
    EXPECT_EQ(ProgramsEntries(ReadSettings()), ProgramsEntries(kWrittenBySettings) << entry);
    // The install of the old place kept the file before it; the entry is the same one.
    const TToolRun removed = RunInstall({moved, "--remove"});
    ASSERT_EQ(removed.Status, 0) << qPrintable(removed.Err);
    EXPECT_EQ(ReadSettings(), QByteArray(kWrittenBySettings));
    EXPECT_FALSE(QFileInfo(Link("imagesaver-garden")).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(BackupPath("imagesaver-garden")));

    // Gone folders: by the path it had, by the saver's name, by the program's name.
    for (const QString& what : {moved, QString("Garden"), QString("imagesaver-garden")}) {
        SCOPED_TRACE(qPrintable(what));
        ASSERT_TRUE(QDir().rename(moved, old));
        ASSERT_EQ(RunInstall({old}).Status, 0);
        ASSERT_TRUE(QDir().rename(old, moved));
        ASSERT_EQ(RunInstall({moved}).Status, 0);
        ASSERT_TRUE(QDir().rename(moved, old)); // the folder is gone from where it was installed
        const TToolRun run = RunInstall({what, "--remove"});
        ASSERT_TRUE(QDir().rename(old, moved));
        ASSERT_EQ(run.Status, 0) << qPrintable(run.Err);
        EXPECT_EQ(ReadSettings(), QByteArray(kWrittenBySettings));
        EXPECT_FALSE(QFileInfo(Link("imagesaver-garden")).isSymLink());
        EXPECT_FALSE(QFileInfo::exists(ConfigDir() + "/imagesaver-garden.xml"));
    }
}

TEST_F(InstallXScreenSaverTest, RemoveByANameSeveralSaversHaveSaysWhichToGive) {
    const QString one = QDir(MakeSaver("One", {"Demo"})).canonicalPath();
    const QString two = QDir(MakeSaver("Two", {"Demo"})).canonicalPath();
    ASSERT_EQ(RunInstall({one}).Status, 0);
    ASSERT_EQ(RunInstall({two}).Status, 0);
    const QByteArray both = ReadSettings();
    const TToolRun ambiguous = RunInstall({"Demo", "--remove"});
    EXPECT_EQ(ambiguous.Status, 1);
    EXPECT_TRUE(ambiguous.Err.contains("several installed savers are named Demo: give one of "
                                       "imagesaver-demo (" + one + "/Demo), imagesaver-demo-2 (" +
                                       two + "/Demo)"))
        << qPrintable(ambiguous.Err);
    const TToolRun unknown = RunInstall({"Nothing", "--remove"});
    EXPECT_EQ(unknown.Status, 1);
    EXPECT_TRUE(unknown.Err.contains("no installed saver is known by Nothing"))
        << qPrintable(unknown.Err);
    EXPECT_EQ(ReadSettings(), both);
    ASSERT_EQ(RunInstall({"imagesaver-demo-2", "--remove"}).Status, 0);
    EXPECT_EQ(ProgramsEntries(ReadSettings()), QStringList{Entry("Demo", "imagesaver-demo")});
}

// A backup belongs to the install that made it: a stale one (of an earlier version's single
// backup, or of this program from an install whose entry went another way) never comes back.
TEST_F(InstallXScreenSaverTest, StaleBackupsAreNeverRestored) {
    const QString folder = MakeSaver("Demo", {"Demo"});
    const QByteArray galaxy = "programs:\t\\\n\t\t\t\tgalaxy -root\t\t\t    \\n\\\n\n";
    WriteBytes(home_.filePath(".xscreensaver.bak-imagesaver"), galaxy);
    WriteSettings(kWrittenBySettings);
    ASSERT_EQ(RunInstall({folder}).Status, 0);
    ASSERT_EQ(RunInstall({folder, "--remove"}).Status, 0);
    EXPECT_EQ(ReadSettings(), QByteArray(kWrittenBySettings));

    // The entry is there, but not by an install whose backup is at hand: another program's
    // backup, and this program's from another file, stay unused.
    WriteSettings(kWrittenBySettings);
    ASSERT_EQ(RunInstall({folder}).Status, 0);
    const QByteArray installed = ReadSettings();
    WriteBytes(BackupPath(), galaxy);
    WriteSettings(installed);
    ASSERT_EQ(RunInstall({folder, "--remove"}).Status, 0);
    EXPECT_EQ(ReadSettings(), QByteArray(kWrittenBySettings));
    EXPECT_FALSE(ReadSettings().contains("galaxy"));
    EXPECT_FALSE(QFileInfo::exists(BackupPath())) << "the backup goes with its entry";
    EXPECT_EQ(ReadBytes(home_.filePath(".xscreensaver.bak-imagesaver")), galaxy);

    // A new install replaces this program's stale backup with the file as it is now.
    WriteBytes(BackupPath(), galaxy);
    const QByteArray other = "lock: True\nprograms: \\\n\tmaze -root \\n\\\n\n";
    WriteSettings(other);
    ASSERT_EQ(RunInstall({folder}).Status, 0);
    EXPECT_EQ(ReadBytes(BackupPath()), other);
    ASSERT_EQ(RunInstall({folder, "--remove"}).Status, 0);
    EXPECT_EQ(ReadSettings(), other);
}

// A later install with another title changes the entry where it stands; removing it still
// brings the file back as it was.
TEST_F(InstallXScreenSaverTest, NewTitleChangesTheEntryInPlace) {
    const QString folder = MakeSaver("Demo", {"Demo"});
    WriteSettings(kWrittenBySettings);
    ASSERT_EQ(RunInstall({folder}).Status, 0);
    WriteBytes(folder + "/Demo.002", "[Set]\nScrName=Holiday\n");
    ASSERT_EQ(RunInstall({folder}).Status, 0);
    EXPECT_EQ(ProgramsEntries(ReadSettings()),
              ProgramsEntries(kWrittenBySettings) << Entry("Holiday", "imagesaver-demo"));
    EXPECT_EQ(LinesOutsidePrograms(ReadSettings()), LinesOutsidePrograms(kWrittenBySettings));
    ASSERT_EQ(RunInstall({folder, "--remove"}).Status, 0);
    EXPECT_EQ(ReadSettings(), QByteArray(kWrittenBySettings));
}

// The settings program lists the saver by its title, and shows the first paragraph of the
// read-me that its settings dialog shows.
TEST_F(InstallXScreenSaverTest, DescriptionGivesTheTitleAndTheReadMesFirstParagraph) {
    const QString folder = MakeSaver("Demo", {"Demo"});
    WriteBytes(folder + "/Demo.002", "[Set]\r\nScrName=Holiday by the Sea\r\n");
    const QString builder = home_.filePath("builder");
    QDir().mkpath(builder);
    WriteBytes(builder + "/ReadMe.txt", "Pictures of our holiday\r\nby the sea.\r\n\r\n"
                                        "Made with love.\r\n");
    QDir().mkpath(home_.filePath(".config/imagesaver"));
    WriteBytes(home_.filePath(".config/imagesaver/registry.ini"),
               "[Software\\Quenbry\\Demo]\n@=" + QFile::encodeName(builder) + "\n");
    QProcessEnvironment env;
    env.insert("XDG_CONFIG_HOME", home_.filePath(".config"));
    env.insert("HOME", home_.path());
    env.insert("XDG_DATA_HOME", home_.filePath(".local/share"));
    env.insert("IMAGESAVER_XSCREENSAVER_CONFIG_DIR", ConfigDir());
    ASSERT_EQ(RunImagesaverTool("install-xscreensaver", {folder}, env).Status, 0);

    QXmlStreamReader xml(ReadBytes(ConfigDir() + "/imagesaver-demo.xml"));
    QString label, text;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.name() == u"screensaver") label = xml.attributes().value("_label").toString();
        if (xml.name() == u"_description") text = xml.readElementText().trimmed();
    }
    EXPECT_EQ(label, "Holiday by the Sea");
    EXPECT_EQ(text, "Pictures of our holiday by the sea.");
}
