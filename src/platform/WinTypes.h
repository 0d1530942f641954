// Plain value types and arithmetic shared by every part of the saver: rectangles,
// colours and the rounding rules of the drawing code.
#pragma once

#include <QColor>
#include <QRect>
#include <cstdint>

// A rectangle by its four edges. It covers Left <= x < Right and Top <= y < Bottom; an
// "inverted" rectangle (Right < Left or Bottom < Top) covers nothing unless a caller
// normalises it first.
struct TRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;

    constexpr int32_t Width() const { return Right - Left; }
    constexpr int32_t Height() const { return Bottom - Top; }
    constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    constexpr TRect Normalized() const {
        return {Left < Right ? Left : Right, Top < Bottom ? Top : Bottom,
                Left < Right ? Right : Left, Top < Bottom ? Bottom : Top};
    }
    constexpr TRect Intersected(const TRect& o) const {
        return {Left > o.Left ? Left : o.Left, Top > o.Top ? Top : o.Top,
                Right < o.Right ? Right : o.Right, Bottom < o.Bottom ? Bottom : o.Bottom};
    }
    constexpr TRect Offset(int32_t dx, int32_t dy) const {
        return {Left + dx, Top + dy, Right + dx, Bottom + dy};
    }
    constexpr bool operator==(const TRect&) const = default;
    QRect ToQRect() const { return QRect(Left, Top, Width(), Height()); }
    static TRect FromQRect(const QRect& r) {
        return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    }
};

constexpr TRect Rect(int32_t l, int32_t t, int32_t r, int32_t b) { return {l, t, r, b}; }

// a * b / c with a 64-bit intermediate, rounded to the nearest integer with halves away
// from zero. A divisor of 0 yields -1 (the caller's rectangles then come out empty).
constexpr int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
    if (c == 0) return -1;
    int64_t num = int64_t(a) * int64_t(b);
    int64_t den = c;
    if (den < 0) { num = -num; den = -den; }
    int64_t q = (num >= 0 ? num + den / 2 : num - den / 2) / den;
    return int32_t(q);
}

// Colours as stored in the settings file: 0x00BBGGRR.
using TColor = uint32_t;

inline QColor ColorToQColor(TColor c) {
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}
inline TColor QColorToColor(const QColor& c) {
    return TColor(c.red()) | (TColor(c.green()) << 8) | (TColor(c.blue()) << 16);
}
// The same colour as a pixel of a QImage::Format_RGB32 bitmap.
inline uint32_t ColorToPixel(TColor c) {
    return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
