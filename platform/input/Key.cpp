/*
 * Translates between the names content uses and the enum values for keys, pad controls and
 * built-in axes. Keys and pad controls each have one table indexed by enum value, so the same
 * table serves both directions: a scan from name to value, a direct index from value to name.
 * Aliases are tried after the key table and apply to reading alone.
 */
#include "platform/input/Key.h"

#include <array>
#include <cctype>

namespace nb {
namespace {

// Entry i is the name of the Key with value i, so a key added to the enum needs its name at the
// same place here. Too few names would still compile and leave empty ones at the end.
constexpr std::array<std::string_view, kKeyCount> kNames{
    "",         "a",         "b",          "c",        "d",         "e",         "f",        "g",    "h",    "i",
    "j",        "k",         "l",          "m",        "n",         "o",         "p",        "q",    "r",    "s",
    "t",        "u",         "v",          "w",        "x",         "y",         "z",        "0",    "1",    "2",
    "3",        "4",         "5",          "6",        "7",         "8",         "9",        "up",   "down", "left",
    "right",    "space",     "enter",      "escape",   "tab",       "backspace", "delete",   "home", "end",  "pageup",
    "pagedown", "leftshift", "rightshift", "leftctrl", "rightctrl", "leftalt",   "rightalt", "f1",   "f2",   "f3",
    "f4",       "f5",        "f6",         "f7",       "f8",        "f9",        "f10",      "f11",  "f12",  "minus",
    "equals",   "comma",     "period",     "slash",    "backquote",
};

struct Alias {
    std::string_view name;
    Key key;
};
constexpr Alias kAliases[] = {
    {"return", Key::Enter},  {"esc", Key::Escape},  {"shift", Key::LeftShift},
    {"ctrl", Key::LeftCtrl}, {"alt", Key::LeftAlt},
};

// Lower-cases a but not b, so b must already be lower case, as the table entries are. The cast is
// needed because tolower is undefined for negative char values.
bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
    return true;
}

}  // namespace

Key keyFromName(std::string_view name) {
    if (name.empty()) return Key::None;
    for (int i = 1; i < kKeyCount; ++i)
        if (equalsNoCase(name, kNames[size_t(i)])) return static_cast<Key>(i);
    // An alias does not survive a round trip: "esc" gives Key::Escape, which keyName writes as
    // "escape".
    for (const Alias& a : kAliases)
        if (equalsNoCase(name, a.name)) return a.key;
    return Key::None;
}

std::string_view keyName(Key key) {
    const auto i = static_cast<size_t>(key);
    // Key::Count or a stray cast value gives an empty name instead of reading past the table.
    return i < kNames.size() ? kNames[i] : std::string_view{};
}

namespace {
constexpr std::array<std::string_view, kPadControlCount> kPadNames{"",       "leftx",       "lefty",       "rightx",
                                                                   "righty", "lefttrigger", "righttrigger"};
}  // namespace

PadControl padControlFromName(std::string_view name) {
    if (name.empty()) return PadControl::None;
    for (int i = 1; i < kPadControlCount; ++i)
        if (equalsNoCase(name, kPadNames[size_t(i)])) return static_cast<PadControl>(i);
    return PadControl::None;
}

std::string_view padControlName(PadControl c) {
    const auto i = static_cast<size_t>(c);
    return i < kPadNames.size() ? kPadNames[i] : std::string_view{};
}

std::optional<Axis> axisFromName(std::string_view name) {
    if (name == "Horizontal") return Axis::Horizontal;
    if (name == "Vertical") return Axis::Vertical;
    if (name == "Mouse X") return Axis::MouseX;
    if (name == "Mouse Y") return Axis::MouseY;
    return std::nullopt;
}

}  // namespace nb
