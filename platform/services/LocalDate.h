#pragma once
// The device's clock and local calendar dates. Tests fix the clock so day-based rules are repeatable.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace nb {

class LocalClock {
public:
    using time_point = std::chrono::system_clock::time_point;

    // The fixed time if one is set, else the system clock.
    time_point now() const { return fixed_ ? *fixed_ : std::chrono::system_clock::now(); }
    void setFixed(time_point t) { fixed_ = t; }
    void clearFixed() { fixed_.reset(); }
    bool isFixed() const { return fixed_.has_value(); }

private:
    std::optional<time_point> fixed_;
};

// Pattern tokens (case-sensitive; every other character is copied as it is, so "/" is the separator):
//   yyyy  four-digit year      MM  month 01-12      dd  day 01-31
//   M     month 1-12           d   day 1-31
//   HH    hour 00-23           mm  minute 00-59     ss  second 00-59
// The date and time are the LOCAL ones (the device's time zone), as the player sees them.
std::string formatDate(std::chrono::system_clock::time_point t, std::string_view pattern);

// Reads a calendar date written with the same tokens; the whole text must match and the date must
// exist (02/30 does not). Time tokens are checked and ignored. nullopt otherwise.
std::optional<std::chrono::sys_days> parseDate(std::string_view text, std::string_view pattern);

// The local calendar date of a time point.
std::chrono::sys_days localDay(std::chrono::system_clock::time_point t);

// Calendar arithmetic: month and year ends roll over.
std::chrono::sys_days addDays(std::chrono::sys_days day, int days);
// Moves by whole local days keeping the local wall-clock time (a day across a daylight-saving change
// is 23 or 25 hours long).
std::chrono::system_clock::time_point addDays(std::chrono::system_clock::time_point t, int days);

}  // namespace nb
