// One frame of a transition: the picture under the effect, the effect's own work, the closing
// step, the repaint request and the events around it. The effects themselves are entries of
// the effect table; a frame keeps nothing between calls.
#include "transition/Bitmap.h"
#include "transition/EffectTable.h"
#include "transition/Orvelscreen.h"

void TCustomOrvelscreen::DrawFrame() {
    if (!OldPicture_ || !NewPicture_) return; // only while a transition is prepared or running
    // The frame holds its own references to the two sources: a handler may stop the transition,
    // which frees them, and the images it was handed stay valid until it returns.
    const QImage outgoing = *OldPicture_, incoming = *NewPicture_;
    // A reverse run plays the effect backwards: the sources exchange roles while Progress runs
    // from 100 down to 0, so the effect retracts from the incoming picture and frame 0, the
    // run's last, shows it in full. `under` is drawn first, `over` where the effect has reached.
    const bool reverse = Reverse_;
    const QImage& under = reverse ? incoming : outgoing;
    QImage over = reverse ? outgoing : incoming;
    QImage& screen = ScreenBitmap_;
    // False once a handler has stopped this transition or started another: the rest of the
    // frame is dropped (no drawing, no repaint, no closing event).
    const unsigned generation = Generation_;
    auto goesOn = [this, generation] { return Animating_ && generation == Generation_; };

    DrawBitmap(screen, 0, 0, under);
    if (OnBeforeNewFrame && Firing()) {
        OnBeforeNewFrame(this, over, screen);
        if (!goesOn()) return;
    }

    const TFrameSetup f = MakeFrameSetup(over.width(), over.height(), Progress_, Step_);
    const TRect whole = Rect(0, 0, f.W, f.H);
    TRect d = whole;
    // Numbers above 127 stand for no frame at all: no repaint, no closing event.
    if (Style_ > 127) return;

    const TEffectEntry* effect = Style_ == 0 ? nullptr : EffectEntry(Style_);
    if (effect) {
        d = ComposeEffect(*effect, f, screen, over, [this](const TRect& r) { PaintRect(r); });
    } else if (Style_ == 0 && OnCustomDraw && Firing()) {
        // The handler's drawing is the frame below 100; at 100 the picture it draws towards
        // replaces it.
        OnCustomDraw(this, over, screen);
        if (!goesOn()) return;
        if (f.P == 100) DrawBitmap(screen, 0, 0, over);
    } else {
        // Effect 0 without a handler (and, until its entry exists, a number without one): the
        // whole incoming picture at once, and Progress at the run's end so the end test holds
        // in either direction.
        DrawBitmap(screen, 0, 0, incoming);
        Progress_ = reverse ? 0 : 100;
    }

    PaintRect(d);
    if (OnAfterNewFrame && Firing()) OnAfterNewFrame(this, over, screen);
    if (!Painting_) Update();
}
