// Pixel primitives on QImage::Format_RGB32 bitmaps, the working format of the transition
// component. Each clips first and returns early when nothing is left to draw.
#pragma once

#include "platform/WinTypes.h"

#include <QImage>

// A bitmap of the working format, filled with black. Width or height <= 0 gives a null image.
QImage MakeBitmap(int width, int height);

// Draws `source` onto `target` with its top-left corner at (x, y), unscaled.
void DrawBitmap(QImage& target, int x, int y, const QImage& source);

// Copies the source rectangle (sx, sy) + (sw, sh) of `source` into the destination rectangle
// (dx, dy) + (dw, dh) of `target` by plain pixel stretching: each destination pixel takes the
// source pixel its centre maps to, no smoothing. Extents are signed: a negative width (height)
// covers the pixels to the left of (above) its origin, and an extent whose sign differs from
// its partner's mirrors the copy along that axis. An empty extent changes nothing; destination
// pixels outside `target`, or whose source pixel lies outside `source`, stay as they are.
void StretchCopy(QImage& target, int dx, int dy, int dw, int dh, const QImage& source, int sx,
                 int sy, int sw, int sh);

// The copy of `s` on `source` into `d` on `target`, scaled, unmirrored (the rectangles' own
// edges: an inverted rectangle mirrors as its signed extents say).
inline void StretchCopyRect(QImage& target, const TRect& d, const QImage& source, const TRect& s) {
    StretchCopy(target, d.Left, d.Top, d.Width(), d.Height(), source, s.Left, s.Top, s.Width(),
                s.Height());
}

// Fills the rectangle of `target` (clipped) with one colour.
void FillRect(QImage& target, const TRect& r, TColor color);
