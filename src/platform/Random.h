// The one process-wide random-number generator. The slideshow, the picture placement and
// the effects all draw from it, on the GUI thread, so a seeded run repeats exactly.
#pragma once

#include <cstdint>

// A uniform integer in 0..n-1; 0 when n <= 0 (the draw still advances the generator).
int32_t Random(int32_t n);
// Seeds the generator from the clock.
void Randomize();
// Seeds the generator with a known value (tests, tools).
void SetRandSeed(uint32_t seed);
uint32_t RandSeed();
