#include "prototypes/HairController.h"

#include "platform/core/ContentError.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"

namespace nb {

NB_DEFINE_COMPONENT(HairController)

void HairController::reflect(TypeBuilder<HairController>& t) {
    t.field("head", &HairController::head)
        .field("hair", &HairController::hair)
        .field("face", &HairController::face)
        .field("hairStyles", &HairController::hairStyles)
        .field("faceStyles", &HairController::faceStyles)
        .field("hairIndex", &HairController::hairIndex)
        .field("faceIndex", &HairController::faceIndex)
        .method("ChangeHair", &HairController::changeHair)
        .method("ChangeFace", &HairController::changeFace);
}

void HairController::replaceWithNext(Handle<GameObject>& current, const std::vector<Handle<GameObject>>& styles,
                                     int32_t& index) {
    Transform& headTransform = head->transform();
    // What to copy is settled before the current object goes: a copy of a removed object would be empty.
    const GameObject* source = nullptr;
    if (!styles.empty()) {
        index = int32_t((size_t(index + 1)) % styles.size());
        source = styles[size_t(index)].get();
        if (!source) throw ContentError("style " + std::to_string(index) + " is not set");
    } else {
        source = current.get();
    }
    if (!source) return;  // nothing worn and nothing to put on
    GameObject* made = engine().instantiate(*source, &headTransform);
    made->setActive(true);
    if (GameObject* old = current.get()) {
        // A copy made from the current object keeps its place under the head.
        if (old == source)
            made->transform().setLocalPose(old->transform().localPosition(), old->transform().localRotation());
        engine().destroyImmediate(old);
    }
    current = made;
}

}  // namespace nb
