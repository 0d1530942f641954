/*
 * Builds the table of effects 1 to 57. Each row pairs an effect number with a copy entry whose
 * lambda turns a frame's set-up quantities into one to four destination/source rectangle pairs of
 * the new picture. The lambdas keep no state, so each frame's parts follow from that frame alone.
 * Small helpers assemble the part lists, and fold wipes size their mirrored band with
 * FoldBandWidth. RectangleEffectRows hands the finished table out as a span.
 */
#include "transition/RectangleEffects.h"

#include <initializer_list>

namespace {

using F = TFrameSetup;

// The full new picture; every StretchIn and SlideIn row takes it as its source.
TRect Whole(const F& f) {
    return {0, 0, f.W, f.H};
}

// Count starts at 0 and rises by one per listed part, so the parts keep the order in which the row
// lists them.
TCopyParts Parts(std::initializer_list<TCopyPart> parts) {
    TCopyParts result;
    for (const TCopyPart& part : parts) result.Parts[size_t(result.Count++)] = part;
    return result;
}
// One part: d <- s.
TCopyParts One(const TRect& d, const TRect& s) {
    // Where d and s differ in size, the part is scaled: StretchIn 1 with W = 800 and SweepX = 200
    // squeezes all 800 columns into d = {600, 0, 800, H}.
    return Parts({{d, s}});
}
// One part copied in place (S is D).
TCopyParts InPlace(const TRect& d) {
    // Unscaled, at the pixels' own place; every Wipe row is built this way.
    return Parts({{d, d}});
}

// Tags the row as a copy effect with its family name and lambda; its last two members stay null.
constexpr TEffectEntry Copy(const char* family, TCopyEffectFn fn) {
    return {TEffectGroup::Copy, family, fn, nullptr, nullptr};
}

// The band of a fold wipe comes first (mirrored, named as given), then the wiped area.
TCopyParts Fold(const TRect& band, const TRect& bandSource, bool horizontal, const TRect& wiped) {
    // A horizontal fold sets the first flag of the band part and clears the second; a vertical one
    // does the reverse.
    return Parts({{band, bandSource, horizontal, !horizontal}, {wiped, wiped}});
}

// Each number 1 to 57 heads exactly one row; rows are grouped by family, not sorted by number.
const TEffectRow kRows[] = {
    // StretchIn: the whole new picture squeezed into an area growing from an edge, a corner or
    // the centre.
    {1, Copy("StretchIn",
             [](const F& f) {
                 return One({f.W - f.SweepX, 0, f.W, f.H}, Whole(f));
             })},
    {2, Copy("StretchIn",
             [](const F& f) {
                 // The strip's right side is SweepX, so at SweepX = W the picture fills the frame
                 // at scale 1.
                 return One({0, 0, f.SweepX, f.H}, Whole(f));
             })},
    {10, Copy("StretchIn",
              [](const F& f) {
                  return One({f.cx0, 0, f.cx1, f.H}, Whole(f));
              })},
    {18, Copy("StretchIn",
              [](const F& f) {
                  return One({0, f.H - f.SweepY, f.W, f.H}, Whole(f));
              })},
    {19, Copy("StretchIn",
              [](const F& f) {
                  return One({0, 0, f.W, f.SweepY}, Whole(f));
              })},
    {27, Copy("StretchIn",
              [](const F& f) {
                  return One({0, f.cy0, f.W, f.cy1}, Whole(f));
              })},
    {35, Copy("StretchIn",
              [](const F& f) {
                  // Corner boxes grow on both axes: W = 800, H = 600, SweepX = 200, SweepY = 150
                  // give {600, 450, 800, 600}.
                  return One({f.W - f.SweepX, f.H - f.SweepY, f.W, f.H}, Whole(f));
              })},
    {36, Copy("StretchIn",
              [](const F& f) {
                  return One({f.W - f.SweepX, 0, f.W, f.SweepY}, Whole(f));
              })},
    {37, Copy("StretchIn",
              [](const F& f) {
                  return One({0, 0, f.SweepX, f.SweepY}, Whole(f));
              })},
    {38, Copy("StretchIn",
              [](const F& f) {
                  return One({0, f.H - f.SweepY, f.SweepX, f.H}, Whole(f));
              })},
    {52, Copy("StretchIn",
              [](const F& f) {
                  return One({f.cx0, f.cy0, f.cx1, f.cy1}, Whole(f));
              })},

    // SlideIn: the new picture at its own size moves in.
    {3, Copy("SlideIn",
             [](const F& f) {
                 // The destination keeps width W, so nothing is scaled. W = 800, SweepX = 200
                 // gives {600, 0, 1400, H}, with 200 columns on screen, reaching {0, 0, 800, H} at
                 // SweepX = W.
                 return One({f.W - f.SweepX, 0, 2 * f.W - f.SweepX, f.H}, Whole(f));
             })},
    {4, Copy("SlideIn",
             [](const F& f) {
                 // From the left: W = 800, SweepX = 200 place it at {-600, 0, 200, H}, with only
                 // its right 200 columns on screen.
                 return One({f.SweepX - f.W, 0, f.SweepX, f.H}, Whole(f));
             })},
    {20, Copy("SlideIn",
              [](const F& f) {
                  return One({0, f.H - f.SweepY, f.W, 2 * f.H - f.SweepY}, Whole(f));
              })},
    {21, Copy("SlideIn",
              [](const F& f) {
                  return One({0, f.SweepY - f.H, f.W, f.SweepY}, Whole(f));
              })},
    {39, Copy("SlideIn",
              [](const F& f) {
                  // Diagonal from the bottom-right: W = 800, H = 600, SweepX = 200, SweepY = 150
                  // give {600, 450, 1400, 1050}.
                  return One(
                      {f.W - f.SweepX, f.H - f.SweepY, 2 * f.W - f.SweepX, 2 * f.H - f.SweepY},
                      Whole(f));
              })},
    {40,
     Copy("SlideIn",
          [](const F& f) {
              return One({f.W - f.SweepX, f.SweepY - f.H, 2 * f.W - f.SweepX, f.SweepY}, Whole(f));
          })},
    {41, Copy("SlideIn",
              [](const F& f) {
                  return One({f.SweepX - f.W, f.SweepY - f.H, f.SweepX, f.SweepY}, Whole(f));
              })},
    {42,
     Copy("SlideIn",
          [](const F& f) {
              return One({f.SweepX - f.W, f.H - f.SweepY, f.SweepX, 2 * f.H - f.SweepY}, Whole(f));
          })},

    // Wipe: the new picture revealed in place.
    {5, Copy("Wipe",
             [](const F& f) {
                 return InPlace({0, 0, f.SweepX, f.H});
             })},
    {6, Copy("Wipe",
             [](const F& f) {
                 return InPlace({f.W - f.SweepX, 0, f.W, f.H});
             })},
    {11, Copy("Wipe",
              [](const F& f) {
                  return InPlace({f.cx0, 0, f.cx1, f.H});
              })},
    {22, Copy("Wipe",
              [](const F& f) {
                  return InPlace({0, 0, f.W, f.SweepY});
              })},
    {23, Copy("Wipe",
              [](const F& f) {
                  return InPlace({0, f.H - f.SweepY, f.W, f.H});
              })},
    {28, Copy("Wipe",
              [](const F& f) {
                  return InPlace({0, f.cy0, f.W, f.cy1});
              })},
    {43, Copy("Wipe",
              [](const F& f) {
                  return InPlace({0, 0, f.SweepX, f.SweepY});
              })},
    {44, Copy("Wipe",
              [](const F& f) {
                  return InPlace({0, f.H - f.SweepY, f.SweepX, f.H});
              })},
    {45, Copy("Wipe",
              [](const F& f) {
                  return InPlace({f.W - f.SweepX, f.H - f.SweepY, f.W, f.H});
              })},
    {46, Copy("Wipe",
              [](const F& f) {
                  return InPlace({f.W - f.SweepX, 0, f.W, f.SweepY});
              })},
    {53, Copy("Wipe",
              [](const F& f) {
                  return InPlace({f.cx0, f.cy0, f.cx1, f.cy1});
              })},

    // Unzoom: a growing part of the new picture magnified over the whole frame.
    {7, Copy("Unzoom",
             [](const F& f) {
                 // The left SweepX columns are drawn 2·W − SweepX wide. W = 800, SweepX = 200
                 // stretches 200 columns to 1400, 7 times wider, so only about the first 114 reach
                 // the screen; at SweepX = W both rectangles are the whole frame.
                 return One({0, 0, 2 * f.W - f.SweepX, f.H}, {0, 0, f.SweepX, f.H});
             })},
    {8, Copy("Unzoom",
             [](const F& f) {
                 return One({f.SweepX - f.W, 0, f.W, f.H}, {f.W - f.SweepX, 0, f.W, f.H});
             })},
    {9, Copy("Unzoom",
             [](const F& f) {
                 // Both destination edges move: W = 800, SweepX = 200 spread the columns between
                 // cx0 and cx1 from −600 to 1400.
                 return One({f.SweepX - f.W, 0, 2 * f.W - f.SweepX, f.H}, {f.cx0, 0, f.cx1, f.H});
             })},
    {24, Copy("Unzoom",
              [](const F& f) {
                  return One({0, 0, f.W, 2 * f.H - f.SweepY}, {0, 0, f.W, f.SweepY});
              })},
    {25, Copy("Unzoom",
              [](const F& f) {
                  return One({0, f.SweepY - f.H, f.W, f.H}, {0, f.H - f.SweepY, f.W, f.H});
              })},
    {26, Copy("Unzoom",
              [](const F& f) {
                  return One({0, f.SweepY - f.H, f.W, 2 * f.H - f.SweepY}, {0, f.cy0, f.W, f.cy1});
              })},
    {47, Copy("Unzoom",
              [](const F& f) {
                  // Corner form of 7: each axis scales by (2·side − sweep) / sweep, which is 7
                  // when the sweep is a quarter of the side.
                  return One({0, 0, 2 * f.W - f.SweepX, 2 * f.H - f.SweepY},
                             {0, 0, f.SweepX, f.SweepY});
              })},
    {48, Copy("Unzoom",
              [](const F& f) {
                  return One({0, f.SweepY - f.H, 2 * f.W - f.SweepX, f.H},
                             {0, f.H - f.SweepY, f.SweepX, f.H});
              })},
    {49, Copy("Unzoom",
              [](const F& f) {
                  return One({f.SweepX - f.W, f.SweepY - f.H, f.W, f.H},
                             {f.W - f.SweepX, f.H - f.SweepY, f.W, f.H});
              })},
    {50, Copy("Unzoom",
              [](const F& f) {
                  return One({f.SweepX - f.W, 0, f.W, 2 * f.H - f.SweepY},
                             {f.W - f.SweepX, 0, f.W, f.SweepY});
              })},
    {51, Copy("Unzoom",
              [](const F& f) {
                  return One(
                      {f.SweepX - f.W, f.SweepY - f.H, 2 * f.W - f.SweepX, 2 * f.H - f.SweepY},
                      {f.cx0, f.cy0, f.cx1, f.cy1});
              })},

    // SplitWipe: two or four areas revealed in place from opposite edges or the corners. The
    // strips of 12, 29 and the boxes of 55 are one pixel more than half the sweep, so the
    // first part shows a pixel even at P = 0; those of 54 exactly half.
    {12, Copy("SplitWipe",
              [](const F& f) {
                  return Parts({{{0, 0, f.hx + 1, f.H}, {0, 0, f.hx + 1, f.H}},
                                {{f.W - f.hx - 1, 0, f.W, f.H}, {f.W - f.hx - 1, 0, f.W, f.H}}});
              })},
    {29, Copy("SplitWipe",
              [](const F& f) {
                  return Parts({{{0, 0, f.W, f.hy + 1}, {0, 0, f.W, f.hy + 1}},
                                {{0, f.H - f.hy - 1, f.W, f.H}, {0, f.H - f.hy - 1, f.W, f.H}}});
              })},
    {54, Copy("SplitWipe",
              [](const F& f) {
                  // These strips lack the extra pixel of 12 and 29; where a row strip and a column
                  // strip cross, the corner belongs to both parts.
                  const TRect top{0, 0, f.W, f.hy}, bottom{0, f.H - f.hy, f.W, f.H};
                  const TRect left{0, 0, f.hx, f.H}, right{f.W - f.hx, 0, f.W, f.H};
                  return Parts({{top, top}, {bottom, bottom}, {left, left}, {right, right}});
              })},
    {55, Copy("SplitWipe",
              [](const F& f) {
                  const TRect tl{0, 0, f.hx + 1, f.hy + 1};
                  const TRect bl{0, f.H - f.hy - 1, f.hx + 1, f.H};
                  const TRect br{f.W - f.hx - 1, f.H - f.hy - 1, f.W, f.H};
                  const TRect tr{f.W - f.hx - 1, 0, f.W, f.hy + 1};
                  return Parts({{tl, tl}, {bl, bl}, {br, br}, {tr, tr}});
              })},

    // SplitStretch: each half (quarter) of the new picture squeezed into the strip (box)
    // growing from its own edge (corner).
    {13, Copy("SplitStretch",
              [](const F& f) {
                  // Source columns 0 to hw + 1 and hw to W share column hw; each half is scaled
                  // into its own hx + 1 wide strip.
                  return Parts({{{0, 0, f.hx + 1, f.H}, {0, 0, f.hw + 1, f.H}},
                                {{f.W - f.hx - 1, 0, f.W, f.H}, {f.hw, 0, f.W, f.H}}});
              })},
    {30, Copy("SplitStretch",
              [](const F& f) {
                  return Parts({{{0, 0, f.W, f.hy + 1}, {0, 0, f.W, f.hh + 1}},
                                {{0, f.H - f.hy - 1, f.W, f.H}, {0, f.hh, f.W, f.H}}});
              })},
    {56, Copy("SplitStretch",
              [](const F& f) {
                  // Here the bottom and right boxes start at H − hy and W − hx, and their sources
                  // at hh + 1 and hw + 1, so the four source quarters tile the picture without
                  // overlap.
                  return Parts(
                      {{{0, 0, f.hx + 1, f.hy + 1}, {0, 0, f.hw + 1, f.hh + 1}},
                       {{0, f.H - f.hy, f.hx + 1, f.H}, {0, f.hh + 1, f.hw + 1, f.H}},
                       {{f.W - f.hx, f.H - f.hy, f.W, f.H}, {f.hw + 1, f.hh + 1, f.W, f.H}},
                       {{f.W - f.hx, 0, f.W, f.hy + 1}, {f.hw + 1, 0, f.W, f.hh + 1}}});
              })},

    // SmearWipe: revealed in place, the rest of the frame shows the next twentieth of the
    // picture beyond the edge stretched over it.
    {16, Copy("SmearWipe",
              [](const F& f) {
                  // W / 20 source columns cover the rest: W = 800, SweepX = 200 stretches columns
                  // 200 to 240 over 200 to 800, 15 times wider.
                  return Parts(
                      {{{0, 0, f.SweepX, f.H}, {0, 0, f.SweepX, f.H}},
                       {{f.SweepX, 0, f.W, f.H}, {f.SweepX, 0, f.SweepX + f.W / 20, f.H}}});
              })},
    {17, Copy("SmearWipe",
              [](const F& f) {
                  // edge is where the reveal from the right stops: W = 800, SweepX = 200 give 600,
                  // so columns 560 to 600 are stretched over 0 to 600.
                  const int edge = f.W - f.SweepX;
                  return Parts({{{edge, 0, f.W, f.H}, {edge, 0, f.W, f.H}},
                                {{0, 0, edge, f.H}, {edge - f.W / 20, 0, edge, f.H}}});
              })},
    {33, Copy("SmearWipe",
              [](const F& f) {
                  return Parts(
                      {{{0, 0, f.W, f.SweepY}, {0, 0, f.W, f.SweepY}},
                       {{0, f.SweepY, f.W, f.H}, {0, f.SweepY, f.W, f.SweepY + f.H / 20}}});
              })},
    {34, Copy("SmearWipe",
              [](const F& f) {
                  const int edge = f.H - f.SweepY;
                  return Parts({{{0, edge, f.W, f.H}, {0, edge, f.W, f.H}},
                                {{0, 0, f.W, edge}, {0, edge - f.H / 20, f.W, edge}}});
              })},

    // QuarterSlide: the four quarters slide in at their own size, top-left from the left,
    // top-right from the top, bottom-right from the right, bottom-left from the bottom.
    {57, Copy("QuarterSlide",
              [](const F& f) {
                  // Each quarter's outer edge moves by half the remaining sweep. W = 800, sx = 200
                  // puts the top-left one's left edge at (200 − 800) / 2 = −300, reaching 0 when
                  // sx = W; the other three mirror this.
                  const int W = f.W, H = f.H, sx = f.SweepX, sy = f.SweepY;
                  return Parts(
                      {{{(sx - W) / 2, 0, f.hx + 1, f.hh + 1}, {0, 0, f.hw + 1, f.hh + 1}},
                       {{f.hw - 1, (sy - H) / 2, W, f.hy + 1}, {f.hw - 1, 0, W, f.hh + 1}},
                       {{W - f.hx, f.hh - 1, W + (W - sx) / 2, H}, {f.hw + 1, f.hh - 1, W, H}},
                       {{0, H - f.hy, f.hw + 1, H + (H - sy) / 2}, {0, f.hh + 1, f.hw + 1, H}}});
              })},

    // FoldWipe: a wipe whose edge is followed by a band showing the next part of the picture
    // mirrored, as if folded back.
    {14, Copy("FoldWipe",
              [](const F& f) {
                  // W = 800, SweepX = 400 give b = 80: columns 0 to 400 are copied in place, and
                  // the band 400 to 480 shows 480 to 560 mirrored.
                  const int b = FoldBandWidth(f.SweepX, f.W), s = f.SweepX;
                  return Fold({s, 0, s + b, f.H}, {s + b, 0, s + 2 * b, f.H}, true, {0, 0, s, f.H});
              })},
    {15,
     Copy("FoldWipe",
          [](const F& f) {
              // e is the wipe's left edge. W = 800, SweepX = 400 give e = 400 and a band 320 to
              // 400 mirroring 240 to 320.
              const int b = FoldBandWidth(f.SweepX, f.W), e = f.W - f.SweepX;
              return Fold({e - b, 0, e, f.H}, {e - 2 * b, 0, e - b, f.H}, true, {e, 0, f.W, f.H});
          })},
    {31,
     Copy("FoldWipe",
          [](const F& f) {
              const int b = FoldBandWidth(f.SweepY, f.H), s = f.SweepY;
              return Fold({0, s, f.W, s + b}, {0, s + b, f.W, s + 2 * b}, false, {0, 0, f.W, s});
          })},
    {32,
     Copy("FoldWipe",
          [](const F& f) {
              const int b = FoldBandWidth(f.SweepY, f.H), e = f.H - f.SweepY;
              return Fold({0, e - b, f.W, e}, {0, e - 2 * b, f.W, e - b}, false, {0, e, f.W, f.H});
          })},
};

} // namespace

// The band grows as s / 2 over the first fifth of L, holds at L / 10, then shrinks as (L − s) / 2.
// For L = 800, s = 100, 400, 700 and 800 give 50, 80, 50 and 0. For s in 0..L each case keeps s +
// 2·b within L, so a fold's band source, reaching 2·b past the wipe edge, stays inside the
// picture.
int FoldBandWidth(int s, int L) {
    if (s < L / 5) return s / 2;
    if (L < s + L / 5) return (L - s) / 2;
    return L / 10;
}

// Returns a view over the static table, valid for the whole run; no rows are copied.
std::span<const TEffectRow> RectangleEffectRows() {
    return kRows;
}
