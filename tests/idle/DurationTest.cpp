/*
 * Checks ParseDuration against a table: a positive whole number followed directly by lowercase s,
 * m or h gives milliseconds, and anything else (zero, signs, spaces, fractions, two units, over 24
 * hours) gives no value.
 */
#include "idle/Duration.h"

#include <gtest/gtest.h>

namespace {

struct TDurationRow {
    const char* Text;
    std::optional<qint64> Ms;
};

// "90s" gives 90 × 1000 = 90'000; "25h" and "9999999s" go past the 24 hours that "24h" reaches, so
// they are refused.
const TDurationRow kRows[] = {
    {"90s", 90'000},
    {"5m", 300'000},
    {"1h", 3'600'000},
    {"24h", 86'400'000},
    {"1s", 1'000},
    {"", std::nullopt},
    {"5", std::nullopt},
    {"s", std::nullopt},
    {"5x", std::nullopt},
    {"5M", std::nullopt},
    {"-5s", std::nullopt},
    {"+5s", std::nullopt},
    {"0s", std::nullopt},
    {"1.5m", std::nullopt},
    {"5 m", std::nullopt},
    {" 5m", std::nullopt},
    {"5m ", std::nullopt},
    {"25h", std::nullopt},
    {"9999999s", std::nullopt},
    {"5m30s", std::nullopt},
};

TEST(Duration, WholeNumberAndUnitOthersRefused) {
    for (const TDurationRow& row : kRows)
        EXPECT_EQ(ParseDuration(QString::fromLatin1(row.Text)), row.Ms) << '"' << row.Text << '"';
}

} // namespace
