// Helpers of the effect tests: pictures whose pixels name their own coordinates, a frame
// composed the way the component composes it, and regions as QRegion for the oracle checks.
#pragma once

#include "transition/Bitmap.h"
#include "transition/EffectTable.h"
#include "transition/Region.h"

#include "transition/RegionEffects.h"

#include <QRegion>
#include <ostream>
#include <vector>

// Failure messages show rectangles and rounded rectangles by their numbers.
inline void PrintTo(const TRect& r, std::ostream* os) {
    *os << '{' << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom << '}';
}
inline void PrintTo(const TRoundRectShape& s, std::ostream* os) {
    *os << '{';
    PrintTo(s.R, os);
    *os << ", " << s.EW << ", " << s.EH << '}';
}

// Which picture and which pixel of it a screen pixel shows.
struct TPixelOrigin {
    int picture; // 0 old, 1 new
    int x, y;
    bool operator==(const TPixelOrigin&) const = default;
};

// A picture whose pixel (x, y) encodes x (12 bits), y (11 bits) and the picture number (1 bit).
inline QImage OriginPicture(int w, int h, int picture) {
    QImage image = MakeBitmap(w, h);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            row[x] = 0xFF000000u | (uint32_t(picture) << 23) | (uint32_t(y) << 12) | uint32_t(x);
    }
    return image;
}

inline TPixelOrigin OriginAt(const QImage& image, int x, int y) {
    const uint32_t p = reinterpret_cast<const uint32_t*>(image.constScanLine(y))[x];
    return {int((p >> 23) & 1), int(p & 0xFFF), int((p >> 12) & 0x7FF)};
}

// One frame of effect `style` as the component draws it: the old picture, then the effect and
// the closing step. The rectangles named for repainting go to `painted` when given.
inline QImage ComposeFrame(int style, const QImage& oldPicture, const QImage& newPicture, int p,
                           int step = 4, std::vector<TRect>* painted = nullptr) {
    QImage screen = MakeBitmap(newPicture.width(), newPicture.height());
    DrawBitmap(screen, 0, 0, oldPicture);
    const TFrameSetup f = MakeFrameSetup(newPicture.width(), newPicture.height(), p, step);
    const TRect last =
        ComposeEffect(*EffectEntry(style), f, screen, newPicture, [&](const TRect& r) {
            if (painted) painted->push_back(r);
        });
    if (painted) painted->push_back(last);
    return screen;
}

inline QRegion ToQRegion(const Region& region) {
    QRegion out;
    std::vector<QRect> rects;
    region.ForEachRect(
        [&](int y0, int y1, int x0, int x1) { rects.push_back(QRect(x0, y0, x1 - x0, y1 - y0)); });
    out.setRects(rects.data(), int(rects.size()));
    return out;
}

inline QRegion QRegionOfRects(const std::vector<TRect>& rects) {
    QRegion out;
    for (const TRect& r : rects) out += r.Normalized().ToQRect();
    return out;
}

// Same pixel set (QRegion's own == compares representations, not sets).
inline bool SamePixels(const QRegion& a, const QRegion& b) {
    return a.xored(b).isEmpty();
}
