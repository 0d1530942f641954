// Windows of other processes on the X server: the host window a preview or a screen-saver
// hack draws into. Qt reports a size of 0 x 0 for a window it did not create, so sizes come
// from the X server itself; the host's changes are seen as its ConfigureNotify and
// DestroyNotify events.
#pragma once

#include "platform/WinTypes.h"

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QSize>
#include <QWidget>
#include <QWindow>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

// The window's rectangle in root-window coordinates (what GetWindowRect gives on Windows);
// nothing when the window does not exist or the program does not run on an X server.
std::optional<TRect> ForeignWindowRect(uint32_t window);

// A widget's own window made a child of a foreign window, through the stand-in QWindow that
// Qt needs for the foreign one. The stand-in must outlive the widget's window, its child, or
// deleting it deletes that window too; so the owner of the widget ends the embedding first
// thing in its destructor: the widget's window is hidden and taken out of the host, and the
// stand-in deleted (a widget announces its destruction before its window goes, too early).
class TForeignEmbedding {
public:
    TForeignEmbedding(QWidget* widget, QWindow* host) : FWidget(widget), FHost(host) {}
    ~TForeignEmbedding();
    TForeignEmbedding(const TForeignEmbedding&) = delete;
    TForeignEmbedding& operator=(const TForeignEmbedding&) = delete;

private:
    QPointer<QWidget> FWidget;
    std::unique_ptr<QWindow> FHost;
};

// Makes Widget's own (native) window a child of the foreign window Host, at the widget's
// position inside it. Null when Qt gives the widget no window to reparent.
std::unique_ptr<TForeignEmbedding> EmbedInForeignWindow(QWidget* widget, uint32_t host);

// Calls OnDestroyed once, on the GUI thread, when the X server destroys the watched window,
// and OnResized (when given) with the window's new size whenever the server reports a
// configure of it that changes its size (moves alone are not reported). Watching selects
// structure-notify events on that window for this client only; other clients' event
// selections on it stay as they are.
class TForeignWindowWatch : public QAbstractNativeEventFilter {
public:
    TForeignWindowWatch(uint32_t window, std::function<void()> onDestroyed,
                        std::function<void(QSize)> onResized = {});
    ~TForeignWindowWatch() override;
    TForeignWindowWatch(const TForeignWindowWatch&) = delete;
    TForeignWindowWatch& operator=(const TForeignWindowWatch&) = delete;

    // False when the window was already gone when the watch began (OnDestroyed then comes
    // from the event loop's first pass, so the caller need not test this).
    bool WindowExisted() const { return FExisted; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void Fire();

    uint32_t FWindow;
    std::function<void()> FOnDestroyed;
    std::function<void(QSize)> FOnResized;
    QSize FSize; // the size reported last; invalid before the first
    bool FExisted = false;
    bool FFired = false;
};
