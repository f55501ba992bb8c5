/*
 * Checks the conversions between time points, local calendar days and patterned text. localTime
 * builds a time point from wall-clock fields in the zone in force, and ScopedTimeZone changes that
 * zone for one scope. TZ belongs to the whole process, so a time must be built and formatted under
 * the same zone, and no other thread may read the environment meanwhile.
 */
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <optional>
#include <string>

#include "platform/services/LocalDate.h"

namespace nb {
namespace {

using namespace std::chrono;

// Runs a test in a chosen time zone (POSIX rules, so no time-zone database is needed), then restores it.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* tz) {
        // Copied into a string because setenv may invalidate the pointer that getenv returned.
        if (const char* old = std::getenv("TZ")) old_ = old;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    // A TZ that was not set before is removed again, so later tests get the system's default zone.
    ~ScopedTimeZone() {
        if (old_) ::setenv("TZ", old_->c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::optional<std::string> old_;
};

// std::tm counts years from 1900 and months from 0. tm_isdst = -1 lets mktime work out whether
// daylight saving applies.
system_clock::time_point localTime(int y, int mo, int d, int h = 12, int mi = 0, int s = 0) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    tm.tm_isdst = -1;
    return system_clock::from_time_t(std::mktime(&tm));
}

TEST(LocalDate, FixedClockAndFormatting) {
    LocalClock clock;
    clock.setFixed(localTime(2026, 12, 23));
    EXPECT_TRUE(clock.isFixed());
    EXPECT_EQ(formatDate(clock.now(), "MM/dd/yyyy"), "12/23/2026");
    clock.clearFixed();
    // The real clock moves on between the two readings, so a few seconds of slack are allowed.
    EXPECT_LT(abs(clock.now() - system_clock::now()), seconds(5));

    const auto t = localTime(2027, 1, 5, 9, 3, 7);
    EXPECT_EQ(formatDate(t, "MM/dd/yyyy"), "01/05/2027");
    EXPECT_EQ(formatDate(t, "M/d/yyyy"), "1/5/2027");
    EXPECT_EQ(formatDate(t, "yyyy-MM-dd HH:mm:ss"), "2027-01-05 09:03:07");
    EXPECT_EQ(formatDate(t, "dd.MM."), "05.01.");
}

TEST(LocalDate, UsesTheLocalDateNotUtc) {
    const auto utcEvening = sys_days{2026y / 12 / 31} + hours(20);  // 20:00 UTC on new year's eve
    {
        // POSIX zone strings count west as positive, so "-14" means ahead of UTC: 20:00 becomes
        // 10:00 the next day. "+10" below gives 10:00 on the same day.
        const ScopedTimeZone tz("EAST-14");  // UTC+14: already the next year
        EXPECT_EQ(formatDate(utcEvening, "MM/dd/yyyy"), "01/01/2027");
        EXPECT_EQ(localDay(utcEvening), sys_days{2027y / 1 / 1});
    }
    const ScopedTimeZone tz("WEST+10");  // UTC-10: still the same day
    EXPECT_EQ(formatDate(utcEvening, "MM/dd/yyyy"), "12/31/2026");
}

TEST(LocalDate, ParsesOnlyRealDatesInThePattern) {
    EXPECT_EQ(parseDate("12/23/2026", "MM/dd/yyyy"), sys_days{2026y / 12 / 23});
    EXPECT_EQ(parseDate("2/29/2028", "M/d/yyyy"), sys_days{2028y / 2 / 29});
    // The whole text must match: "MM" wants two digits, so "2/3/2026" fails, and so does a
    // trailing space.
    for (const char* bad : {"", "02/30/2026", "13/01/2026", "00/10/2026", "2/3/2026", "12/23/2026 ", "12-23-2026",
                            "12/23/26", "ab/cd/efgh"}) {
        EXPECT_EQ(parseDate(bad, "MM/dd/yyyy"), std::nullopt) << '"' << bad << '"';
    }
    EXPECT_EQ(parseDate("02/29/2027", "MM/dd/yyyy"), std::nullopt);  // not a leap year
    // What the game writes it can read back.
    const auto t = localTime(2026, 3, 9);
    EXPECT_EQ(parseDate(formatDate(t, "MM/dd/yyyy"), "MM/dd/yyyy"), localDay(t));
}

TEST(LocalDate, AddingDaysCrossesMonthAndYearEnds) {
    EXPECT_EQ(addDays(sys_days{2026y / 12 / 31}, 1), sys_days{2027y / 1 / 1});
    EXPECT_EQ(addDays(sys_days{2027y / 3 / 1}, -1), sys_days{2027y / 2 / 28});
    EXPECT_EQ(addDays(sys_days{2028y / 2 / 28}, 1), sys_days{2028y / 2 / 29});
    // 28 days reach February 28, 29 reach March 1 and 30 reach March 2.
    EXPECT_EQ(addDays(sys_days{2026y / 1 / 31}, 30), sys_days{2026y / 3 / 2});

    EXPECT_EQ(formatDate(addDays(localTime(2026, 12, 31, 23, 30), 1), "MM/dd/yyyy HH:mm"), "01/01/2027 23:30");
    EXPECT_EQ(formatDate(addDays(localTime(2027, 1, 1, 0, 15), -1), "MM/dd/yyyy HH:mm"), "12/31/2026 00:15");

    // Across a daylight-saving change a local day is 23 hours long; the wall-clock time is kept.
    const ScopedTimeZone tz("CET-1CEST,M3.5.0,M10.5.0/3");
    // Clocks go forward on March 29, 2026, so noon to noon is 23 hours. Adding a flat 24 hours
    // would give 13:00.
    const auto before = localTime(2026, 3, 28, 12);
    const auto after = addDays(before, 1);
    EXPECT_EQ(formatDate(after, "MM/dd/yyyy HH:mm"), "03/29/2026 12:00");
    EXPECT_EQ(after - before, hours(23));
}

}  // namespace
}  // namespace nb
