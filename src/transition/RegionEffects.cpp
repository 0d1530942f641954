/*
 * Maps effect style numbers to the code that builds each frame of a transition. Most families turn
 * the frame setup F into a clipping Region for the new picture; Crossfade and RotateIn draw
 * straight onto the screen instead. Each family is a constexpr table keyed by Style plus one
 * builder, and RegionFamily and DirectFamily turn every table row into a TEffectRow. BuildRows
 * collects these rows once, and RegionEffectRows caches them. The public lookups at the end
 * (RoundRectOf, BlindsCalls, RaggedArgs, WipeTriangles, SprinkleCodes, RotationOf) search the same
 * tables through RowOf and return default values for styles of other families, and two builders
 * reuse them (BlindsRegion, RotateIn).
 */
#include "transition/RegionEffects.h"

#include "transition/EffectPrimitives.h"

#include <numbers>
#include <utility>

namespace {

using F = TFrameSetup;

// Which sweep a builder argument takes: none, the sweep itself, or twice the sweep (the
// blinds' two sets of stripes, the first set filling in the first half of the transition).
enum TSweepUse { kNone, kSweep, kDouble };
// For example, kDouble with a sweep of 30 gives 60, and kNone gives 0 whatever the sweep.
int SweepValue(TSweepUse use, int sweep) {
    return use == kNone ? 0 : use == kSweep ? sweep : 2 * sweep;
}

// The row of `style` in a family table, or null when the style belongs to another family.
template <typename Row, size_t N> const Row* RowOf(const Row (&table)[N], int style) {
    // Linear search that returns the first row whose Style matches; every table is small and its
    // styles are distinct.
    for (const Row& row : table)
        if (row.Style == style) return &row;
    return nullptr;
}

// --- CurveWipe and Iris -------------------------------------------------------------------

struct TShapeRow {
    int Style;
    TRoundRectShape (*Shape)(const F&);
};
// Each shape is a round rectangle whose straight sides lie outside the picture, so only its curved
// side or sides cut it. 58/59 sweep across, 69/70 sweep down and 80..83 sweep from a corner with
// two curved sides. The odd styles of each pair mirror the even ones by placing the rectangle past
// the far edge.
constexpr TShapeRow kCurves[] = {
    {58,
     [](const F& f) -> TRoundRectShape {
         // With W = 100, H = 80 and SweepX = 50: the rectangle spans x = -200..100 and y = -5..85.
         // The corner ellipse is 200 wide and is cut to the 90-row height, so the right edge
         // reaches x = 100 at row 40 and bends back to x = 0 at rows -5 and 85.
         return {{-2 * f.W, -5, 2 * f.SweepX, f.H + 5}, 2 * f.W, 2 * f.W};
     }},
    {59,
     [](const F& f) -> TRoundRectShape {
         return {{f.W - 2 * f.SweepX, -5, 3 * f.W, f.H + 5}, 2 * f.W, 2 * f.W};
     }},
    {69,
     [](const F& f) -> TRoundRectShape {
         return {{-5, -2 * f.H, f.W + 5, 2 * f.SweepY}, 2 * f.H, 2 * f.H};
     }},
    {70,
     [](const F& f) -> TRoundRectShape {
         return {{-5, f.H - 2 * f.SweepY, f.W + 5, 3 * f.H}, 2 * f.H, 2 * f.H};
     }},
    {80,
     [](const F& f) -> TRoundRectShape {
         return {{-2 * f.W, -2 * f.H, 2 * f.SweepX, 2 * f.SweepY}, 2 * f.W, 2 * f.H};
     }},
    {81,
     [](const F& f) -> TRoundRectShape {
         return {{f.W - 2 * f.SweepX, -2 * f.H, 3 * f.W, 2 * f.SweepY}, 2 * f.W, 2 * f.H};
     }},
    {82,
     [](const F& f) -> TRoundRectShape {
         return {{-2 * f.W, f.H - 2 * f.SweepY, 2 * f.SweepX, 3 * f.H}, 2 * f.W, 2 * f.H};
     }},
    // 83's corner is a quarter circle of radius H, unlike the quarter ellipses of 80..82.
    {83,
     [](const F& f) -> TRoundRectShape {
         return {{f.W - 2 * f.SweepX, f.H - 2 * f.SweepY, 3 * f.W, 3 * f.H}, 2 * f.H, 2 * f.H};
     }},
};
// An almost elliptical opening, 2·sx by 2·sy, about the centre.
constexpr TShapeRow kIrisOpen[] = {
    {84,
     [](const F& f) -> TRoundRectShape {
         // A corner ellipse of 9/5 of the size leaves short straight sides. For SweepX = 50 the
         // rectangle is 100 wide, the ellipse 90 wide, and the top edge is straight for 10 pixels.
         return {{f.hw - f.SweepX, f.hh - f.SweepY, f.hw + f.SweepX, f.hh + f.SweepY},
                 (9 * f.SweepX) / 5,
                 (9 * f.SweepY) / 5};
     }},
};
// A centred oval shrinking from beyond the corners (P = 0) to nothing (P = 100); the picture
// outside it shows the new picture.
constexpr TShapeRow kIrisClose[] = {
    {85,
     [](const F& f) -> TRoundRectShape {
         // The width is 3W/2 + hw - 2·SweepX, so it shrinks by two pixels per unit of sweep. The
         // corner ellipses shrink with W - SweepX and reach zero when the sweep reaches W.
         return {
             {f.SweepX - f.hw, f.SweepY - f.hh, (3 * f.W) / 2 - f.SweepX, (3 * f.H) / 2 - f.SweepY},
             (9 * (f.W - f.SweepX)) / 5,
             (9 * (f.H - f.SweepY)) / 5};
     }},
};

// Always yields a region, never nullopt.
std::optional<Region> CurveRegion(const TShapeRow& row, const F& f) {
    const TRoundRectShape s = row.Shape(f);
    return Region::FromRoundRect(s.R, s.EW, s.EH);
}
// Xor of the picture rectangle with the oval leaves the picture pixels outside the oval. It also
// adds the oval's pixels beyond the picture, which do not matter for clipping.
std::optional<Region> IrisCloseRegion(const TShapeRow& row, const F& f) {
    const TRoundRectShape s = row.Shape(f);
    return Region::FromRect({0, 0, f.W, f.H}).Xored(Region::FromRoundRect(s.R, s.EW, s.EH));
}

// --- Blinds ----------------------------------------------------------------------------------

struct TBlindsRow {
    int Style;
    TSweepUse A, B;
    int RowCode, ColCode;
    bool Snap; // m = SnapMargin, else 0
};
// A and B choose the sweep passed for the two directions, and a code of 0 pairs with kNone in
// every row. The rows with a single sweep (64, 75, 98) are the only ones without a snap margin.
constexpr TBlindsRow kBlinds[] = {
    {60, kDouble, kNone, 1, 0, true},
    {61, kDouble, kNone, 2, 0, true},
    {62, kDouble, kNone, 4, 0, true},
    {63, kDouble, kNone, 5, 0, true},
    {64, kSweep, kNone, 3, 0, false},
    {71, kNone, kDouble, 0, 1, true},
    {72, kNone, kDouble, 0, 2, true},
    {73, kNone, kDouble, 0, 4, true},
    {74, kNone, kDouble, 0, 5, true},
    {75, kNone, kSweep, 0, 3, false},
    {86, kDouble, kDouble, 1, 1, true},
    {87, kDouble, kDouble, 1, 2, true},
    {88, kDouble, kDouble, 2, 1, true},
    {89, kDouble, kDouble, 2, 2, true},
    {90, kDouble, kDouble, 4, 4, true},
    {91, kDouble, kDouble, 4, 5, true},
    {92, kDouble, kDouble, 5, 4, true},
    {93, kDouble, kDouble, 5, 5, true},
    {94, kSweep, kSweep, 1, 3, true},
    {95, kSweep, kSweep, 2, 3, true},
    {96, kSweep, kSweep, 3, 1, true},
    {97, kSweep, kSweep, 3, 2, true},
    {98, kSweep, kSweep, 3, 3, false},
    // 99: the intersection of codes (1, 1) and (2, 2); this row gives the first call.
    {99, kDouble, kDouble, 1, 1, true},
};

TBlindsArgs BlindsArgsOf(const TBlindsRow& row, const F& f) {
    return {SweepValue(row.A, f.SweepX),
            SweepValue(row.B, f.SweepY),
            f.W,
            f.H,
            row.RowCode,
            row.ColCode,
            row.Snap ? f.SnapMargin : 0};
}
Region BlindsFrom(const TBlindsArgs& c) {
    return CreateBlindsRgn(c.a, c.b, c.w, c.h, c.rowCode, c.colCode, c.m);
}
// The row comes from kBlinds, so BlindsCalls finds it again and returns at least one call, which
// makes calls[0] valid. Only style 99 returns two, and their stripe patterns are intersected.
std::optional<Region> BlindsRegion(const TBlindsRow& row, const F& f) {
    const std::vector<TBlindsArgs> calls = BlindsCalls(row.Style, f);
    Region region = BlindsFrom(calls[0]);
    for (size_t i = 1; i < calls.size(); ++i) region = region.Intersected(BlindsFrom(calls[i]));
    return region;
}

// --- RaggedWipe ------------------------------------------------------------------------------

struct TRaggedRow {
    int Style;
    TSweepUse A, B;
    int RowCode, ColCode;
};
constexpr TRaggedRow kRagged[] = {
    {65, kSweep, kNone, 1, 0},   {66, kSweep, kNone, 2, 0},   {67, kSweep, kNone, 3, 0},
    {68, kSweep, kNone, 4, 0},   {76, kNone, kSweep, 0, 1},   {77, kNone, kSweep, 0, 2},
    {78, kNone, kSweep, 0, 3},   {79, kNone, kSweep, 0, 4},   {100, kSweep, kSweep, 1, 1},
    {101, kSweep, kSweep, 1, 2}, {102, kSweep, kSweep, 2, 1}, {103, kSweep, kSweep, 2, 2},
    {104, kSweep, kSweep, 1, 3}, {105, kSweep, kSweep, 2, 3}, {106, kSweep, kSweep, 3, 1},
    {107, kSweep, kSweep, 3, 2}, {108, kSweep, kSweep, 3, 3}, {109, kSweep, kSweep, 4, 4},
};

// The same derivation as BlindsArgsOf but without a margin, and the sweep is never doubled.
TRaggedArgs RaggedArgsOf(const TRaggedRow& row, const F& f) {
    return {SweepValue(row.A, f.SweepX),
            SweepValue(row.B, f.SweepY),
            f.W,
            f.H,
            row.RowCode,
            row.ColCode};
}
std::optional<Region> RaggedRegion(const TRaggedRow& row, const F& f) {
    const TRaggedArgs c = RaggedArgsOf(row, f);
    return CreateRaggedRgn(c.a, c.b, c.w, c.h, c.rowCode, c.colCode);
}

// --- TriangleWipe ----------------------------------------------------------------------------

TTriangle Tri(int x1, int y1, int x2, int y2, int x3, int y3) {
    return {QPoint(x1, y1), QPoint(x2, y2), QPoint(x3, y3)};
}

// Effect 117: a 10 x 10 grid of triangles, each growing from the top-left corner of its cell;
// at P = 100 their legs are two cells long, so the cells are covered.
std::vector<TTriangle> GridTriangles(const F& f) {
    // q is the horizontal leg and e the vertical one, scaled by H/W so the triangle keeps the
    // cell's proportions. With W = 200, H = 100 and SweepX = 100: q = 20 and e = 10, exactly one
    // cell of 20 by 10.
    const int q = f.SweepX / 5;
    const int e = MulDiv(q, f.H, f.W);
    std::vector<TTriangle> triangles;
    triangles.reserve(100);
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j) {
            // Cell origins are computed from the whole width, not from a rounded cell size, so the
            // last column still ends near W when W is not a multiple of 10.
            const int x0 = (f.W * j) / 10, y0 = (f.H * i) / 10;
            triangles.push_back(Tri(x0, y0, x0 + q, y0, x0, y0 + e));
        }
    return triangles;
}

struct TTriangleRow {
    int Style;
    std::vector<TTriangle> (*Triangles)(const F&);
};
// Styles 110..113 grow a right triangle from one corner, with legs of twice the sweep along the
// two edges meeting there.
constexpr TTriangleRow kTriangles[] = {
    {110, [](const F& f) { return std::vector{Tri(0, 0, 2 * f.SweepX, 0, 0, 2 * f.SweepY)}; }},
    {111,
     [](const F& f) { return std::vector{Tri(f.W, 0, f.W - 2 * f.SweepX, 0, f.W, 2 * f.SweepY)}; }},
    {112,
     [](const F& f) { return std::vector{Tri(0, f.H, 2 * f.SweepX, f.H, 0, f.H - 2 * f.SweepY)}; }},
    {113,
     [](const F& f) {
         return std::vector{Tri(f.W, f.H, f.W - 2 * f.SweepX, f.H, f.W, f.H - 2 * f.SweepY)};
     }},
    // Two wedges turning about the top-left and bottom-right corners.
    {114,
     [](const F& f) {
         return std::vector{Tri(0, f.H, 0, 0, f.SweepX, f.H),
                            Tri(f.W, f.H, f.W, 0, f.W - f.SweepX, 0)};
     }},
    {115,
     [](const F& f) {
         return std::vector{Tri(f.W, 0, 0, 0, f.W, f.SweepY),
                            Tri(f.W, f.H, 0, f.H, 0, f.H - f.SweepY)};
     }},
    // Four wedges from the centre sweeping clockwise along the four edges.
    {116,
     [](const F& f) {
         const int sx = f.SweepX, sy = f.SweepY;
         return std::vector{Tri(f.hw, f.hh, 0, f.H, 0, f.H - sy), Tri(0, 0, sx, 0, f.hw, f.hh),
                            Tri(f.W - sx, f.H, f.hw, f.hh, f.W, f.H),
                            Tri(f.hw, f.hh, f.W, 0, f.W, sy)};
     }},
    {117, GridTriangles},
};

std::optional<Region> TriangleRegion(const TTriangleRow& row, const F& f) {
    // The union of the triangles as CreateTriangleRgn fills each, merged in one pass.
    std::vector<std::vector<QPoint>> polygons;
    // Each triangle goes in as a closed outline, its first point repeated. One FromPolygons call
    // merges all of them instead of uniting one region per triangle.
    for (const TTriangle& t : row.Triangles(f)) polygons.push_back({t.p1, t.p2, t.p3, t.p1});
    return Region::FromPolygons(polygons);
}

// --- SprinkleWipe and Speckle ----------------------------------------------------------------

struct TSprinkleRow {
    int Style;
    int RowCode, ColCode;
};
constexpr TSprinkleRow kSprinkle[] = {{123, 1, 0}, {124, 2, 0}, {125, 0, 1}, {126, 0, 2}};

std::optional<Region> SprinkleRegion(const TSprinkleRow& row, const F& f) {
    return CreateSprinkleRgn(f.SweepX, f.SweepY, f.W, f.H, row.RowCode, row.ColCode);
}

// Squares on a grid, chosen afresh every frame; no region when none was chosen.
std::optional<Region> SpeckleRegion(const F& f) {
    // The only builder that reads P directly; it may return nullopt, which means no region for
    // this frame.
    return CreateSpeckleRgn(f.W, f.H, f.P);
}

// --- Crossfade and RotateIn ------------------------------------------------------------------

void Crossfade(const F& f, QImage& screen, const QImage& newPicture) {
    // Blends by the progress P; the screen holds the result.
    BlendBitmap(screen, newPicture, f.P);
}

// The centre lies one pixel outside a corner: -1 before the picture, W (H) after it.
struct TRotateRow {
    int Style;
    bool RightCorner, BottomCorner;
};
constexpr TRotateRow kRotations[] = {
    {119, false, false}, {120, false, true}, {121, true, false}, {122, true, true}};

void RotateIn(const TRotateRow& row, const F& f, QImage& screen, const QImage& newPicture) {
    const TRotation r = RotationOf(row.Style, f);
    RotateBitmap(screen, newPicture, r.cx, r.cy, r.theta);
}

// --- The rows --------------------------------------------------------------------------------

// Entries for every row of a parameter table: entry I calls Build with row I, so one builder
// serves a whole family while the table's function pointers take the frame only.
template <const auto& Table, auto Build> struct RegionFamily {
    template <size_t I> static std::optional<Region> At(const F& f) { return Build(Table[I], f); }
    static void AddTo(std::vector<TEffectRow>& rows, const char* family) {
        // The fold expression pushes one entry per row, in table order. A region builder goes in
        // the fourth slot, with the direct-draw slot left null.
        [&]<size_t... I>(std::index_sequence<I...>) {
            (rows.push_back(
                 {Table[I].Style, {TEffectGroup::Region, family, nullptr, &At<I>, nullptr}}),
             ...);
        }
        (std::make_index_sequence<std::size(Table)>());
    }
};
template <const auto& Table, auto Draw> struct DirectFamily {
    // The direct-draw counterpart of RegionFamily: At<I> takes the screen and the new picture and
    // fills the fifth slot.
    template <size_t I> static void At(const F& f, QImage& screen, const QImage& picture) {
        Draw(Table[I], f, screen, picture);
    }
    static void AddTo(std::vector<TEffectRow>& rows, const char* family) {
        [&]<size_t... I>(std::index_sequence<I...>) {
            (rows.push_back(
                 {Table[I].Style, {TEffectGroup::Direct, family, nullptr, nullptr, &At<I>}}),
             ...);
        }
        (std::make_index_sequence<std::size(Table)>());
    }
};

// Rows follow family order, not style order (127 comes before 118). Both iris tables share the
// family name "Iris".
std::vector<TEffectRow> BuildRows() {
    std::vector<TEffectRow> rows;
    RegionFamily<kCurves, CurveRegion>::AddTo(rows, "CurveWipe");
    RegionFamily<kIrisOpen, CurveRegion>::AddTo(rows, "Iris");
    RegionFamily<kIrisClose, IrisCloseRegion>::AddTo(rows, "Iris");
    RegionFamily<kBlinds, BlindsRegion>::AddTo(rows, "Blinds");
    RegionFamily<kRagged, RaggedRegion>::AddTo(rows, "RaggedWipe");
    RegionFamily<kTriangles, TriangleRegion>::AddTo(rows, "TriangleWipe");
    RegionFamily<kSprinkle, SprinkleRegion>::AddTo(rows, "SprinkleWipe");
    rows.push_back({127, {TEffectGroup::Region, "Speckle", nullptr, SpeckleRegion, nullptr}});
    rows.push_back({118, {TEffectGroup::Direct, "Crossfade", nullptr, nullptr, Crossfade}});
    DirectFamily<kRotations, RotateIn>::AddTo(rows, "RotateIn");
    return rows;
}

} // namespace

std::span<const TEffectRow> RegionEffectRows() {
    // Built on the first call only; the static vector lives for the rest of the program, so the
    // returned span stays valid.
    static const std::vector<TEffectRow> rows = BuildRows();
    return rows;
}

// All three tables are searched, and the first hit wins. A style of another family gets a
// value-initialised shape.
TRoundRectShape RoundRectOf(int style, const TFrameSetup& f) {
    for (const TShapeRow* row :
         {RowOf(kCurves, style), RowOf(kIrisOpen, style), RowOf(kIrisClose, style)})
        if (row) return row->Shape(f);
    return {};
}

std::vector<TBlindsArgs> BlindsCalls(int style, const TFrameSetup& f) {
    const TBlindsRow* row = RowOf(kBlinds, style);
    if (!row) return {};
    const TBlindsArgs first = BlindsArgsOf(*row, f);
    // Style 99 adds a second call that copies the first but uses stripe codes 2 and 2, as its
    // table comment describes.
    if (style != 99) return {first};
    TBlindsArgs second = first;
    second.rowCode = second.colCode = 2;
    return {first, second};
}

// Styles outside kRagged get value-initialised arguments.
TRaggedArgs RaggedArgs(int style, const TFrameSetup& f) {
    const TRaggedRow* row = RowOf(kRagged, style);
    return row ? RaggedArgsOf(*row, f) : TRaggedArgs{};
}

std::vector<TTriangle> WipeTriangles(int style, const TFrameSetup& f) {
    const TTriangleRow* row = RowOf(kTriangles, style);
    return row ? row->Triangles(f) : std::vector<TTriangle>{};
}

// Styles outside kSprinkle give codes 0 and 0.
std::pair<int, int> SprinkleCodes(int style) {
    const TSprinkleRow* row = RowOf(kSprinkle, style);
    return row ? std::pair{row->RowCode, row->ColCode} : std::pair{0, 0};
}

TRotation RotationOf(int style, const TFrameSetup& f) {
    const TRotateRow* row = RowOf(kRotations, style);
    if (!row) return {};
    // theta runs from π/2 at P = 0 down to 0 at P = 100; at P = 50 it is π/4. The centre lies at
    // -1 or at W (H), just outside the chosen corner.
    return {row->RightCorner ? f.W : -1, row->BottomCorner ? f.H : -1,
            (100 - f.P) * std::numbers::pi / 200};
}
