#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/core/Behaviour.h"
#include "platform/core/ReflectFwd.h"

namespace nb {

class TextMesh;

// A box that shows its remaining strength on a 3D label and goes when the damage reaches it. The
// label's authored text is the strength; a label that is not a whole number is a content error and
// counts as strength 0.
class NumberedBox : public Behaviour {
    NB_COMPONENT_NAMED(NumberedBox, "BOX_Controller")
public:
    Handle<TextMesh> valueLabel;
    int32_t strength = 0;  // parsed from the label at start
    int32_t damage = 0;    // raised by a runner's hammer

    void start() override;
    void update() override;

    // A label's text as a strength: optional sign, decimal digits, surrounding white space allowed.
    static std::optional<int32_t> parseStrength(std::string_view text);

private:
    int64_t shown_ = INT64_MIN;  // the value the label shows, so an unchanged one is not rebuilt
};

}  // namespace nb
