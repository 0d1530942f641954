// A set of pixels of the plane, kept as sorted, non-overlapping horizontal spans per row band.
// Regions clip the drawing of the new picture in the region effects; they may reach beyond the
// picture, and only their part inside it matters.
//
// Canonical form (so that == compares pixel sets): bands are sorted top to bottom and do not
// overlap; every band has at least one span; spans of a band are sorted, disjoint and do not
// touch; two bands that touch vertically never carry the same spans (they are merged).
#pragma once

#include "platform/WinTypes.h"

#include <QImage>
#include <QPoint>
#include <cstdint>
#include <vector>

class Region {
public:
    Region() = default; // the empty region

    // The pixels Left <= x < Right, Top <= y < Bottom after exchanging inverted edges.
    static Region FromRect(const TRect& r);
    // A polygon filled by the winding rule (non-zero): a pixel belongs to it when its centre
    // (x + 0.5, y + 0.5) lies inside; a centre exactly on a left or top edge is inside, on a
    // right or bottom edge outside, so polygons that share an edge never share a pixel.
    static Region FromPolygon(const std::vector<QPoint>& points);
    // The union of several polygons, each filled on its own as FromPolygon fills it.
    static Region FromPolygons(const std::vector<std::vector<QPoint>>& polygons);
    // A rectangle with rounded corners; ew, eh are the width and height of the corner ellipse
    // (taken as magnitudes, reduced to the rectangle's width and height). A pixel belongs to it
    // when its centre lies inside the continuous shape: the rectangle with each corner cut by a
    // quarter of that ellipse, the ellipse's straight neighbours touching the rectangle's edges.
    // ew or eh of 0 gives the plain rectangle.
    static Region FromRoundRect(const TRect& r, int ew, int eh);
    // Many rectangles at once (their union, inverted ones normalised): sorted into row bands
    // and merged once, linear in the number of rectangles for shapes of bounded height.
    static Region FromRects(const std::vector<TRect>& rects);

    bool IsEmpty() const { return bands_.empty(); }
    TRect Bounds() const;
    bool Contains(int x, int y) const;
    // The number of pixels in the region.
    int64_t Area() const;

    Region United(const Region& other) const;
    Region Intersected(const Region& other) const;
    Region Xored(const Region& other) const;
    // The union of many regions, merged pairwise (each row takes part in log2(n) unions).
    static Region UnionAll(std::vector<Region> parts);

    // Calls fn(y0, y1, x0, x1) for each rectangle of the region, band by band, top to bottom.
    template <typename Fn> void ForEachRect(Fn&& fn) const;
    // Calls fn(y0, y1, spans, count) for each band: count x0/x1 pairs at spans[0 .. 2·count).
    template <typename Fn> void ForEachBand(Fn&& fn) const;

    bool operator==(const Region& other) const = default;

private:
    struct Band {
        int32_t top, bottom;  // rows top <= y < bottom
        uint32_t first, last; // its spans: xs_[first .. last), x0/x1 pairs
        bool operator==(const Band&) const = default;
    };
    std::vector<Band> bands_; // canonical form, see above
    std::vector<int32_t> xs_;

    friend class RegionBuilder;
};

// Draws `source` at (0, 0) onto `target`, only where `clip` covers (both bitmaps RGB32).
void DrawThroughRegion(QImage& target, const QImage& source, const Region& clip);

template <typename Fn> void Region::ForEachRect(Fn&& fn) const {
    for (const Band& band : bands_)
        for (uint32_t i = band.first; i < band.last; i += 2)
            fn(band.top, band.bottom, xs_[i], xs_[i + 1]);
}

template <typename Fn> void Region::ForEachBand(Fn&& fn) const {
    for (const Band& band : bands_)
        fn(band.top, band.bottom, xs_.data() + band.first, size_t(band.last - band.first) / 2);
}
