#pragma once
#include <memory>
#include <string>
#include <string_view>

namespace nb {

class LoadContext;
class Model;

// Reads a glTF 2.0 file (binary .glb or JSON .gltf with its buffers) through tinygltf and turns it into
// a Model in engine space. Every fault (a missing buffer, an accessor that reads outside its data, a
// skin without joints, ...) fails through `ctx`, whose label names the file. External files the model
// names are read through ctx.resolvePath, so they stay inside the content folder.
class GltfImporter {
public:
    // `path` as content wrote it; `ctx` resolves it and reports errors.
    GltfImporter(LoadContext& ctx, std::string path);
    std::shared_ptr<Model> run();

private:
    LoadContext& ctx_;
    std::string path_;
};

}  // namespace nb
