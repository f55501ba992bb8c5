#pragma once
// Reading the JSON of an asset file (a mesh, a material) with errors that name that file and the place
// inside it. Within the content loader the error goes through its context (so it also names the scene
// field that referred to the asset); standalone it throws ContentLoadError.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/FieldCodec.h"
#include "platform/core/Reflect.h"

namespace nb {

class AssetFileContext final : public LoadContext {
public:
    // `parent` may be null: paths then resolve against `baseDir` and errors throw.
    AssetFileContext(LoadContext* parent, std::string fileLabel, std::filesystem::path baseDir = {});

    [[noreturn]] void fail(std::string_view message) override;
    void push(std::string_view key) override { path_.push_back("." + std::string(key)); }
    void push(size_t index) override { path_.push_back("[" + std::to_string(index) + "]"); }
    void pop() override {
        if (!path_.empty()) path_.pop_back();
    }
    void resolveReference(std::string_view ref, std::function<std::string(Object*)> apply) override;
    GameObject* loadTemplate(std::string_view path) override;
    std::shared_ptr<void> loadAsset(std::type_index type, std::string_view path, const AssetLoader& loader) override;
    std::filesystem::path resolvePath(std::string_view path) override;
    Engine& engine() override;

private:
    LoadContext* parent_;
    std::string label_;
    std::filesystem::path baseDir_;
    std::vector<std::string> path_;
};

// Reads and parses a JSON file; fails through ctx naming the file (and the line of a syntax error).
// Only a regular file of at most kMaxAssetFileBytes is read.
inline constexpr size_t kMaxAssetFileBytes = 64u << 20;
Json readJsonFile(const std::filesystem::path& file, std::string_view label, LoadContext* ctx);

}  // namespace nb
