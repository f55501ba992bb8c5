/*
 * Gives asset loading a context that tracks the position inside one JSON file, and reads such
 * files with readable errors. When a parent context exists, references, templates, nested assets,
 * paths and the engine are delegated to it. Without one, scene references and templates are
 * refused, and the rest is handled locally.
 */
#include "platform/render/AssetFile.h"

#include <algorithm>

#include "platform/core/ContentError.h"
#include "platform/core/Engine.h"
#include "platform/core/FieldCodec.h"
#include "platform/services/RegularFile.h"

namespace nb {

AssetFileContext::AssetFileContext(LoadContext* parent, std::string fileLabel, std::filesystem::path baseDir)
    : parent_(parent), label_(std::move(fileLabel)), baseDir_(std::move(baseDir)) {}

// Joins the pushed path parts and drops the leading dot: ".parts", "[2]" and ".name" under label
// a.json give "a.json at parts[2].name: ...". The parent gets the finished text first; the throw
// serves the standalone case.
void AssetFileContext::fail(std::string_view message) {
    std::string where;
    for (auto& p : path_) where += p;
    if (!where.empty() && where[0] == '.') where.erase(0, 1);
    std::string text = label_ + (where.empty() ? "" : " at " + where) + ": " + std::string(message);
    if (parent_) parent_->fail(text);
    throw ContentLoadError(text);
}

void AssetFileContext::resolveReference(std::string_view ref, std::function<std::string(Object*)> apply) {
    if (parent_) return parent_->resolveReference(ref, std::move(apply));
    fail("an asset file cannot refer to scene objects (\"" + std::string(ref) + "\")");
}

GameObject* AssetFileContext::loadTemplate(std::string_view path) {
    if (parent_) return parent_->loadTemplate(path);
    fail("an asset file cannot load templates (\"" + std::string(path) + "\")");
}

std::shared_ptr<void> AssetFileContext::loadAsset(std::type_index type, std::string_view path,
                                                  const AssetLoader& loader) {
    if (parent_) return parent_->loadAsset(type, path, loader);
    // Standalone, nothing is remembered: asking twice for the same path runs the loader twice. The
    // loader reports through this context.
    return loader(path, *this);
}

std::filesystem::path AssetFileContext::resolvePath(std::string_view path) {
    if (parent_) return parent_->resolvePath(path);
    std::filesystem::path p(path);
    return p.is_absolute() ? p : baseDir_ / p;
}

Engine& AssetFileContext::engine() {
    if (parent_) return parent_->engine();
    return Engine::current();
}

Json readJsonFile(const std::filesystem::path& file, std::string_view label, LoadContext* ctx) {
    // The Json return type only lets callers write "return failWith(...)"; no value is ever
    // produced.
    auto failWith = [&](const std::string& msg) -> Json {
        std::string text = std::string(label) + ": " + msg;
        if (ctx) ctx->fail(text);
        throw ContentLoadError(text);
    };
    const FileRead read = readRegularFile(file, kMaxAssetFileBytes);
    if (!read) return failWith("cannot read the file: " + read.error);
    const std::string& text = read.text;
    try {
        return Json::parse(text);
    } catch (const Json::parse_error& e) {
        // Turn the byte offset into a line number a designer can find.
        size_t line = 1;
        for (size_t i = 0; i < std::min(text.size(), size_t(e.byte)); ++i)
            if (text[i] == '\n') ++line;
        return failWith("malformed JSON on line " + std::to_string(line) + ": " + e.what());
    } catch (const Json::exception& e) {
        return failWith(std::string("malformed JSON: ") + e.what());  // a number out of range, ...
    }
}

}  // namespace nb
