#include "idle/DesktopTimeouts.h"

#include <gtest/gtest.h>

// ~/.xscreensaver as the daemon reads it: "timeout:" as H:MM:SS, M:SS or whole minutes, 10
// minutes when absent or unreadable, and no blanking at all in mode "off".
TEST(DesktopTimeoutsTest, XScreenSaverTimeoutFromItsSettingsFile) {
    struct TRow {
        const char* Settings;
        qint64 Ms;
    };
    const TRow rows[] = {
        {"timeout:\t0:01:00\n", 60'000},
        {"timeout:\t\t1:30:15\nlock:\t\tFalse\n", (3600 + 1800 + 15) * 1000LL},
        {"timeout: 2:30\n", 150'000},
        {"timeout:\t7\n", 420'000},
        {"mode:\t\toff\ntimeout:\t0:01:00\n", 0},
        {"mode:\t\trandom\ntimeout:\t0:05:00\n", 300'000},
        {"", 600'000},
        {"timeout:\tsoon\n", 600'000},
        {"timeout:\t0:61:00\n", 600'000},
        {"timeout:\t-1\n", 600'000},
        {"#timeout:\t0:01:00\n", 600'000},
        {"locktimeout:\t0:01:00\n", 600'000},
    };
    for (const TRow& row : rows)
        EXPECT_EQ(XScreenSaverTimeoutMs(row.Settings), row.Ms) << row.Settings;
}
