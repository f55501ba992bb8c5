#pragma once
#include <string>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/GameObject.h"
#include "platform/core/ReflectFwd.h"
#include "platform/model/BoneMap.h"

namespace nb {

class SkinnedMeshRenderer;

// Dresses an avatar with a clothing part made for the same skeleton: the part moves under the avatar
// and its skinned meshes are made again, bound by bone name to the avatar's bones; the part's own
// skeleton and meshes go at the end of the frame.
class Wardrobe : public Behaviour {
    NB_COMPONENT_NAMED(Wardrobe, "Wardrobe")
public:
    BoneMap modelBones;         // the avatar of the latest wear: node name -> node
    Handle<GameObject> avatar;  // who a one-argument Wear dresses (empty: this object)

    // Dresses `targetModel` with the skinned meshes of `sourcePart`. A bone of the part that the avatar
    // lacks is a content error, found before anything moves: the part is left as it was.
    void wear(GameObject& sourcePart, GameObject& targetModel);
    // The one-argument form for buttons and events: dresses `avatar` with `sourcePart`.
    void wearPart(GameObject* sourcePart);

    void addAvatarBones(GameObject& node) { modelBones.add(node.transform()); }
    GameObject& addChild(GameObject& source, GameObject& parent);
    void addParts(const std::vector<SkinnedMeshRenderer*>& renderers, GameObject& targetClothing);
    SkinnedMeshRenderer& addSkinnedMeshRenderer(const SkinnedMeshRenderer& source, GameObject& parent);
    std::vector<Handle<Transform>> getTransform(const std::vector<Handle<Transform>>& sourcesBones) const;

private:
    // The part's renderers in active objects, in hierarchy order.
    static void collectRenderers(GameObject& o, std::vector<SkinnedMeshRenderer*>& out);
};

}  // namespace nb
