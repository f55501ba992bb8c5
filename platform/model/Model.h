#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/Math.h"

namespace nb {

class Engine;
class GameObject;
class LoadContext;
class Material;
class Mesh;
class ModelClip;
class Transform;

// One node of an imported model: its local pose (engine space) and what it draws.
struct ModelNode {
    std::string name;
    int parent = -1;
    std::vector<int> children;
    Vec3 position{0.f};
    Quat rotation{1.f, 0.f, 0.f, 0.f};
    Vec3 scale{1.f};
    int drawable = -1;  // index into drawables()
    std::string path;   // from the instance root: "Runner/Hips/Spine"
};

// A mesh as one node draws it: with a skin (bones by node index, bind poses in the mesh) or blend
// shapes it becomes a SkinnedMeshRenderer, otherwise a MeshRenderer.
struct ModelDrawable {
    std::shared_ptr<Mesh> mesh;
    std::vector<std::shared_ptr<Material>> materials;  // one per submesh (glTF primitive)
    std::vector<int> joints;                           // skinned: node index per bind pose
    int skeleton = -1;                                 // skinned: root bone node, or -1
    std::vector<float> weights;                        // default blend-shape weights, 0..100
    bool skinned() const { return !joints.empty(); }
};

// A glTF 2.0 model (.glb or .gltf): nodes, meshes with their materials, skins and clips, converted to
// the engine's left-handed space (X is mirrored; a model facing +Z in the file faces +Z here).
// Shared like a mesh: content names it in an object's "model" key, which builds its nodes as children
// of that object; its clips play in an Animator ("models/runner.glb#Run").
class Model {
public:
    std::string name;

    static std::shared_ptr<Model> loadAsset(std::string_view path, LoadContext& ctx);
    // Outside the content loader (tools, tests); throws ContentLoadError.
    static std::shared_ptr<Model> loadFile(const std::string& file);

    const std::vector<ModelNode>& nodes() const { return nodes_; }
    const std::vector<int>& roots() const { return roots_; }  // the default scene's root nodes
    const std::vector<ModelDrawable>& drawables() const { return drawables_; }
    const std::vector<std::shared_ptr<Material>>& materials() const { return materials_; }
    const std::vector<std::shared_ptr<ModelClip>>& clips() const { return clips_; }
    std::shared_ptr<ModelClip> clip(std::string_view name) const;
    int nodeIndex(std::string_view path) const;  // by path from the instance root, -1 when absent
    // What instantiate() builds: how many objects, nested how deep below the parent (for content budgets).
    size_t sceneObjects() const { return sceneObjects_; }
    int sceneDepth() const { return sceneDepth_; }

    // Builds the default scene's nodes as children of `parent` (scene objects, or template objects when
    // `parent` is a template), with their renderers and bones wired. Returns the root nodes' objects.
    std::vector<GameObject*> instantiate(Engine& engine, Transform& parent) const;

private:
    friend class GltfConverter;
    std::vector<ModelNode> nodes_;
    std::vector<int> roots_;
    std::vector<ModelDrawable> drawables_;
    std::vector<std::shared_ptr<Material>> materials_;
    std::vector<std::shared_ptr<ModelClip>> clips_;
    size_t sceneObjects_ = 0;
    int sceneDepth_ = 0;
};

}  // namespace nb
