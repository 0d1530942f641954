// What a person reads about the effects of the effect table: the families' names in words,
// and why an effect cannot be chosen.
#pragma once

#include <QString>

// "Stretch in" for the family StretchIn; the family's own name when it has no words here.
QString EffectFamilyWords(const char* family);
// Why a saver never shows the effect (the rotations, 119..122); empty for every other.
QString WhyNeverShown(int style);
