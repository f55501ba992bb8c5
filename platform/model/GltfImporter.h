#pragma once
#include <cstddef>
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
//
// A model is content, and as bounded as a scene: only regular files are read, each up to kMaxFileBytes
// and kMaxReadBytes in all; the binary container is checked before the reader sees it; what the JSON
// declares (nodes, parts, nesting) is counted before anything is built; nodes nest at most the content's
// depth and count against its object budget where the model is placed; declared sizes (image
// dimensions, blend shapes times vertices, accessor data) are checked against budgets before they are
// allocated.
class GltfImporter {
public:
    static constexpr size_t kMaxFileBytes = 32u << 20;
    static constexpr size_t kMaxReadBytes = 64u << 20;  // the model and its buffers and images together
    static constexpr size_t kMaxNodes = 200000;         // the content loader's object budget
    static constexpr int kMaxNodeDepth = 64;            // the content loader's nesting limit
    static constexpr size_t kMaxParts = 16384;          // meshes, materials, accessors, ... each, and in all
    static constexpr size_t kMaxJsonValues = 2000000;   // numbers, strings, objects ... of the JSON
    static constexpr int kMaxJsonDepth = 64;
    static constexpr int kMaxImageSide = 8192;
    static constexpr size_t kMaxPixels = 16u << 20;         // of all its images (4096 x 4096)
    static constexpr size_t kMaxDecodedBytes = 128u << 20;  // vertex, index, key and blend-shape data built

    // `path` as content wrote it; `ctx` resolves it and reports errors.
    GltfImporter(LoadContext& ctx, std::string path);
    std::shared_ptr<Model> run();

private:
    LoadContext& ctx_;
    std::string path_;
};

}  // namespace nb
