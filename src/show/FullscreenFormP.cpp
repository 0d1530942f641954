#include "show/FullscreenFormP.h"

#include "music/MusicPlaylist.h"
#include "platform/Random.h"
#include "platform/Registry.h"
#include "platform/SaverCursor.h"
#include "platform/SaverSystem.h"
#include "platform/SystemFolder.h"
#include "platform/TerminationSignal.h"
#include "platform/Timer.h"
#include "settings/SaverSettings.h"
#include "show/ScreenShow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>

int32_t MouseMoveCountdown = 6;

namespace {

constexpr int32_t kMouseMovesTolerated = 6;
constexpr int kMouseTimerInterval = 2000; // ms

// The input filter's table: which message, under which setting, does what, and whether the
// message is then kept from the window.
enum class TInputAction { None, TryClose, CountMouseMove };

struct TInputRule {
    bool (*Matches)(const QEvent&);
    bool (*Applies)(const TSaverSetting&);
    TInputAction Action;
    bool SetsHandled;
};

bool IsKeyDown(const QEvent& e) {
    return e.type() == QEvent::KeyPress;
}
bool IsScreenSaveRequest(const QEvent& e) {
    return e.type() == ScreenSaveRequestEvent();
}
bool IsMouseMove(const QEvent& e) {
    return e.type() == QEvent::MouseMove;
}
bool IsLeftOrRightDown(const QEvent& e) {
    if (e.type() != QEvent::MouseButtonPress) return false;
    const Qt::MouseButton b = static_cast<const QMouseEvent&>(e).button();
    return b == Qt::LeftButton || b == Qt::RightButton;
}

bool Always(const TSaverSetting&) {
    return true;
}
bool KeyboardEnds(const TSaverSetting& s) {
    return s.KeyboardPress;
}
bool MouseMoveEnds(const TSaverSetting& s) {
    return !s.ShowCursor && s.MouseMove;
}
bool MousePressEnds(const TSaverSetting& s) {
    return !s.ShowCursor && s.MousePress;
}

const TInputRule kInputRules[] = {
    {IsKeyDown, KeyboardEnds, TInputAction::TryClose, false},
    {IsScreenSaveRequest, Always, TInputAction::None, true},
    {IsMouseMove, MouseMoveEnds, TInputAction::CountMouseMove, false},
    {IsLeftOrRightDown, MousePressEnds, TInputAction::TryClose, true},
};

// Input events reach the filter twice: first on the QWindow, then on the widget the window
// hands them to. Only the first counts, so each key, move or click is seen once.
bool IsFirstDelivery(const QObject* watched, const QEvent& e) {
    if (IsScreenSaveRequest(e)) return true;
    return watched && watched->isWindowType();
}

// Puts a shown window exactly over a screen: over the server's own rectangle of its monitor
// where the server has one (Qt's may be stale), else over Qt's.
void PlaceOver(QWidget* window, QScreen* screen) {
    if (window->screen() != screen) window->setScreen(screen);
    const std::optional<QRect> native = X11MonitorRect(screen->name());
    if (native && PlaceX11Window(window, *native)) return;
    if (window->geometry() != screen->geometry()) window->setGeometry(screen->geometry());
}

} // namespace

QEvent::Type ScreenSaveRequestEvent() {
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

QString NagMessageText(const QString& nagText) {
    QString text = nagText;
    return text.replace(QStringLiteral("$$"), QStringLiteral("\n"));
}

TFullscreenForm::TFullscreenForm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setWindowTitle(QStringLiteral("Screen Show"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);
    MouseTimer = new TTimer(this);
    MouseTimer->SetInterval(kMouseTimerInterval);
    MouseTimer->OnTimer = [this] { MouseTimerTimer(); };
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
    InstallTerminationHandler([this] { Terminate(); });
    FormCreate();
}

TFullscreenForm::~TFullscreenForm() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
    InstallTerminationHandler(nullptr);
}

void TFullscreenForm::ShowOnScreen() {
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary) setGeometry(primary->geometry());
    showFullScreen();
    FFollowSoon.setSingleShot(true);
    FFollowSoon.setInterval(0);
    connect(&FFollowSoon, &QTimer::timeout, this, &TFullscreenForm::FollowScreens);
    auto followSoon = [this] { FFollowSoon.start(); };
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::screenAdded, this, followSoon);
        connect(app, &QGuiApplication::primaryScreenChanged, this, followSoon);
        // The screen is still listed while its removal is announced: its cover goes at once
        // (before the platform moves it elsewhere), the rest follows once it has gone.
        connect(app, &QGuiApplication::screenRemoved, this, [this](QScreen* screen) {
            UncoverScreen(screen);
            FFollowSoon.start();
        });
    }
    FMonitorWatch = std::make_unique<TMonitorWatch>(followSoon);
    FollowScreens();
}

// The other screens would go on showing the desktop, whose windows would take the input
// there.
void TFullscreenForm::FollowScreens() {
    if (FClosed) return;
    QScreen* primary = QGuiApplication::primaryScreen();
    const QList<QScreen*> screens = QGuiApplication::screens();
    QList<const QScreen*> covered;
    for (qsizetype i = Covers.size() - 1; i >= 0; --i) {
        TScreenCover* cover = Covers[i];
        const QScreen* screen = cover ? cover->Screen() : nullptr;
        const bool wanted =
            screen && screen != primary && screens.contains(screen) && !covered.contains(screen);
        if (wanted) {
            covered << screen;
            continue;
        }
        Covers.removeAt(i);
        Discard(cover);
    }
    if (primary) PlaceOver(this, primary);
    for (QScreen* screen : screens) {
        connect(screen, &QScreen::geometryChanged, &FFollowSoon, qOverload<>(&QTimer::start),
                Qt::UniqueConnection);
        if (screen != primary && !covered.contains(screen)) CoverScreen(screen);
    }
    for (const QPointer<TScreenCover>& cover : Covers)
        if (cover && cover->Screen()) PlaceOver(cover, cover->Screen());
}

void TFullscreenForm::CoverScreen(QScreen* screen) {
    TScreenCover* cover = nullptr;
    if (Settings.AllScreens) {
        const QList<QScreen*> screens = QGuiApplication::screens();
        cover = new TScreenShow(this, screen, Settings.BackgroundColor,
                                FirstPictureIndex(int(screens.indexOf(screen)), int(screens.size()),
                                                  int(Settings.PictureList.size())));
    } else {
        cover = new TScreenCover(this, screen, Settings.BackgroundColor);
    }
    Covers.append(cover);
    cover->ShowOnScreen();
}

// Called before the platform moves the screen's windows elsewhere: its cover goes with it.
void TFullscreenForm::UncoverScreen(const QScreen* screen) {
    for (qsizetype i = Covers.size() - 1; i >= 0; --i) {
        TScreenCover* cover = Covers[i];
        if (cover && cover->Screen() != screen) continue;
        Covers.removeAt(i);
        Discard(cover);
    }
}

void TFullscreenForm::Discard(TScreenCover* cover) {
    if (!cover) return;
    cover->Stop();
    delete cover;
}

void TFullscreenForm::FormCreate() {
    Randomize();
    MouseMoveCountdown = kMouseMovesTolerated;
}

void TFullscreenForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (FShown) return;
    FShown = true;
    FormShow();
}

void TFullscreenForm::FormShow() {
    HideApplicationTopWindow();
    SetSaverRunning(true, !Settings.ShowCursor);
    Driver = TRunOrvelscreen::Create(this, false);
    StartMusic();
    if (Driver && Driver->Viewer) Driver->Viewer->repaint();
}

void TFullscreenForm::StartMusic() {
    if (!Settings.PlayMusic || Settings.MusicList.isEmpty()) return;
    StopMusic();
    SetPlaylist(Settings.MusicList, Settings.RandomMusic, Settings.LoopMusic);
    PlayNextPiece();
}

void TFullscreenForm::SetSaverRunning(bool running, bool changeCursor) {
    SetSystemSaverRunning(running);
    if (changeCursor) ShowCursor(!running);
}

bool TFullscreenForm::eventFilter(QObject* watched, QEvent* event) {
    if (!event || !IsFirstDelivery(watched, *event)) return false;
    bool handled = false;
    ApplicationEvents1Message(*event, handled);
    return handled;
}

void TFullscreenForm::ApplicationEvents1Message(const QEvent& message, bool& handled) {
    // The password module's dialog runs in this process, so its input passes this filter
    // too; it must not start another check.
    if (!isVisible() || FCheckingPassword) return;
    for (const TInputRule& rule : kInputRules) {
        if (!rule.Matches(message)) continue;
        if (!rule.Applies(Settings)) return;
        switch (rule.Action) {
        case TInputAction::None:
            break;
        case TInputAction::TryClose:
            TryClose();
            break;
        case TInputAction::CountMouseMove:
            if (MouseMoveCountdown > 0)
                --MouseMoveCountdown;
            else
                TryClose();
            break;
        }
        if (rule.SetsHandled) handled = true;
        return;
    }
}

void TFullscreenForm::MouseTimerTimer() {
    MouseMoveCountdown = kMouseMovesTolerated;
}

void TFullscreenForm::TryClose() {
    FCheckingPassword = true;
    const bool allowed = VerifySaverPassword(uint32_t(winId()), true);
    FCheckingPassword = false;
    if (allowed) close();
    MouseMoveCountdown = kMouseMovesTolerated;
}

bool TFullscreenForm::VerifySaverPassword(uint32_t window, bool showCursorAround) {
    try {
        const std::optional<TRegistryKey> key =
            TRegistryKey::Open(QStringLiteral("Control Panel\\desktop"));
        if (!key) return true;
        const QString name = QStringLiteral("ScreenSaveUsePassword");
        if (!key->ValueExists(name)) return true;
        // A value that is not an integer counts as a failed read: the saver may end.
        const std::optional<int32_t> use = key->ReadInteger(name);
        if (!use || *use == 0) return true;

        if (showCursorAround) ShowCursor(true);
        bool allowed = true;
        {
            TSystemModule module(QStringLiteral("PASSWORD.CPL"));
            using TVerify = int32_t (*)(uint32_t);
            if (auto verify = reinterpret_cast<TVerify>(module.Export("VerifyScreenSavePwd")))
                allowed = verify(window) != 0;
        }
        if (showCursorAround) ShowCursor(false);
        return allowed;
    } catch (...) {
        return true;
    }
}

void TFullscreenForm::closeEvent(QCloseEvent* event) {
    FormClose(true);
    event->accept();
    // The show is the main window: closing it ends the program's event loop.
    QCoreApplication::exit(0);
}

void TFullscreenForm::FormClose(bool nag) {
    if (FClosed) return;
    FClosed = true;
    // The playlist is emptied before the music stops, so the end-of-piece notice that the
    // stop produces finds nothing more to play.
    ClearPlaylist();
    StopMusic();
    if (Driver) Driver->Halt();
    SetSaverRunning(false, true);
    for (const QPointer<TScreenCover>& cover : Covers) {
        if (!cover) continue;
        cover->Stop();
        cover->hide();
    }
    hide();
    if (nag && !Settings.nagText.isEmpty()) {
        // With this window as its parent the message comes up on the primary screen, wherever
        // the pointer is.
        QMessageBox box(QMessageBox::Information, SaverName, NagMessageText(Settings.nagText),
                        QMessageBox::Ok, this);
        // The user's own text, shown as typed: a guess at markup would render tags and drop
        // the line breaks.
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
}

void TFullscreenForm::Terminate() {
    FormClose(false);
    RestoreCursor();
    QCoreApplication::exit(0);
}
