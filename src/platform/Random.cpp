#include "platform/Random.h"

#include <chrono>

namespace {
// Linear congruential generator: seed' = seed * 134775813 + 1 (mod 2^32); a draw in 0..n-1
// takes the high 32 bits of seed' * n, so every n gets an even spread.
uint32_t gSeed = 0;
} // namespace

int32_t Random(int32_t n) {
    gSeed = gSeed * 134775813u + 1u;
    if (n <= 0) return 0;
    return int32_t((uint64_t(gSeed) * uint64_t(uint32_t(n))) >> 32);
}

void Randomize() {
    auto ticks = std::chrono::steady_clock::now().time_since_epoch();
    SetRandSeed(uint32_t(std::chrono::duration_cast<std::chrono::microseconds>(ticks).count()));
}

void SetRandSeed(uint32_t seed) { gSeed = seed; }
uint32_t RandSeed() { return gSeed; }
