#include "platform/XScreenSaver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Sets (or with nullopt unsets) an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<QByteArray> value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ~ScopedEnv() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

} // namespace

TEST(ParseWindowIdTest, AcceptsDecimalAndHexOnly) {
    struct Case {
        const char* text;
        uint32_t expected;
    };
    const Case cases[] = {
        {"0x1a00007", 0x1a00007},
        {"0X1A00007", 0x1a00007},
        {"27262983", 27262983},
        {" 42 ", 42},
        {"0xffffffff", 0xffffffffu},
        {"4294967295", 4294967295u},
        {"4294967296", 0},
        {"0x100000000", 0},
        {"", 0},
        {"0x", 0},
        {"abc", 0},
        {"12abc", 0},
        {"0x12g", 0},
        {"-5", 0},
        {"+5", 0},
        {"1 2", 0},
        {"0", 0},
        {"٣", 0}, // Arabic-Indic three
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseWindowId(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(XScreenSaverWindowTest, VariableFirstThenWindowIdArgument) {
    struct Case {
        std::optional<QByteArray> variable;
        QStringList args;
        uint32_t expected;
    };
    const QStringList preview{"-root", "--window-id", "0x600001"};
    const Case cases[] = {
        {"0x400008", {"-root"}, 0x400008},
        {"4194312", {"-root"}, 4194312},
        {"0x400008", preview, 0x400008},          // the daemon sets both: the variable wins
        {std::nullopt, preview, 0x600001},        // the variable is absent
        {"", preview, 0x600001},                  // set but empty
        {"junk", preview, 0x600001},              // set but not a window
        {std::nullopt, {"-window-id", "77"}, 77}, // the older single-dash spelling
        {std::nullopt, {"--window-id"}, 0},       // no id follows
        {std::nullopt, {"--window-id", "x1"}, 0},
        {std::nullopt, {"-root"}, 0},
        {std::nullopt, {}, 0},
    };
    for (const Case& c : cases) {
        ScopedEnv env("XSCREENSAVER_WINDOW", c.variable);
        EXPECT_EQ(XScreenSaverWindow(c.args), c.expected)
            << (c.variable ? c.variable->constData() : "(unset)") << " "
            << qPrintable(c.args.join(' '));
    }
}

// Only the settings program names a window on the command line; the daemon uses the variable
// alone. The option's window is the preview's, whatever the variable says.
TEST(XScreenSaverWindowTest, WindowIdArgumentNamesTheSettingsProgramsPreview) {
    struct Case {
        std::optional<QByteArray> variable;
        QStringList args;
        uint32_t expected;
    };
    const Case cases[] = {
        {"0x600001", {"-root", "--window-id", "0x600001"}, 0x600001},
        {"0x400008", {"-root", "--window-id", "0x600001"}, 0x600001},
        {std::nullopt, {"--window-id", "0x600001", "-root"}, 0x600001},
        {std::nullopt, {"-window-id", "77"}, 77},
        {"0x400008", {"-root"}, 0},
        {"0x400008", {"--root"}, 0},
        {"0x400008", {"-root", "--window-id"}, 0},
        {"0x400008", {"-root", "--window-id", "x1"}, 0},
        {std::nullopt, {}, 0},
    };
    for (const Case& c : cases) {
        ScopedEnv env("XSCREENSAVER_WINDOW", c.variable);
        EXPECT_EQ(XScreenSaverPreviewWindow(c.args), c.expected)
            << (c.variable ? c.variable->constData() : "(unset)") << " "
            << qPrintable(c.args.join(' '));
    }
}

class MusicLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(runtime_.isValid());
        ASSERT_TRUE(folders_.isValid());
        env_.emplace("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path()));
    }
    QString Folder(const QString& name) {
        const QString path = folders_.filePath(name);
        QDir().mkpath(path);
        return path;
    }
    // Whether some process holds the lock file, asked of util-linux flock(1) in a process
    // of its own (a second lock from this process would not tell).
    static bool HeldByAnyone(const QString& lockPath) {
        return QProcess::execute("flock", {"-n", "-E", "75", lockPath, "true"}) == 75;
    }

    QTemporaryDir runtime_;
    QTemporaryDir folders_;
    std::optional<ScopedEnv> env_;
};

TEST_F(MusicLockTest, LockFileLivesInTheRuntimeFolderAndOneFolderHasOneName) {
    const QString a = Folder("Saver A");
    const QString path = MusicLockPath(a);
    EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(runtime_.path()).absoluteFilePath());
    EXPECT_TRUE(QFileInfo(path).fileName().startsWith(
        QStringLiteral("imagesaver-music-%1-").arg(getuid())));
    EXPECT_EQ(MusicLockPath(a + "/"), path);
    EXPECT_EQ(MusicLockPath(a + "/../Saver A"), path);
    EXPECT_NE(MusicLockPath(Folder("Saver B")), path);
    {
        ScopedEnv noRuntime("XDG_RUNTIME_DIR", std::nullopt);
        EXPECT_TRUE(MusicLockPath(a).startsWith("/tmp/imagesaver-music-"));
    }
}

TEST_F(MusicLockTest, FirstProcessPlaysAndKeepsTheLock) {
    const QString folder = Folder("first");
    const QString path = MusicLockPath(folder);
    ASSERT_FALSE(HeldByAnyone(path));
    EXPECT_TRUE(TakeMusicLock(folder));
    EXPECT_TRUE(HeldByAnyone(path));    // another hack process of this folder stays silent
    EXPECT_TRUE(TakeMusicLock(folder)); // asking again in this process keeps the answer
    EXPECT_TRUE(HeldByAnyone(path));
}

TEST_F(MusicLockTest, SecondProcessStaysSilentUntilTheFirstEnds) {
    const QString folder = Folder("second");
    const QString path = MusicLockPath(folder);
    QProcess holder;
    // One process that holds the lock itself (flock(1) with a command would leave the lock
    // with its child when killed).
    holder.start("bash", {"-c", "exec 9>\"$1\" && flock 9 && exec sleep 30", "holder", path});
    ASSERT_TRUE(holder.waitForStarted());
    for (int i = 0; i < 100 && !HeldByAnyone(path); ++i) QThread::msleep(20);
    ASSERT_TRUE(HeldByAnyone(path));

    EXPECT_FALSE(TakeMusicLock(folder));
    EXPECT_TRUE(TakeMusicLock(Folder("other saver"))); // a different folder has its own lock

    holder.kill(); // the kernel drops the lock of a process that dies, however it dies
    holder.waitForFinished();
    EXPECT_TRUE(TakeMusicLock(folder));
}

TEST_F(MusicLockTest, ALinkPlantedUnderTheLockNameIsNotFollowed) {
    const QString folder = Folder("planted");
    const QString target = runtime_.filePath("victim");
    ASSERT_TRUE(QFile::link(target, MusicLockPath(folder)));
    EXPECT_TRUE(TakeMusicLock(folder)); // no lock to be had: play rather than stay silent
    EXPECT_FALSE(QFileInfo::exists(target));
}
