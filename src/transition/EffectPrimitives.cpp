#include "transition/EffectPrimitives.h"

#include "platform/Random.h"
#include "transition/Bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <vector>

namespace {

// The region builders describe their row pass only: the column pass is the same pass with the
// axes exchanged, so each pass writes its rectangles through one of these two sinks.
struct RowSink {
    std::vector<TRect>& out;
    void operator()(int l, int t, int r, int b) const { out.push_back({l, t, r, b}); }
};
struct ColumnSink {
    std::vector<TRect>& out;
    void operator()(int l, int t, int r, int b) const { out.push_back({t, l, b, r}); }
};

// One blinds pass across a side of length `side`, stripes stacked along `depth`.
template <typename Sink> void BlindsPass(int a, int side, int depth, int code, int m, Sink add) {
    if (code == 0) return;
    const bool over = a > side;
    if (!over && a + m > side) a = side;
    for (int y = over ? 5 : 0; y < depth + 5; y += 10) {
        if (!over) {
            if (code == 1 || code == 5)
                add(side - a, y, side, y + 5);
            else if (code == 2 || code == 4)
                add(0, y, a, y + 5);
            else if (code == 3) {
                add(side - a, y, side, y + 5);
                add(0, y + 5, a, y + 10);
            }
        } else {
            add(0, y - 5, side, y);
            if (code == 1 || code == 4)
                add(2 * side - a, y, side, y + 5);
            else if (code == 2 || code == 5)
                add(0, y, a - side, y + 5);
        }
    }
}

// A jitter offset in (-j, j): two draws, the first minus the second.
int Jitter(int j) {
    const int r1 = Random(j);
    const int r2 = Random(j);
    return r1 - r2;
}

template <typename Sink> void RaggedPass(int a, int side, int depth, int code, Sink add) {
    if (code == 0) return;
    const int j = a < side ? side / 7 : 0;
    const int extra = depth % 5; // bands overlap when the depth is not a multiple of 5
    for (int y = 0; y < depth; y += 5) {
        const int yb = y + 5 + extra;
        if (code == 1)
            add(side - a + Jitter(j), y, side, yb);
        else if (code == 2)
            add(0, y, a + Jitter(j), yb);
        else if (code == 3) {
            const int d1 = Jitter(j);
            const int d2 = Jitter(j);
            add((side - a + d1) / 2, y, side / 2, yb);
            add(side / 2, y, (side + a + d2) / 2, yb);
        } else if (code == 4) {
            const int d1 = Jitter(j);
            const int d2 = Jitter(j);
            add(side - (a + d1) / 2, y, side, yb);
            add(0, y, (a + d2) / 2, yb);
        }
    }
}

template <typename Sink> void SprinklePass(int a, int side, int depth, int code, Sink add) {
    if (code == 0) return;
    const int z = a < side ? side / 10 : 0; // depth of the zone of cells ahead of the edge
    const int c = std::max(z / 20, 2);      // cell size
    const int cells = z / c;
    const int near = ((3 * z) / c) / 4; // cells up to here are kept with probability 2/k
    for (int y = 0; y < depth; y += c / 2) {
        if (code == 1)
            add(side - a, y, side, y + c);
        else
            add(0, y, a, y + c);
        for (int k = cells; k >= 1; --k) {
            const int r = Random(k);
            if (!(k <= near ? r <= 1 : r == 0)) continue;
            if (code == 1)
                add(side - a - k * c, y, side - a - k * c + c, y + c);
            else
                add(a + (k - 1) * c, y, a + k * c, y + c);
        }
    }
}

} // namespace

Region CreateBlindsRgn(int a, int b, int w, int h, int rowCode, int colCode, int m) {
    std::vector<TRect> rects;
    BlindsPass(a, w, h, rowCode, m, RowSink{rects});
    BlindsPass(b, h, w, colCode, m, ColumnSink{rects});
    return Region::FromRects(rects);
}

Region CreateRaggedRgn(int a, int b, int w, int h, int rowCode, int colCode) {
    std::vector<TRect> rects;
    RaggedPass(a, w, h, rowCode, RowSink{rects});
    RaggedPass(b, h, w, colCode, ColumnSink{rects});
    return Region::FromRects(rects);
}

Region CreateSprinkleRgn(int a, int b, int w, int h, int rowCode, int colCode) {
    std::vector<TRect> rects;
    SprinklePass(a, w, h, rowCode, RowSink{rects});
    SprinklePass(b, h, w, colCode, ColumnSink{rects});
    return Region::FromRects(rects);
}

std::optional<Region> CreateSpeckleRgn(int w, int h, int p) {
    const int s = std::max(std::min(w, h) / 50 + p / 10, 1);
    std::vector<TRect> rects;
    for (int x = 0; x < w; x += s)
        for (int y = 0; y < h; y += s)
            if (Random(100) < p) rects.push_back({x - s, y - s, x + s, y + s});
    if (rects.empty()) return std::nullopt;
    return Region::FromRects(rects);
}

Region CreateTriangleRgn(int x1, int y1, int x2, int y2, int x3, int y3) {
    return Region::FromPolygon({QPoint(x1, y1), QPoint(x2, y2), QPoint(x3, y3), QPoint(x1, y1)});
}

void MirrorCopyRect(QImage& target, const TRect& d, const QImage& source, const TRect& s,
                    bool flipX, bool flipY) {
    TRect from = s.Intersected(Rect(0, 0, source.width(), source.height()));
    if (from.IsEmpty()) return; // nothing of the source to copy
    TRect to = d;
    if (flipX) {
        to.Left = d.Right + 1;
        to.Right = d.Left - 1;
    }
    if (flipY) {
        to.Top = d.Bottom + 1;
        to.Bottom = d.Top - 1;
    }
    // A negative destination extent covers the pixels before its origin, mirrored.
    StretchCopy(target, to.Left, to.Top, to.Width(), to.Height(), source, from.Left, from.Top,
                from.Width(), from.Height());
}

namespace {

// x / 100 for 0 <= x <= 25500 (255·100) as (x·41944) >> 22: checked exhaustively over that
// range, and what the vector loop below computes eight lanes at a time.
inline uint16_t Div100(uint32_t x) {
    return uint16_t((x * 41944u) >> 22);
}

// One row of a blend: each colour byte t·keep / 100 + s·take / 100, the fourth byte of every
// pixel forced to 0xFF (RGB32 keeps it opaque).
void BlendRow(uint8_t* t, const uint8_t* s, int w, uint16_t keep, uint16_t take) {
    int x = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    const __m128i vKeep = _mm_set1_epi16(short(keep)), vTake = _mm_set1_epi16(short(take));
    const __m128i magic = _mm_set1_epi16(short(41944));
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
    auto mix = [&](__m128i tv, __m128i sv) { // eight 16-bit lanes
        const __m128i a = _mm_srli_epi16(_mm_mulhi_epu16(_mm_mullo_epi16(tv, vKeep), magic), 6);
        const __m128i b = _mm_srli_epi16(_mm_mulhi_epu16(_mm_mullo_epi16(sv, vTake), magic), 6);
        return _mm_add_epi16(a, b);
    };
    for (; x + 4 <= w; x += 4) { // four pixels, sixteen bytes
        const __m128i tv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + 4 * x));
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * x));
        const __m128i lo = mix(_mm_unpacklo_epi8(tv, zero), _mm_unpacklo_epi8(sv, zero));
        const __m128i hi = mix(_mm_unpackhi_epi8(tv, zero), _mm_unpackhi_epi8(sv, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(t + 4 * x),
                         _mm_or_si128(_mm_packus_epi16(lo, hi), opaque));
    }
#endif
    for (; x < w; ++x) {
        for (int i = 4 * x; i < 4 * x + 4; ++i)
            t[i] = uint8_t(Div100(uint32_t(t[i]) * keep) + Div100(uint32_t(s[i]) * take));
        reinterpret_cast<uint32_t*>(t)[x] |= 0xFF000000u;
    }
}

} // namespace

void BlendBitmap(QImage& target, const QImage& source, int p) {
    p = std::clamp(p, 0, 100);
    const int w = std::min(target.width(), source.width());
    const int h = std::min(target.height(), source.height());
    if (w <= 0 || h <= 0 || p == 0) return;
    uchar* const tBits = target.bits();
    const uchar* const sBits = source.constBits();
    const qsizetype tStride = target.bytesPerLine(), sStride = source.bytesPerLine();
    for (int y = 0; y < h; ++y) {
        BlendRow(tBits + y * tStride, sBits + y * sStride, w, uint16_t(100 - p), uint16_t(p));
    }
}

namespace {

// Rounds to the nearest integer, halves to even, in the default rounding mode: adding and
// taking away 1.5·2^52 leaves no fraction bits. Exact for |v| < 2^51.
inline double RoundHalfEven(double v) {
    constexpr double kMagic = 6755399441055744.0;
    return (v + kMagic) - kMagic;
}

// Columns x in [0, width) with lo <= f0 + k·x <= hi, as a half-open range (empty: first >= last).
// An empty band (lo > hi: a picture side under 3 pixels leaves no column surely inside) has no
// columns whatever the sign of k.
std::pair<int, int> ColumnsWhere(double f0, double k, double lo, double hi, int width) {
    if (lo > hi) return {0, 0};
    if (k == 0) return (f0 >= lo && f0 <= hi) ? std::pair{0, width} : std::pair{0, 0};
    double x1 = (lo - f0) / k, x2 = (hi - f0) / k;
    if (x1 > x2) std::swap(x1, x2);
    x1 = std::clamp(x1, -1.0, width + 1.0);
    x2 = std::clamp(x2, -1.0, width + 1.0);
    return {std::max(0, int(std::ceil(x1))), std::min(width, int(std::floor(x2)) + 1)};
}

} // namespace

void RotateBitmap(QImage& target, const QImage& source, int cx, int cy, double theta) {
    const int w = std::min(target.width(), source.width());
    const int h = std::min(target.height(), source.height());
    if (w <= 0 || h <= 0) return;
    const double sn = std::sin(theta), cs = std::cos(theta);
    uchar* const tBits = target.bits();
    const uchar* const sBits = source.constBits();
    const qsizetype tStride = target.bytesPerLine(), sStride = source.bytesPerLine();
    const double fx = cx, fy = cy;
    for (int y = 0; y < h; ++y) {
        auto* __restrict dst = reinterpret_cast<uint32_t*>(tBits + y * tStride);
        const double dy = y - fy;
        const double dySin = dy * sn, dyCos = dy * cs;
        // u - cx = round(dx·cos - dy·sin) must lie in [-cx, w - 1 - cx]; likewise v. Off by one
        // pixel of margin these are linear in x: columns surely inside run unchecked, columns
        // surely outside are skipped, the few between are checked one by one.
        const double u0 = -fx * cs - dySin, v0 = -fx * sn + dyCos; // values at x = 0
        const auto uIn = ColumnsWhere(u0, cs, -fx + 1, w - 1 - fx - 1, w);
        const auto vIn = ColumnsWhere(v0, sn, -fy + 1, h - 1 - fy - 1, w);
        const auto uMaybe = ColumnsWhere(u0, cs, -fx - 1, w - 1 - fx + 1, w);
        const auto vMaybe = ColumnsWhere(v0, sn, -fy - 1, h - 1 - fy + 1, w);
        const int maybeFirst = std::max(uMaybe.first, vMaybe.first);
        const int maybeLast = std::min(uMaybe.second, vMaybe.second);
        if (maybeFirst >= maybeLast) continue;
        int inFirst = std::max({uIn.first, vIn.first, maybeFirst});
        int inLast = std::min({uIn.second, vIn.second, maybeLast});
        if (inFirst >= inLast) inFirst = inLast = maybeLast;

        auto sourceAt = [&](int x, int& u, int& v) {
            const double dx = x - fx;
            u = cx + int(RoundHalfEven(dx * cs - dySin));
            v = cy + int(RoundHalfEven(dx * sn + dyCos));
        };
        auto checked = [&](int from, int to) {
            for (int x = from; x < to; ++x) {
                int u, v;
                sourceAt(x, u, v);
                if (unsigned(u) < unsigned(w) && unsigned(v) < unsigned(h))
                    dst[x] = reinterpret_cast<const uint32_t*>(sBits + v * sStride)[u];
            }
        };
        checked(maybeFirst, inFirst);
        for (int x = inFirst; x < inLast; ++x) {
            int u, v;
            sourceAt(x, u, v);
            dst[x] = reinterpret_cast<const uint32_t*>(sBits + v * sStride)[u];
        }
        checked(inLast, maybeLast);
    }
}
