#include "transition/Region.h"

#include <QImage>
#include <algorithm>
#include <cstring>

Region Region::FromRect(const TRect& rect) {
    Region region;
    const TRect r = rect.Normalized();
    if (r.IsEmpty()) return region;
    region.bands_.push_back(Band{r.Top, r.Bottom, {r.Left, r.Right}});
    return region;
}

bool Region::IsEmpty() const { return bands_.empty(); }

TRect Region::Bounds() const {
    if (bands_.empty()) return {};
    TRect b{INT32_MAX, bands_.front().top, INT32_MIN, bands_.back().bottom};
    for (const Band& band : bands_) {
        b.Left = std::min(b.Left, band.spans.front());
        b.Right = std::max(b.Right, band.spans.back());
    }
    return b;
}

bool Region::Contains(int x, int y) const {
    for (const Band& band : bands_) {
        if (y < band.top || y >= band.bottom) continue;
        for (size_t i = 0; i + 1 < band.spans.size(); i += 2)
            if (x >= band.spans[i] && x < band.spans[i + 1]) return true;
    }
    return false;
}

void DrawThroughRegion(QImage& target, const QImage& source, const Region& clip) {
    const int width = std::min(target.width(), source.width());
    const int height = std::min(target.height(), source.height());
    clip.ForEachRect([&](int y0, int y1, int x0, int x1) {
        x0 = std::max(x0, 0);
        x1 = std::min(x1, width);
        y0 = std::max(y0, 0);
        y1 = std::min(y1, height);
        if (x0 >= x1) return;
        for (int y = y0; y < y1; ++y)
            std::memcpy(reinterpret_cast<uint32_t*>(target.scanLine(y)) + x0,
                        reinterpret_cast<const uint32_t*>(source.constScanLine(y)) + x0,
                        size_t(x1 - x0) * 4);
    });
}
