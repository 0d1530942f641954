#include "app/ProgramEntry.h"

#include "support/TestSupport.h"
#include "support/Xvfb.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

QString FakeSystemDir() {
    return QStringLiteral(FAKE_SYSTEM_DIR);
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// What a window manager sends when the user closes a window from its title bar.
bool RequestClose(const QString& display, uint32_t window) {
    xcb_connection_t* c = xcb_connect(display.toUtf8().constData(), nullptr);
    const bool ok = !xcb_connection_has_error(c);
    if (ok) {
        xcb_client_message_event_t event;
        std::memset(&event, 0, sizeof event);
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = Atom(c, "WM_PROTOCOLS");
        event.data.data32[0] = Atom(c, "WM_DELETE_WINDOW");
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&event));
        xcb_flush(c);
    }
    xcb_disconnect(c);
    return ok;
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The real executable, placed in a saver folder of the test as "Saver" (or Name), run with a
// clean environment: no display unless given, the fake system folder, a log of module calls.
class ProgramTest : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    QString Log = Dir.filePath(QStringLiteral("module.log"));
    QString Name = QStringLiteral("Saver");

    void SetUp() override {
        // A hard link or a copy: the saver finds its folder through /proc/self/exe, which a
        // symbolic link would resolve to the build folder.
        const QString exe = BuildDir() + QStringLiteral("/imagesaver");
        const QString saver = Dir.filePath(Name);
        ASSERT_TRUE(
            ::link(QFile::encodeName(exe).constData(), QFile::encodeName(saver).constData()) == 0 ||
            QFile::copy(exe, saver));
    }

    QProcessEnvironment Environment(const QString& display = QString()) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        if (!display.isEmpty()) env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("IMAGESAVER_SYSTEM_DIR"), FakeSystemDir());
        env.insert(QStringLiteral("FAKE_MODULE_LOG"), Log);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), Dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("HOME"), Dir.path());
        return env;
    }

    struct TResult {
        int Status = -1;
        QByteArray Errors;
        QByteArray Output;
    };
    TResult Run(const QStringList& arguments, const QString& display = QString()) const {
        return Run(arguments, Environment(display));
    }
    TResult Run(const QStringList& arguments, const QProcessEnvironment& env) const {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(Dir.filePath(Name), arguments);
        if (!p.waitForFinished(20000)) {
            p.kill();
            p.waitForFinished();
            return {};
        }
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                p.readAllStandardError(), p.readAllStandardOutput()};
    }
};

class CommandLineTest : public ::testing::Test {
protected:
    TEnv NoDisplay{"DISPLAY", QByteArray()};
};

} // namespace

TEST_F(CommandLineTest, ModesAndParentWindows) {
    struct Case {
        QStringList arguments;
        int32_t mode; // the mode by its number, as TSaverMode counts it
        uint32_t parent;
    };
    const Case cases[] = {
        {{}, 1, 0},
        {{QStringLiteral("/c")}, 2, 0},
        {{QStringLiteral("/C")}, 2, 0},
        {{QStringLiteral("/c:1234")}, 2, 0},
        {{QStringLiteral("-c"), QStringLiteral("99")}, 2, 0},
        {{QStringLiteral("/p")}, 1, 0},
        {{QStringLiteral("/a")}, 1, 0},
        {{QStringLiteral("/p"), QStringLiteral("1234")}, 4, 1234},
        {{QStringLiteral("/P"), QStringLiteral("0x1a00003")}, 4, 0x1a00003},
        {{QStringLiteral("/p"), QStringLiteral("abc")}, 4, 0},
        {{QStringLiteral("/p"), QStringLiteral("12abc")}, 4, 0},
        {{QStringLiteral("/a"), QStringLiteral("1234")}, 5, 1234},
        {{QStringLiteral("/a"), QStringLiteral("0")}, 5, 0},
        {{QStringLiteral("/a"), QStringLiteral("abc")}, 5, 0},
        {{QStringLiteral("/s")}, 3, 0},
        {{QStringLiteral("-S")}, 3, 0},
        {{QStringLiteral("/screen")}, 3, 0},
        {{QStringLiteral("/x")}, 3, 0},
        // How XScreenSaver starts a hack: its daemon ("-root", or "--root" from version 6)
        // and its settings program's preview (the window-id option appended, or alone).
        {{QStringLiteral("-root")}, 3, 0},
        {{QStringLiteral("--root")}, 3, 0},
        {{QStringLiteral("-root"), QStringLiteral("--window-id"), QStringLiteral("0x1a00003")},
         3,
         0},
        {{QStringLiteral("--window-id"), QStringLiteral("0x1a00003")}, 3, 0},
        {{QStringLiteral("-window-id"), QStringLiteral("0x1a00003")}, 3, 0},
        {{QStringLiteral("/s"), QStringLiteral("1234")}, 3, 0},
        {{QStringLiteral("/")}, 3, 0},
        {{QStringLiteral("s")}, 3, 0},
        {{QString()}, 3, 0},
        {{QStringLiteral("xa"), QStringLiteral("5")},
         5,
         5}, // the first character is dropped whatever it is
    };
    for (const Case& c : cases) {
        ParentWindow = 999;
        ParseCommandLine(c.arguments);
        EXPECT_EQ(int32_t(SaverMode), c.mode) << c.arguments.join(u' ').toStdString();
        EXPECT_EQ(ParentWindow, c.parent) << c.arguments.join(u' ').toStdString();
        EXPECT_EQ(PreviousForegroundWindow, 0u) << "no display, no foreground window";
    }
}

TEST_F(CommandLineTest, OnlyTheExactWordsAskForHelpOrVersion) {
    struct Case {
        QStringList arguments;
        TInfoRequest request;
        int32_t mode; // what the mode rules make of the same command line
    };
    const Case cases[] = {
        {{QStringLiteral("--help")}, TInfoRequest::Help, 3},
        {{QStringLiteral("--version")}, TInfoRequest::Version, 3},
        {{QStringLiteral("--help"), QStringLiteral("/s")}, TInfoRequest::Help, 3},
        {{QStringLiteral("--HELP")}, TInfoRequest::None, 3},
        {{QStringLiteral("--Version")}, TInfoRequest::None, 3},
        {{QStringLiteral("-help")}, TInfoRequest::None, 3},
        {{QStringLiteral("--helpme")}, TInfoRequest::None, 3},
        {{QStringLiteral("--help=1")}, TInfoRequest::None, 3},
        {{QStringLiteral("-version")}, TInfoRequest::None, 3},
        {{QStringLiteral(" --help")}, TInfoRequest::None, 3},
        {{QStringLiteral("/s"), QStringLiteral("--help")}, TInfoRequest::None, 3},
        {{QStringLiteral("/c"), QStringLiteral("--version")}, TInfoRequest::None, 2},
        {{QStringLiteral("-c")}, TInfoRequest::None, 2},
        {{}, TInfoRequest::None, 1},
    };
    for (const Case& c : cases) {
        const std::string which = c.arguments.join(u' ').toStdString();
        EXPECT_EQ(InfoRequest(c.arguments), c.request) << which;
        ParseCommandLine(c.arguments);
        EXPECT_EQ(int32_t(SaverMode), c.mode) << which;
    }
}

TEST_F(CommandLineTest, ChangeSaverPasswordUsesTheSystemFolderModule) {
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("log"));
    TEnv logEnv("FAKE_MODULE_LOG", log.toUtf8());
    ParentWindow = 1234;
    {
        TEnv system("IMAGESAVER_SYSTEM_DIR", dir.path().toUtf8());
        EXPECT_EQ(ChangeSaverPassword(), -1) << "no module";
        // A module that loads but lacks the export.
        ASSERT_TRUE(QFile::copy(FakeSystemDir() + QStringLiteral("/libpassword.so"),
                                dir.filePath(QStringLiteral("libmpr.so"))));
        EXPECT_EQ(ChangeSaverPassword(), -1) << "no export";
    }
    TEnv system("IMAGESAVER_SYSTEM_DIR", FakeSystemDir().toUtf8());
    EXPECT_EQ(ChangeSaverPassword(), 77);
    EXPECT_EQ(ReadAll(log), QByteArray("PwdChangePasswordA SCRSAVE 1234 0 0\n"));
}

TEST_F(ProgramTest, PasswordChangeNeedsNoDisplay) {
    const TResult r = Run({QStringLiteral("/a"), QStringLiteral("0x4d2")});
    EXPECT_EQ(r.Status, 0) << r.Errors.constData();
    EXPECT_EQ(ReadAll(Log), QByteArray("PwdChangePasswordA SCRSAVE 1234 0 0\n"));
}

TEST_F(ProgramTest, PasswordChangeWithoutOwnerDoesNothing) {
    for (const char* owner : {"0", "abc"}) {
        const TResult r = Run({QStringLiteral("/a"), QString::fromLatin1(owner)});
        EXPECT_EQ(r.Status, 0) << owner << r.Errors.constData();
    }
    EXPECT_FALSE(QFile::exists(Log));
}

TEST_F(ProgramTest, WindowModesWithoutADisplaySaySoInOneLine) {
    for (const QStringList& arguments :
         {QStringList{QStringLiteral("/s")}, QStringList{}, QStringList{QStringLiteral("/c")}}) {
        const TResult r = Run(arguments);
        EXPECT_EQ(r.Status, 1);
        EXPECT_TRUE(r.Errors.contains("needs a display")) << r.Errors.constData();
        EXPECT_EQ(r.Errors.count('\n'), 1) << r.Errors.constData();
    }
}

TEST_F(ProgramTest, HelpAndVersionPrintAndEndWithoutADisplay) {
    const TResult help = Run({QStringLiteral("--help")});
    EXPECT_EQ(help.Status, 0) << help.Errors.constData();
    EXPECT_TRUE(help.Output.startsWith("Usage: imagesaver ")) << help.Output.constData();
    EXPECT_TRUE(help.Output.contains("--version")) << help.Output.constData();
    EXPECT_TRUE(help.Errors.isEmpty()) << help.Errors.constData();
    const TResult helpMore = Run({QStringLiteral("--help"), QStringLiteral("/s")});
    EXPECT_EQ(helpMore.Status, 0);
    EXPECT_EQ(helpMore.Output, help.Output);

    const TResult version = Run({QStringLiteral("--version")});
    EXPECT_EQ(version.Status, 0) << version.Errors.constData();
    // CMake's project version, the one place it is kept.
    EXPECT_EQ(version.Output, QByteArray("imagesaver " IMAGESAVER_VERSION "\n"));
    EXPECT_TRUE(version.Errors.isEmpty()) << version.Errors.constData();
    EXPECT_FALSE(QFile::exists(Log)) << "nothing else runs";

    // Any other spelling keeps its mode: here the show, which needs a display.
    const TResult other = Run({QStringLiteral("--HELP")});
    EXPECT_EQ(other.Status, 1);
    EXPECT_TRUE(other.Output.isEmpty());
    EXPECT_TRUE(other.Errors.contains("needs a display")) << other.Errors.constData();
}

TEST_F(ProgramTest, SilentXServerIsAOneLineError) {
    const QString display = SilentXDisplay();
    ASSERT_FALSE(display.isEmpty());
    for (const QStringList& arguments :
         {QStringList{QStringLiteral("/s")}, QStringList{},
          QStringList{QStringLiteral("/p"), QStringLiteral("1234")}}) {
        const TResult r = Run(arguments, display);
        EXPECT_EQ(r.Status, 1) << "no abort, no core: " << r.Errors.constData();
        EXPECT_TRUE(r.Errors.contains("no X server answers on DISPLAY=" + display.toLatin1()))
            << r.Errors.constData();
        EXPECT_EQ(r.Errors.count('\n'), 1) << r.Errors.constData();
    }
}

// A Wayland compositor of the test's own with no X11 at all: headless weston, its socket in
// a private runtime folder.
class TWeston {
public:
    TWeston() {
        QFile::setPermissions(FRuntime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), FRuntime.path());
        FProcess.setProcessEnvironment(env);
        FProcess.setProcessChannelMode(QProcess::MergedChannels);
        FProcess.start(QStringLiteral("weston"),
                       {QStringLiteral("--backend=headless-backend.so"),
                        QStringLiteral("--socket=") + Socket(), QStringLiteral("--idle-time=0"),
                        QStringLiteral("--no-config")});
        QElapsedTimer clock;
        clock.start();
        while (!QFile::exists(FRuntime.filePath(Socket())) && clock.elapsed() < 20000 &&
               FProcess.state() != QProcess::NotRunning)
            QThread::msleep(50);
    }
    ~TWeston() {
        FProcess.terminate();
        if (!FProcess.waitForFinished(5000)) {
            FProcess.kill();
            FProcess.waitForFinished();
        }
    }
    bool Started() const { return QFile::exists(FRuntime.filePath(Socket())); }
    QString Socket() const { return QStringLiteral("imagesaver-test"); }
    QString Runtime() const { return FRuntime.path(); }

private:
    QTemporaryDir FRuntime;
    QProcess FProcess;
};

TEST_F(ProgramTest, DialogRunsOnWaylandWithoutX) {
    TWeston weston;
    ASSERT_TRUE(weston.Started()) << "weston (package weston) did not start";
    QFile settings(Dir.filePath(QStringLiteral("Saver.002")));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[Set]\r\nScrName=Wayland Test 4712\r\n");
    settings.close();
    QProcessEnvironment env = Environment(); // no DISPLAY, no QT_QPA_PLATFORM
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), weston.Runtime());
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), weston.Socket());
    env.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));

    // The preview draws into a window given by its X11 id, which needs an X server that this
    // session does not have, whatever platform the user names.
    for (const char* platform : {"", "wayland"}) {
        QProcessEnvironment previewEnv = env;
        if (*platform) previewEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        const TResult preview = Run({QStringLiteral("/p"), QStringLiteral("4711")}, previewEnv);
        EXPECT_EQ(preview.Status, 1) << platform;
        EXPECT_TRUE(preview.Errors.contains("DISPLAY is not set; an X11 window"))
            << platform << ": " << preview.Errors.constData();
        EXPECT_EQ(preview.Errors.count('\n'), 1) << preview.Errors.constData();
    }

    // The dialog opens on the compositor: the client's protocol log shows its window title.
    env.insert(QStringLiteral("WAYLAND_DEBUG"), QStringLiteral("client"));
    // Qt's Wayland plugins are unloaded when the process ends and leave a block that the leak
    // checker of the sanitizer build can then name by no module, so no suppression reaches it.
    if (const QString asan = env.value(QStringLiteral("ASAN_OPTIONS")); !asan.isNull())
        env.insert(QStringLiteral("ASAN_OPTIONS"), asan + QStringLiteral(":detect_leaks=0"));
    QProcess saver;
    saver.setProcessEnvironment(env);
    saver.start(Dir.filePath(QStringLiteral("Saver")), {QStringLiteral("/c")});
    ASSERT_TRUE(saver.waitForStarted());
    QByteArray log;
    const QByteArray title = "set_title(\"Image Saver Setting - Wayland Test 4712\")";
    QElapsedTimer clock;
    clock.start();
    while (!log.contains(title) && clock.elapsed() < 20000 && saver.state() == QProcess::Running) {
        saver.waitForReadyRead(200);
        log += saver.readAllStandardError();
    }
    EXPECT_TRUE(log.contains(title)) << log.right(2000).constData();
    // Ended as a desktop ends it: SIGTERM, through the event loop.
    saver.terminate();
    ASSERT_TRUE(saver.waitForFinished(10000));
    EXPECT_EQ(saver.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(saver.exitCode(), 0);
}

TEST_F(ProgramTest, ClosingTheMainWindowEndsTheProcess) {
    TXvfb xvfb;
    ASSERT_TRUE(xvfb.Started()) << qPrintable(xvfb.Error());
    QFile settings(Dir.filePath(QStringLiteral("Saver.002")));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[Set]\r\nScrName=Test Saver 4711\r\n");
    settings.close();

    QProcess saver;
    saver.setProcessEnvironment(Environment(xvfb.Display()));
    saver.start(Dir.filePath(QStringLiteral("Saver")), {QStringLiteral("/c")});
    ASSERT_TRUE(saver.waitForStarted());

    // The window carries the saver's title from its settings file.
    QProcessEnvironment tools = QProcessEnvironment::systemEnvironment();
    tools.insert(QStringLiteral("DISPLAY"), xvfb.Display());
    QString window;
    QElapsedTimer clock;
    clock.start();
    while (window.isEmpty() && clock.elapsed() < 15000 && saver.state() == QProcess::Running) {
        QProcess search;
        search.setProcessEnvironment(tools);
        search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--name"),
                                                 QStringLiteral("Test Saver 4711")});
        search.waitForFinished();
        window = QString::fromUtf8(search.readAllStandardOutput()).split(u'\n').first().trimmed();
        if (window.isEmpty()) QThread::msleep(100);
    }
    ASSERT_FALSE(window.isEmpty()) << "the settings window did not appear";
    EXPECT_EQ(saver.state(), QProcess::Running);

    // A window is named before its client reads events: a request that comes that early is
    // dropped, so it is repeated until the process ends or 10 s have passed.
    bool finished = false;
    for (int i = 0; i < 20 && !finished; ++i) {
        ASSERT_TRUE(RequestClose(xvfb.Display(), window.toUInt()));
        finished = saver.waitForFinished(500);
    }
    ASSERT_TRUE(finished) << "the process outlived its window";
    EXPECT_EQ(saver.exitCode(), 0);
}

// An X server as a display manager starts it resets whenever its last client leaves and
// refuses connections until it has. The program's check that the server answers is such a
// client: Qt, connecting just after, must still find the server.
TEST_F(ProgramTest, StartsOnAServerThatResetsWhenItsLastClientLeaves) {
    QProcess server; // no client of the test's own: the program is the server's only one
    server.start(QStringLiteral("Xvfb"),
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                  QStringLiteral("0"), QStringLiteral("640x480x24"), QStringLiteral("-nolisten"),
                  QStringLiteral("tcp")});
    ASSERT_TRUE(server.waitForStarted()) << "Xvfb (package xvfb) did not start";
    QByteArray number;
    QElapsedTimer clock;
    clock.start();
    while (!number.contains('\n') && clock.elapsed() < 15000 && server.waitForReadyRead(500))
        number += server.readAllStandardOutput();
    ASSERT_TRUE(number.contains('\n')) << "Xvfb reported no display";
    const QString display = u':' + QString::fromLatin1(number.trimmed());

    // The race is lost in a few starts out of a hundred: thirty starts of a preview whose host
    // window does not exist, which connects and ends at once. Each end resets the server
    // again; the pause lets that reset finish before the next start.
    for (int run = 0; run < 30; ++run) {
        QProcess saver;
        saver.setProcessEnvironment(Environment(display));
        saver.setProcessChannelMode(QProcess::MergedChannels);
        saver.start(Dir.filePath(QStringLiteral("Saver")),
                    {QStringLiteral("/p"), QStringLiteral("0x3fffff0")});
        ASSERT_TRUE(saver.waitForFinished(20000)) << "run " << run;
        ASSERT_EQ(saver.exitStatus(), QProcess::NormalExit)
            << "run " << run << ": " << saver.readAll().constData();
        ASSERT_EQ(saver.exitCode(), 0) << "run " << run << ": " << saver.readAll().constData();
        QThread::msleep(200);
    }
    server.terminate();
    server.waitForFinished(5000);
}

// The program under its own name in a folder with no "imagesaver.002": it is no saver, so it
// writes nothing beside itself and says how to get one.
class BareProgramTest : public ProgramTest {
protected:
    BareProgramTest() { Name = QStringLiteral("imagesaver"); }

    QStringList FolderEntries() const {
        return QDir(Dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
    static void ExpectAdvice(const QByteArray& errors) {
        for (const char* hint : {"imagesaver.002", "imagesaver-maker", "imagesaver-tool new",
                                 IMAGESAVER_DEMO_DIR})
            EXPECT_TRUE(errors.contains(hint)) << hint << " missing in: " << errors.constData();
    }
};

TEST_F(BareProgramTest, ShowAndPreviewSayWhatToDoAndEnd) {
    TXvfb xvfb;
    ASSERT_TRUE(xvfb.Started()) << qPrintable(xvfb.Error());
    const QStringList before = FolderEntries();
    for (const QStringList& arguments :
         {QStringList{QStringLiteral("/s")}, QStringList{QStringLiteral("-root")},
          QStringList{QStringLiteral("/p"), QStringLiteral("1234")}}) {
        const TResult r = Run(arguments, xvfb.Display());
        EXPECT_EQ(r.Status, 1) << arguments.join(u' ').toStdString();
        ExpectAdvice(r.Errors);
    }
    // Without a display the advice still comes first: it is what the user needs to hear.
    const TResult noDisplay = Run({QStringLiteral("/s")});
    EXPECT_EQ(noDisplay.Status, 1);
    ExpectAdvice(noDisplay.Errors);
    EXPECT_EQ(FolderEntries(), before);
}

TEST_F(BareProgramTest, SettingsModesShowTheAdviceInAWindowAndWriteNothing) {
    TXvfb xvfb;
    ASSERT_TRUE(xvfb.Started()) << qPrintable(xvfb.Error());
    const QStringList before = FolderEntries();
    for (const QStringList& arguments : {QStringList{}, QStringList{QStringLiteral("/c")}}) {
        QProcess saver;
        saver.setProcessEnvironment(Environment(xvfb.Display()));
        saver.start(Dir.filePath(Name), arguments);
        ASSERT_TRUE(saver.waitForStarted());
        QString window;
        WaitUntil(
            [&] {
                QProcess search;
                search.setProcessEnvironment(xvfb.Environment());
                search.start(QStringLiteral("xdotool"),
                             {QStringLiteral("search"), QStringLiteral("--name"),
                              QStringLiteral("imagesaver: no saver here")});
                search.waitForFinished();
                window = QString::fromUtf8(search.readAllStandardOutput()).split(u'\n').first();
                return !window.trimmed().isEmpty() || saver.state() != QProcess::Running;
            },
            15000, 100);
        ASSERT_FALSE(window.trimmed().isEmpty()) << "no window tells what to do";
        EXPECT_FALSE(xvfb.XdoTool({QStringLiteral("search"), QStringLiteral("--name"),
                                   QStringLiteral("Image Saver Setting")}))
            << "the settings dialog of a saver named imagesaver opened";
        bool finished = false;
        for (int i = 0; i < 20 && !finished; ++i) {
            ASSERT_TRUE(RequestClose(xvfb.Display(), window.trimmed().toUInt()));
            finished = saver.waitForFinished(500);
        }
        ASSERT_TRUE(finished) << "the process outlived its window";
        EXPECT_EQ(saver.exitCode(), 0);
        ExpectAdvice(saver.readAllStandardError());
    }
    EXPECT_EQ(FolderEntries(), before) << "nothing is written beside the program";
}

// A saver that happens to be named "imagesaver" has its settings file: it is a saver as any.
TEST_F(BareProgramTest, ASaverNamedLikeTheProgramStillRuns) {
    WriteBytes(Dir.filePath(QStringLiteral("imagesaver.002")), "[Set]\r\nScrName=Mine\r\n");
    const TResult r = Run({QStringLiteral("/s")});
    EXPECT_EQ(r.Status, 1);
    EXPECT_TRUE(r.Errors.contains("needs a display")) << r.Errors.constData();
    EXPECT_FALSE(r.Errors.contains("imagesaver-maker")) << r.Errors.constData();
}

// A saver that is a symbolic link to the program (as savers made by the tool are, so that
// upgrades reach them) finds the settings file beside the link, also when started through
// another link to that link (as XScreenSaver starts it) or by its bare name on PATH.
TEST_F(ProgramTest, LinkedSaverFindsTheSettingsBesideItsLink) {
    TXvfb xvfb;
    ASSERT_TRUE(xvfb.Started()) << qPrintable(xvfb.Error());
    const QString folder = Dir.filePath(QStringLiteral("Linked"));
    const QString links = Dir.filePath(QStringLiteral("links"));
    ASSERT_TRUE(QDir().mkpath(folder) && QDir().mkpath(links));
    const QString saver = folder + QStringLiteral("/Garden");
    ASSERT_TRUE(QFile::link(BuildDir() + QStringLiteral("/imagesaver"), saver));
    ASSERT_TRUE(QFile::link(saver, links + QStringLiteral("/imagesaver-garden")));
    WriteBytes(folder + QStringLiteral("/Garden.002"), "[Set]\r\nScrName=Linked Saver 4713\r\n");

    struct Case {
        QString program;
        QString path; // PATH, for a bare name
    };
    const Case cases[] = {
        {saver, {}},
        {links + QStringLiteral("/imagesaver-garden"), {}},
        {QStringLiteral("Garden"), folder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program.toStdString());
        QProcessEnvironment env = Environment(xvfb.Display());
        if (!c.path.isEmpty())
            env.insert(QStringLiteral("PATH"), c.path + u':' + env.value(QStringLiteral("PATH")));
        QProcess process;
        process.setProcessEnvironment(env);
        // Through the shell, which looks a bare name up on the PATH given here.
        process.start(QStringLiteral("/bin/sh"),
                      {QStringLiteral("-c"), QStringLiteral("exec %1 /c").arg(c.program)});
        ASSERT_TRUE(process.waitForStarted());
        const bool titled = WaitUntil(
            [&] {
                return xvfb.XdoTool({QStringLiteral("search"), QStringLiteral("--name"),
                                     QStringLiteral("Linked Saver 4713")}) ||
                       process.state() != QProcess::Running;
            },
            15000, 100);
        EXPECT_TRUE(titled && process.state() == QProcess::Running)
            << "the dialog does not carry the saver's title: "
            << process.readAllStandardError().constData();
        process.terminate();
        ASSERT_TRUE(process.waitForFinished(10000));
    }
    EXPECT_FALSE(QFileInfo::exists(BuildDir() + QStringLiteral("/imagesaver.002")))
        << "nothing written beside the program";

    // A link with no settings file yet is a saver all the same: its dialog opens (and would
    // write Fresh.002 beside the link), not the program's advice.
    const QString fresh = folder + QStringLiteral("/Fresh");
    ASSERT_TRUE(QFile::link(BuildDir() + QStringLiteral("/imagesaver"), fresh));
    QProcess process;
    process.setProcessEnvironment(Environment(xvfb.Display()));
    process.start(fresh, {QStringLiteral("/c")});
    ASSERT_TRUE(process.waitForStarted());
    EXPECT_TRUE(WaitUntil(
        [&] {
            return xvfb.XdoTool({QStringLiteral("search"), QStringLiteral("--name"),
                                 QStringLiteral("Image Saver Setting")});
        },
        15000, 100))
        << process.readAllStandardError().constData();
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(10000));
}
