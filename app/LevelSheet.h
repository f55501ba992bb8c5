#pragma once
#include <filesystem>

#include "app/GameApp.h"

namespace nb {

// Renders every shipped level from above, side by side in one picture, each with its number and, when
// `difficultyJson` (what `--autoplay --headless --difficulty` writes) has it, its difficulty figures.
// Returns the process exit code.
int renderLevelSheet(const AppOptions& options, const std::filesystem::path& png,
                     const std::filesystem::path& difficultyJson);

}  // namespace nb
