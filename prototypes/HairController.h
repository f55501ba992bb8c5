#pragma once
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/ReflectFwd.h"

namespace nb {

// Swaps the hair and the face under a character's head. Each change removes the current object at once
// and puts a copy of the next style under the head; the field then names the new object, so the next
// change swaps that one.
class HairController : public Behaviour {
    NB_COMPONENT_NAMED(HairController, "HairController")
public:
    Handle<GameObject> head;
    Handle<GameObject> hair;
    Handle<GameObject> face;
    // The styles to cycle through (templates placed as the head's children, in their own local pose).
    // Without any, a change puts a fresh copy of the current object in its place.
    std::vector<Handle<GameObject>> hairStyles;
    std::vector<Handle<GameObject>> faceStyles;
    int32_t hairIndex = -1;  // the style last put on (run-time)
    int32_t faceIndex = -1;

    void changeHair() { replaceWithNext(hair, hairStyles, hairIndex); }
    void changeFace() { replaceWithNext(face, faceStyles, faceIndex); }

private:
    void replaceWithNext(Handle<GameObject>& current, const std::vector<Handle<GameObject>>& styles, int32_t& index);
};

}  // namespace nb
