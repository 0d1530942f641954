// Template bodies of EffectTable.h.
#pragma once

#include "transition/Bitmap.h"

void DrawCopyPart(QImage& screen, const QImage& newPicture, const TCopyPart& part);

template <typename PaintRectFn>
TRect ComposeEffect(const TEffectEntry& effect, const TFrameSetup& f, QImage& screen,
                    const QImage& newPicture, PaintRectFn&& paintRect) {
    const TRect whole = Rect(0, 0, f.W, f.H);
    switch (effect.Group) {
    case TEffectGroup::Copy: {
        const TCopyParts parts = effect.Copy(f);
        for (int i = 0; i + 1 < parts.Count; ++i) {
            DrawCopyPart(screen, newPicture, parts.Parts[size_t(i)]);
            paintRect(parts.Parts[size_t(i)].D);
        }
        const TCopyPart last = parts.Count > 0 ? parts.Parts[size_t(parts.Count - 1)]
                                               : TCopyPart{whole, whole};
        // The last frame draws the whole picture and repaints it whole: the parts need not
        // cover it (the halves of an odd side leave its middle line out).
        if (f.P == 100) {
            DrawBitmap(screen, 0, 0, newPicture);
            return whole;
        }
        if (f.P != 0) DrawCopyPart(screen, newPicture, last);
        return last.D;
    }
    case TEffectGroup::Region: {
        const std::optional<Region> region = effect.RegionFn(f);
        if (f.P == 100) DrawBitmap(screen, 0, 0, newPicture);
        else if (f.P != 0 && region) DrawThroughRegion(screen, newPicture, *region);
        return whole;
    }
    case TEffectGroup::Direct:
        effect.Direct(f, screen, newPicture);
        if (f.P == 100) DrawBitmap(screen, 0, 0, newPicture);
        return whole;
    }
    return whole;
}
