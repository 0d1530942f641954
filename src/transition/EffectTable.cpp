#include "transition/EffectTable.h"

TFrameSetup MakeFrameSetup(int32_t W, int32_t H, int32_t P, int32_t Step) {
    TFrameSetup f;
    f.W = W;
    f.H = H;
    f.P = P;
    f.Step = Step;
    // The sweep along the longer side comes from P; the other follows in proportion, so both
    // reach the full side together.
    if (W >= H) {
        f.SweepX = MulDiv(W, P, 100);
        f.SweepY = MulDiv(f.SweepX, H, W);
        f.SnapMargin = MulDiv(W, Step, 90);
    } else {
        f.SweepY = MulDiv(H, P, 100);
        f.SweepX = MulDiv(f.SweepY, W, H);
        f.SnapMargin = MulDiv(H, Step, 90);
    }
    f.hx = f.SweepX / 2;
    f.hy = f.SweepY / 2;
    f.hw = W / 2;
    f.hh = H / 2;
    f.cx0 = (W - f.SweepX) / 2;
    f.cx1 = (W + f.SweepX) / 2;
    f.cy0 = (H - f.SweepY) / 2;
    f.cy1 = (H + f.SweepY) / 2;
    return f;
}

void DrawCopyPart(QImage& screen, const QImage& newPicture, const TCopyPart& part) {
    // A mirrored part runs its destination extent the other way along each flipped axis.
    const TRect& d = part.D;
    const TRect& s = part.S;
    const int dx = part.FlipX ? d.Right : d.Left;
    const int dw = part.FlipX ? -d.Width() : d.Width();
    const int dy = part.FlipY ? d.Bottom : d.Top;
    const int dh = part.FlipY ? -d.Height() : d.Height();
    StretchCopy(screen, dx, dy, dw, dh, newPicture, s.Left, s.Top, s.Width(), s.Height());
}

namespace {
// Effect number -> entry; a null entry means the number is not drawn yet.
const TEffectEntry* const kEffects[128] = {};
} // namespace

const TEffectEntry* EffectEntry(int style) {
    if (style < 1 || style > 127) return nullptr;
    return kEffects[style];
}
