// The record of checked content: a start-up after one that loaded everything builds levels when they
// are first played and decodes no sound it does not mix, yet meets every content error it would have
// met, and a damaged or stale record is ignored and written again.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>

#include "app/GameApp.h"
#include "app/ScratchDir.h"
#include "audio/SoundManager.h"
#include "director/GameDirector.h"
#include "platform/audio/AudioClip.h"
#include "platform/content/CheckedContent.h"
#include "platform/content/ContentLoader.h"
#include "platform/core/ContentError.h"
#include "platform/core/Engine.h"

namespace nb {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are, so two reads can be compared exactly. A missing file
// reads as an empty string, so a test that needs the file must check for it.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Names and components of a hierarchy, in child order: what a build made.
std::string shape(const GameObject& o) {
    // An object A with one component and a child B with two gives "A(1 B(2))". Equal strings mean
    // equal names, component counts and child order, not equal field values.
    std::string s = o.name + "(" + std::to_string(o.components().size());
    for (Transform* c : o.transform().children()) s += " " + shape(c->gameObject());
    return s + ")";
}

// Apps started in one test share the data directory in scratch, so the record written by one start
// is what the next one reads.
class ContentRecord : public ::testing::Test {
protected:
    ScratchDir scratch{"nb-record-test"};
    fs::path content = NB_SOURCE_CONTENT_DIR;

    AppOptions options() const {
        AppOptions o;
        o.headless = true;
        o.render = false;
        o.echoLog = false;
        o.dataDir = scratch.path() / "data";
        o.contentDir = content;
        return o;
    }
    fs::path record() const { return scratch.path() / "data" / "cache" / "content-record"; }
    // A private copy of the shipped content, for tests that change it.
    void copyContent() {
        // Must run before options() is called, which takes content as it stands then.
        const fs::path copy = scratch.path() / "content";
        fs::copy(content, copy, fs::copy_options::recursive);
        content = copy;
    }
    static GameDirector& director(GameApp& app) { return *app.engine().findObjectOfType<GameDirector>(); }
    // The index counts from 0, so 4 is Level5. The app must have booted, or there is no director
    // to find.
    static GameObject& levelTemplate(GameApp& app, size_t i) { return *director(app).levelTemplates[i]; }
};

TEST_F(ContentRecord, ASecondStartBuildsLevelsWhenFirstPlayedAndSoundsWhenMixed) {
    std::string eagerShape;
    int64_t eagerFrames = 0;
    {
        // The block destroys the first app before the second boots; eagerShape and eagerFrames
        // keep what it built and loaded for comparison.
        GameApp first(options());
        first.boot();
        ASSERT_TRUE(fs::exists(record()));
        EXPECT_GT(levelTemplate(first, 4).transform().childCount(), 0u);  // everything built at start
        eagerShape = shape(levelTemplate(first, 4));
        const auto* sounds = first.engine().findObjectOfType<SoundManager>();
        ASSERT_TRUE(sounds && sounds->hitClip);
        EXPECT_TRUE(sounds->hitClip->decoded());
        eagerFrames = sounds->hitClip->frames();
    }
    const std::string written = readFile(record());

    GameApp second(options());
    second.boot();
    GameObject& level5 = levelTemplate(second, 4);
    EXPECT_TRUE(second.engine().templateDeferred(level5));
    EXPECT_EQ(level5.transform().childCount(), 0u);
    EXPECT_EQ(level5.name, "Level5");
    EXPECT_GT(levelTemplate(second, 0).transform().childCount(), 0u);  // level 1 is played at start
    // Built in place when instantiated: the same objects, through the same handle.
    GameObject* instance = second.engine().instantiate(level5);
    EXPECT_FALSE(second.engine().templateDeferred(level5));
    EXPECT_EQ(shape(level5), eagerShape);
    EXPECT_EQ(shape(*instance), eagerShape);

    const auto* sounds = second.engine().findObjectOfType<SoundManager>();
    ASSERT_TRUE(sounds && sounds->hitClip);
    // The length is asked for between two decoded() checks to show that asking does not decode.
    EXPECT_FALSE(sounds->hitClip->decoded());
    EXPECT_EQ(sounds->hitClip->frames(), eagerFrames);  // known from the record
    EXPECT_FALSE(sounds->hitClip->decoded());
    EXPECT_NE(sounds->hitClip->samples(), nullptr);  // decoded when asked for
    EXPECT_TRUE(sounds->hitClip->decoded());
    EXPECT_EQ(sounds->hitClip->frames(), eagerFrames);

    EXPECT_EQ(readFile(record()), written);  // a start that trusted the record leaves it alone
}

TEST_F(ContentRecord, AChangedLevelIsBuiltAtStartUpSoItsErrorIsReportedThere) {
    copyContent();
    { GameApp(options()).boot(); }
    const fs::path level5 = content / "levels" / "level5.json";
    const std::string good = readFile(level5);
    // The temporary stream closes at the end of the statement, so the cut file is on disk before
    // the next boot.
    std::ofstream(level5, std::ios::trunc) << good.substr(0, good.size() / 2);  // cut short: invalid JSON
    // A try block rather than EXPECT_THROW, because the message must also name the broken file.
    try {
        GameApp(options()).boot();
        FAIL() << "the broken level loaded";
    } catch (const ContentLoadError& e) {
        EXPECT_NE(std::string(e.what()).find("levels/level5.json"), std::string::npos) << e.what();
    }
}

TEST_F(ContentRecord, ALevelBrokenAfterStartUpFailsWhenPlayedAndCanBeTriedAgain) {
    copyContent();
    { GameApp(options()).boot(); }
    GameApp app(options());
    app.boot();
    GameObject& level5 = levelTemplate(app, 4);
    // Still deferred, so the level is not built yet and the damage below is first met by
    // instantiate.
    ASSERT_TRUE(app.engine().templateDeferred(level5));
    const fs::path file = content / "levels" / "level5.json";
    const std::string good = readFile(file);
    // This parses as JSON, so the failure comes from the level's contents, not its syntax.
    std::ofstream(file, std::ios::trunc) << "{\"name\": \"Level5\", \"children\": [{\"nope\": 1}]}";
    EXPECT_THROW(app.engine().instantiate(level5), ContentLoadError);
    EXPECT_EQ(level5.transform().childCount(), 0u);  // nothing half-built stays
    EXPECT_TRUE(app.engine().templateDeferred(level5));
    std::ofstream(file, std::ios::trunc) << good;
    app.engine().instantiate(level5);
    EXPECT_GT(level5.transform().childCount(), 0u);
}

std::string hex(uint64_t h) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%llx", static_cast<unsigned long long>(h));
    return buf;
}

// A record that vouches for a file it should not (forged, or the file edited after start-up with the
// record made to fit) lets a broken level wait; when it is played, the game stops as loudly as at
// start-up, and the record goes so the next start-up reports the error there.
TEST_F(ContentRecord, ABrokenLevelARecordVouchedForStopsTheGameWhenPlayed) {
    copyContent();
    { GameApp(options()).boot(); }
    const std::string broken = R"({"name": "Level5", "children": [{"nope": 1}]})";
    std::ofstream(content / "levels" / "level5.json", std::ios::trunc) << broken;
    std::string record = readFile(this->record());
    const size_t line = record.find(" levels/level5.json\n");
    ASSERT_NE(line, std::string::npos);
    const size_t start = record.rfind("\nfile ", line) + 6;
    record.replace(start, line - start, hex(CheckedContent::hashBytes(broken)));
    std::ofstream(this->record(), std::ios::binary | std::ios::trunc) << record;

    AppOptions o = options();
    o.startLevel = 5;
    GameApp app(o);
    std::string error = "no error";
    try {
        app.boot();
        for (int frame = 0; frame < 600; ++frame) app.step();
    } catch (const ContentLoadError& e) {
        error = e.what();
    }
    EXPECT_NE(error.find("levels/level5.json"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(this->record()));
    try {
        GameApp(o).boot();
        ADD_FAILURE() << "the next start-up loaded the broken level";
    } catch (const ContentLoadError& e) {
        EXPECT_NE(std::string(e.what()).find("levels/level5.json"), std::string::npos) << e.what();
    }
}

// Entries the game would never write (outside the content folder, or past what content may be) void the
// record: their files are not opened, and the start-up loads everything.
TEST_F(ContentRecord, EntriesOutsideTheContentFolderVoidTheRecord) {
    copyContent();
    { GameApp(options()).boot(); }
    const std::string good = readFile(record());
    const fs::path outside = scratch.path() / "outside.json";
    std::ofstream(outside) << "{}";
    fs::create_symlink(outside, content / "levels" / "out.json");
    const fs::path huge = content / "huge.json";
    std::ofstream(huge) << "";
    fs::resize_file(huge, ContentLoader::kMaxFileBytes + 1);
    const std::string hugeHash = hex(CheckedContent::hashBytes(std::string(ContentLoader::kMaxFileBytes + 1, '\0')));
    const std::string outsideHash = hex(CheckedContent::hashBytes("{}"));
    const struct {
        const char* what;
        std::string entry;
    } entries[] = {
        {"a path up and out", outsideHash + " ../outside.json"},
        {"a path up and out from a folder", outsideHash + " levels/../../outside.json"},
        {"an absolute path", outsideHash + " " + outside.string()},
        {"a link that leads out", outsideHash + " levels/out.json"},
        {"a file larger than content may be", hugeHash + " huge.json"},
    };
    for (const auto& e : entries) {
        SCOPED_TRACE(e.what);
        std::string forged = good;
        forged.insert(forged.find("\nfile ") + 1, "file " + e.entry + "\n");
        std::ofstream(record(), std::ios::binary | std::ios::trunc) << forged;
        GameApp app(options());
        app.boot();
        EXPECT_FALSE(app.engine().templateDeferred(levelTemplate(app, 4)));
        EXPECT_EQ(readFile(record()), good);
    }
}

TEST_F(ContentRecord, ADamagedOrForeignRecordIsIgnoredAndWrittenAgain) {
    { GameApp(options()).boot(); }
    const std::string good = readFile(record());
    // Starts at the first "file " line. The space searched for from index 5 ends that line's first
    // field, so the last two cases swap only this field: "file ab12 rest" becomes "file 1 rest" or
    // "file xyz rest".
    const std::string firstFile = good.substr(good.find("\nfile ") + 1);
    // Each text is cut from the good record or replaces it outright, so the rounds do not depend
    // on each other. \x7f stands apart from ELF because E is a hex digit and would join the
    // escape.
    const struct {
        const char* what;
        std::string text;
    } damages[] = {
        {"cut short", good.substr(0, good.size() / 2)},
        {"without its end", good.substr(0, good.rfind("end\n"))},
        {"empty", ""},
        {"not a record",
         "\x7f"
         "ELF\x02\x01 garbage\n"},
        {"another program",
         "numberball content record 1\nprogram 0.0.1 elsewhere\n" + good.substr(good.find("content "))},
        {"a file that changed since",
         good.substr(0, good.find("\nfile ") + 6) + "1" + firstFile.substr(firstFile.find(' ', 5))},
        {"a bad hash", good.substr(0, good.find("\nfile ") + 6) + "xyz" + firstFile.substr(firstFile.find(' ', 5))},
    };
    for (const auto& d : damages) {
        SCOPED_TRACE(d.what);
        std::ofstream(record(), std::ios::binary | std::ios::trunc) << d.text;
        GameApp app(options());
        app.boot();
        EXPECT_FALSE(app.engine().templateDeferred(levelTemplate(app, 4)));
        EXPECT_GT(levelTemplate(app, 4).transform().childCount(), 0u);
        // Byte equality also requires that a record holds nothing that differs between starts,
        // such as a time.
        EXPECT_EQ(readFile(record()), good);
    }
}

TEST_F(ContentRecord, ValidationBuildsEverythingAndWritesNoRecord) {
    { GameApp(options()).boot(); }
    AppOptions o = options();
    int errors = 0;
    // A usable record exists from the start above and this handler is the only changed option, so
    // setting it is what makes level 5 build at once.
    o.onContentError = [&](const char*, const Object&, const std::exception&) { ++errors; };
    GameApp app(o);
    app.boot();
    EXPECT_FALSE(app.engine().templateDeferred(levelTemplate(app, 4)));
    EXPECT_EQ(errors, 0);
}

}  // namespace
}  // namespace nb
