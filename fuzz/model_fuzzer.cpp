// Any bytes as a model file (binary .glb or JSON .gltf), placed by a scene through the content loader:
// loading ends in a ContentLoadError naming the model file, or in the model's objects; it never crashes,
// hangs or runs out of memory. Seeded with the game's own models (fuzz/corpus/model is content/models).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/content/ContentLoader.h"
#include "platform/core/ContentError.h"
#include "platform/core/Engine.h"
#include "platform/services/Log.h"

namespace {

namespace fs = std::filesystem;

fs::path contentDir;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::error_code ec;
    const fs::path parent = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string name = (parent / "numberball-fuzz-model-XXXXXX").string();
    if (!::mkdtemp(name.data())) std::abort();
    contentDir = name;
    std::atexit([] {
        std::error_code ignored;
        fs::remove_all(contentDir, ignored);
    });
    std::ofstream(contentDir / "scene.json") << R"({"objects": [{"name": "Placed", "model": "fuzz.glb"}]})";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::ofstream(contentDir / "fuzz.glb", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    nb::Log log;
    log.setEcho(false);
    nb::Engine engine;
    engine.services().log = &log;
    try {
        nb::ContentLoader loader(engine, contentDir);
        loader.loadScene("scene.json");
    } catch (const nb::ContentLoadError& e) {
        // Every refusal names the model file.
        if (std::string(e.what()).find("fuzz.glb") == std::string::npos) std::abort();
    }
    return 0;
}
