#pragma once
// Input played from a script file, for reproducible runs and tests.
//
// One event per line; `#` starts a comment (to the end of the line); blank lines are ignored:
//
//   FRAME press X Y       the pointer goes down at (X, Y)
//   FRAME release X Y     the pointer goes up at (X, Y)
//   FRAME move X Y        the pointer moves to (X, Y) (a drag while pressed)
//   FRAME tap X Y         press at FRAME, release at FRAME + 1, same place
//   FRAME keydown NAME    a key goes down (names as keyFromName: "space", "left", "a", ...)
//   FRAME keyup NAME      a key goes up
//   FRAME pad CONTROL V   a game-pad control takes the value V (names as padControlFromName: "leftx",
//                         "lefty", "rightx", "righty", "lefttrigger", "righttrigger"; sticks up-positive)
//
// FRAME counts from 1 = the first frame the engine runs. X Y are logical pixels with the origin at the
// TOP-LEFT of the window, as a person reads a screenshot; they are converted to drawable pixels with
// the origin at the bottom-left (nb::Screen's height and dpiScale) when the event is delivered. Lines
// need not be in frame order; events of the same frame keep their order in the file.
// A malformed line stops loading with "FILE:LINE: what is wrong". Frames go up to kMaxFrame (over 19
// days at 60 frames a second); only a regular file of at most kMaxFileBytes is read.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/Input.h"

namespace nb {

class ScriptedInputSource final : public InputSource {
public:
    static constexpr uint64_t kMaxFrame = 100'000'000;
    static constexpr size_t kMaxFileBytes = 16u << 20;
    // Both throw ContentLoadError naming the file (or `name`) and the line.
    static ScriptedInputSource fromFile(const std::filesystem::path& path);
    static ScriptedInputSource fromString(std::string_view text, std::string_view name = "<input script>");

    void poll(uint64_t frame, Input& input) override;
    // The last frame that has an event (0 for an empty script); the run may stop after it.
    uint64_t lastFrame() const { return events_.empty() ? 0 : events_.back().frame; }
    bool finished() const { return next_ >= events_.size(); }
    size_t eventCount() const { return events_.size(); }

private:
    struct Scripted {
        uint64_t frame;
        InputEvent event;  // position in logical pixels, top-left origin, until delivered
    };
    std::vector<Scripted> events_;
    size_t next_ = 0;
};

}  // namespace nb
