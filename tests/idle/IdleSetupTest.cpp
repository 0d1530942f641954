// Turning imagesaver-idle on and off in a temporary configuration folder: the choice in
// idle.ini, an autostart entry or the systemd user unit (a stand-in for the user manager that
// records what systemctl was asked), and Off leaving every file and folder as it was before.
#include "idle/IdleSetup.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A user manager that answers as told and keeps what it was asked.
struct TFakeManager {
    bool Running = false;
    bool Refuses = false; // every systemctl call fails
    QList<QStringList> Calls;

    TUserManager Seam() {
        return {[this] { return Running; },
                [this](const QStringList& args, QString* why) {
                    Calls << args;
                    if (Refuses) *why = "Unit file imagesaver-idle.service does not exist.";
                    return !Refuses;
                }};
    }
};

class IdleSetup : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Home.isValid());
        ASSERT_TRUE(Saver.isValid());
    }
    QString ConfigHome() const { return Home.filePath("config"); }
    QString Executable() const { return Saver.filePath("Holiday"); }

    bool On(TFakeManager& manager, const QString& after = "5m") {
        QString error;
        const bool done = TurnIdleOn({Executable(), after}, "/opt/is/bin/imagesaver-idle",
                                     manager.Seam(), Say(), &error);
        EXPECT_TRUE(error.isEmpty() == done) << error.toStdString();
        return done;
    }
    bool Off(TFakeManager& manager) {
        QString error;
        const bool done = TurnIdleOff(manager.Seam(), Say(), &error);
        EXPECT_TRUE(done) << error.toStdString();
        return done;
    }
    TReport Say() {
        return [this](const QString& line) { Said << line; };
    }

    QTemporaryDir Home;
    QTemporaryDir Saver;
    QStringList Said;
};

// What was there before: nothing, an empty configuration folder, folders with files of others.
struct TStartRow {
    const char* Name;
    std::vector<std::pair<const char*, QByteArray>> Files; // relative to the config home
    bool MakeConfigHome;
};

const TStartRow kStarts[] = {
    {"no configuration folder", {}, false},
    {"an empty configuration folder", {}, true},
    {"other autostart entries and imagesaver files",
     {{"autostart/editor.desktop", "[Desktop Entry]\nName=Editor\r\n"},
      {"imagesaver/notes.txt", "kept\n"}},
     true},
    {"empty autostart and imagesaver folders",
     {{"autostart/", {}}, {"imagesaver/", {}}},
     true},
};

void MakeStart(const QString& configHome, const TStartRow& row) {
    if (row.MakeConfigHome) QDir().mkpath(configHome);
    for (const auto& [relative, bytes] : row.Files) {
        const QString path = configHome + "/" + relative;
        QDir().mkpath(QFileInfo(path).path());
        if (!path.endsWith('/')) WriteBytes(path, bytes);
    }
}

TEST_F(IdleSetup, AutostartWithoutUserManagerAndOffLeavesAllAsItWas) {
    for (const TStartRow& row : kStarts) {
        SCOPED_TRACE(row.Name);
        TEnv config("XDG_CONFIG_HOME", ConfigHome().toUtf8());
        MakeStart(ConfigHome(), row);
        const auto before = FolderTree(Home.path());
        TFakeManager manager;
        ASSERT_TRUE(On(manager));
        EXPECT_TRUE(manager.Calls.isEmpty());

        EXPECT_EQ(IdleConfigPath(), ConfigHome() + "/imagesaver/idle.ini");
        QString why;
        const std::optional<TIdleChoice> choice = ReadIdleChoice(&why);
        ASSERT_TRUE(choice) << why.toStdString();
        EXPECT_EQ(choice->Saver, Executable());
        EXPECT_EQ(choice->After, "5m");
        const QByteArray entry = ReadBytes(ConfigHome() + "/autostart/imagesaver-idle.desktop");
        EXPECT_TRUE(entry.startsWith("[Desktop Entry]\n")) << entry.toStdString();
        EXPECT_TRUE(entry.contains("\nType=Application\n")) << entry.toStdString();
        EXPECT_TRUE(entry.contains("\nExec=/opt/is/bin/imagesaver-idle\n")) << entry.toStdString();

        ASSERT_TRUE(Off(manager));
        EXPECT_EQ(FolderTree(Home.path()), before);
        EXPECT_FALSE(ReadIdleChoice(&why));
        QDir(ConfigHome()).removeRecursively();
    }
}

TEST_F(IdleSetup, UserManagerGetsTheUnitEnabledAndDisabled) {
    TEnv config("XDG_CONFIG_HOME", ConfigHome().toUtf8());
    const auto before = FolderTree(Home.path());
    TFakeManager manager;
    manager.Running = true;
    ASSERT_TRUE(On(manager));
    EXPECT_EQ(manager.Calls, (QList<QStringList>{{"enable", "--now", kIdleUnitName}}));
    EXPECT_FALSE(QFile::exists(IdleAutostartPath()));
    QString why;
    EXPECT_TRUE(ReadIdleChoice(&why)) << why.toStdString();

    manager.Calls.clear();
    ASSERT_TRUE(Off(manager));
    EXPECT_EQ(manager.Calls, (QList<QStringList>{{"disable", "--now", kIdleUnitName}}));
    EXPECT_EQ(FolderTree(Home.path()), before);
}

// A manager without the unit (a build that is not installed) gets the autostart entry instead,
// and Off asks it nothing.
TEST_F(IdleSetup, UnitRefusedFallsBackToAutostart) {
    TEnv config("XDG_CONFIG_HOME", ConfigHome().toUtf8());
    const auto before = FolderTree(Home.path());
    TFakeManager manager;
    manager.Running = true;
    manager.Refuses = true;
    ASSERT_TRUE(On(manager));
    EXPECT_TRUE(QFile::exists(IdleAutostartPath()));
    EXPECT_TRUE(Said.join('\n').contains("does not exist")) << Said.join('\n').toStdString();
    manager.Calls.clear();
    ASSERT_TRUE(Off(manager));
    EXPECT_TRUE(manager.Calls.isEmpty());
    EXPECT_EQ(FolderTree(Home.path()), before);
}

// On again replaces the choice; one Off still leaves everything as before the first On, also
// when the way changed between the two (a user manager that came later).
TEST_F(IdleSetup, OnTwiceThenOffLeavesAllAsBeforeTheFirst) {
    TEnv config("XDG_CONFIG_HOME", ConfigHome().toUtf8());
    const auto before = FolderTree(Home.path());
    TFakeManager manager;
    ASSERT_TRUE(On(manager, "5m"));
    manager.Running = true;
    ASSERT_TRUE(On(manager, "90s"));
    QString why;
    const std::optional<TIdleChoice> choice = ReadIdleChoice(&why);
    ASSERT_TRUE(choice) << why.toStdString();
    EXPECT_EQ(choice->After, "90s");
    EXPECT_FALSE(QFile::exists(IdleAutostartPath()));
    ASSERT_TRUE(Off(manager));
    EXPECT_EQ(FolderTree(Home.path()), before);
}

TEST_F(IdleSetup, OffWhenNeverOnSaysSoAndTouchesNothing) {
    TEnv config("XDG_CONFIG_HOME", ConfigHome().toUtf8());
    MakeStart(ConfigHome(), kStarts[2]);
    const auto before = FolderTree(Home.path());
    TFakeManager manager;
    manager.Running = true;
    ASSERT_TRUE(Off(manager));
    EXPECT_TRUE(manager.Calls.isEmpty());
    EXPECT_TRUE(Said.join('\n').contains("not turned on")) << Said.join('\n').toStdString();
    EXPECT_EQ(FolderTree(Home.path()), before);
}

// idle.ini that lacks a key, or names no saver, is no choice: the reason names the file.
TEST_F(IdleSetup, IncompleteChoiceIsNone) {
    TEnv config("XDG_CONFIG_HOME", ConfigHome().toUtf8());
    const QByteArray files[] = {"", "[idle]\nafter=5m\n", "[idle]\nsaver=/x/Holiday\n",
                                "not an ini file at all \x01\x02"};
    QString why;
    EXPECT_FALSE(ReadIdleChoice(&why));
    EXPECT_TRUE(why.contains(IdleConfigPath())) << why.toStdString();
    for (const QByteArray& file : files) {
        QDir().mkpath(ConfigHome() + "/imagesaver");
        WriteBytes(IdleConfigPath(), file);
        why.clear();
        EXPECT_FALSE(ReadIdleChoice(&why)) << file.toStdString();
        EXPECT_TRUE(why.contains(IdleConfigPath())) << why.toStdString();
    }
}

} // namespace
