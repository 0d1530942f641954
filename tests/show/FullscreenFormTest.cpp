// The full-screen show on the offscreen platform: the input filter's table, the mouse-move
// countdown, the password rule, the cursor and the closing steps.
#include "music/MPEGPlay.h"
#include "music/MusicPlaylist.h"
#include "platform/SaverCursor.h"
#include "platform/Timer.h"
#include "settings/SaverSettings.h"
#include "show/FullscreenFormP.h"
#include "show/ScreenShow.h"
#include "support/TestSupport.h"
#include "transition/Orvelscreen.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>
#include <type_traits>

// Input the stand-in password module "types into its dialog": sent to the window the test
// names, through the application's delivery, so the show's input filter sees it.
QWindow* gPasswordDialogTarget = nullptr;
// C linkage and default visibility keep this name unmangled and exported from the test program, so
// code loaded at run time can look it up by that name. It returns at once while no target window
// is set, so it does nothing in any test but the one that sets the target.
extern "C" __attribute__((visibility("default"))) void TestPasswordDialogInput() {
    if (!gPasswordDialogTarget) return;
    // Eight moves and then a key press. That is more moves than the countdown of six seen in the
    // tests below, so if input during a check were counted, a second check would start and the log
    // would show it.
    for (int i = 0; i < 8; ++i) {
        QMouseEvent move(QEvent::MouseMove, QPointF(i, 1), QPointF(i, 1), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        // sendEvent delivers at once through the application's notify, so the show's input filter
        // sees each move before this call returns.
        QCoreApplication::sendEvent(gPasswordDialogTarget, &move);
    }
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QCoreApplication::sendEvent(gPasswordDialogTarget, &key);
}

// The show holds the picture component and the MP3 player in one program: both headers
// compile in one unit, and each event is called with its own sender.
static_assert(std::is_invocable_v<decltype(TCustomOrvelscreen::OnComplete), TCustomOrvelscreen*>);
// The event is checked to be callable with a plain QObject sender, unlike the picture component's
// event, which takes its own type.
static_assert(std::is_invocable_v<decltype(TMPEGPlayer::OnPlayEnd), QObject*>);

namespace {

// Environment variables for one test, put back afterwards.
class TScopedEnv {
public:
    // Only the first Set of a name saves its value, so setting the same variable twice in one test
    // still restores the value from before the test.
    void Set(const char* name, const QByteArray& value) {
        if (!FSaved.contains(name)) FSaved.insert(name, qgetenv(name));
        qputenv(name, value);
    }
    ~TScopedEnv() {
        for (auto it = FSaved.begin(); it != FSaved.end(); ++it) {
            // A null saved value means the variable was unset before the test. It is removed again
            // rather than set to an empty string.
            if (it.value().isNull())
                qunsetenv(it.key().constData());
            else
                qputenv(it.key().constData(), it.value());
        }
    }

private:
    // Maps each variable name to its value before the first Set in this test.
    QMap<QByteArray, QByteArray> FSaved;
};

// Each test gets its own config home and system folder inside a fresh temporary folder. The global
// Settings start from defaults in every test.
class FullscreenFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestApplication();
        ASSERT_TRUE(Home.isValid());
        // The registry file at imagesaver/registry.ini and the module at system/libpassword.so are
        // written below these two folders by the helpers further down.
        Env.Set("XDG_CONFIG_HOME", QFile::encodeName(Home.path()));
        Env.Set("IMAGESAVER_SYSTEM_DIR", QFile::encodeName(Home.filePath("system")));
        QDir(Home.path()).mkpath("system");
        QDir(Home.path()).mkpath("imagesaver");
        // Settings is shared by every form, so it is reset here to keep one test's choices from
        // leaking into the next. MouseMove is switched on so that moves can end the show unless a
        // test turns it off.
        Settings = TSaverSetting{};
        Settings.MouseMove = true;
    }
    void TearDown() override {
        // The cursor is restored even when a test fails while the show still hides it, so later
        // tests start with a visible cursor.
        Settings = TSaverSetting{};
        RestoreCursor();
    }

    std::unique_ptr<TFullscreenForm> ShowForm() {
        auto form = std::make_unique<TFullscreenForm>();
        // The window is 64 by 48. Every point the tests move to, up to (40, 30), lies inside it.
        form->resize(64, 48);
        form->show();
        EXPECT_TRUE(form->isVisible());
        return form;
    }

    void WriteRegistry(const QByteArray& text) {
        QFile f(Home.filePath("imagesaver/registry.ini"));
        // Truncate makes a shorter text replace a longer one completely.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    void InstallModule(const char* built) {
        const QString target = Home.filePath("system/libpassword.so");
        // The old copy is removed first because QFile::copy does not overwrite an existing file.
        QFile::remove(target);
        ASSERT_TRUE(QFile::copy(QString::fromUtf8(built), target));
    }

    QTemporaryDir Home;
    TScopedEnv Env;
};

QKeyEvent KeyDown() {
    return QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
}
QMouseEvent ButtonDown(Qt::MouseButton b) {
    return QMouseEvent(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), b, b,
                       Qt::NoModifier);
}
QMouseEvent Move(int x) {
    return QMouseEvent(QEvent::MouseMove, QPointF(x, 5), QPointF(x, 5), Qt::NoButton, Qt::NoButton,
                       Qt::NoModifier);
}

// Each row resets Settings, shows a fresh form and hands one event straight to the filter. Closing
// is judged by the form no longer being visible, and handled by the filter's out flag.
TEST_F(FullscreenFormTest, InputTable) {
    struct Row {
        const char* name;
        std::function<QEvent*()> event;
        std::function<void(TSaverSetting&)> settings;
        bool closes;
        bool handled;
    };
    const Row rows[] = {
        {"key, KeyboardPress on", [] { return new QKeyEvent(KeyDown()); }, [](auto&) {}, true,
         false},
        {"key, KeyboardPress off", [] { return new QKeyEvent(KeyDown()); },
         [](auto& s) { s.KeyboardPress = false; }, false, false},
        {"key, ShowCursor on", [] { return new QKeyEvent(KeyDown()); },
         [](auto& s) { s.ShowCursor = true; }, true, false},
        {"left button", [] { return new QMouseEvent(ButtonDown(Qt::LeftButton)); }, [](auto&) {},
         true, true},
        {"right button", [] { return new QMouseEvent(ButtonDown(Qt::RightButton)); }, [](auto&) {},
         true, true},
        {"middle button", [] { return new QMouseEvent(ButtonDown(Qt::MiddleButton)); },
         [](auto&) {}, false, false},
        {"left button, ShowCursor on", [] { return new QMouseEvent(ButtonDown(Qt::LeftButton)); },
         [](auto& s) { s.ShowCursor = true; }, false, false},
        {"left button, MousePress off", [] { return new QMouseEvent(ButtonDown(Qt::LeftButton)); },
         [](auto& s) { s.MousePress = false; }, false, false},
        {"screen-saver request", [] { return new QEvent(ScreenSaveRequestEvent()); }, [](auto&) {},
         false, true},
        {"wheel",
         [] {
             return new QWheelEvent(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120),
                                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
         },
         [](auto&) {}, false, false},
    };
    for (const Row& row : rows) {
        Settings = TSaverSetting{};
        row.settings(Settings);
        auto form = ShowForm();
        // The factories return heap events of different types. They are owned here and deleted
        // through QEvent's virtual destructor.
        std::unique_ptr<QEvent> event(row.event());
        bool handled = false;
        // handled starts false for every row, so a true value can only come from this call.
        form->ApplicationEvents1Message(*event, handled);
        EXPECT_EQ(!form->isVisible(), row.closes) << row.name;
        EXPECT_EQ(handled, row.handled) << row.name;
    }
}

// The countdown starts at six and drops by one for each move: six moves reach zero and leave the
// show up. The timer's reset puts it back, six more moves reach zero again, and only the seventh
// move since a reset ends the show, without marking the move as handled.
TEST_F(FullscreenFormTest, TheSeventhMouseMoveBetweenResetsEnds) {
    auto form = ShowForm();
    bool handled = false;
    for (int i = 0; i < 6; ++i) form->ApplicationEvents1Message(Move(i), handled);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(MouseMoveCountdown, 0);
    form->MouseTimerTimer();
    for (int i = 0; i < 6; ++i) form->ApplicationEvents1Message(Move(i), handled);
    EXPECT_TRUE(form->isVisible()) << "six, a reset, six more";
    form->ApplicationEvents1Message(Move(7), handled);
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(handled);
}

TEST_F(FullscreenFormTest, MouseTimerResetsTheCountdownEveryTwoSeconds) {
    auto form = ShowForm();
    // The interval is in milliseconds: 2000 is two seconds.
    EXPECT_EQ(form->MouseTimer->Interval(), 2000);
    EXPECT_TRUE(form->MouseTimer->Running());
}

TEST_F(FullscreenFormTest, MouseMovesNeverEndWithShowCursorOrWithoutMouseMove) {
    // Variant 0 has MouseMove on and ShowCursor on. Variant 1 has MouseMove off and ShowCursor
    // off. Thirty moves are far beyond the seven that would otherwise end the show.
    for (int variant = 0; variant < 2; ++variant) {
        Settings = TSaverSetting{};
        Settings.MouseMove = variant == 1 ? false : true;
        Settings.ShowCursor = variant == 0;
        auto form = ShowForm();
        bool handled = false;
        for (int i = 0; i < 30; ++i) form->ApplicationEvents1Message(Move(i), handled);
        EXPECT_TRUE(form->isVisible()) << variant;
    }
}

// This form is never shown. The countdown, preset to six, survives ten moves and a click
// unchanged, and nothing is marked handled.
TEST_F(FullscreenFormTest, HiddenWindowIgnoresInput) {
    TFullscreenForm form;
    MouseMoveCountdown = 6;
    bool handled = false;
    for (int i = 0; i < 10; ++i) form.ApplicationEvents1Message(Move(i), handled);
    QMouseEvent click = ButtonDown(Qt::LeftButton);
    form.ApplicationEvents1Message(click, handled);
    EXPECT_EQ(MouseMoveCountdown, 6);
    EXPECT_FALSE(handled);
}

// Through the application's real delivery: each move reaches the filter on the window and
// then on the widget, and must count once.
TEST_F(FullscreenFormTest, EachDeliveredMoveCountsOnce) {
    // With keys unable to end the show, only the moves decide here.
    Settings.KeyboardPress = false;
    auto form = ShowForm();
    QWindow* window = form->windowHandle();
    ASSERT_TRUE(window);
    // The points run (3,3), (7,4) and on to (23,8), each different, so every call is a real move.
    // Each move passes the filter twice, yet the countdown drops by exactly one per move and
    // reaches zero after six.
    for (int i = 0; i < 6; ++i) QTest::mouseMove(window, QPoint(3 + 4 * i, 3 + i));
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(MouseMoveCountdown, 0);
    QTest::mouseMove(window, QPoint(40, 30));
    EXPECT_FALSE(form->isVisible());
}

TEST_F(FullscreenFormTest, DeliveredClickIsKeptFromTheWindow) {
    auto form = ShowForm();
    // The spy sits on the widget. A count of zero shows that the filter consumed the press at the
    // window before it reached the widget.
    struct Spy : QObject {
        int presses = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::MouseButtonPress) ++presses;
            return false;
        }
    } spy;
    form->installEventFilter(&spy);
    QTest::mousePress(form->windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(spy.presses, 0);
}

TEST_F(FullscreenFormTest, CursorHiddenDuringTheShowUnlessShowCursor) {
    {
        auto form = ShowForm();
        EXPECT_TRUE(CursorHidden());
        form->close();
        EXPECT_FALSE(CursorHidden());
    }
    Settings.ShowCursor = true;
    auto form = ShowForm();
    EXPECT_FALSE(CursorHidden());
    form->close();
    EXPECT_FALSE(CursorHidden());
}

TEST_F(FullscreenFormTest, ClosingStopsTheSlideshow) {
    auto form = ShowForm();
    ASSERT_TRUE(form->Driver);
    form->close();
    // Closing must stop both the interval timer and the viewer's animation. Otherwise they would
    // keep running on a hidden form.
    EXPECT_FALSE(form->Driver->IntervalTimer->Enabled());
    ASSERT_TRUE(form->Driver->Viewer);
    EXPECT_FALSE(form->Driver->Viewer->Animating());
}

// The screens' first pictures spread over the list: the primary keeps the list's start, every
// index lies in the list, and no two screens start alike while there are pictures enough.
TEST(FirstPictureIndex, ScreensStartApartInTheList) {
    // Zero pictures is included: then every screen must start at index 0.
    for (int screens = 1; screens <= 4; ++screens) {
        for (int pictures = 0; pictures <= 9; ++pictures) {
            QList<int32_t> firsts;
            for (int screen = 0; screen < screens; ++screen)
                firsts << FirstPictureIndex(screen, screens, pictures);
            const auto where = QString("%1 screens, %2 pictures").arg(screens).arg(pictures);
            EXPECT_EQ(firsts.value(0), 0) << where.toStdString();
            for (int32_t first : firsts)
                EXPECT_TRUE(first == 0 || (first > 0 && first < pictures)) << where.toStdString();
            // Distinct starts are only required when there are at least as many pictures as
            // screens. With three screens on two pictures, for example, two screens must share a
            // start.
            if (pictures >= screens) {
                EXPECT_EQ(QSet<int32_t>(firsts.begin(), firsts.end()).size(), screens)
                    << where.toStdString();
            }
        }
    }
    EXPECT_EQ(FirstPictureIndex(1, 2, 2), 1) << "two screens on two pictures: one each";
    // A negative screen, or a screen count of zero, falls back to the list's start.
    EXPECT_EQ(FirstPictureIndex(-1, 2, 5), 0);
    EXPECT_EQ(FirstPictureIndex(1, 0, 5), 0);
}

TEST(NagMessageText, DoubleDollarBreaksLines) {
    EXPECT_EQ(NagMessageText("Thanks$$Bye"), QStringLiteral("Thanks\nBye"));
    // Pairs are replaced from the left: "$$$" becomes a break followed by the one dollar sign left
    // over.
    EXPECT_EQ(NagMessageText("$$$"), QStringLiteral("\n$"));
    EXPECT_EQ(NagMessageText(""), QString());
}

// The closing message is the user's own text: markup in it is shown as typed, and the "$$"
// breaks survive (a rich-text guess would swallow both).
TEST_F(FullscreenFormTest, NagTextIsShownAsPlainTextAfterTheShowHides) {
    Settings.nagText = QStringLiteral("Get <b>more</b> at <a href=\"x\">x</a>$$Bye");
    auto form = ShowForm();
    bool seen = false;
    // Inside the application's own loop, as in the program: closing shows the box, and its
    // closing ends the loop.
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_TRUE(box);
            seen = true;
            EXPECT_FALSE(form->isVisible());
            EXPECT_EQ(box->textFormat(), Qt::PlainText);
            EXPECT_EQ(box->text(), QStringLiteral("Get <b>more</b> at <a href=\"x\">x</a>\nBye"));
            EXPECT_EQ(box->icon(), QMessageBox::Information);
            EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
            box->accept();
        });
        form->close();
    });
    QTimer guard; // no box: the loop ends anyway; gone with the test, so it cannot fire later
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(5000);
    // A result of 0 means the loop ended on its own after the box was accepted, not through the
    // guard's exit(1).
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(seen);
}

// Each row removes the registry, the module and the log, then writes only what the row names. A
// log file appearing is taken as proof that the module was asked.
TEST_F(FullscreenFormTest, PasswordRule) {
    struct Row {
        const char* name;
        QByteArray registry; // empty: no registry file
        const char* module;  // nullptr: none installed
        QByteArray answer;
        bool allowed;
        bool asked;
    };
    // The registry text that turns the password on. The rows that reach the module all use it.
    const QByteArray on = "[Control Panel\\desktop]\nScreenSaveUsePassword=1\n";
    const Row rows[] = {
        {"no registry", "", TEST_PASSWORD_MODULE, "0", true, false},
        {"no key", "[Other]\nx=1\n", TEST_PASSWORD_MODULE, "0", true, false},
        {"no value", "[Control Panel\\desktop]\nWallpaper=x\n", TEST_PASSWORD_MODULE, "0", true,
         false},
        {"value 0", "[control panel\\Desktop]\nScreenSaveUsePassword=0\n", TEST_PASSWORD_MODULE,
         "0", true, false},
        {"value not a number", "[Control Panel\\desktop]\nScreenSaveUsePassword=yes\n",
         TEST_PASSWORD_MODULE, "0", true, false},
        {"no module", on, nullptr, "0", true, false},
        {"module without export", on, TEST_NO_PASSWORD_EXPORT, "0", true, false},
        {"refused", on, TEST_PASSWORD_MODULE, "0", false, true},
        {"accepted", on, TEST_PASSWORD_MODULE, "1", true, true},
    };
    const QString log = Home.filePath("password.log");
    Env.Set("TEST_PASSWORD_LOG", QFile::encodeName(log));
    for (const Row& row : rows) {
        QFile::remove(Home.filePath("imagesaver/registry.ini"));
        QFile::remove(Home.filePath("system/libpassword.so"));
        QFile::remove(log);
        // An empty registry text writes no file at all, which is the "no registry" case.
        if (!row.registry.isEmpty()) WriteRegistry(row.registry);
        if (row.module) InstallModule(row.module);
        Env.Set("TEST_PASSWORD_ANSWER", row.answer);
        EXPECT_EQ(TFullscreenForm::VerifySaverPassword(77, false), row.allowed) << row.name;
        EXPECT_EQ(QFile::exists(log), row.asked) << row.name;
    }
}

TEST_F(FullscreenFormTest, InputDuringThePasswordCheckStartsNoSecondCheck) {
    WriteRegistry("[Control Panel\\desktop]\nScreenSaveUsePassword=1\n");
    InstallModule(TEST_PASSWORD_MODULE);
    Env.Set("TEST_PASSWORD_ANSWER", "0");
    const QString log = Home.filePath("password.log");
    Env.Set("TEST_PASSWORD_LOG", QFile::encodeName(log));
    auto form = ShowForm();
    // The target is set only for this one key press. Input sent while the check runs goes to this
    // form's window and through the filter.
    gPasswordDialogTarget = form->windowHandle();
    QKeyEvent key = KeyDown();
    bool handled = false;
    form->ApplicationEvents1Message(key, handled);
    gPasswordDialogTarget = nullptr;
    EXPECT_TRUE(form->isVisible());
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Each check appends one line to the log, so one line means the input during the check started
    // no second one.
    EXPECT_EQ(f.readAll().count('\n'), 1) << "one check for one key";
}

TEST_F(FullscreenFormTest, RefusedPasswordKeepsTheShowWithAFreshCountdown) {
    WriteRegistry("[Control Panel\\desktop]\nScreenSaveUsePassword=1\n");
    InstallModule(TEST_PASSWORD_MODULE);
    Env.Set("TEST_PASSWORD_ANSWER", "0");
    auto form = ShowForm();
    bool handled = false;
    // The seventh move starts a check. The answer "0" refuses it, so the show stays, the countdown
    // is back at six and the cursor is hidden again.
    for (int i = 0; i < 7; ++i) form->ApplicationEvents1Message(Move(i), handled);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(MouseMoveCountdown, 6);
    EXPECT_TRUE(CursorHidden()) << "the cursor is hidden again after the check";
    Env.Set("TEST_PASSWORD_ANSWER", "1");
    // Six moves bring the fresh countdown to zero. The next move checks again, is accepted with
    // "1", and closes the show.
    for (int i = 0; i < 6; ++i) form->ApplicationEvents1Message(Move(i), handled);
    EXPECT_TRUE(form->isVisible()) << "seven more moves are needed";
    form->ApplicationEvents1Message(Move(9), handled);
    EXPECT_FALSE(form->isVisible());
}

// Players that record what the playlist asks of them. Stopping reports the end of the piece
// at once, as a real player's abort notice does.
class TRecordingPlayers : public TPiecePlayers {
public:
    QStringList Calls;
    // Every play request is recorded in order and reported as started.
    TPieceStart PlayMp3(const QString& f) override { return Played("PlayMp3 ", f); }
    TPieceStart PlayMci(const QString& f) override { return Played("PlayMci ", f); }
    void StopMp3() override { Stopped("StopMp3"); }
    void StopMci() override { Stopped("StopMci"); }

private:
    TPieceStart Played(const QString& what, const QString& f) {
        // Only the file name is kept, so the expected strings do not depend on the temporary
        // folder's path.
        Calls << what + QFileInfo(f).fileName();
        return TPieceStart::Started;
    }
    void Stopped(const QString& what) {
        // Records how many pieces the playlist still holds when the stop arrives.
        Calls << QStringLiteral("%1 (%2 left)")
                     .arg(what)
                     .arg(MusicSet.Pieces ? MusicSet.Pieces->size() : 0);
        // The end notice is sent inside the stop call, so the playlist's handling of an ended
        // piece runs before the stop returns.
        PieceEnded(nullptr);
    }
};

TEST_F(FullscreenFormTest, MusicStartsWithTheShowAndStopsAfterThePlaylistIsEmptied) {
    TRecordingPlayers players;
    SetPiecePlayers(&players);
    for (const char* name : {"a.mp3", "b.ogg"}) {
        QFile f(Home.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    struct Row {
        const char* name;
        bool play;
        QStringList list;
        QStringList onShow;
    };
    const QStringList both = {Home.filePath("a.mp3"), Home.filePath("b.ogg")};
    // With music on, both players are stopped first while the playlist is still empty. Then the
    // first piece plays through PlayMp3, since RandomMusic is off and order is kept.
    const Row rows[] = {
        {"music on", true, both, {"StopMp3 (0 left)", "StopMci (0 left)", "PlayMp3 a.mp3"}},
        {"music off", false, both, {}},
        {"empty list", true, {}, {}},
    };
    for (const Row& row : rows) {
        // Each row starts from an empty playlist, so pieces from the previous row cannot carry
        // over.
        ClearPlaylist();
        Settings.PlayMusic = row.play;
        Settings.MusicList = row.list;
        Settings.RandomMusic = false;
        players.Calls.clear();
        auto form = ShowForm();
        EXPECT_EQ(players.Calls, row.onShow) << row.name;
        players.Calls.clear();
        form->close();
        // Every row ends with both stops seeing zero pieces. The list is emptied before the stop,
        // so the stop's end notice starts nothing new.
        EXPECT_EQ(players.Calls, (QStringList{"StopMp3 (0 left)", "StopMci (0 left)"}))
            << row.name << ": emptied first, so the stop's end notice plays nothing more";
    }
    // The players object is local to this test. Clearing the pointer keeps later code from calling
    // into it after it is gone.
    SetPiecePlayers(nullptr);
}

} // namespace
