/*
 * Collects a tree of nodes into a map from name to handle, then swaps a renderer's bones for the
 * map's nodes by looking up the name of each old bone.
 */
#include "platform/model/BoneMap.h"

#include "platform/core/GameObject.h"
#include "platform/render/SkinnedMeshRenderer.h"

namespace nb {

void BoneMap::add(Transform& root) {
    bones_[root.gameObject().name] = &root;
    for (Transform* c : root.children()) add(*c);
}

Transform* BoneMap::find(std::string_view name) const {
    auto it = bones_.find(name);
    return it == bones_.end() ? nullptr : it->second.get();
}

std::vector<std::string> BoneMap::rebind(SkinnedMeshRenderer& r) const {
    std::vector<std::string> missing;
    for (size_t i = 0; i < r.bones.size(); ++i) {
        Transform* old = r.bones[i].get();
        if (!old) {
            missing.push_back("#" + std::to_string(i));
            continue;
        }
        // Slot i is kept even without a match, since vertex weights refer to bones by position.
        if (Transform* b = find(old->gameObject().name)) r.bones[i] = b;
        else missing.push_back(old->gameObject().name);
    }
    // A root bone without a match keeps its old node and is not listed in `missing`.
    if (Transform* old = r.rootBone.get())
        if (Transform* b = find(old->gameObject().name)) r.rootBone = b;
    return missing;
}

}  // namespace nb
