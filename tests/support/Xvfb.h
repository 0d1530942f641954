// X servers of the test's own, each on a display number it picks itself (-displayfd) and
// ended when the fixture goes (or, should the test program die first, when it dies).
// Screenshots and test windows go through the test's own connection; input goes through
// xdotool.
//
// TXvfb: one screen of the given size. TDummyXorg: two monitors side by side, as RandR
// reports a real desk (Xvfb cannot: its Xinerama stacks screens at 0,0); Xorg with the dummy
// video driver, which needs root, as CI has, and no graphics hardware.
#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <functional>
#include <optional>
#include <sys/types.h>

struct xcb_connection_t;

class TXServer {
public:
    virtual ~TXServer();
    TXServer(const TXServer&) = delete;
    TXServer& operator=(const TXServer&) = delete;

    // False when the server could not be started; Error() says why.
    bool Started() const { return FConnection != nullptr && FError.isEmpty(); }
    QString Error() const { return FError; }
    QString Display() const { return FDisplay; }
    // The root window's size.
    QSize ScreenSize() const { return FScreen; }

    // The environment for a program on this server: DISPLAY set, Qt on xcb.
    QProcessEnvironment Environment() const;

    // The root window's pixels (Format_RGB32).
    QImage Screenshot() const;

    // A plain mapped window of the given colour, child of the root window; its id.
    uint32_t CreateWindow(const QRect& geometry, const QColor& background);
    void DestroyWindow(uint32_t window);
    // Whether the X server still knows the window.
    bool WindowExists(uint32_t window) const;

    // Runs xdotool with the arguments on this server; true when it exits with status 0.
    bool XdoTool(const QStringList& args) const;
    // Runs Program (an X client) on this server; true when it exits with status 0.
    bool RunClient(const QString& program, const QStringList& args) const;

    // Whether the cursor shown now (at the pointer) has no visible pixel; nothing when the
    // server cannot say (no XFixes).
    std::optional<bool> CursorBlank() const;

protected:
    TXServer() = default;
    // Starts Argv (program first) with "-displayfd N" appended, waits for the display number
    // and connects. On failure Error() says why, with Hint appended.
    void Launch(const QList<QByteArray>& argv, const QString& hint);
    // Reads the root window's size again (RandR may have changed it).
    void ReadRootSize();

    QString FError;

private:
    QSize FScreen;
    QString FDisplay;
    pid_t FPid = -1;
    xcb_connection_t* FConnection = nullptr;
    uint32_t FRoot = 0;
};

class TXvfb : public TXServer {
public:
    explicit TXvfb(QSize screen = QSize(640, 480));
};

class TDummyXorg : public TXServer {
public:
    // First at (0, 0), the primary monitor; Second right of it, top-aligned. Sizes must be
    // modes the dummy driver knows (800x600, 640x480, 1024x768, ...).
    TDummyXorg(QSize first, QSize second);
    // The two monitors' rectangles in root coordinates, primary first.
    QList<QRect> Monitors() const { return FMonitors; }
    // Switches the second monitor off or (at its size, right of the first) on again, as a
    // monitor unplugged and plugged back; the root window shrinks and grows with it. True
    // when xrandr did it.
    bool SwitchSecond(bool on);
    // Sets both monitors in one change: the first (primary) at First, the second at Second or
    // off. Rectangles must lie at non-negative positions with sizes the dummy driver knows.
    // Monitors() follows. True when xrandr did it.
    bool Arrange(const QRect& first, const std::optional<QRect>& second);

private:
    QSize FSecond;
    QTemporaryDir FDir; // the server's own config file, config folder and log
    QList<QRect> FMonitors;
};

// An Xvfb of that size for a whole test program, whose one application (TestApplication)
// then runs on it: DISPLAY names it and Qt is on xcb. Check Started() before use; the caller
// deletes it.
TXvfb* StartApplicationServer(QSize size);

// Polls Condition (while serving nothing else) until it holds or TimeoutMs has passed.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs, int pollMs = 25);

// The share of the pixels of Area (clipped to the image) that lie within Tolerance of Colour
// in every channel; 0 for an empty area.
double ColourShare(const QImage& image, const QRect& area, const QColor& colour, int tolerance = 8);
