#include "show/HackFormP.h"

#include "music/MusicPlaylist.h"
#include "platform/Random.h"
#include "platform/TerminationSignal.h"
#include "platform/Timer.h"
#include "platform/WindowEmbedding.h"
#include "platform/XScreenSaver.h"
#include "settings/SaverSettings.h"

#include <QCoreApplication>
#include <cmath>

namespace {
constexpr int kMusicRetryInterval = 1000; // ms between two asks for the music lock
} // namespace

THackForm::THackForm(uint32_t hostWindow, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), FHostWindow(hostWindow) {
    setWindowTitle(QStringLiteral("Screen Show"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);
    Randomize();
    FMusicRetry = new TTimer(this);
    FMusicRetry->SetEnabled(false);
    FMusicRetry->SetInterval(kMusicRetryInterval);
    FMusicRetry->OnTimer = [this] { StartMusic(); };
    InstallTerminationHandler([this] { EndShow(); });
    // The watch selects the host's structure events before its size is read, so a host
    // destroyed or resized from now on is always noticed.
    FWatch = std::make_unique<TForeignWindowWatch>(
        FHostWindow, [this] { EndShow(); }, [this](QSize size) { HostResized(size); });
    if (!FWatch->WindowExisted()) {
        FHostMissing = true;
        return;
    }
    FEmbedding = EmbedInForeignWindow(this, FHostWindow);
    if (const std::optional<TRect> host = ForeignWindowRect(FHostWindow))
        HostResized(QSize(host->Width(), host->Height()));
}

THackForm::~THackForm() {
    FEmbedding.reset(); // while the form is whole: its window leaves the host before it goes
    InstallTerminationHandler(nullptr);
}

void THackForm::setVisible(bool visible) {
    // Nothing to show into: the watch ends the program from the event loop's first pass.
    if (visible && FHostMissing) return;
    QWidget::setVisible(visible);
}

void THackForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (FShown) return;
    FShown = true;
    FormShow();
}

void THackForm::FormShow() {
    Driver = TRunOrvelscreen::Create(this, false);
    StartMusic();
    if (Driver && Driver->Viewer) Driver->Viewer->repaint();
}

// The daemon runs one process per monitor on the same saver; the lock keeps the music to one
// of them. It is asked only when there is music to play. A process without it asks again
// every second: the music goes on when the process that played it ends (a monitor goes, or
// the daemon restarts its hacks and starts the new ones before the old ones are gone).
void THackForm::StartMusic() {
    if (!Settings.PlayMusic || Settings.MusicList.isEmpty()) return;
    FPlaysMusic = TakeMusicLock(SaverFolder);
    if (FPlaysMusic) {
        FMusicRetry->SetEnabled(false);
        StartShowMusic(Settings.PlayMusic, Settings.MusicList, Settings.RandomMusic,
                       Settings.LoopMusic);
    } else {
        FMusicRetry->SetEnabled(true);
    }
}

// The host's whole area, no more: the form is its child at (0, 0). The component follows
// the form (it fills its parent). The X server counts device pixels, Qt's geometry counts
// scaled units (QT_SCALE_FACTOR, the desktop's DPI); a fractional ratio rounds up, and the
// host clips the part of a pixel that is left over.
void THackForm::HostResized(QSize size) {
    if (!FEmbedding || size.isEmpty()) return;
    const qreal ratio = devicePixelRatioF() > 0 ? devicePixelRatioF() : 1.0;
    setGeometry(0, 0, int(std::ceil(size.width() / ratio)), int(std::ceil(size.height() / ratio)));
}

// exit() rather than quit(): Qt refuses quit() while a window with a foreign parent is shown.
void THackForm::EndShow() {
    FMusicRetry->SetEnabled(false);
    if (FPlaysMusic) StopShowMusic();
    if (Driver) Driver->Halt();
    QCoreApplication::exit(0);
}
