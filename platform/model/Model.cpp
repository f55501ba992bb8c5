/*
 * Loads models through GltfImporter and builds their nodes as engine objects. Both loaders run the
 * import under an AssetFileContext labelled with the model file. instantiate() leaves the shared
 * Model unchanged and works in two passes joined by one table, `made`, from node index to built
 * transform: objects first, then renderers that look up their bones there.
 */
#include "platform/model/Model.h"

#include <filesystem>
#include <functional>
#include <utility>

#include "platform/core/Engine.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Reflect.h"
#include "platform/model/GltfImporter.h"
#include "platform/model/ModelClip.h"
#include "platform/render/AssetFile.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SkinnedMeshRenderer.h"

namespace nb {

std::shared_ptr<Model> Model::loadAsset(std::string_view path, LoadContext& ctx) {
    AssetFileContext sub(&ctx, "model file \"" + std::string(path) + "\"");
    return GltfImporter(sub, std::string(path)).run();
}

// With no outer context, the file's folder goes to the context and the bare name to the importer:
// "assets/runner.glb" splits into "assets" and "runner.glb".
std::shared_ptr<Model> Model::loadFile(const std::string& fileName) {
    const std::filesystem::path file(fileName);
    AssetFileContext sub(nullptr, "model file \"" + file.string() + "\"", file.parent_path());
    auto m = GltfImporter(sub, file.filename().string()).run();
    m->name = file.filename().string();
    return m;
}

// The first match wins when clips share a name.
std::shared_ptr<ModelClip> Model::clip(std::string_view n) const {
    for (auto& c : clips_)
        if (c->name == n) return c;
    return nullptr;
}

int Model::nodeIndex(std::string_view path) const {
    for (size_t i = 0; i < nodes_.size(); ++i)
        if (nodes_[i].path == path) return int(i);
    return -1;
}

std::vector<GameObject*> Model::instantiate(Engine& engine, Transform& parent) const {
    const bool asTemplate = parent.gameObject().isTemplate();
    std::vector<Transform*> made(nodes_.size(), nullptr);
    // Depth first with a stack of its own, children in file order, as a recursion would build them.
    std::vector<std::pair<int, Transform*>> todo;
    std::vector<GameObject*> roots;
    for (int r : roots_) {
        todo.emplace_back(r, &parent);
        while (!todo.empty()) {
            const auto [i, under] = todo.back();
            todo.pop_back();
            const ModelNode& n = nodes_[size_t(i)];
            GameObject* o =
                asTemplate ? engine.createTemplateObject(n.name, under) : engine.createObject(n.name, under);
            o->transform().setLocalPose(n.position, n.rotation);
            o->transform().setLocalScale(n.scale);
            made[size_t(i)] = &o->transform();
            // Pushed in reverse because the stack pops the last entry first: for children 4, 7 it
            // pushes 7, then 4, so 4 and its whole subtree are built before 7.
            for (auto c = n.children.rbegin(); c != n.children.rend(); ++c) todo.emplace_back(*c, &o->transform());
        }
        roots.push_back(&made[size_t(r)]->gameObject());
    }
    // Renderers once every node exists, so bones can point anywhere in the model.
    for (size_t i = 0; i < nodes_.size(); ++i) {
        // Nodes that no root reaches were never built and are still null here.
        if (!made[i] || nodes_[i].drawable < 0) continue;
        const ModelDrawable& d = drawables_[size_t(nodes_[i].drawable)];
        GameObject& o = made[i]->gameObject();
        if (!d.skinned() && d.mesh->blendShapes().empty()) {
            auto* r = o.addComponent<MeshRenderer>();
            r->mesh = d.mesh;
            r->materials = d.materials;
            continue;
        }
        auto* r = o.addComponent<SkinnedMeshRenderer>();
        r->mesh = d.mesh;
        r->materials = d.materials;
        r->blendShapeWeights = d.weights;
        // One weight per blend shape: 2 weights for 5 shapes gain three zeros, and surplus weights
        // are cut.
        r->blendShapeWeights.resize(d.mesh->blendShapes().size(), 0.f);
        // Bones must keep the order of the bind poses, so an unbuilt joint is added as null;
        // skipping it would shift the later ones.
        for (int j : d.joints) r->bones.emplace_back(made[size_t(j)]);
        if (d.skeleton >= 0 && made[size_t(d.skeleton)]) r->rootBone = made[size_t(d.skeleton)];
        else if (!d.joints.empty() && made[size_t(d.joints[0])]) r->rootBone = made[size_t(d.joints[0])];
    }
    return roots;
}

}  // namespace nb
