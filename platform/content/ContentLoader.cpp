#include "platform/content/ContentLoader.h"

#include <algorithm>

#include "platform/content/CheckedContent.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/ContentError.h"
#include "platform/core/Engine.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/LayerNames.h"
#include "platform/core/TypeInfo.h"
#include "platform/model/Model.h"
#include "platform/physics/LayerMaskJson.h"
#include "platform/services/RegularFile.h"

namespace nb {

namespace {

std::string lineAndColumn(const std::string& text, size_t byte) {
    size_t line = 1, col = 1;
    for (size_t i = 0; i < byte && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            col = 1;
        } else {
            ++col;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(col);
}

}  // namespace

// The context of one file being read: its ids, its JSON path for messages, its pending references.
class FileContext final : public LoadContext {
public:
    FileContext(ContentLoader& loader, std::string file, bool asTemplate, GameObject* into = nullptr)
        : loader_(loader), file_(std::move(file)), asTemplate_(asTemplate), into_(into) {}

    // Does not return, and the code after each call counts on that: values are used without a
    // further test. A message reads like "level.json: /objects/0/layer: ...".
    [[noreturn]] void fail(std::string_view message) override {
        throw ContentLoadError(file_ + ": " + pointer() + ": " + std::string(message));
    }
    // The path is a stack that follows the walk through the JSON, so each push needs its pop; one
    // left over would put a wrong place into later messages and origins.
    void push(std::string_view key) override { path_.emplace_back(key); }
    void push(size_t index) override { path_.push_back(std::to_string(index)); }
    void pop() override { path_.pop_back(); }

    // A reference may name an object further down the file, so it waits for resolveAll. The place
    // is taken now, because by then the path has moved on. `apply` returns an error text, empty
    // when the object suits.
    void resolveReference(std::string_view ref, std::function<std::string(Object*)> apply) override {
        pending_.push_back({std::string(ref), std::move(apply), pointer()});
    }
    // The template's own errors name its file; say which field of this file led there, too.
    GameObject* loadTemplate(std::string_view path) override {
        try {
            return loader_.loadTemplate(path);
        } catch (const ContentLoadError& e) {
            throw ContentLoadError(std::string(e.what()) + " (used by " + file_ + ": " + pointer() + ")");
        }
    }
    GameObject* loadTemplateWhenUsed(std::string_view path) override {
        try {
            return loader_.loadTemplateWhenUsed(path);
        } catch (const ContentLoadError& e) {
            throw ContentLoadError(std::string(e.what()) + " (used by " + file_ + ": " + pointer() + ")");
        }
    }
    // Passes this context along, so an asset that fails to load is reported with the file and
    // field that asked for it.
    std::shared_ptr<void> loadAsset(std::type_index type, std::string_view path, const AssetLoader& l) override {
        return loader_.asset(type, path, l, *this);
    }
    std::filesystem::path resolvePath(std::string_view path) override {
        std::filesystem::path full;
        try {
            full = loader_.resolve(path);
        } catch (const ContentLoadError& e) {
            fail(e.what());
        }
        // Noted as the resolved path relative to the content folder, so a file reached by
        // differently written paths, such as "b.png" and "a/../b.png" with a plain folder a, gets
        // one name in the record.
        loader_.noteRead(full.lexically_relative(loader_.root()).generic_string());
        return full;
    }
    Engine& engine() override { return loader_.engine(); }
    bool contentKnownGood() override { return loader_.contentKnownGood(); }
    void noteAssetMeasure(std::string_view assetPath, int64_t value) override {
        if (loader_.checked_) loader_.measures_[std::string(assetPath)] = value;
    }
    // A number from a record whose files have changed may describe another version of the asset,
    // so it is given out only while the hashes match; -1 means unknown.
    int64_t assetMeasure(std::string_view assetPath) override {
        return loader_.checked_ && loader_.contentKnownGood() ? loader_.checked_->measure(assetPath) : -1;
    }

    // Joins the stack: "objects", "0", "name" gives "/objects/0/name". Slashes inside a key are
    // not escaped, so a node key "Body/Head" reads as two steps.
    std::string pointer() const {
        if (path_.empty()) return "/";
        std::string p;
        for (auto& s : path_) p += "/" + s;
        return p;
    }

    // Ids belong to one file, so two files may use the same one. A slash is refused because lookup
    // cuts a reference at its first slash.
    void addId(const std::string& id, Object* o) {
        if (id.empty()) fail("an id must not be empty");
        if (id.find('/') != std::string::npos) fail("an id must not contain '/': \"" + id + "\"");
        if (!ids_.emplace(id, o).second) fail("duplicate id \"" + id + "\"");
    }

    // Tries the whole text as an id first, then cuts it: "hero/Body/Head" takes the object with
    // the id "hero" and looks for "Body/Head" below it. An id of a component stands for the object
    // that carries it. Returns null when nothing is found, which resolveAll turns into an error.
    Object* lookup(const std::string& ref) const {
        auto it = ids_.find(ref);
        if (it != ids_.end()) return it->second;
        size_t slash = ref.find('/');
        if (slash == std::string::npos) return nullptr;
        it = ids_.find(ref.substr(0, slash));
        if (it == ids_.end()) return nullptr;
        GameObject* go = dynamic_cast<GameObject*>(it->second);
        if (!go)
            if (auto* c = dynamic_cast<Component*>(it->second)) go = &c->gameObject();
        if (!go) return nullptr;
        Transform* t = go->transform().find(std::string_view(ref).substr(slash + 1));
        return t ? &t->gameObject() : nullptr;
    }

    // Throws with the place saved in each entry instead of calling fail, since the path at this
    // point no longer belongs to the field that holds the reference.
    void resolveAll() {
        for (auto& p : pending_) {
            Object* o = lookup(p.ref);
            if (!o)
                throw ContentLoadError(file_ + ": " + p.where + ": reference \"" + p.ref +
                                       "\" names nothing in this file");
            std::string err = p.apply(o);
            if (!err.empty()) throw ContentLoadError(file_ + ": " + p.where + ": " + err);
        }
        pending_.clear();
    }

    GameObject* buildObject(const Json& j, Transform* parent);

private:
    void applyCommon(GameObject& o, const Json& j, bool instanceOverride);
    void readComponentFields(Component& c, const Json& j, const char* classKey);
    GameObject* buildInstance(const Json& j, Transform* parent);
    void buildChildren(const Json& j, GameObject& o);
    void buildModel(const Json& j, GameObject& o);
    void buildNodes(const Json& j, GameObject& o);
    void addComponents(const Json& j, GameObject& o);
    void readId(const Json& j, Object* o);
    GameObject* newObject(const std::string& name, Transform* parent) {
        // Counted before the object is made, so the limit stops the load without first going past
        // it.
        loader_.spendObjects(1, *this);
        if (into_ && !parent) {
            // The root of a template built late goes into the object that stood in for it.
            GameObject* root = std::exchange(into_, nullptr);
            root->name = name;
            return root;
        }
        Engine& e = loader_.engine();
        return asTemplate_ ? e.createTemplateObject(name, parent) : e.createObject(name, parent);
    }

    struct Pending {
        std::string ref;
        std::function<std::string(Object*)> apply;
        std::string where;
    };
    ContentLoader& loader_;
    std::string file_;
    bool asTemplate_;
    // Null except in a late template build, and null again once newObject has used it.
    GameObject* into_;
    std::vector<std::string> path_;
    std::map<std::string, Object*, std::less<>> ids_;
    std::vector<Pending> pending_;
};

namespace {
// The keys an object may have, whichever function reads them. applyCommon sees all of an object's
// keys and reports those not listed here, so a new key has to be added here as well as read
// somewhere.
const char* const kObjectKeys[] = {"id",    "name",       "tag",      "layer",    "active",    "position", "rotation",
                                   "scale", "components", "children", "instance", "overrides", "model",    "nodes"};
bool isObjectKey(std::string_view k) {
    for (const char* o : kObjectKeys)
        if (k == o) return true;
    return false;
}
}  // namespace

// Sets what plain objects, instances, overridden children and model nodes have in common. With
// instanceOverride, "components" is a map from class name to fields and changes components that
// exist already; without it the key is passed over here, and the caller deals with it.
void FileContext::applyCommon(GameObject& o, const Json& j, bool instanceOverride) {
    // Starting from the present pose lets a key that is left out keep its value: an override with
    // only "scale" leaves the template's position and rotation as they are.
    Vec3 p = o.transform().localPosition();
    Quat r = o.transform().localRotation();
    Vec3 s = o.transform().localScale();
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        const Json& v = it.value();
        LoadScope scope(*this, k);
        if (k == "name") FieldCodec<std::string>::read(o.name, v, *this);
        else if (k == "tag") FieldCodec<std::string>::read(o.tag, v, *this);
        else if (k == "layer") o.layer = readLayer(v, *this);
        else if (k == "active") {
            bool a = true;
            FieldCodec<bool>::read(a, v, *this);
            o.setActive(a);
        } else if (k == "position") FieldCodec<Vec3>::read(p, v, *this);
        else if (k == "rotation") FieldCodec<Quat>::read(r, v, *this);
        else if (k == "scale") FieldCodec<Vec3>::read(s, v, *this);
        else if (instanceOverride && k == "components") {
            if (!v.is_object()) fail("expected {\"ClassName\": {fields}}, found " + jsonTypeName(v));
            for (auto c = v.begin(); c != v.end(); ++c) {
                LoadScope cs(*this, c.key());
                Component* target = nullptr;
                // The first component of that class is taken when the object has several.
                for (auto& comp : o.components())
                    if (comp->typeInfo().name == c.key()) {
                        target = comp.get();
                        break;
                    }
                if (!target) fail("\"" + o.name + "\" has no component " + c.key() + " to override");
                // The map key has already named the class, so no class key is passed and "type" or
                // "id" in here are looked up as ordinary fields.
                readComponentFields(*target, c.value(), nullptr);
            }
        } else if (instanceOverride && (k == "model" || k == "nodes")) {
            fail("a model is given where an object is made, not in an override");
        } else if (!isObjectKey(k)) {
            fail("unknown key \"" + k + "\" of an object");
        }
    }
    // Set once after the loop, so the order of the pose keys in the file does not matter.
    o.transform().setLocalPose(p, r);
    o.transform().setLocalScale(s);
}

// `classKey` is the key that named the class, skipped here together with "id"; it is null for
// overrides. With "class" as that key, "type" goes through as a field.
void FileContext::readComponentFields(Component& c, const Json& j, const char* classKey) {
    if (!j.is_object()) fail("expected an object of fields, found " + jsonTypeName(j));
    const TypeInfo& info = c.typeInfo();
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        if (classKey && (k == classKey || k == "id")) continue;
        LoadScope scope(*this, k);
        // Handled ahead of the field table, because it is set through setEnabled and applies to
        // components of any type.
        if (k == "enabled") {
            bool e = true;
            FieldCodec<bool>::read(e, it.value(), *this);
            c.setEnabled(e);
            continue;
        }
        // A misspelt field name stops the load here rather than leaving the field at its default
        // unnoticed.
        const FieldInfo* f = info.field(k);
        if (!f) fail("unknown field \"" + k + "\" of " + info.name);
        readField(*f, static_cast<Component*>(&c), it.value(), *this);
    }
}

void FileContext::buildChildren(const Json& j, GameObject& o) {
    // The const [] of nlohmann::json must not be used with a key that is absent, so this test has
    // to come before the access below.
    if (!j.contains("children")) return;
    LoadScope s(*this, "children");
    const Json& ch = j["children"];
    if (!ch.is_array()) fail("expected a list of objects, found " + jsonTypeName(ch));
    for (size_t i = 0; i < ch.size(); ++i) {
        LoadScope cs(*this, i);
        buildObject(ch[i], &o.transform());
    }
}

void FileContext::addComponents(const Json& j, GameObject& o) {
    if (!j.contains("components")) return;
    LoadScope s(*this, "components");
    const Json& comps = j["components"];
    if (!comps.is_array()) fail("expected a list of components, found " + jsonTypeName(comps));
    for (size_t i = 0; i < comps.size(); ++i) {
        LoadScope cs(*this, i);
        const Json& cj = comps[i];
        if (!cj.is_object()) fail("expected a component object, found " + jsonTypeName(cj));
        // "class" names the class instead of "type" when the component has a field called type.
        const char* classKey = cj.contains("class") ? "class" : "type";
        if (!cj.contains(classKey) || !cj[classKey].is_string()) fail("a component needs a \"type\" string");
        std::string type = cj[classKey].get<std::string>();
        Component* c = nullptr;
        // An object has its transform from the start, and applyCommon sets its pose, so content
        // cannot add another.
        if (type == "Transform") {
            fail("the transform is set with \"position\", \"rotation\" and \"scale\" of the object");
        }
        const TypeInfo* info = ComponentRegistry::instance().find(type);
        if (!info) {
            LoadScope ts(*this, "type");
            fail("unknown component type \"" + type + "\"");
        }
        // A type can be registered and still have no create function; it is then known by name but
        // cannot be made from a file.
        if (!info->create) fail("component type \"" + type + "\" cannot be created from content");
        c = o.addComponent(Owned<Component>(info->create()));
        // The place includes the list index, as in "level.json: /objects/0/components/1", so
        // originOf can tell apart two components of one type on the same object.
        loader_.noteOrigin(*c, file_ + ": " + pointer());
        if (cj.contains("id")) {
            LoadScope is(*this, "id");
            if (!cj["id"].is_string()) fail("expected an id string");
            addId(cj["id"].get<std::string>(), c);
        }
        readComponentFields(*c, cj, classKey);
    }
}

// "nodes" gives a model's nodes what an object has: tag, layer, pose, components, children and an id.
void FileContext::buildNodes(const Json& j, GameObject& o) {
    LoadScope s(*this, "nodes");
    // buildObject runs this after buildModel, so by now the nodes exist and can be found by their
    // path.
    if (!j.contains("model")) fail("\"nodes\" belong to an object with a \"model\"");
    const Json& nodes = j["nodes"];
    if (!nodes.is_object()) fail("expected {\"Node/Path\": {...}}, found " + jsonTypeName(nodes));
    for (auto it = nodes.begin(); it != nodes.end(); ++it) {
        LoadScope ns(*this, it.key());
        Transform* t = o.transform().find(it.key());
        if (!t) fail("the model has no node \"" + it.key() + "\"");
        const Json& v = it.value();
        if (!v.is_object()) fail("expected an object, found " + jsonTypeName(v));
        // These keys would be passed over by applyCommon without effect, or rename the node in the
        // case of "name", so they are refused with a message.
        for (const char* k : {"instance", "overrides", "model", "nodes", "name"})
            if (v.contains(k)) {
                LoadScope ks(*this, k);
                fail(std::string("a model's node takes no \"") + k + "\"");
            }
        GameObject& node = t->gameObject();
        // The node starts from the pose the model gave it, so only the pose keys written here
        // replace it.
        applyCommon(node, v, false);
        readId(v, &node);
        addComponents(v, node);
        buildChildren(v, node);
    }
}

// The model's nodes come first among the children, so content can refer into them ("hero/Body/Head").
void FileContext::buildModel(const Json& j, GameObject& o) {
    LoadScope s(*this, "model");
    if (!j.is_string()) fail("expected a model file path, found " + jsonTypeName(j));
    // The cast from void is right because assets are cached by type as well as path: what is
    // stored under Model came from the loader given here. Objects that name the same file share
    // one Model.
    auto model = std::static_pointer_cast<Model>(
        loadAsset(std::type_index(typeid(Model)), j.get<std::string>(),
                  [](std::string_view p, LoadContext& c) -> std::shared_ptr<void> { return Model::loadAsset(p, c); }));
    // A model's nodes are objects like any other: they count against the budget and the nesting limit.
    if (loader_.depth_ + model->sceneDepth() > ContentLoader::kMaxDepth)
        fail("the model's nodes nest " + std::to_string(model->sceneDepth()) + " deep here, past the " +
             std::to_string(ContentLoader::kMaxDepth) + " objects may nest (children and template instances)");
    // Paid for before instantiate, so a model too big for what is left of the budget adds no
    // nodes.
    loader_.spendObjects(model->sceneObjects(), *this);
    model->instantiate(loader_.engine(), o.transform());
}

void FileContext::readId(const Json& j, Object* o) {
    if (!j.contains("id")) return;
    LoadScope s(*this, "id");
    if (!j["id"].is_string()) fail("expected an id string");
    addId(j["id"].get<std::string>(), o);
}

// The order matters. The template is copied first, then the instance's own keys and the overrides
// are applied, and the instance's extra children come last. Overrides can therefore reach the
// template's children but not those listed under "children" in the same instance.
GameObject* FileContext::buildInstance(const Json& j, Transform* parent) {
    if (!j["instance"].is_string()) {
        LoadScope s(*this, "instance");
        fail("expected a template path string");
    }
    GameObject* tmpl;
    {
        LoadScope s(*this, "instance");
        tmpl = loadTemplate(j["instance"].get<std::string>());
        // A copy makes as many objects as the template holds, root included: a template of 10
        // objects used three times costs 30 for its copies. Counting comes before copying, so
        // nested templates are stopped before they multiply past the limit.
        loader_.spendObjects(ContentLoader::hierarchySize(*tmpl), *this);
    }
    Engine& e = loader_.engine();
    // Inside a template file the copy has to be a template too; in a scene it becomes a live
    // object.
    GameObject* o = asTemplate_ ? e.cloneAsTemplate(*tmpl, parent) : e.instantiate(*tmpl, parent);
    loader_.noteOrigin(*o, file_ + ": " + pointer());
    applyCommon(*o, j, false);
    readId(j, o);
    if (j.contains("overrides")) {
        LoadScope s(*this, "overrides");
        const Json& ov = j["overrides"];
        if (!ov.is_object()) fail("expected {\"Child/Path\": {...}}, found " + jsonTypeName(ov));
        for (auto it = ov.begin(); it != ov.end(); ++it) {
            LoadScope cs(*this, it.key());
            // An empty key stands for the root of the instance; other keys are paths below it.
            Transform* t = it.key().empty() ? &o->transform() : o->transform().find(it.key());
            if (!t) fail("the template has no child \"" + it.key() + "\"");
            if (!it.value().is_object()) fail("expected an object, found " + jsonTypeName(it.value()));
            applyCommon(t->gameObject(), it.value(), true);
        }
    }
    if (j.contains("components")) {
        LoadScope s(*this, "components");
        fail("an instance takes its components from its template; use \"overrides\"");
    }
    for (const char* k : {"model", "nodes"})
        if (j.contains(k)) {
            LoadScope s(*this, k);
            fail("an instance takes its model from its template; use \"overrides\"");
        }
    buildChildren(j, *o);
    return o;
}

// An object with "instance" is a copy of a template and goes to buildInstance; others are built
// from their own keys. The parent is complete with its components before its children are built,
// and children keep the order of the list.
GameObject* FileContext::buildObject(const Json& j, Transform* parent) {
    // Children in children and templates in templates recurse: past a depth no real content needs,
    // stop with a message rather than run out of stack.
    struct Depth {
        int& d;
        explicit Depth(int& depth) : d(++depth) {}
        // Runs on a throw as well, so a failed load does not leave the count raised for the next
        // one. The count is the loader's, not the file's, so nesting adds up across templates.
        ~Depth() { --d; }
    } depth(loader_.depth_);
    if (loader_.depth_ > ContentLoader::kMaxDepth)
        fail("objects are nested more than " + std::to_string(ContentLoader::kMaxDepth) +
             " deep (children and template instances)");
    if (!j.is_object()) fail("expected an object, found " + jsonTypeName(j));
    if (j.contains("instance")) return buildInstance(j, parent);
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() == "overrides") {
            LoadScope s(*this, "overrides");
            fail("\"overrides\" belongs to an instance of a template");
        }
    // The name falls back to the id and then to "GameObject". A "name" that is not a string is
    // passed over here, as applyCommon reads the key again and checks it.
    std::string name = "GameObject";
    if (j.contains("name") && j["name"].is_string()) name = j["name"].get<std::string>();
    else if (j.contains("id") && j["id"].is_string()) name = j["id"].get<std::string>();
    GameObject* o = newObject(name, parent);
    loader_.noteOrigin(*o, file_ + ": " + pointer());
    applyCommon(*o, j, false);
    readId(j, o);
    if (j.contains("model")) buildModel(j["model"], *o);
    if (j.contains("nodes")) buildNodes(j, *o);
    addComponents(j, *o);
    buildChildren(j, *o);
    return o;
}

// ---- the loader ------------------------------------------------------------------------------------------

void ContentLoader::noteOrigin(const Object& o, const std::string& where) {
    // The generation is part of the key so that a new object in a reused slot does not take over
    // the origin of the one before it.
    if (recordOrigins_) origins_[{o.slot(), o.generation()}] = where;
}

std::string ContentLoader::originOf(const Object& o) const {
    const auto it = origins_.find({o.slot(), o.generation()});
    return it == origins_.end() ? std::string() : it->second;
}

// Counts the root and everything below it: a root with two children, one of which has a child,
// gives 1 + 1 + 2 = 4.
size_t ContentLoader::hierarchySize(const GameObject& root) {
    size_t n = 1;
    for (Transform* c : root.transform().children()) n += hierarchySize(c->gameObject());
    return n;
}

void ContentLoader::spendObjects(size_t count, LoadContext& ctx) {
    // Compares with what is left instead of adding first, since a huge count could wrap the sum
    // round. The min keeps the subtraction from going below zero. With a limit of 100 and 90
    // built, 10 more pass and 11 fail.
    if (count > kMaxObjects - std::min(objectsBuilt_, kMaxObjects))
        ctx.fail("the content expands to more than " + std::to_string(kMaxObjects) +
                 " objects (templates instancing templates multiply)");
    objectsBuilt_ += count;
}

ContentLoader::ContentLoader(Engine& engine, const std::filesystem::path& contentRoot) : engine_(engine) {
    std::error_code ec;
    // canonical needs the folder to exist and follows its links; resolve compares against this
    // form, so both sides of that comparison are real paths.
    root_ = std::filesystem::canonical(contentRoot, ec);
    if (ec) throw ContentLoadError(contentRoot.string() + ": the content folder cannot be opened: " + ec.message());
    readLayerNames();
}

// layers.json: {"layers": {"Ground": 8, ...}}. Names the folder's layers for everything it loads.
void ContentLoader::readLayerNames() {
    LayerNames& names = LayerNames::instance();
    // The table is one shared instance, so names set for an earlier content folder have to go
    // first. A folder without the layer file then simply keeps the reset table.
    names.reset();
    constexpr const char* kFile = "layers.json";
    if (!std::filesystem::exists(root_ / kFile)) return;
    const Json& j = readJson(kFile, kFile);
    // Resets the table again before throwing, so a file that fails halfway leaves none of its
    // names behind.
    auto fail = [&](const std::string& where, const std::string& what) {
        names.reset();
        throw ContentLoadError(std::string(kFile) + ": " + where + ": " + what);
    };
    if (!j.is_object() || !j.contains("layers") || !j["layers"].is_object())
        fail("/", "a layer file is {\"layers\": {\"Name\": number, ...}}");
    // Holds only names from this file, so the clash test below compares the file's own entries and
    // not what the table held after its reset.
    std::array<std::string, LayerNames::kLayers> fileNamed;
    for (auto it = j["layers"].begin(); it != j["layers"].end(); ++it) {
        const std::string where = "/layers/" + it.key();
        if (it.key().empty()) fail(where, "a layer name must not be empty");
        if (!it.value().is_number_integer())
            fail(where, "expected a layer number 0 to 31, found " + jsonTypeName(it.value()));
        const long long layer = it.value().get<long long>();
        if (layer < 0 || layer > 31) fail(where, "a layer is 0 to 31, found " + std::to_string(layer));
        if (!fileNamed[size_t(layer)].empty())
            fail(where, "layer " + std::to_string(layer) + " is also named \"" + fileNamed[size_t(layer)] + "\"");
        fileNamed[size_t(layer)] = it.key();
        names.set(int(layer), it.key());
    }
    // Drops the parsed file that j refers to, so it has to come after the last use of j.
    forgetJson(kFile);
}

// The functions given to deferTemplate hold this loader's pointer, so they are dropped before the
// loader goes away.
ContentLoader::~ContentLoader() { engine_.dropDeferredTemplates(); }

std::filesystem::path ContentLoader::resolve(std::string_view path) const {
    std::filesystem::path p(path);
    if (path.empty()) throw ContentLoadError("an empty path");
    if (p.is_absolute())
        throw ContentLoadError("path \"" + std::string(path) +
                               "\" is absolute; paths are relative to the content folder");
    // Follows links and removes ".." even where the end of the path does not exist yet, so the
    // test below sees the real place. With the root at /c, "a/../../x" becomes /x, which is "../x"
    // from the root and is refused; a link that leads out of the folder is refused the same way.
    std::filesystem::path full = std::filesystem::weakly_canonical(root_ / p);
    auto rel = full.lexically_relative(root_);
    if (rel.empty() || *rel.begin() == "..")
        throw ContentLoadError("path \"" + std::string(path) + "\" leaves the content folder");
    return full;
}

// Returns a reference into files_, which ends with forgetJson; callers drop the file only when
// they are done with it. A file that fails to parse is not stored, so the next call reads it
// again.
const Json& ContentLoader::readJson(std::string_view path, const std::string& forFile) {
    noteRead(std::string(path));
    auto it = files_.find(path);
    if (it != files_.end()) return it->second;
    std::filesystem::path full;
    try {
        full = resolve(path);
    } catch (const ContentLoadError& e) {
        throw ContentLoadError(forFile + ": " + e.what());
    }
    const FileRead file = readRegularFile(full, kMaxFileBytes);
    if (!file) throw ContentLoadError(std::string(path) + ": cannot read the file: " + file.error);
    const std::string& text = file.text;
    Json j;
    try {
        j = Json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        std::string msg = e.what();
        // Keep the parser's explanation but give the place as a person reads it.
        auto pos = msg.find("] ");
        // The parser counts bytes from 1, and lineAndColumn takes an offset from 0, hence the
        // minus one; 0 stays 0. The message starts with the library's tag in square brackets, and
        // what follows "] " is kept.
        throw ContentLoadError(std::string(path) + ": invalid JSON at " + lineAndColumn(text, e.byte ? e.byte - 1 : 0) +
                               ": " + (pos == std::string::npos ? msg : msg.substr(pos + 2)));
    } catch (const nlohmann::json::exception& e) {
        // Not only syntax: a number beyond a double is the parser's range error.
        std::string msg = e.what();
        auto pos = msg.find("] ");
        throw ContentLoadError(std::string(path) +
                               ": invalid JSON: " + (pos == std::string::npos ? msg : msg.substr(pos + 2)));
    }
    return files_.emplace(std::string(path), std::move(j)).first->second;
}

std::shared_ptr<void> ContentLoader::asset(std::type_index type, std::string_view path,
                                           const LoadContext::AssetLoader& loader, LoadContext& ctx) {
    // The type is part of the key, so one file can be held as two kinds of asset without one being
    // taken for the other.
    auto key = std::make_pair(type, std::string(path));
    auto it = assets_.find(key);
    if (it != assets_.end()) return it->second;
    std::shared_ptr<void> a = loader(path, ctx);
    // A null result is not stored: fail throws before the emplace, and a later request runs the
    // loader again.
    if (!a) ctx.fail("asset \"" + std::string(path) + "\" could not be loaded");
    assets_.emplace(std::move(key), a);
    return a;
}

// Only looks: an asset that has not been loaded gives null and is not loaded here.
std::shared_ptr<void> ContentLoader::cachedAsset(std::type_index type, std::string_view path) const {
    const auto it = assets_.find(std::make_pair(type, std::string(path)));
    return it == assets_.end() ? nullptr : it->second;
}

// Goes round the cache both ways: it neither returns the stored asset nor replaces it. The fresh
// context makes errors name the asset's own file, with "/" as the place.
std::shared_ptr<void> ContentLoader::readAssetAgain(std::string_view path, const LoadContext::AssetLoader& loader) {
    FileContext ctx(*this, std::string(path), false);
    std::shared_ptr<void> a = loader(path, ctx);
    if (!a) ctx.fail("asset \"" + std::string(path) + "\" could not be loaded");
    return a;
}

// Ends references that readJson gave out for this path. A path that is not stored is no error, so
// the catch blocks can call it without a test.
void ContentLoader::forgetJson(std::string_view path) {
    const auto it = files_.find(path);
    if (it != files_.end()) files_.erase(it);
}

namespace {
// Hashes a content file, at most `budget` bytes of it (spent from the budget); kMissing when it cannot be
// read as a regular file within that.
uint64_t hashFile(const std::filesystem::path& file, size_t& budget) {
    // The read is capped at the remaining budget, so a file larger than what is left counts as
    // missing. A failed read takes nothing from the budget.
    const FileRead read = readRegularFile(file, std::min(budget, ContentLoader::kMaxFileBytes));
    if (!read) return CheckedContent::kMissing;
    budget -= read.text.size();
    return CheckedContent::hashBytes(read.text);
}
}  // namespace

// The test runs on the first call, while knownGood_ is negative, and the answer is kept as 0 or 1.
// Files that change later are not noticed, and a new record from loadScene does not turn a 0 into
// a 1, so such a run goes on loading everything.
bool ContentLoader::contentKnownGood() {
    if (knownGood_ < 0) {
        knownGood_ = checked_ && !checked_->empty();
        // Each recorded file is opened only where it resolves inside the content folder, and all of them
        // together are hashed up to a bound: a forged record can neither make a start-up read elsewhere
        // nor make every start slow. Past either, the record is not trusted and everything loads.
        size_t budget = kMaxHashedBytes;
        if (knownGood_)
            for (const auto& [file, hash] : checked_->files()) {
                std::filesystem::path full;
                try {
                    full = resolve(file);
                } catch (const ContentLoadError&) {
                    knownGood_ = 0;
                    break;
                }
                // One file that differs rules out the whole record, as nothing in it says which
                // templates depend on which files.
                if (hashFile(full, budget) != hash) {
                    knownGood_ = 0;
                    break;
                }
            }
    }
    return knownGood_ > 0;
}

GameObject* ContentLoader::loadTemplate(std::string_view path) {
    auto it = templates_.find(path);
    if (it != templates_.end()) {
        // An instance inside another file needs the objects of a template left for later.
        if (engine_.templateDeferred(*it->second)) engine_.buildDeferredTemplate(*it->second);
        return it->second;
    }
    return buildTemplate(path, nullptr);
}

GameObject* ContentLoader::loadTemplateWhenUsed(std::string_view path) {
    if (!checked_ || templates_.count(path)) return loadTemplate(path);
    const std::string* rootName = checked_->templateName(path);
    if (rootName && contentKnownGood()) {
        GameObject* placeholder = engine_.createTemplateObject(*rootName, nullptr);
        templates_.emplace(std::string(path), placeholder);
        // The path is copied into the function because the string_view may be gone by the time it
        // runs.
        engine_.deferTemplate(*placeholder, [this, file = std::string(path)](GameObject& into) {
            // Late objects take new slots only, so the scene's objects keep the slots they would have.
            SlotTable& slots = SlotTable::instance();
            // The former setting is put back on both ways out rather than switched off, as a late
            // build can set off another one inside it.
            const bool wasAppendOnly = slots.appendOnly();
            slots.setAppendOnly(true);
            try {
                buildTemplate(file, &into);
            } catch (...) {
                slots.setAppendOnly(wasAppendOnly);
                throw;
            }
            slots.setAppendOnly(wasAppendOnly);
        });
        return placeholder;
    }
    GameObject* root = loadTemplate(path);
    // buildTemplate has entered the templates that can be built late, with an empty name. Filling
    // in the name marks this one as asked for through this call, and loadScene records only
    // entries with a name.
    if (canWait_.count(path)) canWait_[std::string(path)] = root->name;
    return root;
}

GameObject* ContentLoader::buildTemplate(std::string_view path, GameObject* into) {
    // The list is the chain of templates now being built, so a template that reaches itself
    // through others is caught too. One used twice side by side is fine, as it leaves the chain
    // when finished.
    for (auto& l : loadingTemplates_)
        if (l == path) throw ContentLoadError(std::string(path) + ": the template contains itself");
    const Json& j = readJson(path, std::string(path));
    // Only a template whose root is an object of its own can be built into a stand-in later.
    if (checked_ && j.is_object() && !j.contains("instance")) canWait_.emplace(std::string(path), std::string());
    // Entered only after readJson has succeeded, since a throw from there is not caught here and
    // would leave the name in the chain.
    loadingTemplates_.emplace_back(path);
    FileContext ctx(*this, std::string(path), true, into);
    GameObject* root = nullptr;
    try {
        root = ctx.buildObject(j, nullptr);
        // References are settled before the template is returned, so copies are made from finished
        // objects.
        ctx.resolveAll();
    } catch (...) {
        loadingTemplates_.pop_back();
        if (into) {
            // The stand-in stays, empty, for the next try.
            while (into->transform().childCount() > 0)
                engine_.destroyImmediate(&into->transform().child(into->transform().childCount() - 1).gameObject());
            while (into->components().size() > 1) engine_.destroyImmediate(into->components().back().get());
        } else if (root) {
            engine_.destroyImmediate(root);
        }
        forgetJson(path);
        throw;
    }
    loadingTemplates_.pop_back();
    // The objects are built: the parsed file is not needed again.
    forgetJson(path);
    // Stored only after a full build, so a template that failed is built anew when next asked for.
    if (!into) templates_.emplace(std::string(path), root);
    return root;
}

std::vector<GameObject*> ContentLoader::loadScene(std::string_view path) {
    // Read before beginLoading, so a missing or broken file throws while there is nothing to undo.
    const Json& j = readJson(path, std::string(path));
    FileContext ctx(*this, std::string(path), false);
    std::vector<GameObject*> roots;
    // Roots are added behind the existing ones, so this count marks where the scene's own begin if
    // it has to be taken back.
    const size_t rootsBefore = engine_.rootObjects().size();
    engine_.beginLoading();
    try {
        if (!j.is_object() || !j.contains("objects")) ctx.fail("a scene file is {\"objects\": [...]}");
        for (auto it = j.begin(); it != j.end(); ++it)
            if (it.key() != "objects") {
                LoadScope s(ctx, it.key());
                ctx.fail("unknown key \"" + it.key() + "\" of a scene");
            }
        LoadScope s(ctx, "objects");
        const Json& objs = j["objects"];
        if (!objs.is_array()) ctx.fail("expected a list of objects, found " + jsonTypeName(objs));
        for (size_t i = 0; i < objs.size(); ++i) {
            LoadScope os(ctx, i);
            roots.push_back(ctx.buildObject(objs[i], nullptr));
        }
        // Waits for the last root, so an object early in the scene can refer to one near its end.
        ctx.resolveAll();
    } catch (...) {
        // Nothing half-built survives; the objects never woke, so no handler runs.
        std::vector<GameObject*> added(engine_.rootObjects().begin() + long(rootsBefore), engine_.rootObjects().end());
        // Goes through a copy of the list, because destroying a root changes the engine's own.
        for (GameObject* r : added) engine_.destroyImmediate(r);
        engine_.endLoading();
        forgetJson(path);
        throw;
    }
    engine_.endLoading();
    forgetJson(path);
    // A record that still matches is kept as it is; without a record object there is nothing to
    // fill.
    if (checked_ && !contentKnownGood()) {
        // Everything this scene needs loaded without an error: record what it read.
        CheckedContent::Files files;
        size_t budget = kMaxHashedBytes;
        if (std::filesystem::exists(root_ / "layers.json"))
            files.emplace("layers.json", hashFile(root_ / "layers.json", budget));
        // emplace keeps the entry already there, so the layer file counts once even if it is among
        // the files read.
        for (const std::string& f : filesRead_) files.emplace(f, hashFile(root_ / f, budget));
        CheckedContent::Templates waiting;
        for (const auto& [p, name] : canWait_)
            if (!name.empty()) waiting.emplace(p, name);
        // The measures are copied, not moved, because assets loaded later go on adding to them.
        // The record changes only in memory here.
        checked_->set(std::move(files), std::move(waiting), measures_);
        renewed_ = true;
    }
    return roots;
}

}  // namespace nb
