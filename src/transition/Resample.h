// Resampling a picture to another size with a filter, as a photo viewer fits a photo to the
// screen: a separable Lanczos filter (two lobes), widened by the reduction factor when the
// picture gets smaller (so every source pixel counts and detail finer than the smaller
// picture can hold turns into its average instead of moire), and interpolating when it gets
// larger. The plain pixel stretch (StretchCopy) stays the effects' own drawing.
#pragma once

#include <QImage>
#include <QSize>

// `picture` (32-bit, RGB32 or ARGB32) resampled to `size`, an RGB32 bitmap; the picture itself
// when it has that size already, null when the bitmap cannot be allocated. Beside the new
// bitmap only a few rows of the work are held (a window of the filter's height).
QImage ResampledImage(const QImage& picture, QSize size);
