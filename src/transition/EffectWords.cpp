#include "transition/EffectWords.h"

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

} // namespace

QString EffectFamilyWords(const char* family) {
    for (const auto& [name, words] : kFamilyWords)
        if (QLatin1String(name) == QLatin1String(family)) return QString::fromUtf8(words);
    return QString::fromUtf8(family);
}

QString WhyNeverShown(int style) {
    if (style < 119 || style > 122) return {};
    return QStringLiteral("Rotations are never in a saver's set of effects, and a settings file "
                          "can only switch effects off: no saver shows this one.");
}
