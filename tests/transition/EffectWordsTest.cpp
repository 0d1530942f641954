/*
 * Checks the names that EffectName gives the effect styles against the effect table: each style
 * from 1 to 127 must have a name that begins with its family's words from EffectFamilyWords and
 * that no other style shares. Styles outside that range must get an empty name. A sample of styles
 * must get their exact wording.
 */
#include "transition/EffectWords.h"
#include "transition/EffectTable.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

// Every effect has a short name of its own, its family's words first, then what sets it
// apart (the direction, the pattern).
TEST(EffectWordsTest, EveryEffectHasItsOwnNameAfterItsFamily) {
    // Names already met, so a second style with the same name fails at the style that repeats it.
    QSet<QString> seen;
    for (int style = 1; style <= 127; ++style) {
        SCOPED_TRACE(style);
        const QString name = EffectName(style);
        const QString family = EffectFamilyWords(EffectEntry(style)->Family);
        EXPECT_TRUE(name.startsWith(family)) << name.toStdString();
        EXPECT_FALSE(seen.contains(name)) << "named twice: " << name.toStdString();
        seen.insert(name);
    }
    // Both neighbours of the range 1..127 are checked, so an off-by-one at either end shows.
    EXPECT_TRUE(EffectName(0).isEmpty());
    EXPECT_TRUE(EffectName(128).isEmpty());
}

TEST(EffectWordsTest, NamesSayTheDirectionAndPattern) {
    const std::pair<int, const char*> cases[] = {
        {1, "Stretch in from the right"},
        {4, "Slide in from the left"},
        {5, "Wipe from the left"},
        {37, "Stretch in from the top-left corner"},
        {52, "Stretch in from the centre"},
        {60, "Blinds, horizontal, from the right"},
        {71, "Blinds, vertical, from the bottom"},
        {84, "Iris opening from the centre"},
        {101, "Ragged wipe from the right and the top"},
        {118, "Crossfade"},
        {119, "Rotate in about the top-left corner"},
        {126, "Sprinkle wipe from the top"},
    };
    // The style goes into the failure message, because the two strings alone do not say which case
    // failed.
    for (const auto& [style, name] : cases)
        EXPECT_EQ(EffectName(style), QString::fromUtf8(name)) << style;
}

} // namespace
