#include "transition/Region.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Appends bands top to bottom and keeps the canonical form: a band that touches the previous
// one and carries the same spans extends it instead of starting a new band.
class RegionBuilder {
public:
    explicit RegionBuilder(Region& region) : r_(region) {}

    // `spans` holds n sorted, disjoint, non-touching x0/x1 pairs (2n ints); top >= the bottom
    // of every band added before.
    void AddBand(int32_t top, int32_t bottom, const int32_t* spans, size_t n) {
        if (n == 0 || top >= bottom) return;
        if (!r_.bands_.empty()) {
            Region::Band& last = r_.bands_.back();
            const size_t lastCount = last.last - last.first;
            if (last.bottom == top && lastCount == 2 * n &&
                std::equal(spans, spans + 2 * n, r_.xs_.begin() + last.first)) {
                last.bottom = bottom;
                return;
            }
        }
        const auto first = uint32_t(r_.xs_.size());
        r_.xs_.insert(r_.xs_.end(), spans, spans + 2 * n);
        r_.bands_.push_back(Region::Band{top, bottom, first, uint32_t(r_.xs_.size())});
    }

private:
    Region& r_;
};

namespace {

// Floor of a / b for b > 0.
int64_t FloorDiv(int64_t a, int64_t b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

enum class TSetOp { Union, Intersection, Xor };

bool Apply(TSetOp op, bool a, bool b) {
    switch (op) {
    case TSetOp::Union:
        return a || b;
    case TSetOp::Intersection:
        return a && b;
    case TSetOp::Xor:
        return a != b;
    }
    return false;
}

// Combines two span lists (x0/x1 pairs, canonical) into `out` by walking their edges.
void CombineSpans(TSetOp op, const int32_t* a, size_t na, const int32_t* b, size_t nb,
                  std::vector<int32_t>& out) {
    out.clear();
    size_t i = 0, j = 0; // indices of the next edge in a and b (2·pairs edges each)
    bool inA = false, inB = false, in = false;
    while (i < na || j < nb) {
        const int32_t x = (j >= nb || (i < na && a[i] <= b[j])) ? a[i] : b[j];
        if (i < na && a[i] == x) {
            inA = !inA;
            ++i;
        }
        if (j < nb && b[j] == x) {
            inB = !inB;
            ++j;
        }
        const bool now = Apply(op, inA, inB);
        if (now != in) {
            out.push_back(x);
            in = now;
        }
    }
}

} // namespace

Region Region::FromRect(const TRect& rect) {
    Region region;
    const TRect r = rect.Normalized();
    if (r.IsEmpty()) return region;
    const int32_t span[2] = {r.Left, r.Right};
    RegionBuilder(region).AddBand(r.Top, r.Bottom, span, 1);
    return region;
}

namespace {

// Coordinates of shapes in and around a picture span a range comparable to their count, so
// the sorting steps below count instead of comparing when the range is small enough.
bool CountingPays(int64_t range, size_t n) {
    return range <= int64_t(8 * n + 4096);
}

// The distinct values of `values`, ascending.
std::vector<int32_t> SortedDistinct(std::vector<int32_t> values) {
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    const int32_t low = *lo;
    const int64_t range = int64_t(*hi) - low + 1;
    if (!CountingPays(range, values.size())) {
        std::sort(values.begin(), values.end());
        values.erase(std::unique(values.begin(), values.end()), values.end());
        return values;
    }
    std::vector<uint8_t> seen(size_t(range), 0);
    for (int32_t v : values) seen[size_t(int64_t(v) - low)] = 1;
    std::vector<int32_t> out;
    for (size_t i = 0; i < seen.size(); ++i)
        if (seen[i]) out.push_back(int32_t(low + int64_t(i)));
    return out;
}

// The rectangles in ascending order of their left edges.
std::vector<TRect> OrderedByLeft(std::vector<TRect> rects) {
    int32_t low = rects[0].Left, high = rects[0].Left;
    for (const TRect& r : rects) {
        low = std::min(low, r.Left);
        high = std::max(high, r.Left);
    }
    const int64_t range = int64_t(high) - low + 1;
    if (!CountingPays(range, rects.size())) {
        std::sort(rects.begin(), rects.end(),
                  [](const TRect& a, const TRect& b) { return a.Left < b.Left; });
        return rects;
    }
    std::vector<uint32_t> start(size_t(range) + 1, 0);
    for (const TRect& r : rects) ++start[size_t(int64_t(r.Left) - low) + 1];
    for (size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
    std::vector<TRect> out(rects.size());
    for (const TRect& r : rects) out[start[size_t(int64_t(r.Left) - low)]++] = r;
    return out;
}

// Merges spans that overlap or touch; the pairs arrive sorted by x0. Returns the pairs left.
size_t MergeSortedSpans(int32_t* xs, size_t n) {
    if (n == 0) return 0;
    size_t out = 0;
    for (size_t i = 1; i < n; ++i) {
        if (xs[2 * i] <= xs[2 * out + 1]) {
            xs[2 * out + 1] = std::max(xs[2 * out + 1], xs[2 * i + 1]);
        } else {
            ++out;
            xs[2 * out] = xs[2 * i];
            xs[2 * out + 1] = xs[2 * i + 1];
        }
    }
    return out + 1;
}

} // namespace

Region Region::FromRects(const std::vector<TRect>& input) {
    Region region;
    std::vector<TRect> rects;
    rects.reserve(input.size());
    for (const TRect& r : input) {
        const TRect n = r.Normalized();
        if (!n.IsEmpty()) rects.push_back(n);
    }
    if (rects.empty()) return region;
    // Taken left to right, every band below receives its spans already sorted.
    rects = OrderedByLeft(std::move(rects));

    // The row edges of all rectangles cut the plane into elementary bands; each rectangle adds
    // one span to every elementary band it covers.
    std::vector<int32_t> edges;
    edges.reserve(rects.size() * 2);
    for (const TRect& r : rects) {
        edges.push_back(r.Top);
        edges.push_back(r.Bottom);
    }
    const std::vector<int32_t> ys = SortedDistinct(std::move(edges));
    const size_t bandCount = ys.size() - 1;
    // Band index of each edge row: a table over the rows when that is small, else a search.
    const int64_t yRange = int64_t(ys.back()) - ys.front() + 1;
    std::vector<uint32_t> bandAt;
    if (CountingPays(yRange, rects.size())) {
        bandAt.resize(size_t(yRange));
        for (size_t k = 0; k < ys.size(); ++k)
            bandAt[size_t(int64_t(ys[k]) - ys.front())] = uint32_t(k);
    }
    auto bandOf = [&](int32_t y) {
        if (!bandAt.empty()) return bandAt[size_t(int64_t(y) - ys.front())];
        return uint32_t(std::lower_bound(ys.begin(), ys.end(), y) - ys.begin());
    };

    std::vector<uint32_t> start(bandCount + 1, 0); // spans per band, then prefix sums
    std::vector<std::pair<uint32_t, uint32_t>> range(rects.size());
    for (size_t i = 0; i < rects.size(); ++i) {
        range[i] = {bandOf(rects[i].Top), bandOf(rects[i].Bottom)};
        for (uint32_t k = range[i].first; k < range[i].second; ++k) ++start[k + 1];
    }
    for (size_t k = 0; k < bandCount; ++k) start[k + 1] += start[k];
    std::vector<int32_t> xs(2 * size_t(start[bandCount]));
    std::vector<uint32_t> fill(start.begin(), start.end() - 1);
    for (size_t i = 0; i < rects.size(); ++i)
        for (uint32_t k = range[i].first; k < range[i].second; ++k) {
            const uint32_t at = fill[k]++;
            xs[2 * at] = rects[i].Left;
            xs[2 * at + 1] = rects[i].Right;
        }

    RegionBuilder builder(region);
    for (size_t k = 0; k < bandCount; ++k) {
        int32_t* spans = xs.data() + 2 * size_t(start[k]);
        const size_t n = MergeSortedSpans(spans, start[k + 1] - start[k]);
        builder.AddBand(ys[k], ys[k + 1], spans, n);
    }
    return region;
}

namespace {

// Calls add(y, x0, x1) for each span of the polygon filled by the non-zero winding rule, row
// by row, spans of a row sorted, disjoint and not touching.
template <typename AddSpan> void FillPolygonRows(const std::vector<QPoint>& points, AddSpan add) {
    if (points.size() < 3) return;
    // Corners beyond +-2^28 are pulled in (nothing drawn reaches that far), which keeps every
    // product below in 64 bits.
    static constexpr int32_t kFar = 1 << 28;
    auto clampPoint = [](const QPoint& p) {
        return QPoint(std::clamp(p.x(), -kFar, kFar), std::clamp(p.y(), -kFar, kFar));
    };
    // Along an edge from p to q, on row y (centre y + 0.5), pixel x is right of the edge when
    // x + 0.5 >= xc, i.e. from x = ceil(xc - 0.5) = ceil(num(y) / den) on, with
    // num(y) = (2·px - 1)·dy + (2·y + 1 - 2·py)·dx = a + b·y and den = 2·dy (signs made den > 0).
    struct Edge {
        int32_t lo, hi; // rows lo <= y < hi it crosses
        int dir;        // +1 downward, -1 upward
        int64_t a, b, den;
    };
    std::vector<Edge> edges;
    int32_t top = INT32_MAX, bottom = INT32_MIN, reach = 0;
    const size_t n = points.size();
    for (size_t i = 0; i < n; ++i) {
        const QPoint p = clampPoint(points[i]), q = clampPoint(points[(i + 1) % n]);
        reach = std::max({reach, std::abs(p.x()), std::abs(p.y())});
        if (p.y() == q.y()) continue; // a row centre never lies on a horizontal edge
        const int64_t dy = int64_t(q.y()) - p.y(), dx = int64_t(q.x()) - p.x();
        Edge e{std::min(p.y(), q.y()),
               std::max(p.y(), q.y()),
               dy > 0 ? 1 : -1,
               (2 * int64_t(p.x()) - 1) * dy + (1 - 2 * int64_t(p.y())) * dx,
               2 * dx,
               2 * dy};
        if (e.den < 0) {
            e.a = -e.a;
            e.b = -e.b;
            e.den = -e.den;
        }
        edges.push_back(e);
        top = std::min(top, e.lo);
        bottom = std::max(bottom, e.hi);
    }
    // Below 2^24 every num(y) stays under 2^53: the double quotient is then exact enough that
    // its ceiling is the exact one (a non-integer quotient lies at least 1/den from any
    // integer), and far cheaper than a 64-bit division.
    const bool viaDouble = reach < (1 << 24);
    struct Crossing {
        int64_t x;
        int dir;
    };
    std::vector<Crossing> crossings;
    for (int32_t y = top; y < bottom; ++y) {
        crossings.clear();
        for (const Edge& e : edges) {
            if (y < e.lo || y >= e.hi) continue;
            const int64_t num = e.a + e.b * y;
            const int64_t x = viaDouble ? int64_t(std::ceil(double(num) / double(e.den)))
                                        : -FloorDiv(-num, e.den);
            // Insertion keeps the few crossings of a row sorted.
            size_t at = crossings.size();
            crossings.push_back({x, e.dir});
            for (; at > 0 && crossings[at - 1].x > x; --at)
                std::swap(crossings[at], crossings[at - 1]);
        }
        int winding = 0;
        int64_t start = 0;
        for (size_t i = 0; i < crossings.size();) {
            const int64_t x = crossings[i].x;
            const int before = winding;
            for (; i < crossings.size() && crossings[i].x == x; ++i) winding += crossings[i].dir;
            if (before == 0 && winding != 0)
                start = x;
            else if (before != 0 && winding == 0)
                add(y, int32_t(start), int32_t(x));
        }
    }
}

} // namespace

Region Region::FromPolygon(const std::vector<QPoint>& points) {
    Region region;
    RegionBuilder builder(region);
    std::vector<int32_t> spans;
    int32_t row = INT32_MIN;
    auto flush = [&] {
        builder.AddBand(row, row + 1, spans.data(), spans.size() / 2);
        spans.clear();
    };
    FillPolygonRows(points, [&](int32_t y, int32_t x0, int32_t x1) {
        if (y != row && !spans.empty()) flush();
        row = y;
        spans.push_back(x0);
        spans.push_back(x1);
    });
    if (!spans.empty()) flush();
    return region;
}

Region Region::FromPolygons(const std::vector<std::vector<QPoint>>& polygons) {
    std::vector<TRect> rows;
    for (const std::vector<QPoint>& points : polygons)
        FillPolygonRows(points, [&](int32_t y, int32_t x0, int32_t x1) {
            rows.push_back({x0, y, x1, y + 1});
        });
    return FromRects(rows);
}

Region Region::FromRoundRect(const TRect& rect, int ew, int eh) {
    const TRect r = rect.Normalized();
    if (r.IsEmpty()) return Region();
    ew = std::min(std::abs(ew), r.Width());
    eh = std::min(std::abs(eh), r.Height());
    if (ew == 0 || eh == 0) return FromRect(r);
    Region region;
    RegionBuilder builder(region);
    const double a = ew / 2.0, b = eh / 2.0;              // half-axes of the corner ellipse
    const double upper = r.Top + b, lower = r.Bottom - b; // rows of the ellipse centres
    for (int32_t y = r.Top; y < r.Bottom; ++y) {
        const double yc = y + 0.5;
        const double dy = yc < upper ? upper - yc : (yc > lower ? yc - lower : 0.0);
        const double k = dy / b;
        const double inset = a - a * std::sqrt(std::max(0.0, 1.0 - k * k));
        // Pixels whose centre lies in [Left + inset, Right - inset).
        const int32_t spans[2] = {int32_t(std::ceil(r.Left + inset - 0.5)),
                                  int32_t(std::ceil(r.Right - inset - 0.5))};
        if (spans[0] < spans[1]) builder.AddBand(y, y + 1, spans, 1);
    }
    return region;
}

TRect Region::Bounds() const {
    if (bands_.empty()) return {};
    TRect b{INT32_MAX, bands_.front().top, INT32_MIN, bands_.back().bottom};
    for (const Band& band : bands_) {
        b.Left = std::min(b.Left, xs_[band.first]);
        b.Right = std::max(b.Right, xs_[band.last - 1]);
    }
    return b;
}

bool Region::Contains(int x, int y) const {
    const auto band = std::upper_bound(bands_.begin(), bands_.end(), y,
                                       [](int v, const Band& b) { return v < b.bottom; });
    if (band == bands_.end() || y < band->top) return false;
    for (uint32_t i = band->first; i < band->last; i += 2)
        if (x >= xs_[i] && x < xs_[i + 1]) return true;
    return false;
}

int64_t Region::Area() const {
    int64_t area = 0;
    ForEachRect([&](int y0, int y1, int x0, int x1) { area += int64_t(y1 - y0) * (x1 - x0); });
    return area;
}

namespace {

// Walks the row edges of both regions; each stretch between two consecutive edges gets the
// combined spans of the bands of a and b covering it.
template <typename BandT>
void CombineBands(TSetOp op, const std::vector<BandT>& ab, const std::vector<int32_t>& ax,
                  const std::vector<BandT>& bb, const std::vector<int32_t>& bx,
                  RegionBuilder& builder) {
    std::vector<int32_t> ys;
    ys.reserve(2 * (ab.size() + bb.size()));
    for (const BandT& band : ab) {
        ys.push_back(band.top);
        ys.push_back(band.bottom);
    }
    for (const BandT& band : bb) {
        ys.push_back(band.top);
        ys.push_back(band.bottom);
    }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    std::vector<int32_t> out;
    size_t ia = 0, ib = 0;
    for (size_t k = 0; k + 1 < ys.size(); ++k) {
        const int32_t y0 = ys[k], y1 = ys[k + 1];
        while (ia < ab.size() && ab[ia].bottom <= y0) ++ia;
        while (ib < bb.size() && bb[ib].bottom <= y0) ++ib;
        const bool hasA = ia < ab.size() && ab[ia].top <= y0;
        const bool hasB = ib < bb.size() && bb[ib].top <= y0;
        if (!hasA && !hasB) continue;
        const int32_t* a = hasA ? ax.data() + ab[ia].first : nullptr;
        const int32_t* b = hasB ? bx.data() + bb[ib].first : nullptr;
        CombineSpans(op, a, hasA ? ab[ia].last - ab[ia].first : 0, b,
                     hasB ? bb[ib].last - bb[ib].first : 0, out);
        builder.AddBand(y0, y1, out.data(), out.size() / 2);
    }
}

} // namespace

#define IMAGESAVER_REGION_OP(Name, Op)                                                             \
    Region Region::Name(const Region& other) const {                                               \
        Region result;                                                                             \
        RegionBuilder builder(result);                                                             \
        CombineBands(Op, bands_, xs_, other.bands_, other.xs_, builder);                           \
        return result;                                                                             \
    }
IMAGESAVER_REGION_OP(United, TSetOp::Union)
IMAGESAVER_REGION_OP(Intersected, TSetOp::Intersection)
IMAGESAVER_REGION_OP(Xored, TSetOp::Xor)
#undef IMAGESAVER_REGION_OP

Region Region::UnionAll(std::vector<Region> parts) {
    if (parts.empty()) return Region();
    // Pairwise, like a merge sort: every pixel row takes part in log2(n) unions, not n.
    while (parts.size() > 1) {
        size_t out = 0;
        for (size_t i = 0; i < parts.size(); i += 2)
            parts[out++] =
                i + 1 < parts.size() ? parts[i].United(parts[i + 1]) : std::move(parts[i]);
        parts.resize(out);
    }
    return std::move(parts.front());
}

void DrawThroughRegion(QImage& target, const QImage& source, const Region& clip) {
    const int width = std::min(target.width(), source.width());
    const int height = std::min(target.height(), source.height());
    if (width <= 0 || height <= 0) return;
    uchar* const targetBits = target.bits();
    const uchar* const sourceBits = source.constBits();
    const qsizetype targetStride = target.bytesPerLine(), sourceStride = source.bytesPerLine();
    clip.ForEachBand([&](int y0, int y1, const int32_t* spans, size_t count) {
        y0 = std::max(y0, 0);
        y1 = std::min(y1, height);
        for (int y = y0; y < y1; ++y) {
            auto* dst = reinterpret_cast<uint32_t*>(targetBits + y * targetStride);
            const auto* src = reinterpret_cast<const uint32_t*>(sourceBits + y * sourceStride);
            for (size_t i = 0; i < count; ++i) {
                const int x0 = std::max(spans[2 * i], 0);
                const int x1 = std::min(spans[2 * i + 1], width);
                if (x0 < x1) std::memcpy(dst + x0, src + x0, size_t(x1 - x0) * 4);
            }
        }
    });
}
