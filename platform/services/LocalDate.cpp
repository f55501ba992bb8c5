/*
 * Turns time points into text and text into dates by walking a pattern, and does day arithmetic on
 * the local calendar. Formatting and parsing both step through the pattern with one token matcher,
 * so a pattern means the same in both directions. Conversions from an instant go through the
 * device's time zone first, whereas parsed dates and plain day counts never touch it. No state is
 * kept between calls.
 */
#include "platform/services/LocalDate.h"

#include <cstdio>
#include <ctime>

namespace nb {
namespace {

using namespace std::chrono;

enum class Field { Literal, Year, Month, Day, Hour, Minute, Second };

// The defaults describe a literal: one pattern character, copied or matched as it stands.
struct Token {
    Field field = Field::Literal;
    int width = 1;      // characters of the pattern it takes
    int minDigits = 1;  // digits it reads or writes at least
    int maxDigits = 1;  // digits it reads at most
};

// Finds the token starting at `pos`, which must not lie beyond the end of the pattern, since
// substr would throw.
Token tokenAt(std::string_view pattern, std::size_t pos) {
    const std::string_view rest = pattern.substr(pos);
    struct Entry {
        std::string_view text;
        Token token;
    };
    // The first match wins, so the two-letter forms must stand before "M" and "d"; otherwise "MM"
    // would be read as two one-letter months.
    static constexpr Entry kTokens[] = {
        {"yyyy", {Field::Year, 4, 4, 4}}, {"MM", {Field::Month, 2, 2, 2}},  {"dd", {Field::Day, 2, 2, 2}},
        {"HH", {Field::Hour, 2, 2, 2}},   {"mm", {Field::Minute, 2, 2, 2}}, {"ss", {Field::Second, 2, 2, 2}},
        {"M", {Field::Month, 1, 1, 2}},   {"d", {Field::Day, 1, 1, 2}},
    };
    for (const Entry& e : kTokens)
        if (rest.starts_with(e.text)) return e.token;
    return {};
}

// Floors to whole seconds, so a time before 1970 with a fraction falls in the second it belongs to
// rather than the next one.
std::tm localTm(system_clock::time_point t) {
    const std::time_t secs = system_clock::to_time_t(floor<seconds>(t));
    std::tm tm{};
    localtime_r(&secs, &tm);
    return tm;
}

}  // namespace

std::string formatDate(system_clock::time_point t, std::string_view pattern) {
    const std::tm tm = localTm(t);
    std::string out;
    for (std::size_t i = 0; i < pattern.size();) {
        const Token tok = tokenAt(pattern, i);
        int value = 0;
        switch (tok.field) {
            case Field::Literal:
                out += pattern[i];
                ++i;
                // Continues the pattern loop, not the switch, so a literal skips the number
                // printing below.
                continue;
            case Field::Year:
                value = tm.tm_year + 1900;
                break;
            case Field::Month:
                value = tm.tm_mon + 1;
                break;
            case Field::Day:
                value = tm.tm_mday;
                break;
            case Field::Hour:
                value = tm.tm_hour;
                break;
            case Field::Minute:
                value = tm.tm_min;
                break;
            case Field::Second:
                value = tm.tm_sec;
                break;
        }
        char buf[16];
        // minDigits is the zero-padded width: March gives "03" for "MM" but "3" for "M", and
        // December gives "12" for both.
        std::snprintf(buf, sizeof buf, "%0*d", tok.minDigits, value);
        out += buf;
        i += static_cast<std::size_t>(tok.width);
    }
    return out;
}

std::optional<sys_days> parseDate(std::string_view text, std::string_view pattern) {
    // -1 marks a part not read yet, so a pattern lacking year, month or day ends in nullopt.
    int year = -1, month = -1, day = -1;
    std::size_t at = 0;
    for (std::size_t i = 0; i < pattern.size();) {
        const Token tok = tokenAt(pattern, i);
        if (tok.field == Field::Literal) {
            if (at >= text.size() || text[at] != pattern[i]) return std::nullopt;
            ++at;
            ++i;
            continue;
        }
        int value = 0, digits = 0;
        // Takes digits greedily up to maxDigits, without looking ahead: with "Mdd", "1205" reads
        // as 12 and 05, but "123" fails because only "3" is left for "dd".
        while (digits < tok.maxDigits && at < text.size() && text[at] >= '0' && text[at] <= '9') {
            value = value * 10 + (text[at] - '0');
            ++at;
            ++digits;
        }
        if (digits < tok.minDigits) return std::nullopt;
        switch (tok.field) {
            case Field::Year:
                year = value;
                break;
            case Field::Month:
                month = value;
                break;
            case Field::Day:
                day = value;
                break;
            case Field::Hour:
                if (value > 23) return std::nullopt;
                break;
            case Field::Minute:
            case Field::Second:
                if (value > 59) return std::nullopt;
                break;
            case Field::Literal:
                break;
        }
        i += static_cast<std::size_t>(tok.width);
    }
    // Refuses leftover text, and rules out negative values before the casts to unsigned below.
    if (at != text.size() || year < 0 || month < 1 || day < 1) return std::nullopt;
    const year_month_day ymd{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                             std::chrono::day(static_cast<unsigned>(day))};
    // Catches month 13 and days the month lacks, such as 30 February.
    if (!ymd.ok()) return std::nullopt;
    return sys_days(ymd);
}

// The result labels the local date and is not the instant of local midnight: at UTC+1, 23:30 UTC
// on 1 March yields 2 March.
sys_days localDay(system_clock::time_point t) {
    const std::tm tm = localTm(t);
    return sys_days(year_month_day{std::chrono::year(tm.tm_year + 1900),
                                   std::chrono::month(static_cast<unsigned>(tm.tm_mon + 1)),
                                   std::chrono::day(static_cast<unsigned>(tm.tm_mday))});
}

sys_days addDays(sys_days day, int days) { return day + std::chrono::days(days); }

system_clock::time_point addDays(system_clock::time_point t, int days) {
    const auto whole = floor<seconds>(t);
    std::tm tm = localTm(t);
    tm.tm_mday += days;  // mktime normalises month and year ends
    tm.tm_isdst = -1;    // let it decide daylight saving on the new day
    const std::time_t moved = std::mktime(&tm);
    // mktime works in whole seconds, so the fraction cut off by the floor is added back.
    return system_clock::from_time_t(moved) + (t - whole);
}

}  // namespace nb
