// The maker's two ways of making a saver the screen saver, on an X server of the test's own
// with every configuration folder in the test's: "Use as my screen saver" with its delay turns
// imagesaver-idle on as `imagesaver-tool idle SAVER --after D` does (idle.ini and, with no
// systemd user manager here, the autostart entry), "Install as screen saver" lists the saver in
// XScreenSaver's ~/.xscreensaver, and the maker says which of them is in use for the saver it
// shows.
#include "idle/IdleSetup.h"
#include "maker/SaverFolderWriter.h"
#include "maker/MakerWindow.h"
#include "support/TestSupport.h"
#include "support/Xvfb.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

class ScreenSaverChoice : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Server = StartApplicationServer(QSize(1024, 768)); }
    static void TearDownTestSuite() {
        delete Server;
        Server = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(Server->Started()) << Server->Error().toStdString();
        SetDefaultProgramFolder(BuildDir());
    }

    // A saved saver folder: its settings file and its executable (a link to the built program).
    QString MakeSaver(const QString& name) const {
        const QString folder = Dir.filePath("savers/" + name);
        QDir().mkpath(folder);
        WriteBytes(folder + '/' + name + ".002", "[Set]\r\nImageInterval=7\r\n");
        QFile::link(BuildDir() + "/imagesaver", folder + '/' + name);
        return folder;
    }

    // The maker showing the saver of that folder.
    std::unique_ptr<TMakerWindow> Open(const QString& folder) const {
        auto window = std::make_unique<TMakerWindow>();
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get(), 30000));
        EXPECT_TRUE(window->OpenSaver(folder + '/' + QFileInfo(folder).fileName() + ".002"));
        return window;
    }

    template <class T> static T* Part(const TMakerWindow& window, const char* name) {
        T* part = window.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(part, nullptr) << name;
        return part;
    }
    static QString InUse(const TMakerWindow& window) {
        const QLabel* label = Part<QLabel>(window, "screenSaverInUse");
        return label ? label->text() : QString();
    }

    static TXvfb* Server;
    QTemporaryDir Dir;
    const TEnv Home{"HOME", QFile::encodeName(Dir.filePath("home"))};
    const TEnv Config{"XDG_CONFIG_HOME", QFile::encodeName(Dir.filePath("config"))};
    const TEnv Data{"XDG_DATA_HOME", QFile::encodeName(Dir.filePath("data"))};
    // No systemd user manager answers in an empty runtime folder: the autostart way is taken.
    const TEnv Runtime{"XDG_RUNTIME_DIR", QFile::encodeName(Dir.filePath("runtime"))};
    const TEnv Descriptions{"IMAGESAVER_XSCREENSAVER_CONFIG_DIR",
                            QFile::encodeName(Dir.filePath("xscreensaver-config"))};
};
TXvfb* ScreenSaverChoice::Server = nullptr;

TEST_F(ScreenSaverChoice, UseAsMyScreenSaverTurnsIdleOnAndTheMakerSaysWhichWayIsInUse) {
    QDir().mkpath(Dir.filePath("runtime"));
    QDir().mkpath(Dir.filePath("xscreensaver-config"));
    const QString garden = MakeSaver("Garden");
    const QString beach = MakeSaver("Beach");
    {
        const std::unique_ptr<TMakerWindow> window = Open(garden);
        EXPECT_TRUE(InUse(*window).contains("not in use")) << InUse(*window).toStdString();
        QSpinBox* delay = Part<QSpinBox>(*window, "idleDelay");
        QPushButton* use = Part<QPushButton>(*window, "useAsScreenSaver");
        ASSERT_TRUE(delay && use);
        EXPECT_EQ(use->text(), "Use as my screen saver");
        delay->setValue(7);
        QTest::mouseClick(use, Qt::LeftButton);

        QString why;
        const std::optional<TIdleChoice> choice = ReadIdleChoice(&why);
        ASSERT_TRUE(choice) << why.toStdString();
        EXPECT_EQ(choice->Saver, garden + "/Garden");
        EXPECT_EQ(choice->After, "7m");
        EXPECT_TRUE(QFile::exists(IdleAutostartPath()));
        EXPECT_TRUE(InUse(*window).contains("imagesaver-idle starts it after 7m"))
            << InUse(*window).toStdString();
        EXPECT_FALSE(InUse(*window).contains("XScreenSaver")) << InUse(*window).toStdString();

        QTest::mouseClick(Part<QPushButton>(*window, "install"), Qt::LeftButton);
        EXPECT_TRUE(InUse(*window).contains("imagesaver-idle starts it after 7m"))
            << InUse(*window).toStdString();
        EXPECT_TRUE(InUse(*window).contains("listed in XScreenSaver"))
            << InUse(*window).toStdString();
    }
    // Another saver: the choice belongs to the first, and the maker names it.
    {
        const std::unique_ptr<TMakerWindow> window = Open(beach);
        EXPECT_TRUE(InUse(*window).contains("imagesaver-idle starts another saver"))
            << InUse(*window).toStdString();
        EXPECT_TRUE(InUse(*window).contains(garden + "/Garden")) << InUse(*window).toStdString();
        EXPECT_FALSE(InUse(*window).contains("listed in XScreenSaver"))
            << InUse(*window).toStdString();
    }
    // The first again, in a new maker: what it reads back, with the delay chosen then.
    {
        const std::unique_ptr<TMakerWindow> window = Open(garden);
        EXPECT_TRUE(InUse(*window).contains("imagesaver-idle starts it after 7m"))
            << InUse(*window).toStdString();
        EXPECT_TRUE(InUse(*window).contains("listed in XScreenSaver"))
            << InUse(*window).toStdString();
        EXPECT_EQ(Part<QSpinBox>(*window, "idleDelay")->value(), 7);
    }
}

} // namespace
