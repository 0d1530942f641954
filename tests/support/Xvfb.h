// An X server of the test's own: Xvfb started with -displayfd (it picks a free display
// number and tells it), ended when the fixture goes. Screenshots and test windows go through
// the test's own connection; input goes through xdotool.
#pragma once

#include <QColor>
#include <QImage>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <sys/types.h>

struct xcb_connection_t;

class TXvfb {
public:
    explicit TXvfb(QSize screen = QSize(640, 480));
    ~TXvfb();
    TXvfb(const TXvfb&) = delete;
    TXvfb& operator=(const TXvfb&) = delete;

    // False when the server could not be started; Error() says why.
    bool Started() const { return FConnection != nullptr; }
    QString Error() const { return FError; }
    QString Display() const { return FDisplay; }
    QSize ScreenSize() const { return FScreen; }

    // The environment for a program on this server: DISPLAY set, Qt on xcb.
    QProcessEnvironment Environment() const;

    // The root window's pixels (Format_RGB32), or the given part of them.
    QImage Screenshot() const;

    // A plain mapped window of the given colour, child of the root window; its id.
    uint32_t CreateWindow(const QRect& geometry, const QColor& background);
    void DestroyWindow(uint32_t window);
    // Whether the X server still knows the window.
    bool WindowExists(uint32_t window) const;

    // Runs xdotool with the arguments on this server; true when it exits with status 0.
    bool XdoTool(const QStringList& args) const;

private:
    QSize FScreen;
    QString FDisplay;
    QString FError;
    pid_t FPid = -1;
    xcb_connection_t* FConnection = nullptr;
    uint32_t FRoot = 0;
};

// Polls Condition (while serving nothing else) until it holds or TimeoutMs has passed.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs, int pollMs = 25);

// The share of the pixels of Area (clipped to the image) that lie within Tolerance of Colour
// in every channel; 0 for an empty area.
double ColourShare(const QImage& image, const QRect& area, const QColor& colour, int tolerance = 8);
