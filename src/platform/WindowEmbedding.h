// Windows of other processes on the X server: the host window a preview draws into. Qt
// reports a size of 0 x 0 for a window it did not create, so sizes come from the X server
// itself; the host's end is seen as its DestroyNotify event.
#pragma once

#include "platform/WinTypes.h"

#include <QAbstractNativeEventFilter>
#include <cstdint>
#include <functional>
#include <optional>

// The window's rectangle in root-window coordinates (what GetWindowRect gives on Windows);
// nothing when the window does not exist or the program does not run on an X server.
std::optional<TRect> ForeignWindowRect(uint32_t window);

// Calls OnDestroyed once, on the GUI thread, when the X server destroys the watched window.
// Watching selects structure-notify events on that window for this client only; other
// clients' event selections on it stay as they are.
class TForeignWindowWatch : public QAbstractNativeEventFilter {
public:
    TForeignWindowWatch(uint32_t window, std::function<void()> onDestroyed);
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
    bool FExisted = false;
    bool FFired = false;
};
