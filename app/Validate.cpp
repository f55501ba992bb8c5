#include "app/Validate.h"

#include "app/GameHooks.h"
#include "platform/content/ContentLoader.h"
#include "platform/core/Engine.h"
#include "platform/services/Log.h"

namespace nb {

std::string validateContent(const std::filesystem::path& contentRoot, std::string_view scenePath) {
    registerAllComponents();
    resetGameClassState();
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
    return {};
}

}  // namespace nb
