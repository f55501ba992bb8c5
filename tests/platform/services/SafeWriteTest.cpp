// Every file the game keeps is written the settings store's way: a link planted at the temporary name
// is removed, never written through, and a failure gives the system's reason.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <unistd.h>

#include "platform/content/CheckedContent.h"
#include "platform/render/PixelImage.h"
#include "platform/services/Log.h"
#include "platform/services/RegularFile.h"
#include "platform/storage/Settings.h"
#include "platform/ui/Font.h"
#include "tests/platform/services/TempDir.h"

namespace nb {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Writer {
    const char* what;
    // Makes what writes (and says where it will write), then writes; returns the error, if any.
    std::function<fs::path(const fs::path& dir)> target;
    std::function<std::string(const fs::path& dir)> write;
};

std::shared_ptr<Font> g_font;  // the glyph cache's writer: its file name comes from the font

std::vector<Writer> writers() {
    return {
        {"the content record", [](const fs::path& d) { return d / "cache/content-record"; },
         [](const fs::path& d) {
             CheckedContent record(d / "cache/content-record", "program", "content");
             record.set({{"levels/level1.json", 42}}, {}, {});
             std::string error;
             record.save(&error);
             return error;
         }},
        {"the glyph cache",
         [](const fs::path& d) {
             Font::setFieldCache(d / "cache", "program");
             g_font = Font::fromSystem("DejaVuSans");
             return g_font->fieldCacheFile();
         },
         [](const fs::path&) {
             g_font->glyph('A');
             g_font->atlasPixels();
             g_font->flushFieldCache();
             g_font.reset();
             Font::setFieldCache({}, {});
             return std::string();
         }},
        {"a picture", [](const fs::path& d) { return d / "cache/shot.png"; },
         [](const fs::path& d) {
             PixelImage px;
             px.width = px.height = 1;
             px.rgba = {1, 2, 3, 255};
             std::string error;
             writePng(d / "cache/shot.png", px, &error);
             return error;
         }},
        {"the settings", [](const fs::path& d) { return d / "cache/settings.json"; },
         [](const fs::path& d) {
             Log quiet;
             quiet.setEcho(false);
             Settings s(d / "cache/settings.json", &quiet);
             s.setInt("LEVEL_INDEX", 3);
             return s.flush() ? std::string() : std::string("not saved");
         }},
    };
}

TEST(SafeWrite, LinksPlantedAtTheTemporaryNamesAreNotWrittenThrough) {
    for (const Writer& w : writers()) {
        SCOPED_TRACE(w.what);
        test::TempDir dir;
        fs::create_directories(dir / "cache");
        const fs::path file = w.target(dir.path());
        // At the temporary name of this build and at the per-process one of earlier builds.
        int n = 0;
        for (const std::string& suffix : {std::string(".tmp"), ".tmp-" + std::to_string(::getpid())}) {
            const fs::path victim = dir / ("victim" + std::to_string(n++));
            std::ofstream(victim) << "precious";
            fs::create_symlink(victim, file.string() + suffix);
        }
        EXPECT_EQ(w.write(dir.path()), "");
        EXPECT_EQ(readFile(dir / "victim0"), "precious");
        EXPECT_EQ(readFile(dir / "victim1"), "precious");
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
        EXPECT_FALSE(readFile(file).empty());
    }
}

// A directory where the file goes: the write fails with the reason the system gave.
TEST(SafeWrite, AFailureGivesTheSystemsReason) {
    for (const Writer& w : writers()) {
        if (std::string(w.what) == "the settings" || std::string(w.what) == "the glyph cache")
            continue;  // the store leaves a file it cannot read alone; the cache only logs
        SCOPED_TRACE(w.what);
        test::TempDir dir;
        fs::create_directories(w.target(dir.path()));
        const std::string error = w.write(dir.path());
        EXPECT_NE(error.find(std::strerror(EISDIR)), std::string::npos) << error;
        EXPECT_EQ(error.find("Success"), std::string::npos) << error;
        EXPECT_TRUE(fs::is_directory(w.target(dir.path()))) << "what was there is left";
    }
    test::TempDir dir;
    EXPECT_NE(replaceFileDurably(dir / "missing/folder/file", "x").find(std::strerror(ENOENT)), std::string::npos);
}

}  // namespace
}  // namespace nb
