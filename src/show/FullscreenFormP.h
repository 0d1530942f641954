// The full-screen show: a borderless window over the whole primary screen, on top of the
// others, that runs the slideshow, plays the music and ends on the input the settings name
// once the password check lets it. Every other screen gets a slideshow of its own ("AllScreens"
// of section "imagesaver", the default) or a cover in the background colour; input there counts
// as input to the show. The screens are followed through the show: screens that come or go, a
// new primary, and every screen's resolution or place.
#pragma once

#include "platform/MonitorLayout.h"
#include "show/RunOrvelscreen.h"
#include "show/ScreenCover.h"

#include <QEvent>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <memory>

class TTimer;

// How many more mouse moves are tolerated before the show tries to end; reset to 6 by the
// mouse timer every 2000 ms and after every attempt to end.
extern int32_t MouseMoveCountdown;

// The event type a platform port posts when the system asks to start a screen saver while
// this one runs (Windows' SC_SCREENSAVE request). The input filter swallows it. X11 has no
// such request, so nothing posts it on Linux.
QEvent::Type ScreenSaveRequestEvent();

// "nagText" as shown: every "$$" becomes a line break ("\n", the line break of this platform's
// message box).
QString NagMessageText(const QString& nagText);

class TFullscreenForm : public QWidget {
    Q_OBJECT
public:
    explicit TFullscreenForm(QWidget* parent = nullptr);
    ~TFullscreenForm() override;

    // Covers the primary screen and shows the window, then covers every other screen and
    // follows the screens. The geometry comes first: without a window manager the full-screen
    // request alone changes nothing.
    void ShowOnScreen();

    // The input filter: Handled is set when the input must not reach the window.
    void ApplicationEvents1Message(const QEvent& message, bool& handled);
    // Every MouseTimer tick (2 s): the mouse may move six more times before the show ends.
    void MouseTimerTimer();
    void TryClose();
    // True when the saver may end. Window is the X11 id of the asking window.
    static bool VerifySaverPassword(uint32_t window, bool showCursorAround);
    static void SetSaverRunning(bool running, bool changeCursor);
    static void StartMusic();

    // Ends the show at once without the password or the closing message (SIGTERM).
    void Terminate();

    TTimer* MouseTimer = nullptr;
    std::unique_ptr<TRunOrvelscreen> Driver;
    // One for each screen but the primary (a TScreenShow where the slideshow runs on every
    // screen); owned by this window.
    QList<QPointer<TScreenCover>> Covers;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    // Puts the windows where the screens are now: this one over the primary, exactly one
    // cover over each other screen and none elsewhere, each at its screen's geometry. Every
    // change of the screens ends here, so any sequence of changes leaves every screen covered
    // by one window.
    void FollowScreens();
    void CoverScreen(QScreen* screen);
    void UncoverScreen(const QScreen* screen);
    // Ends a cover's show and frees the cover.
    static void Discard(TScreenCover* cover);
    // Stops everything the show started; Nag says whether the closing message follows.
    void FormClose(bool nag);

    // Runs FollowScreens once the notifications of one change have all come in.
    QTimer FFollowSoon;
    std::unique_ptr<TMonitorWatch> FMonitorWatch;
    bool FShown = false;
    bool FClosed = false;
    bool FCheckingPassword = false; // true while VerifySaverPassword runs
};
