// Loading a picture and composing it for the control's size: decode, flatten, fit, random
// place, caption, reference, padding. Each step replaces Picture only when it has its result,
// so a failing step leaves Picture as it found it; nothing is reported.
#include "platform/Random.h"
#include "transition/Bitmap.h"
#include "transition/Orvelscreen.h"
#include "transition/PixelBudget.h"
#include "transition/Resample.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

namespace {

// A new bitmap of the working format filled with the background colour (null when empty).
QImage BackgroundBitmap(int width, int height, TColor color) {
    QImage bitmap = MakeBitmap(width, height);
    FillRect(bitmap, Rect(0, 0, width, height), color);
    return bitmap;
}

// A graphic that does not decode to a bitmap (DecodesToBitmap) is drawn onto the colour.
QImage Flattened(const QImage& picture, TColor color) {
    QImage flat = BackgroundBitmap(picture.width(), picture.height(), color);
    if (!flat.isNull()) DrawGraphic(flat, 0, 0, picture);
    return flat;
}

// The picture brought to `size`, with the resampling filter when `smooth`, else by the plain
// pixel stretch; null when the bitmap cannot be made.
QImage Scaled(const QImage& picture, QSize size, TColor color, bool smooth) {
    if (smooth) return ResampledImage(picture, size);
    QImage scaled = BackgroundBitmap(size.width(), size.height(), color);
    if (scaled.isNull()) return scaled;
    // The pixel loops read 4-byte pixels; a picture of another layout is converted first.
    const QImage source = picture.format() == QImage::Format_RGB32
                              ? picture
                              : picture.convertToFormat(QImage::Format_RGB32);
    StretchCopy(scaled, 0, 0, size.width(), size.height(), source, 0, 0, picture.width(),
                picture.height());
    return scaled;
}

QSize FitPictureSize(QSize picture, const TFitSnapshot& fit) {
    const int w = fit.Client.width(), h = fit.Client.height();
    const int pw = picture.width(), ph = picture.height();
    if (!fit.FitAlways && pw <= w && ph <= h) return picture;
    const double rx = double(pw) / double(w), ry = double(ph) / double(h);
    // A fitted side is at least one pixel: a picture far wider than tall (or a control of one
    // pixel) would otherwise get a side of 0 and be shown unscaled.
    const QSize fitted = rx > ry ? QSize(w, int(double(ph) / rx)) : QSize(int(double(pw) / ry), h);
    return fitted.expandedTo(QSize(1, 1));
}

// A picture's full size as the control that stands for a screen (Screen) shows it: one the
// screen shows as it is, at the control's share of it; any other as it is, since fitting
// it to the screen and taking that share is fitting it to the control. Only the decode's first
// size is taken this way: what comes after fits what the decoder gave.
QSize SharedSize(QSize full, const TFitSnapshot& fit) {
    const QSize screen = fit.Screen;
    if (screen.isEmpty() || screen == fit.Client || fit.FitAlways ||
        full.width() > screen.width() || full.height() > screen.height())
        return full;
    return QSize(int(qint64(full.width()) * fit.Client.width() / screen.width()),
                 int(qint64(full.height()) * fit.Client.height() / screen.height()))
        .expandedTo(QSize(1, 1));
}

// The decode's pixels are counted in `reservation`, held until the full picture is dropped.
TDecodeOptions DecodeOptionsFor(const TFitSnapshot& fit, TPixelReservation& reservation) {
    TDecodeOptions options;
    options.Reservation = &reservation;
    options.Background = fit.Color;
    options.ExifOrientation = fit.ExifOrientation;
    options.ExtraFormats = fit.ExtraFormats;
    // When the picture will be fitted anyway, a decoder may hand over the fitted picture at
    // once: the same pixels, without the full-size bitmap in between (or a JPEG decoded at a
    // fraction of its size before the filter). Not for an auto-sized control: the decoded
    // picture resizes it first, and then nothing is fitted.
    options.Filtered = fit.Smooth;
    if (fit.Compose && fit.Fit && !fit.AutoSized)
        options.StretchTo = [fit](QSize full) {
            return FitPictureSize(SharedSize(full, fit), fit);
        };
    return options;
}

// FlattenPicture and ScaleToFit on a decoded picture, each kept only when it succeeds.
QImage FitDecoded(const QImage& decoded, const QString& ext, const TFitSnapshot& fit) {
    if (decoded.isNull() || !fit.Compose) return decoded;
    QImage picture = decoded;
    if (!DecodesToBitmap(ext)) {
        QImage flat = Flattened(picture, fit.Color);
        if (flat.isNull()) return picture;
        picture = flat;
    }
    if (!fit.Fit) return picture;
    const QSize size = FitPictureSize(picture.size(), fit);
    if (size == picture.size()) return picture;
    QImage scaled = Scaled(picture, size, fit.Color, fit.Smooth);
    return scaled.isNull() ? picture : scaled;
}

} // namespace

QImage DecodeFittedFile(const QString& fileName, const TFitSnapshot& fit) {
    TPixelReservation reservation;
    const QString ext = UpperExtension(fileName);
    return FitDecoded(DecodePictureFile(fileName, DecodeOptionsFor(fit, reservation)), ext, fit);
}

QImage DecodeFittedBytes(const QByteArray& bytes, const QString& extension,
                         const TFitSnapshot& fit) {
    TPixelReservation reservation;
    const QString ext = NormalExtension(extension);
    return FitDecoded(DecodeBytes(bytes, ext, DecodeOptionsFor(fit, reservation)), ext, fit);
}

void TCustomOrvelscreen::LoadPictureFile(const QString& fileName) {
    try {
        TPixelReservation reservation; // on the GUI thread: refused rather than waited for
        const QImage decoded =
            DecodePictureFile(fileName, DecodeOptionsFor(FitSnapshot(), reservation));
        if (!decoded.isNull()) ComposeDecoded(decoded, UpperExtension(fileName));
    } catch (...) {
        // A picture that cannot be loaded is skipped; the show goes on with what it has.
    }
}

void TCustomOrvelscreen::LoadPictureBytes(const QByteArray& bytes, const QString& extension) {
    try {
        TPixelReservation reservation;
        const QString ext = NormalExtension(extension);
        const QImage decoded =
            DecodeBytes(bytes, ext, DecodeOptionsFor(FitSnapshot(), reservation));
        if (!decoded.isNull()) ComposeDecoded(decoded, ext);
    } catch (...) {
    }
}

void TCustomOrvelscreen::LoadDecodedPicture(const QImage& decoded, const QString& extension) {
    try {
        if (!decoded.isNull()) ComposeDecoded(decoded, NormalExtension(extension));
    } catch (...) {
    }
}

TFitSnapshot TCustomOrvelscreen::FitSnapshot() const {
    return {.Client = ClientSize(),
            .Screen = ScreenSize,
            .Color = Color_,
            .Compose = ComposePicture,
            .Fit = FitPicture,
            .FitAlways = FitAlways,
            .AutoSized = AutoSize_ && Align_ == alNone,
            .ExifOrientation = ExifOrientation,
            .ExtraFormats = ExtraFormats,
            .Smooth = SmoothScaling};
}

QSize TCustomOrvelscreen::FitSize(QSize picture) const {
    return FitPictureSize(picture, FitSnapshot());
}

bool TCustomOrvelscreen::ComposeDecoded(QImage decoded, const QString& ext) {
    SetPicture(decoded);
    if (!ComposePicture) return true;
    return FlattenPicture(ext) && ScaleToFit() && PlaceAtRandom() && ComposeCaption() &&
           (KeepReference(), PadPicture());
}

bool TCustomOrvelscreen::FlattenPicture(const QString& ext) {
    if (DecodesToBitmap(ext)) return true;
    QImage flat = Flattened(Picture_, Color_);
    if (flat.isNull()) return false;
    SetPicture(flat);
    return true;
}

bool TCustomOrvelscreen::ScaleToFit() {
    if (!FitPicture) return true;
    const QSize size = FitSize(Picture_.size());
    if (size == Picture_.size()) return true; // fits already (or a decoder stretched it)
    QImage scaled = Scaled(Picture_, size, Color_, SmoothScaling);
    if (scaled.isNull()) return false;
    SetPicture(scaled);
    return true;
}

bool TCustomOrvelscreen::PlaceAtRandom() {
    const int w = ClientSize().width(), h = ClientSize().height(), pw = Picture_.width(),
              ph = Picture_.height();
    if (!RandomPosition || !(pw < w || ph < h)) return true;
    // Both draws always happen, X first; a side that is not smaller gets offset 0.
    const int x = std::max(0, Random(w - pw));
    const int y = std::max(0, Random(h - ph));
    QImage placed = BackgroundBitmap(w, h, Color_);
    if (placed.isNull()) return false;
    DrawGraphic(placed, x, y, Picture_);
    SetPicture(placed);
    return true;
}

bool TCustomOrvelscreen::ComposeCaption() {
    if (CaptionText.isEmpty() || CaptionPosition == 0) return true;
    const int w = ClientSize().width(), h = ClientSize().height(), pw = Picture_.width(),
              ph = Picture_.height();
    QImage composed = BackgroundBitmap(w, h, Color_);
    if (composed.isNull()) return false;
    DrawGraphic(composed, (w - pw) / 2, (h - ph) / 2, Picture_);
    DrawCaption(composed, ph);
    SetPicture(composed);
    return true;
}

void TCustomOrvelscreen::KeepReference() {
    if (!ReferencePicture_) ReferencePicture_ = Picture_;
}

bool TCustomOrvelscreen::PadPicture() {
    const int pw = Picture_.width(), ph = Picture_.height();
    const QSize reference = PadToClient ? ClientSize() : ReferencePicture_->size();
    const int tw = reference.width(), th = reference.height();
    const bool pad = PadToClient || tw > pw || th > ph;
    QImage padded;
    if (pad) {
        const int paddedWidth = std::max(tw, pw) + 3, paddedHeight = std::max(th, ph) + 3;
        padded = BackgroundBitmap(paddedWidth, paddedHeight, Color_);
        if (padded.isNull()) return false;
        DrawGraphic(padded, (paddedWidth - pw) / 2 + 1, (paddedHeight - ph) / 2 + 1, Picture_);
    }
    // The unpadded picture is the next picture's reference.
    ReferencePicture_ = Picture_;
    if (pad) SetPicture(padded);
    return true;
}

QPoint TCustomOrvelscreen::CaptionOrigin(int w, int h, int pictureHeight, int tw, int th) const {
    int x, y;
    if (CaptionPosition == 5) {
        x = std::max(CaptionX, 0);
        y = std::max(CaptionY, 0);
        if (x > w) x = w - tw;
        if (y > h) y = h - th;
        return QPoint(x, y);
    }
    x = std::max((w - tw) / 2, 0);
    switch (CaptionPosition) {
    case 1:
        // Below the picture, but never past the window's foot: a picture as tall as the window
        // leaves no room there, and the caption goes over its lower edge instead.
        y = std::min((h - pictureHeight) / 2 + pictureHeight + 10, h - (th + 10));
        break;
    case 2:
        y = (h - pictureHeight) / 2 - (th + 10); // raised to the top margin below
        break;
    case 3:
        y = h - (th + 10);
        break;
    default:
        y = 10;
        break; // 4, and positions above 5 read as 4
    }
    return QPoint(x, std::max(y, 10));
}

void TCustomOrvelscreen::DrawCaption(QImage& canvas, int pictureHeight) const {
    if (CaptionText.isEmpty() || CaptionPosition == 0 || canvas.isNull()) return;
    // The caption is laid out in scaled units, as the rest of the desktop's text, on the
    // screen the control stands for, and drawn at the canvas' full resolution.
    const qreal deviceRatio = devicePixelRatioF();
    const QSize client = ClientSize();
    const QSize screen = ScreenSize.isEmpty() ? client : ScreenSize;
    const qreal ratio = deviceRatio * qreal(client.width()) / qreal(screen.width());
    QPainter painter(&canvas);
    painter.scale(ratio, ratio);
    painter.setFont(CaptionFont.Font);
    const QFontMetrics metrics = painter.fontMetrics();
    const int tw = metrics.horizontalAdvance(CaptionText);
    const int th = metrics.height();
    const QPoint origin =
        CaptionOrigin(qRound(screen.width() / deviceRatio), qRound(screen.height() / deviceRatio),
                      qRound(pictureHeight / ratio), tw, th);
    // No background: only the glyphs are drawn, in the font's colour and style.
    painter.setPen(ColorToQColor(CaptionFont.Color));
    painter.drawText(origin.x(), origin.y() + metrics.ascent(), CaptionText);
}
