#include "DialogFixture.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// The QApplication lives from before the first test to after the last one, and is gone
// before static destruction begins (Qt must not be torn down after its own globals).
class TQtEnvironment : public ::testing::Environment {
public:
    void SetUp() override { FApp = std::make_unique<QApplication>(FArgc, FArgv); }
    void TearDown() override { FApp.reset(); }
    QApplication& App() { return *FApp; }

private:
    int FArgc = 1;
    char FName[16] = "dialog_tests";
    char* FArgv[2] = {FName, nullptr};
    std::unique_ptr<QApplication> FApp;
};

TQtEnvironment* const QtEnvironment =
    static_cast<TQtEnvironment*>(::testing::AddGlobalTestEnvironment(new TQtEnvironment));

} // namespace

QApplication& TestApp() {
    return QtEnvironment->App();
}

void DialogTest::SetUp() {
    TestApp();
    ASSERT_TRUE(Dir.isValid());
    // Nothing may come from the developer's home: the registry stand-in lives there.
    qputenv("HOME", Dir.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", Dir.filePath(QStringLiteral("config")).toLocal8Bit());
    QDir().mkpath(BuilderPath());
    // The settings as the program entry leaves them when the saver has no settings file yet.
    SetExecutablePath(SaverPath());
    LoadSettings();
    ASSERT_EQ(SettingsFileName, SettingsPath());
    BuilderFolder = BuilderPath(); // the registry stand-in is empty here
}

void DialogTest::TearDown() {
    Form.reset();
    Settings = TSaverSetting{};
}

void DialogTest::WriteFile(const QString& path, const QByteArray& bytes) const {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

QByteArray DialogTest::ReadFile(const QString& path) const {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

void DialogTest::LoadSettingsFile(const QByteArray& bytes) {
    WriteFile(SettingsPath(), bytes);
    SetExecutablePath(SaverPath());
    LoadSettings();
    ASSERT_EQ(SettingsFileName, SettingsPath());
    BuilderFolder = BuilderPath(); // the registry stand-in is empty here
}

void DialogTest::ShowDialog() {
    Form = std::make_unique<TDistributeConfigForm>();
    Form->SetUrlOpener([this](const QUrl& url) {
        Opened.append(url);
        return true;
    });
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
}

void DialogTest::ClickCheck(const char* name) const {
    QCheckBox* check = Check(name);
    ASSERT_TRUE(check->isVisible()) << name << " must be on the shown page";
    QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(6, check->height() / 2));
}

void DialogTest::ClickOK() const {
    QPushButton* ok = Find<QPushButton>("_BtnOK");
    QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center());
}

QStringList DialogTest::VisibleTabs() const {
    auto* pages = Find<QTabWidget>("PageControl1");
    QStringList tabs;
    for (int i = 0; i < pages->count(); ++i)
        if (pages->isTabVisible(i)) tabs << pages->tabText(i);
    return tabs;
}
