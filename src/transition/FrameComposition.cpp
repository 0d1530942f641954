// One frame of a transition: the old picture, the effect's own work, the closing step, the
// repaint request and the events around it. The effects themselves are entries of the effect
// table; a frame keeps nothing between calls.
#include "transition/Bitmap.h"
#include "transition/EffectTable.h"
#include "transition/Orvelscreen.h"

void TCustomOrvelscreen::DrawFrame() {
    if (!OldPicture_ || !NewPicture_) return; // only while a transition is prepared or running
    QImage& screen = ScreenBitmap_;
    QImage& fresh = *NewPicture_;

    DrawBitmap(screen, 0, 0, *OldPicture_);
    if (OnBeforeNewFrame && Firing()) OnBeforeNewFrame(this, fresh, screen);

    const TFrameSetup f = MakeFrameSetup(fresh.width(), fresh.height(), Progress_, Step_);
    const TRect whole = Rect(0, 0, f.W, f.H);
    TRect d = whole;
    // Numbers above 127 stand for no frame at all: no repaint, no closing event.
    if (Style_ > 127) return;

    const TEffectEntry* effect = Style_ == 0 ? nullptr : EffectEntry(Style_);
    if (effect) {
        d = ComposeEffect(*effect, f, screen, fresh, [this](const TRect& r) { PaintRect(r); });
    } else if (Style_ == 0 && OnCustomDraw && Firing()) {
        // The handler's drawing is the frame below 100; at 100 the new picture replaces it.
        OnCustomDraw(this, fresh, screen);
        if (f.P == 100) DrawBitmap(screen, 0, 0, fresh);
    } else {
        // Effect 0 without a handler (and, until its entry exists, a number without one): the
        // whole new picture at once, and Progress at the run's end so the end test holds in
        // either direction.
        DrawBitmap(screen, 0, 0, fresh);
        Progress_ = Reverse_ ? 0 : 100;
    }

    PaintRect(d);
    if (OnAfterNewFrame && Firing()) OnAfterNewFrame(this, fresh, screen);
    if (!Painting_) Update();
}
