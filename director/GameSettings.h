#pragma once
// The settings store as the game's behaviours reach it: one that runs without a store is misbuilt, and
// says who needed it.
#include <string_view>

namespace nb {

class Settings;

// The engine's settings store; throws a content error naming `user` when the engine has none.
Settings& gameSettings(std::string_view user);

}  // namespace nb
