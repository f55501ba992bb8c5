#pragma once
// Sets the figures at a level's end moving out of step: when it starts it draws four speeds in
// [0.3, 1.0] (always four, in order) and gives each direct child whose name contains "Up_1" .. "Up_4"
// (case-sensitive, first match in that order) the matching speed as its animator's Float parameter
// "speed". Children of one number share a speed; other children keep theirs. A matched child without
// an animator is a content error (the step stops there).
#include <array>
#include <string_view>

#include "platform/core/Behaviour.h"
#include "platform/core/ReflectFwd.h"

namespace nb {

class LevelEndSpeeds : public Behaviour {
    NB_COMPONENT_NAMED(LevelEndSpeeds, "KV_LevelEndAnimSet")
public:
    static constexpr float kSlowest = 0.3f;
    static constexpr float kFastest = 1.0f;
    static constexpr std::array<std::string_view, 4> kGroupMarks{"Up_1", "Up_2", "Up_3", "Up_4"};
    static constexpr std::string_view kSpeedParameter = "speed";

    void start() override;

    // The group (0..3) a child of this name belongs to, or -1.
    static int groupOf(std::string_view childName);
};

}  // namespace nb
