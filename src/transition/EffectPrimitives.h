// The geometric and pixel work of the transition effects: five region builders driven by the
// frame's sweep values, and three bitmap routines. All are stateless functions of their
// arguments and of the one process-wide random generator, whose draws they take in a fixed
// order so that a seeded run repeats exactly.
#pragma once

#include "platform/WinTypes.h"
#include "transition/Region.h"

#include <QImage>
#include <optional>

// Stripes 5 pixels thick every 10 pixels, in a row pass (sweep a across width w) and a column
// pass (sweep b down height h). While a sweep is at most its side the first stripes (offsets
// 0, 10, ...) grow; beyond it they are full and the second stripes (5, 15, ...) grow with the
// excess. Codes: 0 pass off; 1 both sets from the right (bottom); 2 both from the left (top);
// 3 first from the right and second from the left at once (sweep at most the side); 4 first
// from the left, second from the right; 5 first from the right, second from the left. Within
// m of the side a first-set sweep snaps to the full side.
Region CreateBlindsRgn(int a, int b, int w, int h, int rowCode, int colCode, int m);

// Bands 5 pixels apart whose ends jitter by d = Random(j) - Random(j), j = side / 7 while the
// sweep is short of the side. Codes: 1 from the right (bottom), 2 from the left (top), 3 from
// the centre line outward, 4 from both edges inward. The row pass draws before the column pass.
Region CreateRaggedRgn(int a, int b, int w, int h, int rowCode, int colCode);

// A solid area swept from an edge (code 1: right / bottom; else left / top) and a zone of
// random square cells ahead of it, one draw per cell position, nearer cells likelier.
Region CreateSprinkleRgn(int a, int b, int w, int h, int rowCode, int colCode);

// Squares of side 2·s about the points of a grid of spacing s = min(w, h) / 50 + p / 10 (at
// least 1), each kept when its draw from [0, 100) is below p. No region when none is kept.
std::optional<Region> CreateSpeckleRgn(int w, int h, int p);

// The triangle with the three corners, filled by the winding rule.
Region CreateTriangleRgn(int x1, int y1, int x2, int y2, int x3, int y3);

// Copies s of `source` (clipped to the source) into d of `target`, scaled; flipX mirrors left
// to right and widens the copy by one column on each side of d (columns d.Left - 1 ..
// d.Right), flipY likewise with rows.
void MirrorCopyRect(QImage& target, const TRect& d, const QImage& source, const TRect& s,
                    bool flipX, bool flipY);

// Every colour byte of target := target·(100 - p) / 100 + source·p / 100, each term truncated
// (so the sum stays <= 255). p is clamped to 0..100; only the common area of both bitmaps.
void BlendBitmap(QImage& target, const QImage& source, int p);

// Target pixel (x, y) takes source pixel (u, v) with u = cx + round(dx·cos θ - dy·sin θ),
// v = cy + round(dx·sin θ + dy·cos θ), dx = x - cx, dy = y - cy, rounding halves to even;
// pixels whose (u, v) lies outside the source keep their value. θ in radians.
void RotateBitmap(QImage& target, const QImage& source, int cx, int cy, double theta);
