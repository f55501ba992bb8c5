// Any bytes as settings.json: the store loads (from the file, the backup or defaults), never crashes,
// and a save it then makes loads back whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/services/Log.h"
#include "platform/storage/Settings.h"

namespace {

namespace fs = std::filesystem;

const fs::path& dir() {
    static const fs::path d = [] {
        // In memory where there is such a file system: every save syncs to disk, which is what the store
        // must do, but would leave the fuzzer a few runs a second on a real disk.
        std::error_code ec;
        const fs::path parent = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string name = (parent / "numberball-fuzz-settings-XXXXXX").string();
        if (!::mkdtemp(name.data())) std::abort();
        // Kept apart from `d`, whose destructor runs before this handler at exit.
        static const std::string* const made = new std::string(name.c_str());
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(*made, ignored);
        });
        return fs::path(name);
    }();
    return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path file = dir() / "settings.json";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir(), ec)) fs::remove_all(entry.path(), ec);
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));

    nb::Log log;
    log.setEcho(false);
    int level = 0;
    {
        nb::Settings s(file, &log);
        level = s.getInt("LEVEL_INDEX", 1);
        (void)s.getFloat("LEVEL_LENGTH_1");
        (void)s.getString("CURRENT_DATE");
        s.setInt("LEVEL_INDEX", level == INT32_MAX ? level : level + 1);
        if (!s.flush()) return 0;
    }
    const nb::Settings again(file, &log);
    if (again.loadResult() != nb::Settings::LoadResult::Loaded) std::abort();
    if (again.getInt("LEVEL_INDEX") != (level == INT32_MAX ? level : level + 1)) std::abort();
    return 0;
}
