// The transition picture component: a windowless picture control that shows one picture
// (ScreenBitmap) and passes to the next one (Picture) frame by frame with a numbered effect.
//
// Three bitmaps per transition, all QImage::Format_RGB32 and of Picture's size:
// OldPicture (what the control last painted, under the new picture's rectangle), NewPicture
// (Picture drawn at the origin) and ScreenBitmap (the frame). Everything runs on the GUI thread;
// a threaded transition's worker only paces the frames and has the GUI thread run each step.
//
// Events are std::function callbacks, checked before each call and never called while the
// component is being destroyed. The component must not be deleted from inside one of its own
// event handlers (use deleteLater there): the step that called the handler still runs on it.
#pragma once

#include "platform/WinTypes.h"

#include <QFont>
#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QStringList>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QEventLoop;
class TAnimateThread;
class TCustomOrvelscreen;

// The effect number: 0 = no effect, 1..127 the effects. Stored as one byte without a check,
// so 128..255 occur; those draw only the old picture.
using TShowStyle = uint8_t;

enum TBackgroundMode : uint8_t { bmNone = 0, bmTiled = 1, bmStretched = 2, bmCentered = 3 };

enum TThreadPriority : uint8_t {
    tpIdle,
    tpLowest,
    tpLower,
    tpNormal,
    tpHigher,
    tpHighest,
    tpTimeCritical
};

// How the control follows its parent: alNone keeps its own geometry, alClient fills the
// parent's client area and follows its size.
enum TAlign : uint8_t { alNone, alClient };

using TNotifyEvent = std::function<void(TCustomOrvelscreen* sender)>;
// Sender, Picture and Screen (ScreenBitmap). Picture is the picture the effect draws towards:
// NewPicture, or in a reverse run, where the two pictures exchange roles, OldPicture. Both stay
// valid until the handler returns, also when it stops the transition.
using TCustomDrawEvent =
    std::function<void(TCustomOrvelscreen* sender, QImage& picture, QImage& screen)>;

// A font with its colour, as the caption needs it (name, size, bold, italic, underline and
// strike-out live in Font).
struct TFont {
    QFont Font;
    TColor Color = 0x000000; // black
};

// The rectangle of size `src` fitted into `bounds` with the proportions kept, centred.
TRect FitRect(const TRect& src, const TRect& bounds);
// Draws `graphic` unscaled over `r` of `canvas` row by row from r's top-left corner, with one
// extra row and column; tiles reaching past r are cut only by the canvas.
void TileDraw(QImage& canvas, const TRect& r, const QImage& graphic);
// Draws any graphic at (x, y): RGB32 pixels are copied, a graphic with transparency is blended
// over what the canvas holds.
void DrawGraphic(QImage& canvas, int x, int y, const QImage& graphic);

class TPixelReservation;

// Extra options for decoding one picture.
struct TDecodeOptions {
    // Transparent areas of the pictures that come back as bitmaps are filled with this colour.
    TColor Background = 0xFFFFFF;
    // The camera orientation a picture records (JPEG: EXIF tag 0x0112; TIFF: its own tag;
    // HEIC, AVIF: irot and imir, else the EXIF tag) is applied once, so the picture comes back
    // upright; off, it comes back as stored (a HEIC's crop left out too).
    bool ExifOrientation = true;
    // Off, the extra picture endings (IsExtraPictureEnding: PNG, WebP, TIFF, HEIC/HEIF, AVIF)
    // have no decoder.
    bool ExtraFormats = false;
    // When set, called with the upright picture's full size once the header is read; a valid
    // result is the size the picture is fitted to next, and the decoder returns it at that
    // size: by the plain pixel stretch (a JPEG decodes only the rows it needs), or with
    // Filtered by the resampling filter (ResampledImage; a JPEG is first scaled by libjpeg to
    // the smallest n/8 of its size that is still at least that large).
    std::function<QSize(QSize)> StretchTo;
    bool Filtered = false;
    // When set, the pixels a decoder allocates are counted in it (TPixelReservation: one
    // budget for every decode of the process) before they are allocated.
    TPixelReservation* Reservation = nullptr;
};

// Decodes a picture by its extension (".JPG", ".JPEG", ".GIF", ".BMP", ".ICO", and with
// ExtraFormats ".PNG", ".WEBP", ".TIF", ".TIFF", ".HEIC", ".HEIF", ".AVIF", any letter case,
// the dot included). A null image means the extension has no decoder, the data is not a
// picture of that kind (a truncated file included), or the picture needs more than
// PictureMemoryBudget bytes of pixels. Animations give their first frame. All but icons come back as RGB32 bitmaps (transparency filled with
// the background colour); icons keep their transparency. A picture that carries an ICC colour
// profile comes back converted to sRGB (one that cannot be parsed is ignored).
QImage DecodeBytes(const QByteArray& bytes, const QString& extension,
                   const TDecodeOptions& options = {});
QImage DecodePictureFile(const QString& fileName, const TDecodeOptions& options = {});
// The extensions a decoder exists for (".JPG", ...), in the decoders' order; the extra ones
// (IsExtraPictureEnding) decode only with ExtraFormats.
QStringList DecodedExtensions();
// True when DecodeBytes gives an opaque RGB32 bitmap for the extension (nothing to flatten).
bool DecodesToBitmap(const QString& extension);
// The upper-cased extension of a file name including the dot; empty without one.
QString UpperExtension(const QString& fileName);
// An extension as the decoders take it: ".JPG" from "jpg", ".jpg" or ".JPG".
QString NormalExtension(const QString& extension);
// Pixels above this many bytes are refused before anything is allocated.
constexpr qint64 PictureMemoryBudget = qint64(512) << 20;

// What decoding and fitting a picture read from the control, taken on the GUI thread so that
// another thread can decode and fit the picture as LoadPictureFile would for that control.
struct TFitSnapshot {
    QSize Client;        // the control's size in device pixels (ClientSize)
    QSize Screen;        // ScreenSize: the screen the control stands for; empty: the control
    TColor Color = 0;    // the background colour
    bool Compose = true; // ComposePicture
    bool Fit = false;    // FitPicture
    bool FitAlways = false;
    bool AutoSized = false;      // AutoSize without alignment: the picture sizes the control
    bool ExifOrientation = true; // TDecodeOptions::ExifOrientation
    bool ExtraFormats = false;   // TDecodeOptions::ExtraFormats
    bool Smooth = false;         // SmoothScaling
    bool operator==(const TFitSnapshot&) const = default;
};
// Decoding, flattening and scaling to fit, the steps of composing that depend on nothing but
// the snapshot; safe on any thread. The picture comes back as far as those steps got, null
// when decoding failed (then LoadPictureFile would have left Picture as it was). The decode's
// pixels count against the one budget of every decode in the process (PixelBudget.h) until
// the full picture is dropped: off the GUI thread the call waits until they fit, on it (as
// LoadPictureFile) the picture is refused instead.
QImage DecodeFittedFile(const QString& fileName, const TFitSnapshot& fit);
QImage DecodeFittedBytes(const QByteArray& bytes, const QString& extension,
                         const TFitSnapshot& fit);

class TCustomOrvelscreen : public QWidget {
    Q_OBJECT
public:
    explicit TCustomOrvelscreen(QWidget* parent = nullptr);
    ~TCustomOrvelscreen() override;

    // --- Pictures ---------------------------------------------------------------------------
    // The incoming picture; a copy is taken, a null image clears it. Nothing is shown of it
    // until a transition runs to it.
    const QImage& Picture() const { return Picture_; }
    void SetPicture(const QImage& picture);
    const QImage& BgPicture() const { return BgPicture_; }
    void SetBgPicture(const QImage& picture);
    // What the control shows; frames are drawn on it.
    const QImage& ScreenBitmap() const { return ScreenBitmap_; }
    const QImage& PaintBuffer() const { return PaintBuffer_; }
    // The control's size in device pixels (its size in Qt's scaled units times the device
    // pixel ratio): every bitmap is made for this size, so the pictures map one to one onto
    // the screen's pixels.
    QSize ClientSize() const;
    const QImage* ReferencePicture() const {
        return ReferencePicture_ ? &*ReferencePicture_ : nullptr;
    }
    TRect PictureRect() const { return PictureRect_; }

    // --- Properties -------------------------------------------------------------------------
    TColor Color() const { return Color_; }
    void SetColor(TColor color);
    TAlign Align() const { return Align_; }
    void SetAlign(TAlign align);
    TBackgroundMode BgMode() const { return BgMode_; }
    void SetBgMode(TBackgroundMode mode);
    bool AutoSize() const { return AutoSize_; }
    void SetAutoSize(bool value);
    bool Center() const { return Center_; }
    void SetCenter(bool value);
    bool Stretch() const { return Stretch_; }
    void SetStretch(bool value);
    bool StretchFine() const { return StretchFine_; }
    void SetStretchFine(bool value);
    bool Threaded() const { return Threaded_; }
    void SetThreaded(bool value) { Threaded_ = value; }
    TThreadPriority ThreadPriority() const { return ThreadPriority_; }
    void SetThreadPriority(TThreadPriority value) { ThreadPriority_ = value; }
    bool Manual() const { return Manual_; }
    void SetManual(bool value);
    TShowStyle Style() const { return Style_; }
    void SetStyle(TShowStyle value) { Style_ = value; }
    uint16_t Step() const { return Step_; }
    void SetStep(int value); // kept within 1..100
    uint16_t Delay() const { return Delay_; }
    void SetDelay(uint16_t value) { Delay_ = value; }
    uint8_t Progress() const { return Progress_; }
    void SetProgress(int value);
    // Run Progress from 100 down to 0, playing the effect backwards: the old picture retracts
    // from the new one, which the last frame shows in full.
    bool Reverse() const { return Reverse_; }
    void SetReverse(bool value) { Reverse_ = value; }
    bool Animating() const { return Animating_; }

    // Set directly by the user of the component.
    bool ComposePicture = true;
    bool FitPicture = false;
    bool FitAlways = false;
    bool PadToClient = false;
    // The screen, in device pixels, that the control shows in small (a preview of the show
    // at the shape of its screen): pictures are fitted as on that screen, then scaled by the
    // control's share of it, and the caption is laid out on it and drawn as small. Empty:
    // the control is the screen.
    QSize ScreenSize;
    QString CaptionText;
    TFont CaptionFont;
    uint8_t CaptionPosition = 0; // 0 none, 1 below, 2 above, 3 bottom, 4 top, 5 at CaptionX/Y
    int32_t CaptionX = 0;
    int32_t CaptionY = 0;
    bool RandomPosition = false;
    // Pictures are turned upright by the orientation they record (TDecodeOptions).
    bool ExifOrientation = true;
    // PNG, WebP, TIFF, HEIC and AVIF pictures load too (TDecodeOptions).
    bool ExtraFormats = false;
    // Pictures are fitted with the resampling filter (ResampledImage) instead of the plain
    // pixel stretch. The stretches inside transition frames are the effects' own and stay.
    bool SmoothScaling = false;

    // --- Events -----------------------------------------------------------------------------
    TNotifyEvent OnChange, OnProgress, OnComplete, OnMouseEnter, OnMouseLeave;
    TCustomDrawEvent OnCustomDraw, OnBeforeNewFrame, OnAfterNewFrame;

    // --- Operations -------------------------------------------------------------------------
    // Reads and composes a file into Picture; a failure leaves Picture as the failing step
    // found it and is reported nowhere.
    void LoadPictureFile(const QString& fileName);
    // The same from bytes in memory, decoded by `extension` (".JPG", ...).
    void LoadPictureBytes(const QByteArray& bytes, const QString& extension);
    // The rest of LoadPictureFile for a picture DecodeFitted* made with FitSnapshot(): the
    // steps that are already done find nothing to do; a null picture changes nothing.
    void LoadDecodedPicture(const QImage& decoded, const QString& extension);
    TFitSnapshot FitSnapshot() const;
    // Drops the shown picture unless a transition is prepared or running.
    void ClearScreen();
    // Marks for repainting the part of the control that shows rectangle r of ScreenBitmap and
    // returns that rectangle in the parent's coordinates (empty when nothing was marked).
    TRect PaintRect(TRect r);
    void UpdatePictureRect();
    // Draws CaptionText on a control-sized canvas; pictureHeight places positions 1 and 2.
    void DrawCaption(QImage& canvas, int pictureHeight) const;
    // Where DrawCaption puts a text of tw x th pixels in a control of w x h.
    QPoint CaptionOrigin(int w, int h, int pictureHeight, int tw, int th) const;

    void StartTransition();
    void StopTransition();
    // Draws the frame for Progress onto ScreenBitmap (normally run by SetProgress).
    void DrawFrame();

    bool Painting() const { return Painting_; }

protected:
    virtual void PictureChanged();
    void BgPictureChanged();
    void AutoSizeControl();
    virtual void Paint();

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TAnimateThread;

    // Paint's background colour where the screen bitmap will not cover it.
    void FillBackground(const TRect& client);
    // Picture loading and composition, in the order LoadPictureFile runs them.
    bool ComposeDecoded(QImage decoded, const QString& ext);
    QSize FitSize(QSize picture) const;
    bool FlattenPicture(const QString& ext);
    bool ScaleToFit();
    bool PlaceAtRandom();
    bool ComposeCaption();
    void KeepReference();
    bool PadPicture();

    // Frame engine.
    void PrepareFrames();
    void RunFrames();
    void RunInline();
    void StepFrame();
    bool EndReached() const;
    bool WorkerStep(TAnimateThread* worker);
    // The end notification of the worker with this serial; nothing when it was released.
    void WorkerFinished(unsigned serial);
    // Frees a worker whose body has returned; completes the transition when it was stepping it.
    void ReleaseWorker(TAnimateThread* worker);
    void TransitionDone();
    // Blocks until a worker told to end has ended, answering only its step requests.
    void WaitForWorkerEnd(TAnimateThread* worker);
    // The inline loop's pause between frames: serves events until done() holds or timeoutMs
    // passed (-1: no limit, 0: one dispatch).
    // False when the component was destroyed meanwhile.
    bool WaitUntil(const std::function<bool()>& done, int timeoutMs);
    bool InlineRunning() const {
        return InlineGeneration_ != 0 && InlineGeneration_ == Generation_;
    }
    void WakeWaiters();
    void FreeFrames();

    void Invalidate();
    void Update();
    TRect StretchTarget() const;
    bool Firing() const { return !Destroying_; }

    QImage Picture_, BgPicture_, ScreenBitmap_, PaintBuffer_;
    std::optional<QImage> ReferencePicture_;
    std::optional<QImage> OldPicture_, NewPicture_;
    TColor Color_ = 0;
    TAlign Align_ = alNone;
    TBackgroundMode BgMode_ = bmTiled;
    bool AutoSize_ = true;
    bool Center_ = false;
    bool Stretch_ = false;
    bool StretchFine_ = false;
    bool Threaded_ = true;
    TThreadPriority ThreadPriority_ = tpNormal;
    TShowStyle Style_ = 101;
    uint16_t Step_ = 4;
    // Read by the worker thread while the GUI thread writes them.
    std::atomic<bool> Manual_{false};
    std::atomic<bool> Stopping_{false};
    std::atomic<bool> Reverse_{false};
    std::atomic<uint8_t> Progress_{0};
    std::atomic<uint16_t> Delay_{30};
    bool Animating_ = false;
    bool Painting_ = false;
    bool Destroying_ = false;
    TRect PictureRect_;

    TAnimateThread* AnimateThread = nullptr; // the worker that steps this transition
    std::vector<TAnimateThread*> Workers_;   // every worker object not yet ended and freed
    int WorkerStepDepth_ = 0;                // > 0 while a worker's step runs on this thread
    unsigned WorkerSerial_ = 0;              // the serial of the worker made last
    unsigned Generation_ = 0;                // counts transitions, ends stale inline loops
    unsigned InlineGeneration_ = 0;          // the transition an inline loop runs, 0: none
    std::vector<QEventLoop*> Waits_;         // local loops waiting on this component
    QRegion PendingRepaint_;                 // marked by PaintRect, flushed by Update
};

// The published form of the component.
class TOrvelscreen : public TCustomOrvelscreen {
    Q_OBJECT
public:
    using TCustomOrvelscreen::TCustomOrvelscreen;
};
