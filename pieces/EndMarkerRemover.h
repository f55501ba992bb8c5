#pragma once
// Removes end markers: an object tagged "End" that enters its trigger volume is destroyed (gone at the
// end of the frame) and the director state's end-marker report is raised. Leaving changes nothing.
#include <string_view>

#include "platform/core/Behaviour.h"
#include "platform/core/ReflectFwd.h"

namespace nb {

class EndMarkerRemover : public Behaviour {
    NB_COMPONENT_NAMED(EndMarkerRemover, "BodyContact")
public:
    static constexpr std::string_view kEndTag = "End";
    void onTriggerEnter(Collider& other) override;
};

}  // namespace nb
