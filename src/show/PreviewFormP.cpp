#include "show/PreviewFormP.h"

#include "platform/SaverCursor.h"
#include "platform/SaverSystem.h"
#include "platform/TerminationSignal.h"
#include "platform/WindowEmbedding.h"
#include "settings/MediaLists.h"

#include <QCoreApplication>
#include <cmath>

namespace {
const QRect kDesignGeometry(235, 129, 517, 392);
constexpr int kOversize = 10; // the client area reaches this far past the host's edges
} // namespace

TPreviewForm::TPreviewForm(uint32_t parentWindow, QWidget* parent)
    : QWidget(parent, Qt::Window), FParentWindow(parentWindow) {
    setWindowTitle(QStringLiteral("PreviewForm"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);
    setGeometry(kDesignGeometry);
    InstallTerminationHandler([this] { HostGone(); });
    CreateParams();
    FormCreate();
}

TPreviewForm::~TPreviewForm() {
    FEmbedding.reset(); // while the form is whole: its window leaves the host before it goes
    InstallTerminationHandler(nullptr);
}

// Makes the form's window a child of the host window. The watch selects the host's
// structure events first, so a host destroyed or resized from now on is always noticed (a
// settings program's preview area changes size with its dialog).
void TPreviewForm::CreateParams() {
    if (FParentWindow == 0) return;
    FWatch = std::make_unique<TForeignWindowWatch>(
        FParentWindow, [this] { HostGone(); }, [this](QSize) { FitToHost(); });
    if (!FWatch->WindowExisted()) {
        FHostMissing = true;
        return;
    }
    FEmbedding = EmbedInForeignWindow(this, FParentWindow);
}

// The frame and caption (none for a child window on X11) go outside the host's area at the
// top and left; the client area is 10 pixels wider and higher than the host, which clips it.
void TPreviewForm::FormCreate() {
    if (!FEmbedding) return;
    const QRect frame = frameGeometry();
    const QRect client = geometry();
    FTop = client.height() - frame.height();
    FLeft = client.width() - frame.width();
    FitToHost();
}

// Run at creation and whenever the host changes size. The offsets stay as creation found
// them: read again once the window is shown, Qt's frame geometry of a window inside a foreign
// one describes no frame of its own (measured: 10 pixels off).
void TPreviewForm::FitToHost() {
    const std::optional<TRect> host = ForeignWindowRect(FParentWindow);
    if (!host) return;
    // The host's size is in device pixels, Qt's geometry in scaled units (QT_SCALE_FACTOR,
    // the desktop's DPI); a fractional ratio rounds up and the host clips the rest.
    const qreal ratio = devicePixelRatioF() > 0 ? devicePixelRatioF() : 1.0;
    const int width = int(std::ceil((host->Width() + kOversize) / ratio)) - FLeft;
    const int height = int(std::ceil((host->Height() + kOversize) / ratio)) - FTop;
    setGeometry(FLeft, FTop, width, height);
}

void TPreviewForm::setVisible(bool visible) {
    // Nothing to show into: the watch ends the program from the event loop's first pass.
    if (visible && FHostMissing) return;
    QWidget::setVisible(visible);
}

void TPreviewForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (FShown) return;
    FShown = true;
    FormShow();
}

void TPreviewForm::FormShow() {
    HideApplicationTopWindow();
    Driver = TRunOrvelscreen::Create(this, true);
}

// The host window is gone (or a termination signal came): stop the show and end the
// program. exit() rather than quit(): Qt refuses quit() while a window with a foreign parent
// is shown.
void TPreviewForm::HostGone() {
    if (Driver) Driver->Halt();
    RestoreCursor();
    QCoreApplication::exit(0);
}
