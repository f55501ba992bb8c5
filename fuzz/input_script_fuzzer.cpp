// Any bytes as an input script: a clean ContentLoadError or a script whose events are in frame order
// and within the frames a script may name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/core/ContentError.h"
#include "platform/input/ScriptedInputSource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const auto script = nb::ScriptedInputSource::fromString(text, "fuzz.input");
        // A tap's release lands one frame after the last frame a line may name.
        if (script.lastFrame() > nb::ScriptedInputSource::kMaxFrame + 1) std::abort();
    } catch (const nb::ContentLoadError&) {}
    return 0;
}
