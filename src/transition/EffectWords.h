// What a person reads about the effects of the effect table: the families' and the effects'
// names in words, and why an effect cannot be chosen.
#pragma once

#include <QString>

// "Stretch in" for the family StretchIn; the family's own name when it has no words here.
QString EffectFamilyWords(const char* family);
// The effect's short name: its family's words and what sets it apart ("Slide in from the
// left"); empty for a number without an effect.
QString EffectName(int style);
// Why a saver never shows the effect (the rotations, 119..122); empty for every other.
QString WhyNeverShown(int style);
