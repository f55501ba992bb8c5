#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace nb {
// Loads a scene and every template and asset it uses, then starts it headless and runs its first frame,
// so that what the scene's own start-up checks refuse fails here too. Returns the first error
// (naming the file and the JSON path inside it), or an empty string when the content is sound.
std::string validateContent(const std::filesystem::path& contentRoot, std::string_view scenePath);
}  // namespace nb
