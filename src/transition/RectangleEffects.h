// Effects 1..57: each frame is one to four scaled copies of rectangles of the new picture onto
// the screen, as plain functions of the frame's set-up quantities.
#pragma once

#include "transition/EffectTable.h"

#include <span>

// The table rows of the copy effects, by family (StretchIn, SlideIn, Wipe, Unzoom, SplitWipe,
// SplitStretch, SmearWipe, QuarterSlide, FoldWipe).
std::span<const TEffectRow> RectangleEffectRows();

// Width of the mirrored band that follows a fold wipe's edge: the sweep s along a side of
// length L, 0 once the sweep is full.
int FoldBandWidth(int s, int L);
