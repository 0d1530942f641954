#include "transition/EffectTable.h"

#include "transition/EffectPrimitives.h"
#include "transition/RectangleEffects.h"
#include "transition/RegionEffects.h"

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
    // A mirrored part (a fold wipe's band) takes the mirror copy, one pixel wider on each
    // side along the flipped axis.
    if (part.FlipX || part.FlipY)
        MirrorCopyRect(screen, part.D, newPicture, part.S, part.FlipX, part.FlipY);
    else
        StretchCopyRect(screen, part.D, newPicture, part.S);
}

namespace {

// Effect number -> entry, filled once from the family tables; 0 has no entry.
std::array<TEffectEntry, 128> BuildTable() {
    std::array<TEffectEntry, 128> table{};
    for (const auto rows : {RectangleEffectRows(), RegionEffectRows()})
        for (const TEffectRow& row : rows) table[size_t(row.Style)] = row.Entry;
    return table;
}

} // namespace

const TEffectEntry* EffectEntry(int style) {
    if (style < 1 || style > 127) return nullptr;
    static const std::array<TEffectEntry, 128> table = BuildTable();
    const TEffectEntry& entry = table[size_t(style)];
    const bool present = entry.Copy || entry.RegionFn || entry.Direct;
    return present ? &entry : nullptr;
}
