#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Handle.h"

namespace nb {

class SkinnedMeshRenderer;
class Transform;

// The nodes of a skeleton by name, to bind a mesh made for the same skeleton (a clothing part) to
// another figure's bones. Built once when dressing, not per frame.
class BoneMap {
public:
    BoneMap() = default;
    explicit BoneMap(Transform& root) { add(root); }

    // Adds `root` and all its descendants, depth-first, a node before its children; a node whose name
    // is already there replaces the earlier one, so of several nodes named alike the last visited wins.
    void add(Transform& root);
    Transform* find(std::string_view name) const;  // null when absent (or destroyed)
    size_t size() const { return bones_.size(); }

    // Points each of the renderer's bones (and its root bone) at this map's node of the same name. A bone
    // without a match, or unset, stays as it was; the names (or "#index" for unset bones) are returned.
    std::vector<std::string> rebind(SkinnedMeshRenderer& renderer) const;

private:
    std::map<std::string, Handle<Transform>, std::less<>> bones_;
};

}  // namespace nb
