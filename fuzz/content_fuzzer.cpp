// Any bytes as a scene file in a copy of the shipped content (so it can instance the real templates and
// materials): loading ends in a ContentLoadError naming the file, or in a scene; it never crashes, hangs
// or runs out of memory.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "app/GameHooks.h"
#include "platform/content/ContentLoader.h"
#include "platform/core/ContentError.h"
#include "platform/core/Engine.h"
#include "platform/services/Log.h"

namespace {

namespace fs = std::filesystem;

fs::path contentCopy;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string name = (fs::temp_directory_path() / "numberball-fuzz-content-XXXXXX").string();
    if (!::mkdtemp(name.data())) std::abort();
    contentCopy = name;
    std::atexit([] {
        std::error_code ignored;
        fs::remove_all(contentCopy, ignored);
    });
    const char* source = std::getenv("NB_FUZZ_CONTENT");
    fs::copy(source ? source : NB_SOURCE_CONTENT_DIR, contentCopy, fs::copy_options::recursive);
    nb::registerAllComponents();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::ofstream(contentCopy / "fuzz.json", std::ios::binary)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    nb::resetGameClassState();
    nb::Log log;
    log.setEcho(false);
    nb::Engine engine;
    engine.services().log = &log;
    try {
        nb::ContentLoader loader(engine, contentCopy);
        loader.loadScene("fuzz.json");
    } catch (const nb::ContentLoadError& e) {
        if (std::string(e.what()).empty()) std::abort();
    }
    return 0;
}
