#pragma once
// Content's say over the named input axes: which keys push an axis up and down, which game-pad control
// feeds it, its dead zone and whether the keys ease in. Put one on any object of a scene:
//
//   {"type": "InputAxes", "axes": [
//     {"name": "Horizontal", "positive": ["right", "d"], "negative": ["left", "a"], "pad": "leftx"},
//     {"name": "Lift", "positive": ["e"], "negative": ["q"], "pad": "righty", "deadZone": 0.2}]}
//
// When it wakes it defines its axes in the input service, replacing built-in or earlier axes of the
// same name (their ids stay) and adding new ones; axes it does not name keep their definition. Key and
// pad names are those of keyFromName and padControlFromName; an unknown one stops loading with its
// place in the file.

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/ReflectFwd.h"
#include "platform/input/Key.h"

namespace nb {

struct InputAxisSpec {
    NB_STRUCT(InputAxisSpec)
    std::string name;
    std::vector<Key> positive;
    std::vector<Key> negative;
    PadControl pad = PadControl::None;
    bool invertPad = false;
    float deadZone = 0.15f;
    bool smooth = true;
};

class InputAxes final : public Component {
    NB_COMPONENT(InputAxes)
public:
    std::vector<InputAxisSpec> axes;

    void awake() override;
    // Defines the axes now (awake does it once).
    void apply();
};

}  // namespace nb
