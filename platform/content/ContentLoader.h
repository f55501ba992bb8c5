#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/core/FieldCodec.h"
#include "platform/core/Reflect.h"

namespace nb {

class CheckedContent;

// Loads scenes and templates from JSON files under one content root.
//
// An object: {"id", "name", "tag", "layer", "active", "position", "rotation" (Euler degrees), "scale",
//             "components": [{"type": "ClassName", "id"?, "enabled"?, <field>: <value>, ...}],
//             ("class" instead of "type" names the class of a component that has a field called type)
//             "children": [objects]}
// An instance of a template file: {"instance": "templates/ball.json", "id", "name", ..., "overrides":
//             {"Child/Path": {"name"|"tag"|"layer"|"active"|"position"|...,
//                             "components": {"ClassName": {<field>: <value>}}}}, "children": [...]}
// A scene file: {"objects": [objects]}. A template file: one object. "layer" is a number or a name
// from the folder's layers.json (see platform/core/LayerNames.h).
// References are ids of the same file, optionally followed by child names: "level/Path/Point1".
// Any error stops loading with one message naming the file and the JSON path inside it. Hostile content
// is bounded: only regular files up to kMaxFileBytes are read, objects nest at most kMaxDepth deep, and
// one loader builds at most kMaxObjects objects (counting every object of every template instance).
class ContentLoader {
public:
    static constexpr size_t kMaxFileBytes = 32u << 20;
    static constexpr int kMaxDepth = 64;
    static constexpr size_t kMaxObjects = 200000;
    // What a start-up may hash to check a record of checked content, all files together.
    static constexpr size_t kMaxHashedBytes = 256u << 20;

    ContentLoader(Engine& engine, const std::filesystem::path& contentRoot);
    ~ContentLoader();

    // Builds the scene's objects and wakes them (awake, enable) once everything is wired. Throws
    // ContentLoadError; on error nothing of the scene is left behind.
    std::vector<GameObject*> loadScene(std::string_view path);
    // A template file, loaded once and kept as an inactive template object.
    GameObject* loadTemplate(std::string_view path);
    // The same for a template only ever instantiated: where the record of checked content holds it and
    // every recorded file still hashes the same, an empty template object now, built in place when it
    // is first instantiated; otherwise built now.
    GameObject* loadTemplateWhenUsed(std::string_view path);
    // The record of checked content this loader trusts, and renews after a scene that loaded without it
    // (owned by the caller; null: none). Saving it is the caller's.
    void useCheckedContent(CheckedContent* record) { checked_ = record; }
    // Whether the record says the content is as it was when everything loaded without an error: assets
    // may then leave work for their first use (see LoadContext::contentKnownGood).
    bool contentKnownGood();
    // After loadScene: true if the record was renewed (the content had changed or had no record).
    bool renewedCheckedContent() const { return renewed_; }

    // A content-relative path inside the root; throws if it leaves the root.
    std::filesystem::path resolve(std::string_view path) const;
    const std::filesystem::path& root() const { return root_; }
    Engine& engine() { return engine_; }

    // Cached shared assets and parsed files (used by the file contexts).
    std::shared_ptr<void> asset(std::type_index type, std::string_view path, const LoadContext::AssetLoader& loader,
                                LoadContext& ctx);
    const Json& readJson(std::string_view path, const std::string& forFile);
    // The shared asset of this type and path built so far, or null (for updating it in place).
    std::shared_ptr<void> cachedAsset(std::type_index type, std::string_view path) const;
    // The asset read again from its file, not cached (the cached one stays as it was). Throws
    // ContentLoadError naming the file and the place.
    std::shared_ptr<void> readAssetAgain(std::string_view path, const LoadContext::AssetLoader& loader);
    // Where each object and component came from ("scenes/main.json: /objects/3/components/0"), kept from
    // now on when asked (for validation); empty for what content did not build directly.
    void recordOrigins() { recordOrigins_ = true; }
    std::string originOf(const Object& o) const;
    void noteOrigin(const Object& o, const std::string& where);

    // Objects built so far, template instances counted whole.
    size_t objectsBuilt() const { return objectsBuilt_; }
    static size_t hierarchySize(const GameObject& root);

private:
    friend class FileContext;
    void readLayerNames();
    GameObject* buildTemplate(std::string_view path, GameObject* into);
    void forgetJson(std::string_view path);  // a file's objects are built: its parsed text goes
    // Every content file read so far, kept while a record of checked content is in use.
    void noteRead(const std::string& relativePath) {
        if (checked_) filesRead_.emplace(relativePath);
    }
    CheckedContent* checked_ = nullptr;
    bool renewed_ = false;
    int knownGood_ = -1;  // unknown until asked
    std::set<std::string, std::less<>> filesRead_;
    std::map<std::string, std::string, std::less<>> canWait_;  // templates that could wait: path -> root name
    std::map<std::string, int64_t, std::less<>> measures_;     // see LoadContext::noteAssetMeasure
    Engine& engine_;
    std::filesystem::path root_;
    std::map<std::pair<std::type_index, std::string>, std::shared_ptr<void>> assets_;
    std::map<std::string, Json, std::less<>> files_;
    std::map<std::string, GameObject*, std::less<>> templates_;
    std::vector<std::string> loadingTemplates_;         // to report a template that contains itself
    void spendObjects(size_t count, LoadContext& ctx);  // fails past the budget
    size_t objectsBuilt_ = 0;
    bool recordOrigins_ = false;
    std::map<std::pair<uint32_t, uint32_t>, std::string> origins_;  // by slot and generation
    int depth_ = 0;                                                 // of objects being built, across template files
};

}  // namespace nb
