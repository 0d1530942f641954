// The component itself: properties, painting, repaint requests and picture-change reactions.
// Picture loading lives in PictureLoading.cpp, the frame engine in FrameEngine.cpp and the
// frame composition in FrameComposition.cpp.
#include "transition/Orvelscreen.h"

#include "transition/Bitmap.h"
#include "transition/FrameEngine.h"

#include <QCoreApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QThread>

namespace {

// Restores a flag when the scope ends, also by an exception.
struct FlagGuard {
    bool& flag;
    explicit FlagGuard(bool& f) : flag(f) { flag = true; }
    ~FlagGuard() { flag = false; }
};

bool HasAlpha(const QImage& image) {
    return image.hasAlphaChannel();
}

// Stretches a whole graphic into d (plain pixel stretch); graphics with transparency blend.
void StretchGraphic(QImage& canvas, const TRect& d, const QImage& graphic) {
    if (graphic.isNull() || d.IsEmpty()) return;
    if (!HasAlpha(graphic) && graphic.format() == QImage::Format_RGB32) {
        StretchCopyRect(canvas, d, graphic, Rect(0, 0, graphic.width(), graphic.height()));
        return;
    }
    QPainter painter(&canvas);
    painter.drawImage(d.ToQRect(), graphic);
}

} // namespace

TRect FitRect(const TRect& src, const TRect& bounds) {
    const int32_t sw = src.Width(), sh = src.Height();
    const int32_t bw = bounds.Width(), bh = bounds.Height();
    int32_t w, h;
    // Floating point, as the proportions compare; a zero side gives infinities, not a trap.
    if (double(bh) / double(sh) > double(bw) / double(sw)) {
        w = bw;
        h = MulDiv(sh, bw, sw);
    } else {
        w = MulDiv(sw, bh, sh);
        h = bh;
    }
    const int32_t left = bounds.Left + (bw - w) / 2;
    const int32_t top = bounds.Top + (bh - h) / 2;
    return Rect(left, top, left + w, top + h);
}

void DrawGraphic(QImage& canvas, int x, int y, const QImage& graphic) {
    if (graphic.isNull() || canvas.isNull()) return;
    if (!HasAlpha(graphic) && graphic.format() == QImage::Format_RGB32) {
        DrawBitmap(canvas, x, y, graphic);
        return;
    }
    QPainter painter(&canvas);
    painter.drawImage(x, y, graphic);
}

void TileDraw(QImage& canvas, const TRect& r, const QImage& graphic) {
    if (graphic.isNull() || graphic.width() <= 0 || graphic.height() <= 0) return;
    const int rows = r.Height() / graphic.height() + 1;
    const int columns = r.Width() / graphic.width() + 1;
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            DrawGraphic(canvas, r.Left + column * graphic.width(), r.Top + row * graphic.height(),
                        graphic);
}

TCustomOrvelscreen::TCustomOrvelscreen(QWidget* parent) : QWidget(parent) {
    // Opaque: Paint covers every pixel, nothing is erased first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    Color_ = QColorToColor(palette().color(QPalette::Window));
    resize(100, 100);
}

TCustomOrvelscreen::~TCustomOrvelscreen() {
    Destroying_ = true;
    // Nested waits (an inline loop's pause) end; their owners see the component gone.
    WakeWaiters();
    for (TAnimateThread* worker : Workers_) worker->RequestEnd();
    // Each worker may still stand in a request for a step; the wait answers those alone.
    while (!Workers_.empty()) WaitForWorkerEnd(Workers_.front());
    FreeFrames();
}

// --- Property setters -----------------------------------------------------------------------

void TCustomOrvelscreen::SetPicture(const QImage& picture) {
    Picture_ = picture;
    PictureChanged();
}

void TCustomOrvelscreen::SetBgPicture(const QImage& picture) {
    BgPicture_ = picture;
    BgPictureChanged();
}

void TCustomOrvelscreen::SetColor(TColor color) {
    if (color == Color_) return;
    Color_ = color;
    Invalidate();
}

void TCustomOrvelscreen::SetAlign(TAlign align) {
    if (align == Align_) return;
    Align_ = align;
    QWidget* parent = parentWidget();
    if (!parent) return;
    if (Align_ == alClient) {
        parent->installEventFilter(this);
        setGeometry(parent->rect());
    } else {
        parent->removeEventFilter(this);
    }
}

bool TCustomOrvelscreen::eventFilter(QObject* watched, QEvent* event) {
    if (Align_ == alClient && watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void TCustomOrvelscreen::SetBgMode(TBackgroundMode mode) {
    if (mode == BgMode_) return;
    BgMode_ = mode;
    if (!BgPicture_.isNull()) Invalidate();
}

void TCustomOrvelscreen::SetAutoSize(bool value) {
    if (value == AutoSize_) return;
    AutoSize_ = value;
    if (AutoSize_) AutoSizeControl();
}

void TCustomOrvelscreen::SetCenter(bool value) {
    if (value == Center_) return;
    Center_ = value;
    if (Picture_.isNull()) return;
    UpdatePictureRect();
    if (!ScreenBitmap_.isNull()) Invalidate();
}

void TCustomOrvelscreen::SetStretch(bool value) {
    if (value == Stretch_) return;
    Stretch_ = value;
    if (!ScreenBitmap_.isNull()) Invalidate();
}

void TCustomOrvelscreen::SetStretchFine(bool value) {
    if (value == StretchFine_) return;
    StretchFine_ = value;
    if (!ScreenBitmap_.isNull()) Invalidate();
}

void TCustomOrvelscreen::SetStep(int value) {
    Step_ = uint16_t(std::clamp(value, 1, 100));
}

// --- Picture-change reactions ---------------------------------------------------------------

void TCustomOrvelscreen::PictureChanged() {
    if (Destroying_) return;
    if (!Picture_.isNull() && AutoSize_) AutoSizeControl();
    if (OnChange) OnChange(this);
}

void TCustomOrvelscreen::BgPictureChanged() {
    if (BgMode_ != bmNone) Invalidate();
}

void TCustomOrvelscreen::AutoSizeControl() {
    if (!Picture_.isNull() && Align_ == alNone) resize(Picture_.size());
}

// --- Painting -------------------------------------------------------------------------------

void TCustomOrvelscreen::Invalidate() {
    if (!Painting_) update();
}

QSize TCustomOrvelscreen::ClientSize() const {
    return size() * devicePixelRatioF();
}

TRect TCustomOrvelscreen::StretchTarget() const {
    const QSize cs = ClientSize();
    const TRect client = Rect(0, 0, cs.width(), cs.height());
    return StretchFine_ ? FitRect(PictureRect_, client) : client;
}

void TCustomOrvelscreen::UpdatePictureRect() {
    if (ScreenBitmap_.isNull()) return;
    const int w = ScreenBitmap_.width(), h = ScreenBitmap_.height();
    const QSize cs = ClientSize();
    PictureRect_ = Rect(0, 0, w, h);
    if (Center_) PictureRect_ = PictureRect_.Offset((cs.width() - w) / 2, (cs.height() - h) / 2);
}

void TCustomOrvelscreen::Paint() {
    const QSize cs = ClientSize();
    const TRect client = Rect(0, 0, cs.width(), cs.height());
    // The buffer is kept between paints and only replaced when the client size changes.
    if (PaintBuffer_.size() != cs) PaintBuffer_ = MakeBitmap(cs.width(), cs.height());
    if (PaintBuffer_.isNull()) return;
    FillBackground(client);
    if (!BgPicture_.isNull()) {
        switch (BgMode_) {
        case bmTiled:
            TileDraw(PaintBuffer_, client, BgPicture_);
            break;
        case bmStretched:
            StretchGraphic(PaintBuffer_, client, BgPicture_);
            break;
        case bmCentered:
            DrawGraphic(PaintBuffer_, (cs.width() - BgPicture_.width()) / 2,
                        (cs.height() - BgPicture_.height()) / 2, BgPicture_);
            break;
        case bmNone:
            break;
        }
    }
    if (!ScreenBitmap_.isNull()) {
        if (!Stretch_)
            DrawBitmap(PaintBuffer_, PictureRect_.Left, PictureRect_.Top, ScreenBitmap_);
        else
            StretchCopyRect(PaintBuffer_, StretchTarget(), ScreenBitmap_,
                            Rect(0, 0, ScreenBitmap_.width(), ScreenBitmap_.height()));
    }
    // The platform clips this copy to the area being repainted. The buffer's ratio makes it
    // one device pixel for each of its pixels: no scaling on the way.
    PaintBuffer_.setDevicePixelRatio(devicePixelRatioF());
    QPainter painter(this);
    painter.drawImage(0, 0, PaintBuffer_);
}

void TCustomOrvelscreen::FillBackground(const TRect& client) {
    // Where the screen bitmap is drawn unstretched over a plain colour, only the bands round it
    // are filled: the frame is not filled first and then copied over (a full-frame pass less
    // on every frame).
    if (ScreenBitmap_.isNull() || Stretch_ || !BgPicture_.isNull()) {
        FillRect(PaintBuffer_, client, Color_);
        return;
    }
    const TRect p =
        Rect(PictureRect_.Left, PictureRect_.Top, PictureRect_.Left + ScreenBitmap_.width(),
             PictureRect_.Top + ScreenBitmap_.height())
            .Intersected(client);
    if (p.IsEmpty()) {
        FillRect(PaintBuffer_, client, Color_);
        return;
    }
    FillRect(PaintBuffer_, Rect(client.Left, client.Top, client.Right, p.Top), Color_);
    FillRect(PaintBuffer_, Rect(client.Left, p.Bottom, client.Right, client.Bottom), Color_);
    FillRect(PaintBuffer_, Rect(client.Left, p.Top, p.Left, p.Bottom), Color_);
    FillRect(PaintBuffer_, Rect(p.Right, p.Top, client.Right, p.Bottom), Color_);
}

void TCustomOrvelscreen::paintEvent(QPaintEvent*) {
    if (Painting_ || QThread::currentThread() != QCoreApplication::instance()->thread()) return;
    FlagGuard painting(Painting_);
    Paint();
}

void TCustomOrvelscreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (Picture_.isNull()) return;
    UpdatePictureRect();
    if (!ScreenBitmap_.isNull()) Invalidate();
}

void TCustomOrvelscreen::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    if (OnMouseEnter && Firing()) OnMouseEnter(this);
}

void TCustomOrvelscreen::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (OnMouseLeave && Firing()) OnMouseLeave(this);
}

TRect TCustomOrvelscreen::PaintRect(TRect r) {
    if (Destroying_) return {};
    if (Stretch_) {
        const TRect d = StretchTarget();
        const int32_t pw = PictureRect_.Width(), ph = PictureRect_.Height();
        r = Rect(d.Left + MulDiv(r.Left, d.Width(), pw), d.Top + MulDiv(r.Top, d.Height(), ph),
                 d.Left + MulDiv(r.Right, d.Width(), pw), d.Top + MulDiv(r.Bottom, d.Height(), ph));
    } else {
        if (Center_) r = r.Offset(PictureRect_.Left, PictureRect_.Top);
        r = r.Intersected(PictureRect_);
    }
    if (!r.IsEmpty()) {
        // Qt keeps the repaint request in the control's coordinates, in scaled units: the
        // device pixels' rectangle grows outwards to whole units. The parent's area is the
        // same pixels moved by the control's position.
        const qreal ratio = devicePixelRatioF();
        const QRect units = ratio == 1.0 ? r.ToQRect()
                                         : QRectF(QRectF(r.ToQRect()).topLeft() / ratio,
                                                  QRectF(r.ToQRect()).size() / ratio)
                                               .toAlignedRect();
        update(units);
        PendingRepaint_ += units;
    }
    return r.Offset(x(), y());
}

void TCustomOrvelscreen::Update() {
    if (PendingRepaint_.isEmpty()) return;
    const QRegion region = PendingRepaint_;
    PendingRepaint_ = QRegion();
    if (isVisible()) repaint(region);
}

void TCustomOrvelscreen::ClearScreen() {
    // No canvas locks here: every bitmap is touched on the GUI thread only.
    if (Animating_ || ScreenBitmap_.isNull()) return;
    ScreenBitmap_ = QImage();
    Invalidate();
}
