/*
 * Moves a clothing part onto an avatar and rebuilds its skinned meshes on the avatar's bones. A
 * call to wear runs in a fixed order: map the avatar's bones by name, gather the part's renderers,
 * check every bone, then reparent the part and make the new renderers. The steps before the
 * reparenting only read the two hierarchies, so an error leaves them as they were. modelBones
 * carries the mapping to the later steps and is rebuilt on each call.
 */
#include "prototypes/Wardrobe.h"

#include "platform/core/ContentError.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/render/SkinnedMeshRenderer.h"

namespace nb {

NB_DEFINE_COMPONENT(Wardrobe)

void Wardrobe::reflect(TypeBuilder<Wardrobe>& t) {
    t.field("avatar", &Wardrobe::avatar).method("Wear", &Wardrobe::wearPart);
}

void Wardrobe::wearPart(GameObject* sourcePart) {
    if (!sourcePart) throw ContentError("Wear was given no clothing part");
    GameObject& target = avatar ? *avatar : gameObject();
    wear(*sourcePart, target);
}

void Wardrobe::wear(GameObject& sourcePart, GameObject& targetModel) {
    if (&sourcePart == &targetModel || targetModel.transform().isChildOf(sourcePart.transform()))
        throw ContentError("the part \"" + sourcePart.name + "\" cannot be worn by itself or its own child");
    modelBones = BoneMap();
    // Mapped before the part is reparented, while the part's own nodes, which carry the same
    // names, are not yet under the avatar.
    addAvatarBones(targetModel);
    std::vector<SkinnedMeshRenderer*> renderers;
    collectRenderers(sourcePart, renderers);
    // Every bone must be found before the part changes, or a half-dressed part would lose its meshes.
    std::string missing;
    // Gathers every missing bone into one message; an empty slot is named by its index, as in " #2
    // of Sleeve".
    for (SkinnedMeshRenderer* r : renderers)
        for (size_t i = 0; i < r->bones.size(); ++i) {
            const Transform* b = r->bones[i].get();
            if (!b) missing += " #" + std::to_string(i) + " of " + r->gameObject().name;
            else if (!modelBones.find(b->gameObject().name)) missing += " " + b->gameObject().name;
        }
    if (!missing.empty())
        throw ContentError("\"" + targetModel.name + "\" has no bone for \"" + sourcePart.name + "\":" + missing);
    addChild(sourcePart, targetModel);
    addParts(renderers, sourcePart);
}

void Wardrobe::collectRenderers(GameObject& o, std::vector<SkinnedMeshRenderer*>& out) {
    if (!o.activeInHierarchy()) return;
    if (auto* r = o.getComponent<SkinnedMeshRenderer>()) out.push_back(r);
    for (Transform* c : o.transform().children()) collectRenderers(c->gameObject(), out);
}

GameObject& Wardrobe::addChild(GameObject& source, GameObject& parent) {
    source.transform().setParent(&parent.transform(), true);
    // Must run before addParts, whose new objects become children here too and would be destroyed
    // with the old ones. The old renderers stay readable until the frame ends, and addParts relies
    // on that.
    for (Transform* c : source.transform().children()) engine().destroy(&c->gameObject());
    return source;
}

void Wardrobe::addParts(const std::vector<SkinnedMeshRenderer*>& renderers, GameObject& targetClothing) {
    for (SkinnedMeshRenderer* source : renderers) {
        SkinnedMeshRenderer& made = addSkinnedMeshRenderer(*source, targetClothing);
        made.bones = getTransform(source->bones);
    }
}

SkinnedMeshRenderer& Wardrobe::addSkinnedMeshRenderer(const SkinnedMeshRenderer& source, GameObject& parent) {
    GameObject* o = engine().createObject(source.gameObject().name);
    o->transform().setParent(&parent.transform(), true);
    auto* r = o->addComponent<SkinnedMeshRenderer>();
    r->mesh = source.mesh;
    r->materials = source.materials;
    return *r;
}

std::vector<Handle<Transform>> Wardrobe::getTransform(const std::vector<Handle<Transform>>& sourcesBones) const {
    // Size and order match the source, since a skinned mesh refers to its bones by index.
    std::vector<Handle<Transform>> out(sourcesBones.size());
    for (size_t i = 0; i < sourcesBones.size(); ++i)
        if (const Transform* b = sourcesBones[i].get()) out[i] = modelBones.find(b->gameObject().name);
    return out;
}

}  // namespace nb
