/*
 * Parses a text script into timed input events and replays them frame by frame. fromString turns
 * each line into one or two events, then sorts them by frame; poll walks the sorted list with a
 * cursor and feeds what is due. Positions stay as written in the script until delivery, when the
 * current screen size and scale are applied. Parsing stops at the first bad line by throwing.
 */
#include "platform/input/ScriptedInputSource.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/core/ContentError.h"
#include "platform/core/Screen.h"
#include "platform/services/RegularFile.h"

namespace nb {
namespace {

// The words are views into the caller's text and are valid as long as that text is. Treating '\r'
// as a blank lets files with Windows line ends parse the same way.
std::vector<std::string_view> splitWords(std::string_view line) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r') ++j;
        if (j > i) words.push_back(line.substr(i, j - i));
        i = j;
    }
    return words;
}

}  // namespace

ScriptedInputSource ScriptedInputSource::fromFile(const std::filesystem::path& path) {
    const FileRead file = readRegularFile(path, kMaxFileBytes);
    if (!file) throw ContentLoadError(path.string() + ": cannot read the input script: " + file.error);
    // The path serves as the script name, so parse errors read "path:line: what".
    return fromString(file.text, path.string());
}

ScriptedInputSource ScriptedInputSource::fromString(std::string_view text, std::string_view name) {
    ScriptedInputSource src;
    int lineNo = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // Counted before blank and comment lines are skipped, so the number in an error matches
        // the line in the file.
        ++lineNo;
        if (auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        const auto w = splitWords(line);
        if (w.empty()) {
            if (end == text.size()) break;
            continue;
        }
        auto fail = [&](const std::string& what) -> void {
            throw ContentLoadError(std::string(name) + ":" + std::to_string(lineNo) + ": " + what);
        };
        uint64_t frame = 0;
        {
            auto [p, ec] = std::from_chars(w[0].data(), w[0].data() + w[0].size(), frame);
            const bool digits = p == w[0].data() + w[0].size();
            // A number too big for 64 bits is still a number, so it is set just past the limit and
            // gets the "beyond the last frame" message below. Text such as "12a" leaves characters
            // unread and is reported as not a frame number.
            if (ec == std::errc::result_out_of_range && digits) frame = kMaxFrame + 1;
            else if (ec != std::errc() || !digits) fail("expected a frame number, found \"" + std::string(w[0]) + "\"");
            if (frame < 1) fail("frames count from 1");
            if (frame > kMaxFrame)
                fail("frame " + std::string(w[0]) + " is beyond the last frame a script may name (" +
                     std::to_string(kMaxFrame) + ")");
        }
        if (w.size() < 2) fail("missing the event after the frame number");
        const std::string_view verb = w[1];
        // Call needArgs first, as w[i] is not range-checked here. from_chars accepts "inf" and
        // "nan", hence the isfinite test.
        auto number = [&](size_t i) {
            float v = 0;
            auto [p, ec] = std::from_chars(w[i].data(), w[i].data() + w[i].size(), v);
            if (ec != std::errc() || p != w[i].data() + w[i].size() || !std::isfinite(v))
                fail("expected a number, found \"" + std::string(w[i]) + "\"");
            return v;
        };
        auto needArgs = [&](size_t n, const char* what) {
            // The frame and the verb are words too, hence 2 + n.
            if (w.size() != 2 + n)
                fail(std::string(verb) + " takes " + what + " (found " + std::to_string(w.size() - 2) + " values)");
        };
        if (verb == "press" || verb == "release" || verb == "move" || verb == "tap") {
            needArgs(2, "X Y");
            const Vec2 p{number(2), number(3)};
            if (verb == "press") src.events_.push_back({frame, InputEvent::pointerDown(p)});
            else if (verb == "release") src.events_.push_back({frame, InputEvent::pointerUp(p)});
            else if (verb == "move") src.events_.push_back({frame, InputEvent::pointerMove(p)});
            else {
                src.events_.push_back({frame, InputEvent::pointerDown(p)});
                src.events_.push_back({frame + 1, InputEvent::pointerUp(p)});
            }
        } else if (verb == "keydown" || verb == "keyup") {
            needArgs(1, "a key name");
            const Key k = keyFromName(w[2]);
            if (k == Key::None) fail("unknown key \"" + std::string(w[2]) + "\"");
            src.events_.push_back({frame, verb == "keydown" ? InputEvent::keyDown(k) : InputEvent::keyUp(k)});
        } else if (verb == "pad") {
            needArgs(2, "a control name and a value");
            const PadControl c = padControlFromName(w[2]);
            if (c == PadControl::None) fail("unknown game-pad control \"" + std::string(w[2]) + "\"");
            const float v = number(3);
            if (v < -1.f || v > 1.f) fail("pad values are -1 .. 1");
            src.events_.push_back({frame, InputEvent::padAxis(c, v)});
        } else {
            fail("unknown event \"" + std::string(verb) +
                 "\" (one of: press, release, move, tap, keydown, keyup, pad)");
        }
        if (end == text.size()) break;
    }
    // poll and lastFrame rely on frame order. A tap alone can break it: "5 tap 1 1" followed by "5
    // keydown a" is stored as frames 5, 6, 5. The sort must be stable to keep a press ahead of a
    // release in the same frame.
    std::stable_sort(src.events_.begin(), src.events_.end(),
                     [](const Scripted& a, const Scripted& b) { return a.frame < b.frame; });
    return src;
}

void ScriptedInputSource::poll(uint64_t frame, Input& input) {
    const float scale = Screen::dpiScale();
    const float height = float(Screen::height());
    // Comparing with <= also delivers events of frames that were skipped. The cursor does not go
    // back, so a script plays once per source.
    while (next_ < events_.size() && events_[next_].frame <= frame) {
        InputEvent e = events_[next_++].event;
        // With scale 2 and a height of 1200, (100, 50) from the top left becomes (200, 1100) from
        // the bottom left.
        e.position = Vec2{e.position.x * scale, height - e.position.y * scale};
        input.feed(e);
    }
}

}  // namespace nb
