// A set of pixels of the plane, kept as sorted, non-overlapping horizontal spans per row band.
// Regions clip the drawing of the new picture in the region effects; they may reach beyond the
// picture, and only their part inside it matters.
#pragma once

#include "platform/WinTypes.h"

#include <QImage>
#include <QPoint>
#include <vector>

class Region {
public:
    Region() = default; // the empty region

    // The pixels Left <= x < Right, Top <= y < Bottom after exchanging inverted edges.
    static Region FromRect(const TRect& r);
    // A polygon filled by the winding rule, as the platform's polygon regions fill it.
    static Region FromPolygon(const std::vector<QPoint>& points);
    // A rectangle with rounded corners; ew, eh are the width and height of the corner ellipse.
    static Region FromRoundRect(const TRect& r, int ew, int eh);
    // Many rectangles at once (their union), faster than uniting them one by one.
    static Region FromRects(const std::vector<TRect>& rects);

    bool IsEmpty() const;
    TRect Bounds() const;
    bool Contains(int x, int y) const;

    Region United(const Region& other) const;
    Region Intersected(const Region& other) const;
    Region Xored(const Region& other) const;

    // Calls fn(y0, y1, x0, x1) for each rectangle of the region, band by band, top to bottom.
    template <typename Fn> void ForEachRect(Fn&& fn) const;

    bool operator==(const Region& other) const = default;

private:
    struct Band {
        int top, bottom;        // rows top <= y < bottom
        std::vector<int> spans; // x0, x1 pairs, sorted, disjoint, not touching
        bool operator==(const Band&) const = default;
    };
    std::vector<Band> bands_; // sorted by top, disjoint, no empty band

    friend class RegionBuilder;
};

// Draws `source` at (0, 0) onto `target`, only where `clip` covers (both bitmaps RGB32).
void DrawThroughRegion(QImage& target, const QImage& source, const Region& clip);

template <typename Fn> void Region::ForEachRect(Fn&& fn) const {
    for (const Band& band : bands_)
        for (size_t i = 0; i + 1 < band.spans.size(); i += 2)
            fn(band.top, band.bottom, band.spans[i], band.spans[i + 1]);
}
