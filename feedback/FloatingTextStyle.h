#pragma once

namespace nb {

// The authored floating-text styles, in the order every style list of the content holds them (their
// `textTypeName`s).
enum class FloatingTextStyle : int { Heal, Damage, Failed, Miss, Minus, Coin, Merge, Clear, Perfect, Info };

}  // namespace nb
