/*
 * Tests MulDiv, the seeded random generator and Rect edge arithmetic. MulDiv computes a*b/c
 * through a 64-bit product and rounds halves away from zero, giving -1 for a zero divisor.
 * Random(n) draws from [0, n) with a seed that SetRandSeed fixes and RandSeed reads back. Rect
 * keeps its edges as given, so extents may be negative until Normalized exchanges them.
 */
#include "platform/WinTypes.h"
#include "platform/Random.h"

#include <gtest/gtest.h>

TEST(MulDivTest, RoundsHalvesAwayFromZero) {
    struct Case {
        int a, b, c, expected;
    };
    // Each row is a, b, c and the expected MulDiv. For example, -3*1 = -3 over -2 is 1.5, which
    // rounds away from zero to 2. Also, 2147483647*2 overflows 32 bits, but the 64-bit product
    // halved gives 2147483647 back.
    const Case cases[] = {
        {777, 50, 100, 389},  // 388.5 rounds up
        {389, 333, 777, 167}, // 166.71
        {240, 600, 800, 180},
        {800, 4, 90, 36},      // 35.56
        {-777, 50, 100, -389}, // -388.5 rounds away from zero
        {777, -50, 100, -389},
        {-3, 1, -2, 2},                 // 1.5 with a negative divisor
        {5, 5, 0, -1},                  // divisor 0
        {2147483647, 2, 2, 2147483647}, // 64-bit intermediate
    };
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

TEST(RandomTest, SeededSequenceRepeatsAndStaysInRange) {
    SetRandSeed(42);
    std::vector<int> first;
    for (int i = 0; i < 100; ++i) first.push_back(Random(7));
    SetRandSeed(42);
    // The same seed must give the same hundred draws in the same order.
    for (int i = 0; i < 100; ++i) EXPECT_EQ(Random(7), first[size_t(i)]);
    for (int v : first) EXPECT_TRUE(v >= 0 && v < 7);
    // Seeded draws reach every value of the range, its last one too.
    for (const int n : {1, 2, 7, 127}) {
        SetRandSeed(uint32_t(n));
        std::vector<int> seen(size_t(n), 0);
        // Twenty draws per value: n = 7 means 140 draws, and each of 0..6 must appear at least
        // once.
        for (int i = 0; i < 20 * n; ++i) {
            const int v = Random(n);
            ASSERT_TRUE(v >= 0 && v < n) << v;
            ++seen[size_t(v)];
        }
        for (int v = 0; v < n; ++v) EXPECT_GT(seen[size_t(v)], 0) << v << " of 0.." << n - 1;
    }
    const uint32_t before = RandSeed();
    EXPECT_EQ(Random(0), 0);
    // Random(0) returns 0 and still advances the seed, so the rest of the sequence does not depend
    // on whether a zero range was asked for.
    EXPECT_NE(RandSeed(), before) << "a draw from [0, 0) still counts as a draw";
}

TEST(RectTest, ExtentsAreEdgeDifferencesEvenWhenInverted) {
    EXPECT_EQ(Rect(10, 20, 110, 70).Width(), 100);
    EXPECT_EQ(Rect(10, 20, 110, 70).Height(), 50);
    // Width is right minus left even when right is the smaller edge: 4 - 10 gives -6.
    EXPECT_EQ(Rect(10, 0, 4, 0).Width(), -6);
}

TEST(RectTest, NormalizedExchangesInvertedEdges) {
    EXPECT_EQ(Rect(10, 20, 5, 8).Normalized(), Rect(5, 8, 10, 20));
    EXPECT_TRUE(Rect(3, 3, 3, 9).IsEmpty());
    // The intersection takes the larger left and top and the smaller right and bottom. For
    // (0,0,10,10) with (5,-5,20,5), that gives (5,0,10,5).
    EXPECT_EQ(Rect(0, 0, 10, 10).Intersected(Rect(5, -5, 20, 5)), Rect(5, 0, 10, 5));
}
