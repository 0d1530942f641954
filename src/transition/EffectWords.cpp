/*
 * Turns an effect number into English words. The number's table entry supplies a family string,
 * which is looked up in kFamilyWords; the per-number suffix from kEffectWords is appended to those
 * family words. An unknown family string falls back to itself, and a number without a suffix row
 * gets the family words alone. A number with no table entry gets an empty string. WhyNeverShown
 * separately gives a fixed explanation for the rotation numbers 119 to 122.
 */
#include "transition/EffectWords.h"

#include "transition/EffectTable.h"

#include <QLatin1String>
#include <utility>

namespace {

// Each family of the effect table, in words.
const std::pair<const char*, const char*> kFamilyWords[] = {
    {"StretchIn", "Stretch in"},
    {"SlideIn", "Slide in"},
    {"Wipe", "Wipe"},
    {"Unzoom", "Unzoom"},
    {"SplitWipe", "Split wipe"},
    {"SplitStretch", "Split stretch"},
    {"SmearWipe", "Smear wipe"},
    {"QuarterSlide", "Quarter slide"},
    {"FoldWipe", "Fold wipe"},
    {"CurveWipe", "Curve wipe"},
    {"Iris", "Iris"},
    {"Blinds", "Blinds"},
    {"RaggedWipe", "Ragged wipe"},
    {"TriangleWipe", "Triangle wipe"},
    {"SprinkleWipe", "Sprinkle wipe"},
    {"Speckle", "Speckle"},
    {"Crossfade", "Crossfade"},
    {"RotateIn", "Rotate in"},
};

// What sets each effect apart within its family, after the family's words.
const std::pair<int, const char*> kEffectWords[] = {
    // Stretch in, slide in, wipe, unzoom: the edge, corner or line they start from.
    {1, " from the right"},
    {2, " from the left"},
    {10, " from the vertical centre line"},
    {18, " from the bottom"},
    {19, " from the top"},
    {27, " from the horizontal centre line"},
    {35, " from the bottom-right corner"},
    {36, " from the top-right corner"},
    {37, " from the top-left corner"},
    {38, " from the bottom-left corner"},
    {52, " from the centre"},
    {3, " from the right"},
    {4, " from the left"},
    {20, " from the bottom"},
    {21, " from the top"},
    {39, " from the bottom-right corner"},
    {40, " from the top-right corner"},
    {41, " from the top-left corner"},
    {42, " from the bottom-left corner"},
    {5, " from the left"},
    {6, " from the right"},
    {11, " from the vertical centre line"},
    {22, " from the top"},
    {23, " from the bottom"},
    {28, " from the horizontal centre line"},
    {43, " from the top-left corner"},
    {44, " from the bottom-left corner"},
    {45, " from the bottom-right corner"},
    {46, " from the top-right corner"},
    {53, " from the centre"},
    {7, " from the left"},
    {8, " from the right"},
    {9, " from the vertical centre line"},
    {24, " from the top"},
    {25, " from the bottom"},
    {26, " from the horizontal centre line"},
    {47, " from the top-left corner"},
    {48, " from the bottom-left corner"},
    {49, " from the bottom-right corner"},
    {50, " from the top-right corner"},
    {51, " from the centre"},
    // Several parts at once.
    {12, " from the left and right"},
    {29, " from the top and bottom"},
    {54, " from all four edges"},
    {55, " from the four corners"},
    {13, " from the left and right"},
    {30, " from the top and bottom"},
    {56, " from the four corners"},
    {16, " from the left"},
    {17, " from the right"},
    {33, " from the top"},
    {34, " from the bottom"},
    {57, ", each quarter from its own side"},
    {14, " from the left"},
    {15, " from the right"},
    {31, " from the top"},
    {32, " from the bottom"},
    // Regions.
    {58, " from the left"},
    {59, " from the right"},
    {69, " from the top"},
    {70, " from the bottom"},
    {80, " from the top-left corner"},
    {81, " from the top-right corner"},
    {82, " from the bottom-left corner"},
    {83, " from the bottom-right corner"},
    {84, " opening from the centre"},
    {85, " closing in from the edges"},
    // Blinds: horizontal stripes grow sideways, vertical ones up or down; a sweep of twice the
    // side fills the first set of stripes, then the second.
    {60, ", horizontal, from the right"},
    {61, ", horizontal, from the left"},
    {62, ", horizontal, first from the left, then from the right"},
    {63, ", horizontal, first from the right, then from the left"},
    {64, ", horizontal, from both sides at once"},
    {71, ", vertical, from the bottom"},
    {72, ", vertical, from the top"},
    {73, ", vertical, first from the top, then from the bottom"},
    {74, ", vertical, first from the bottom, then from the top"},
    {75, ", vertical, from the top and bottom at once"},
    {86, ", crossed, from the right and the bottom"},
    {87, ", crossed, from the right and the top"},
    {88, ", crossed, from the left and the bottom"},
    {89, ", crossed, from the left and the top"},
    {90, ", crossed, first from the left and the top, then from the right and the bottom"},
    {91, ", crossed, first from the left and the bottom, then from the right and the top"},
    {92, ", crossed, first from the right and the top, then from the left and the bottom"},
    {93, ", crossed, first from the right and the bottom, then from the left and the top"},
    {94, ", crossed, from the right, and from the top and bottom at once"},
    {95, ", crossed, from the left, and from the top and bottom at once"},
    {96, ", crossed, from both sides at once, and from the bottom"},
    {97, ", crossed, from both sides at once, and from the top"},
    {98, ", crossed, from all four sides at once"},
    {99, ", crossed, where the fills from opposite corners overlap"},
    {65, " from the right"},
    {66, " from the left"},
    {67, " from the vertical centre line"},
    {68, " from the left and right edges inward"},
    {76, " from the bottom"},
    {77, " from the top"},
    {78, " from the horizontal centre line"},
    {79, " from the top and bottom edges inward"},
    {100, " from the right and the bottom"},
    {101, " from the right and the top"},
    {102, " from the left and the bottom"},
    {103, " from the left and the top"},
    {104, " from the right and the horizontal centre line"},
    {105, " from the left and the horizontal centre line"},
    {106, " from the vertical centre line and the bottom"},
    {107, " from the vertical centre line and the top"},
    {108, " from both centre lines"},
    {109, " from all four edges inward"},
    {110, " from the top-left corner"},
    {111, " from the top-right corner"},
    {112, " from the bottom-left corner"},
    {113, " from the bottom-right corner"},
    {114, ", two wedges from the left and right edges"},
    {115, ", two wedges from the top and bottom edges"},
    {116, ", four wedges turning about the centre"},
    {117, ", a grid of small triangles"},
    {123, " from the right"},
    {124, " from the left"},
    {125, " from the bottom"},
    {126, " from the top"},
    {127, ", random squares"},
    {118, ""},
    {119, " about the top-left corner"},
    {120, " about the bottom-left corner"},
    {121, " about the top-right corner"},
    {122, " about the bottom-right corner"},
};

} // namespace

// Linear search comparing the names as Latin-1 text, so the match is exact and case-sensitive. For
// example, "FoldWipe" gives "Fold wipe". A family missing from the list, such as "Foo", comes back
// unchanged as "Foo" rather than as an empty string, so a new family still gets a readable name.
QString EffectFamilyWords(const char* family) {
    for (const auto& [name, words] : kFamilyWords)
        if (QLatin1String(name) == QLatin1String(family)) return QString::fromUtf8(words);
    return QString::fromUtf8(family);
}

// The family comes from the effect table, not from the number, so the words follow whatever family
// the entry names. If effect 60's entry names "Blinds", the result is "Blinds, horizontal, from
// the right". Effect 118's suffix is empty, so it reads as its family words alone.
QString EffectName(int style) {
    const TEffectEntry* entry = EffectEntry(style);
    // Numbers outside 1..127, and numbers in range whose entry has no copy, region or direct
    // function, give an empty name.
    if (!entry) return {};
    // Linear scan over the suffix rows; the first row with this number wins, so the order of rows
    // inside kEffectWords does not matter as long as each number appears once.
    for (const auto& [number, words] : kEffectWords)
        if (number == style) return EffectFamilyWords(entry->Family) + QString::fromUtf8(words);
    // A number with a table entry but no suffix row still gets its family name.
    return EffectFamilyWords(entry->Family);
}

QString WhyNeverShown(int style) {
    // Only 119 to 122 have an explanation; every other number, 118 included, gets an empty string.
    if (style < 119 || style > 122) return {};
    return QStringLiteral("Rotations are never in a saver's set of effects, and a settings file "
                          "can only switch effects off: no saver shows this one.");
}
