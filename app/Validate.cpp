#include "app/Validate.h"

#include "app/GameApp.h"
#include "app/GameHooks.h"
#include "app/ScratchDir.h"
#include "platform/content/ContentLoader.h"
#include "platform/core/ContentError.h"
#include "platform/core/Engine.h"
#include "platform/core/TypeInfo.h"
#include "platform/services/Log.h"

namespace nb {

namespace {

// "Root/Child/Object": where an object that content did not build itself (a clone made while
// starting) sits in the scene.
std::string hierarchyPath(const GameObject& o) {
    std::string path = o.name;
    for (const Transform* t = o.transform().parent(); t; t = t->parent()) path = t->gameObject().name + "/" + path;
    return path;
}

// The file and JSON path of the component (or object) whose handler failed; for a clone, the nearest
// thing content built, and where the clone sits.
std::string placeOf(ContentLoader* loader, const Object& where, std::string_view scenePath) {
    if (loader) {
        if (std::string origin = loader->originOf(where); !origin.empty()) return origin;
        if (auto* c = dynamic_cast<const Component*>(&where))
            if (std::string origin = loader->originOf(c->gameObject()); !origin.empty()) return origin;
    }
    const GameObject* go = dynamic_cast<const GameObject*>(&where);
    if (auto* c = dynamic_cast<const Component*>(&where)) go = &c->gameObject();
    return std::string(scenePath) + ": object \"" + (go ? hierarchyPath(*go) : std::string("?")) + "\"";
}

std::string who(const Object& where) {
    if (auto* c = dynamic_cast<const Component*>(&where))
        return c->typeInfo().name + " on \"" + c->gameObject().name + "\"";
    if (auto* o = dynamic_cast<const GameObject*>(&where)) return "\"" + o->name + "\"";
    return "?";
}

}  // namespace

std::string validateContent(const std::filesystem::path& contentRoot, std::string_view scenePath) {
    registerAllComponents();
    resetGameClassState();
    {
        Log log;
        log.setEcho(false);
        Engine engine;
        engine.services().log = &log;
        try {
            ContentLoader loader(engine, contentRoot);
            // Templates are checked as they load; load every level the scene names, too.
            loader.loadScene(scenePath);
        } catch (const ContentLoadError& e) {
            return e.what();
        }
    }

    // What only shows when the scene starts (an empty level list, a level without its path, a ball
    // without its controller, an unset reference): start it headless, in a data folder of its own, and
    // run its first frame with every content error heard.
    std::string first;
    GameApp* running = nullptr;
    AppOptions o;
    o.headless = true;
    o.render = false;
    o.audioDevice = false;
    o.echoLog = false;
    o.contentDir = contentRoot;
    o.scene = std::string(scenePath);
    const ScratchDir data("numberball-validate");
    o.dataDir = data.path();
    o.onContentError = [&](const char* handler, const Object& where, const std::exception& e) {
        if (!first.empty()) return;
        first = placeOf(running ? running->loader() : nullptr, where, scenePath) + ": fails on the first frame, in " +
                handler + " of " + who(where) + ": " + e.what();
    };
    try {
        GameApp app(o);
        running = &app;
        app.boot();
        app.step();
        running = nullptr;
    } catch (const ContentLoadError& e) {
        return e.what();
    } catch (const std::exception& e) {
        return std::string(scenePath) + ": fails on start-up: " + e.what();
    }
    resetGameClassState();
    return first;
}

}  // namespace nb
