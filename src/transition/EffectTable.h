// The transition effects as one table: effect number -> what it contributes to a frame.
// Every effect is a plain function of the frame's set-up quantities, so tests and tools ask
// for an effect's geometry without drawing anything.
#pragma once

#include "platform/WinTypes.h"
#include "transition/Region.h"

#include <QImage>
#include <array>
#include <optional>

// The quantities every frame starts from (W, H: size of the new picture; P: progress 0..100).
struct TFrameSetup {
    int32_t W = 0, H = 0, P = 0, Step = 0;
    int32_t SweepX = 0, SweepY = 0, SnapMargin = 0; // sx, sy, sm
    int32_t hx = 0, hy = 0, hw = 0, hh = 0;
    int32_t cx0 = 0, cx1 = 0, cy0 = 0, cy1 = 0;
};
TFrameSetup MakeFrameSetup(int32_t W, int32_t H, int32_t P, int32_t Step);

// One part of a copy effect: S of the new picture copied into D of the screen, scaled;
// mirrored along the flagged axes (the fold wipes' bands).
struct TCopyPart {
    TRect D, S;
    bool FlipX = false, FlipY = false;
    bool operator==(const TCopyPart&) const = default;
};

// The parts of a copy effect in drawing order; the last one is left to the closing step.
struct TCopyParts {
    int Count = 0;
    std::array<TCopyPart, 4> Parts{};
};

enum class TEffectGroup { Copy, Region, Direct };

using TCopyEffectFn = TCopyParts (*)(const TFrameSetup&);
// No region (std::nullopt) means the frame shows the old picture only.
using TRegionEffectFn = std::optional<Region> (*)(const TFrameSetup&);
// Draws on the screen bitmap, which holds the old picture when it is called.
using TDirectEffectFn = void (*)(const TFrameSetup&, QImage& screen, const QImage& newPicture);

struct TEffectEntry {
    TEffectGroup Group = TEffectGroup::Region;
    const char* Family = "";
    TCopyEffectFn Copy = nullptr;
    TRegionEffectFn RegionFn = nullptr;
    TDirectEffectFn Direct = nullptr;
};

// One row of an effect family's table: the effect number and its entry.
struct TEffectRow {
    int Style = 0;
    TEffectEntry Entry;
};

// The entry of effect 1..127. Effect 0 and numbers above 127 have none: the frame
// composition handles them itself.
const TEffectEntry* EffectEntry(int style);

// The effect's part of a frame, for an effect with a table entry: the effect's own work
// (earlier parts of a copy effect drawn and named through paintRect), then the closing step by
// the effect's group. `screen` holds the old picture when this is called. Returns D, the
// rectangle the caller names last (the whole picture for region and direct effects).
template <typename PaintRectFn>
TRect ComposeEffect(const TEffectEntry& effect, const TFrameSetup& f, QImage& screen,
                    const QImage& newPicture, PaintRectFn&& paintRect);

#include "transition/EffectTable.inl"
