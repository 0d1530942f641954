// Effects 58..127: region effects (the new picture drawn through a region built afresh each
// frame) and the direct effects 118..122 (cross-fade, rotations). The shapes and builder
// arguments of each effect are plain functions of the frame's set-up quantities, so tests and
// tools read them without drawing. Asked for a style of another family, each gives its empty
// value (no calls, no triangles, codes 0).
#pragma once

#include "transition/EffectTable.h"

#include <QPoint>
#include <span>
#include <vector>

// The table rows of effects 58..127 (CurveWipe, Iris, Blinds, RaggedWipe, TriangleWipe,
// SprinkleWipe, Speckle, Crossfade, RotateIn).
std::span<const TEffectRow> RegionEffectRows();

struct TRoundRectShape {
    TRect R;
    int EW = 0, EH = 0; // corner ellipse width and height
    bool operator==(const TRoundRectShape&) const = default;
};
// The rounded rectangle of a curve wipe (58, 59, 69, 70, 80..83) or an iris (84, 85; 85 takes
// the exclusive or of the whole picture with it).
TRoundRectShape RoundRectOf(int style, const TFrameSetup& f);

struct TBlindsArgs {
    int a = 0, b = 0, w = 0, h = 0, rowCode = 0, colCode = 0, m = 0;
    bool operator==(const TBlindsArgs&) const = default;
};
// The CreateBlindsRgn calls of a blinds effect: one, or two for 99 (their intersection).
std::vector<TBlindsArgs> BlindsCalls(int style, const TFrameSetup& f);

struct TRaggedArgs {
    int a = 0, b = 0, w = 0, h = 0, rowCode = 0, colCode = 0;
    bool operator==(const TRaggedArgs&) const = default;
};
TRaggedArgs RaggedArgs(int style, const TFrameSetup& f);

struct TTriangle {
    QPoint p1, p2, p3;
    bool operator==(const TTriangle&) const = default;
};
// The triangles of a triangle wipe (110..117) in the order they are joined.
std::vector<TTriangle> WipeTriangles(int style, const TFrameSetup& f);

// Row and column codes of a sprinkle wipe (123..126), swept by (sx, sy).
std::pair<int, int> SprinkleCodes(int style);

struct TRotation {
    int cx = 0, cy = 0;
    double theta = 0; // radians, a quarter turn at P = 0 to 0 at P = 100
};
TRotation RotationOf(int style, const TFrameSetup& f);
