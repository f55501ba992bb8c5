#pragma once
// Included first in every file of the browser build: what emscripten's libc++ 13 lacks of C++17/20.
#ifdef __cplusplus
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <unistd.h>  // glibc brings it in through other headers; some files rely on that

namespace std {

// Floating-point from_chars (libc++ 13 has only the integer forms): the same contract for plain decimal
// text, read with strtof in the "C" locale the browser build always runs in.
inline from_chars_result from_chars(const char* first, const char* last, float& value) {
    if (first == last || *first == ' ' || *first == '\t' || *first == '\n' || *first == '+')
        return {first, errc::invalid_argument};
    const string text(first, last);
    char* end = nullptr;
    errno = 0;
    const float v = strtof(text.c_str(), &end);
    if (end == text.c_str()) return {first, errc::invalid_argument};
    const char* stop = first + (end - text.c_str());
    if (errno == ERANGE) return {stop, errc::result_out_of_range};
    value = v;
    return {stop, errc{}};
}

inline from_chars_result from_chars(const char* first, const char* last, double& value) {
    if (first == last || *first == ' ' || *first == '\t' || *first == '\n' || *first == '+')
        return {first, errc::invalid_argument};
    const string text(first, last);
    char* end = nullptr;
    errno = 0;
    const double v = strtod(text.c_str(), &end);
    if (end == text.c_str()) return {first, errc::invalid_argument};
    const char* stop = first + (end - text.c_str());
    if (errno == ERANGE) return {stop, errc::result_out_of_range};
    value = v;
    return {stop, errc{}};
}

// Shortest floating-point to_chars: the fewest significant digits that read back as the same value.
inline to_chars_result to_chars(char* first, char* last, float value) {
    char buf[48];
    int n = 0;
    for (int digits = 1; digits <= 9; ++digits) {
        n = snprintf(buf, sizeof buf, "%.*g", digits, double(value));
        if (strtof(buf, nullptr) == value || value != value) break;
    }
    if (n < 0 || n > last - first) return {last, errc::value_too_large};
    memcpy(first, buf, size_t(n));
    return {first + n, errc{}};
}

inline to_chars_result to_chars(char* first, char* last, double value) {
    char buf[48];
    int n = 0;
    for (int digits = 1; digits <= 17; ++digits) {
        n = snprintf(buf, sizeof buf, "%.*g", digits, value);
        if (strtod(buf, nullptr) == value || value != value) break;
    }
    if (n < 0 || n > last - first) return {last, errc::value_too_large};
    memcpy(first, buf, size_t(n));
    return {first + n, errc{}};
}

}  // namespace std
#endif
