// The maker on an X server of the test's own, driven as a user drives it: pictures and music
// dropped from a file manager, options clicked, Save As typed into the file dialog, then
// "Full screen" runs the saved saver. The saved folder is read back by `imagesaver-tool
// inspect` started from another working folder.
#include "maker/MakerPages.h"
#include "maker/MakerWindow.h"
#include "maker/SaverFolderWriter.h"
#include "support/TestSupport.h"
#include "support/Xvfb.h"
#include "platform/ProfileFile.h"
#include "settings/SaverSettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListView>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>

void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

const QSize kScreen(1280, 800);

QStringList Strings(const QJsonValue& value) {
    QStringList list;
    for (const QJsonValue& v : value.toArray()) list << v.toString();
    return list;
}

// Drops files on a view as a file manager does: enter, move, drop at its centre.
void DropFiles(QAbstractItemView* view, const QStringList& files) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& f : files) urls << QUrl::fromLocalFile(f);
    data.setUrls(urls);
    QWidget* target = view->viewport();
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

// Answers the modal windows a step opens while it lives, so that the step returns. The save
// dialog is answered as a user does: once it has the keyboard, `path` is typed into its focused
// field and its accept button clicked (a Return could go to the completer's list instead).
// Keys sent to the field before the dialog is the active window make QFileDialog keep every
// folder the typed path passes through selected; its button then reads "Open" and enters the
// last of them instead of saving, and the dialog stays open. Any other modal window, and a save
// dialog still open after `timeoutMs` (never active, or not closed by the click), fail the test
// and are closed.
class TModalAnswer {
public:
    TModalAnswer(QString path, int timeoutMs) : Path(std::move(path)), TimeoutMs(timeoutMs) {
        QObject::connect(&Poll, &QTimer::timeout, [this] { Look(); });
        Poll.start(50);
        Since.start();
    }
    bool Answered() const { return Typed; }

private:
    void Look();
    void Answer(QFileDialog* dialog);

    const QString Path;
    const int TimeoutMs;
    QTimer Poll;
    QElapsedTimer Since;
    bool Typed = false;
    QString Clicked; // the text of the button clicked
};

void TModalAnswer::Look() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    if (!dialog) {
        const auto* box = qobject_cast<QMessageBox*>(modal);
        ADD_FAILURE() << "a modal window nobody answers: " << modal->windowTitle().toStdString()
                      << ": " << (box ? box->text() : QString()).toStdString();
        if (auto* other = qobject_cast<QDialog*>(modal))
            other->reject();
        else
            modal->close();
        return;
    }
    if (Since.elapsed() > TimeoutMs) {
        ADD_FAILURE() << "the save dialog is still open after " << TimeoutMs << " ms ("
                      << (Answered() ? "its button read \"" + Clicked.toStdString() + '"'
                                     : "never active")
                      << "); it has "
                      << dialog->selectedFiles().join(QStringLiteral(", ")).toStdString()
                      << " selected";
        dialog->reject();
        return;
    }
    QWidget* field = dialog->focusWidget();
    if (Answered() || !dialog->isActiveWindow() || !field || !field->hasFocus()) return;
    Answer(dialog);
}

void TModalAnswer::Answer(QFileDialog* dialog) {
    Typed = true;
    QWidget* field = dialog->focusWidget();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, Path);
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        if (button->isDefault()) {
            Clicked = button->text();
            QTest::mouseClick(button, Qt::LeftButton);
            break;
        }
}

// Clicks a check box on its box (a form stretches the widget well past its label).
void ClickBox(QCheckBox* box) {
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(6, box->height() / 2));
}

// Whether a process still runs (it is no child of ours: Full screen starts it detached).
bool Alive(qint64 pid) {
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

// The keyboard alone: keys go to the focused widget (else the active window), as a user's do.
// A window closed a moment ago may leave none active until the server's focus arrives.
QWidget* KeyTarget() {
    const auto target = [] {
        QWidget* focused = QApplication::focusWidget();
        return focused ? focused : QApplication::activeWindow();
    };
    QTest::qWaitFor([&] { return target() != nullptr; }, 10000);
    EXPECT_NE(target(), nullptr) << "no window has the keyboard";
    return target();
}
void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    if (QWidget* target = KeyTarget()) QTest::keyClick(target, key, modifiers);
}
void Type(const QString& text) {
    if (QWidget* target = KeyTarget()) QTest::keyClicks(target, text);
}
// Presses Tab until the focused widget is the one wanted; false when a few rounds of the
// window's controls never reach it.
bool TabTo(const std::function<bool(QWidget*)>& wanted) {
    for (int presses = 0; presses < 600; ++presses) {
        QWidget* focused = QApplication::focusWidget();
        if (focused && wanted(focused)) return true;
        Press(Qt::Key_Tab);
    }
    return false;
}
bool TabToName(const QString& objectName) {
    return TabTo([&](QWidget* w) { return w->objectName() == objectName; });
}
bool TabToDefaultButton() {
    return TabTo([](QWidget* w) {
        auto* button = qobject_cast<QPushButton*>(w);
        return button && button->isDefault();
    });
}

// Runs `steps` once on the first file dialog that comes up active with a focused field while
// it lives; any other modal window fails the test and is closed.
class TKeyboardDialog {
public:
    explicit TKeyboardDialog(std::function<void(QFileDialog*)> steps) : FSteps(std::move(steps)) {
        QObject::connect(&FPoll, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (FDone || !modal || !modal->isVisible()) return;
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (!dialog) {
                ADD_FAILURE() << "an unexpected window: " << modal->windowTitle().toStdString();
                modal->close();
                return;
            }
            if (!dialog->isActiveWindow() || !dialog->focusWidget()) return;
            FDone = true;
            FSteps(dialog);
        });
        FPoll.start(50);
    }
    bool Done() const { return FDone; }

private:
    std::function<void(QFileDialog*)> FSteps;
    QTimer FPoll;
    bool FDone = false;
};

class MakerOnScreen : public ::testing::Test {
protected:
    // The one application of this program runs on the test's server.
    static void SetUpTestSuite() { Server = StartApplicationServer(kScreen); }
    static void TearDownTestSuite() {
        delete Server;
        Server = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(Server->Started()) << Server->Error().toStdString(); }

    static TXvfb* Server;
    QTemporaryDir Dir;
};
TXvfb* MakerOnScreen::Server = nullptr;

TEST_F(MakerOnScreen, SaverMadeFromThreePicturesAndAnMp3ShowsItsFirstPicture) {
    // The maker's recent list and the saver's registry stand-in stay in the test's folders.
    const TEnv home("HOME", QFile::encodeName(Dir.filePath(QStringLiteral("home"))));
    const TEnv config("XDG_CONFIG_HOME", QFile::encodeName(Dir.filePath(QStringLiteral("cfg"))));
    SetDefaultProgramFolder(BuildDir());
    // The first picture is plain red, so the screen shows when it is up; Qt writes no GIF, so
    // the second is one of the demo's.
    const QColor red(255, 0, 0);
    const QString photos = Dir.filePath(QStringLiteral("photos/"));
    QDir().mkpath(photos);
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(red);
    ASSERT_TRUE(image.save(photos + QStringLiteral("red.jpg"), "JPG", 100));
    ASSERT_TRUE(QFile::copy(TestDataDir() + QStringLiteral("/../../samples/demo/03-dunes.gif"),
                            photos + QStringLiteral("dunes.gif")));
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(photos + QStringLiteral("blue.bmp")));
    const QStringList pictures{photos + QStringLiteral("red.jpg"),
                               photos + QStringLiteral("dunes.gif"),
                               photos + QStringLiteral("blue.bmp")};
    const QString mp3 = TestDataDir() + QStringLiteral("/tone-1s.mp3");

    TMakerWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 30000));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 30000));
    DropFiles(window.PicturesPage()->View(), pictures);
    window.Pages()->setCurrentWidget(window.MusicPage());
    auto* musicView = window.MusicPage()->findChild<QListView*>(QStringLiteral("music"));
    ASSERT_NE(musicView, nullptr);
    DropFiles(musicView, {mp3});
    auto* playMusic = window.MusicPage()->findChild<QCheckBox*>(QStringLiteral("PlayMusic"));
    ASSERT_NE(playMusic, nullptr);
    ClickBox(playMusic);                // a quiet show on a shared machine
    window.Pages()->setCurrentIndex(2); // Show
    auto* random =
        window.Pages()->currentWidget()->findChild<QCheckBox*>(QStringLiteral("RandomImage"));
    ASSERT_NE(random, nullptr);
    ASSERT_TRUE(random->isChecked());
    ClickBox(random);
    ASSERT_FALSE(window.Document()->Values().RandomImage);
    ASSERT_FALSE(window.Document()->Values().PlayMusic);

    const QString folder = Dir.filePath(QStringLiteral("Evening"));
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        const TModalAnswer answer(folder + QStringLiteral("/Evening.002"), 60000);
        QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
        ASSERT_TRUE(answer.Answered()) << "no save dialog came up";
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.isWindowModified(); }, 60000));
    ASSERT_EQ(window.Document()->SettingsPath(), folder + QStringLiteral("/Evening.002"));

    const QString elsewhere = Dir.filePath(QStringLiteral("elsewhere"));
    QDir().mkpath(elsewhere);
    const TToolRun run = RunImagesaverTool(
        QStringLiteral("inspect"), {folder + QStringLiteral("/Evening"), QStringLiteral("--json")},
        {}, elsewhere);
    ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
    const QJsonObject saved = QJsonDocument::fromJson(run.Out.toUtf8()).object();
    const QString copies = folder + QStringLiteral("/pictures/");
    EXPECT_EQ(Strings(saved[QStringLiteral("PictureList")]),
              (QStringList{copies + QStringLiteral("red.jpg"), copies + QStringLiteral("dunes.gif"),
                           copies + QStringLiteral("blue.bmp")}));
    EXPECT_EQ(Strings(saved[QStringLiteral("MusicList")]),
              QStringList{folder + QStringLiteral("/music/tone-1s.mp3")});
    EXPECT_TRUE(saved[QStringLiteral("DroppedEntries")].toArray().isEmpty());

    auto* fullScreen = window.findChild<QPushButton*>(QStringLiteral("fullScreen"));
    ASSERT_NE(fullScreen, nullptr);
    QTest::mouseClick(fullScreen, Qt::LeftButton);
    const qint64 pid = window.FullScreenPid();
    ASSERT_GT(pid, 0) << window.Messages()->toPlainText().toStdString();
    const QRect middle(QPoint(0, 0), kScreen);
    const bool shown = QTest::qWaitFor(
        [&] { return ColourShare(Server->Screenshot(), middle, red, 24) > 0.05; }, 60000);
    const QImage screen = Server->Screenshot();
    ::kill(pid_t(pid), SIGTERM);
    EXPECT_TRUE(WaitUntil([&] { return !Alive(pid); }, 30000));
    if (Alive(pid)) ::kill(pid_t(pid), SIGKILL);
    EXPECT_TRUE(shown) << "the first picture never covered the screen";
    // The show covers the screen: the maker's window is hidden behind it.
    EXPECT_GT(ColourShare(screen, middle, red, 24) +
                  ColourShare(screen, middle, QColor(0, 0, 0), 8),
              0.95);
}

} // namespace

namespace {

// A whole making session by keyboard alone: a new saver, a folder of folders added through
// the dialog by its typed path with "Include subfolders" ticked, an option set, saved.
TEST_F(MakerOnScreen, WholeSessionByKeyboardAlone) {
    const TEnv home("HOME", QFile::encodeName(Dir.filePath(QStringLiteral("home"))));
    const TEnv config("XDG_CONFIG_HOME", QFile::encodeName(Dir.filePath(QStringLiteral("cfg"))));
    SetDefaultProgramFolder(BuildDir());
    const QString library = Dir.filePath(QStringLiteral("Library"));
    for (const char* name : {"2023/a.jpg", "2024/b.jpg"}) {
        const QString path = library + u'/' + QLatin1String(name);
        QDir().mkpath(QFileInfo(path).path());
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::green);
        ASSERT_TRUE(image.save(path, "JPG"));
    }
    const QString folder = Dir.filePath(QStringLiteral("Keys"));
    ASSERT_TRUE(QDir().mkpath(folder));

    TMakerWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 30000));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 30000));
    Press(Qt::Key_N, Qt::ControlModifier); // a new saver

    ASSERT_TRUE(TabToName(QStringLiteral("addFolder")));
    {
        const TKeyboardDialog add([&](QFileDialog*) {
            Press(Qt::Key_A, Qt::ControlModifier);
            Type(library);
            EXPECT_TRUE(TabToName(QStringLiteral("includeSubfolders")));
            Press(Qt::Key_Space);
            EXPECT_TRUE(TabToDefaultButton());
            Press(Qt::Key_Space);
        });
        Press(Qt::Key_Space);
        ASSERT_TRUE(QTest::qWaitFor([&] { return add.Done(); }, 30000)) << "no folder dialog";
    }
    ASSERT_EQ(window.Document()->Pictures().size(), 1)
        << window.Messages()->toPlainText().toStdString();
    // Xvfb runs no window manager to give the keyboard back once the dialog is gone.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 30000));

    // Ctrl+Tab to the Show page, then the interval.
    Press(Qt::Key_Tab, Qt::ControlModifier);
    Press(Qt::Key_Tab, Qt::ControlModifier);
    ASSERT_EQ(window.Pages()->currentIndex(), 2);
    ASSERT_TRUE(TabToName(QStringLiteral("ImageInterval")));
    Press(Qt::Key_A, Qt::ControlModifier);
    Type(QStringLiteral("7"));

    {
        const TKeyboardDialog save([&](QFileDialog*) {
            Press(Qt::Key_A, Qt::ControlModifier);
            Type(folder + QStringLiteral("/Keys.002"));
            EXPECT_TRUE(TabToDefaultButton());
            Press(Qt::Key_Space);
        });
        Press(Qt::Key_S, Qt::ControlModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return save.Done(); }, 30000)) << "no save dialog";
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.isWindowModified(); }, 60000));

    const TProfileFile saved(folder + QStringLiteral("/Keys.002"));
    EXPECT_EQ(saved.ReadString(QStringLiteral("Set"), QStringLiteral("ImageInterval"), {}),
              QStringLiteral("7"));
    EXPECT_EQ(saved.ReadString(QStringLiteral("imagesaver"), QStringLiteral("Subfolders"), {}),
              QStringLiteral("1"));
    EXPECT_EQ(saved.ReadSection(QStringLiteral("Pictures")),
              QStringList{QStringLiteral("pictures\\Library\\")});
    SetExecutablePath(folder + QStringLiteral("/Keys"));
    LoadSettings();
    SetExecutablePath(QString());
    const QString copies = folder + QStringLiteral("/pictures/Library/");
    EXPECT_EQ(Settings.PictureList, (QStringList{copies + QStringLiteral("2023/a.jpg"),
                                                 copies + QStringLiteral("2024/b.jpg")}));
}

} // namespace
