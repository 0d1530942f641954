/*
 * Raw pixel work on 32-bit bitmaps: each routine clips against the images first, then walks the
 * target row by row through scanLine, writing whole 32-bit pixels. StretchCopy maps each axis
 * separately through MapAxis into a list of source indices, so its row loop only looks indices up,
 * and uses one memcpy per row when that list is contiguous.
 */
#include "transition/Bitmap.h"

#include <algorithm>
#include <cstring>
#include <vector>

QImage MakeBitmap(int width, int height) {
    // A non-positive side gives a null image; the fill is skipped when QImage could not allocate,
    // so that null image is returned as it is.
    if (width <= 0 || height <= 0) return QImage();
    QImage image(width, height, QImage::Format_RGB32);
    if (!image.isNull()) image.fill(0xFF000000u);
    return image;
}

// Only the overlap is copied: a 100-wide source at x = -30 on a 50-wide target clips to columns
// 0..50, and each row reads from source column clip.Left - x = 30.
void DrawBitmap(QImage& target, int x, int y, const QImage& source) {
    const TRect clip = Rect(0, 0, target.width(), target.height())
                           .Intersected(Rect(x, y, x + source.width(), y + source.height()));
    if (clip.IsEmpty()) return;
    // Four bytes per pixel: both images are read as 32-bit rows.
    const size_t bytes = size_t(clip.Width()) * 4;
    for (int row = clip.Top; row < clip.Bottom; ++row) {
        auto* dst = reinterpret_cast<uint32_t*>(target.scanLine(row)) + clip.Left;
        auto* src =
            reinterpret_cast<const uint32_t*>(source.constScanLine(row - y)) + (clip.Left - x);
        std::memcpy(dst, src, bytes);
    }
}

namespace {

// One axis of a stretch copy: the destination span [first, first + count) after clipping, and
// for each of its pixels the source index (or -1 when that source pixel is outside the source).
struct AxisMap {
    int first = 0;
    std::vector<int> index;
};

// Works in 64 bits so that sums of large extents cannot overflow; a negative extent moves the low
// end to origin + extent, and the span is clipped to [0, targetSize) before any index is computed.
AxisMap MapAxis(int d, int dExtent, int s, int sExtent, int targetSize, int sourceSize) {
    AxisMap map;
    if (dExtent == 0 || sExtent == 0) return map;
    const bool mirror = (dExtent < 0) != (sExtent < 0);
    const int64_t dn = std::abs(int64_t(dExtent));
    const int64_t sn = std::abs(int64_t(sExtent));
    const int64_t dLow = dExtent < 0 ? int64_t(d) + dExtent : d;
    const int64_t sLow = sExtent < 0 ? int64_t(s) + sExtent : s;
    const int64_t from = std::max<int64_t>(dLow, 0);
    const int64_t to = std::min<int64_t>(dLow + dn, targetSize);
    if (from >= to) return map;
    map.first = int(from);
    map.index.resize(size_t(to - from));
    for (int64_t x = from; x < to; ++x) {
        const int64_t i = x - dLow;
        // Four destination pixels over two source pixels give 2/8, 6/8, 10/8 and 14/8, truncated
        // to 0, 0, 1, 1; mirroring turns these into 1, 1, 0, 0.
        int64_t j = ((2 * i + 1) * sn) / (2 * dn); // the source pixel under this pixel's centre
        if (mirror) j = sn - 1 - j;
        const int64_t src = sLow + j;
        map.index[size_t(x - from)] = (src >= 0 && src < sourceSize) ? int(src) : -1;
    }
    return map;
}

} // namespace

void StretchCopy(QImage& target, int dx, int dy, int dw, int dh, const QImage& source, int sx,
                 int sy, int sw, int sh) {
    if (target.isNull() || source.isNull()) return;
    const AxisMap cols = MapAxis(dx, dw, sx, sw, target.width(), source.width());
    if (cols.index.empty()) return;
    const AxisMap rows = MapAxis(dy, dh, sy, sh, target.height(), source.height());
    if (rows.index.empty()) return;

    // Unscaled, unmirrored and wholly inside the source: whole-row copies.
    const int n = int(cols.index.size());
    // Indices rising by exactly one from a valid first index are all valid and contiguous, so a
    // single memcpy per row can replace the per-pixel loop.
    bool plainRows = cols.index.front() >= 0;
    for (int c = 1; plainRows && c < n; ++c)
        plainRows = cols.index[size_t(c)] == cols.index[size_t(c - 1)] + 1;
    for (size_t r = 0; r < rows.index.size(); ++r) {
        const int srcRow = rows.index[r];
        if (srcRow < 0) continue;
        auto* dst = reinterpret_cast<uint32_t*>(target.scanLine(rows.first + int(r))) + cols.first;
        const auto* src = reinterpret_cast<const uint32_t*>(source.constScanLine(srcRow));
        if (plainRows) {
            std::memcpy(dst, src + cols.index.front(), size_t(n) * 4);
            continue;
        }
        for (int c = 0; c < n; ++c) {
            const int j = cols.index[size_t(c)];
            if (j >= 0) dst[c] = src[j];
        }
    }
}

void FillRect(QImage& target, const TRect& r, TColor color) {
    const TRect clip = r.Intersected(Rect(0, 0, target.width(), target.height()));
    if (clip.IsEmpty()) return;
    const uint32_t pixel = ColorToPixel(color);
    for (int row = clip.Top; row < clip.Bottom; ++row) {
        auto* dst = reinterpret_cast<uint32_t*>(target.scanLine(row));
        std::fill(dst + clip.Left, dst + clip.Right, pixel);
    }
}
