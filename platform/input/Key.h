#pragma once
// Keyboard keys and the axes the game reads, with the names content uses for them.

#include <cstdint>
#include <optional>
#include <string_view>

namespace nb {

// Keys by their printed label (the layout's letter, not the physical position).
enum class Key : uint8_t {
    None,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Alpha0,
    Alpha1,
    Alpha2,
    Alpha3,
    Alpha4,
    Alpha5,
    Alpha6,
    Alpha7,
    Alpha8,
    Alpha9,
    Up,
    Down,
    Left,
    Right,
    Space,
    Enter,
    Escape,
    Tab,
    Backspace,
    Delete,
    Home,
    End,
    PageUp,
    PageDown,
    LeftShift,
    RightShift,
    LeftCtrl,
    RightCtrl,
    LeftAlt,
    RightAlt,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Minus,
    Equals,
    Comma,
    Period,
    Slash,
    Backquote,
    Count
};
constexpr int kKeyCount = static_cast<int>(Key::Count);

// Names are case-insensitive: "a".."z", "0".."9", "up", "down", "left", "right", "space", "enter"
// (or "return"), "escape" (or "esc"), "tab", "backspace", "delete", "home", "end", "pageup",
// "pagedown", "leftshift" (or "shift"), "rightshift", "leftctrl" (or "ctrl"), "rightctrl", "leftalt"
// (or "alt"), "rightalt", "f1".."f12", "minus", "equals", "comma", "period", "slash", "backquote".
// Key::None for an unknown name; look names up once, when content loads.
Key keyFromName(std::string_view name);
// The canonical lower-case name ("" for None).
std::string_view keyName(Key key);

// The built-in named axes (Input's axis ids 0..3). By default Horizontal/Vertical come from the arrow
// keys, WASD and a game pad's left stick; MouseX/MouseY from pointer motion (see Input for redefining).
enum class Axis : uint8_t { Horizontal, Vertical, MouseX, MouseY };

// A game pad's analogue controls: sticks -1 .. 1 (right and up positive), triggers 0 .. 1.
enum class PadControl : uint8_t { None, LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };
constexpr int kPadControlCount = static_cast<int>(PadControl::Count);
// "leftx", "lefty", "rightx", "righty", "lefttrigger", "righttrigger" (case-insensitive); None otherwise.
PadControl padControlFromName(std::string_view name);
std::string_view padControlName(PadControl c);
// "Horizontal", "Vertical", "Mouse X", "Mouse Y" (exactly as written); nullopt for anything else.
std::optional<Axis> axisFromName(std::string_view name);

}  // namespace nb
