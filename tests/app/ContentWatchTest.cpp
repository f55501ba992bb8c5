// --watch: a level file changed while the game runs rebuilds the level being played; a change with an
// error keeps the last good level and reports where the error is, on screen and in the state dump; the
// fix clears the report.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/GameApp.h"
#include "app/ScratchDir.h"
#include "platform/content/ContentLoader.h"
#include "platform/core/Engine.h"
#include "platform/render/Material.h"
#include "platform/services/FileWatch.h"

namespace nb {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are, so the text can be edited and written back unchanged
// elsewhere. A file that can't be opened gives an empty string, not an error.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The file is truncated and rewritten in place. The stream closes on return, so the whole text is
// on disk before the caller steps the app again.
void writeFile(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

// Changes the first match only, so callers pass enough text to pick out the entry they mean. When
// nothing matches, the expectation fails but the text comes back unedited and the test runs on.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The label of the error banner, or null when none is in the dump.
const nlohmann::json* errorLabel(const nlohmann::json& dump) {
    // The result points into the caller's dump, so it is good only until that dump is reassigned
    // or destroyed. Callers that pass a temporary may only compare it with null.
    for (const auto& label : dump["labels"])
        if (label["path"].get<std::string>().find("ContentErrorText") != std::string::npos) return &label;
    return nullptr;
}

// One app runs through all the stages, and each stage relies on the state the one before it left:
// the finish at 30, an empty error and the reload count so far.
TEST(ContentWatch, LevelEditRebuildsTheLevelAnErrorKeepsItAndTheFixClearsTheReport) {
    if (!FileWatch::available()) GTEST_SKIP() << "no file notification on this platform";
    const ScratchDir scratch("nb-watch-test");
    const fs::path content = scratch.path() / "content";
    // The test edits a private copy, so the source content stays as it is.
    fs::copy(NB_SOURCE_CONTENT_DIR, content, fs::copy_options::recursive);
    const fs::path level = content / "levels" / "level1.json";
    const std::string original = readFile(level);

    AppOptions o;
    o.headless = true;
    o.render = false;
    o.echoLog = false;
    o.dataDir = scratch.path() / "data";
    o.contentDir = content;
    o.startLevel = 1;
    o.watch = true;
    o.dumpObjects = {"Finish"};
    GameApp app(o);
    app.boot();
    ASSERT_TRUE(app.watching());
    for (int i = 0; i < 5; ++i) app.step();
    const nlohmann::json before = app.dumpState();
    // Index 2 is z. The edits below search for the text of this 36.0, so a level whose finish has
    // moved stops the test here.
    const float finishZ = before["objects"]["Finish"][0]["position"][2].get<float>();
    ASSERT_FLOAT_EQ(finishZ, 36.f);

    // Up to a few frames after the write, the rebuilt level shows: its finish where the file now puts it.
    const auto stepUntil = [&](auto done) {
        // Checks before each step and once more after the last, so it may return without stepping,
        // and a change that shows on the tenth frame still counts.
        for (int i = 0; i < 10 && !done(); ++i) app.step();
        return done();
    };
    // The template path is part of the search text, so another object at the same position can't
    // be matched instead of the finish.
    writeFile(level, replaced(original, "\"templates/finish.json\", \"position\": [0.0, 0.0, 36.0]",
                              "\"templates/finish.json\", \"position\": [0.0, 0.0, 30.0]"));
    ASSERT_TRUE(stepUntil([&] { return app.contentReloads() == 1; }));
    nlohmann::json dump = app.dumpState();
    EXPECT_FLOAT_EQ(dump["objects"]["Finish"][0]["position"][2].get<float>(), 30.f);
    EXPECT_EQ(dump["director"]["m_LEVEL_INDEX"], 1) << "the run restarts at the level being played";
    EXPECT_EQ(dump["watch"]["error"], "");
    EXPECT_EQ(errorLabel(dump), nullptr);

    // An editor's swap file restarts nothing.
    writeFile(content / "levels" / ".level1.json.swp", "not json");
    // There is no event to wait for when nothing should happen, so a fixed number of frames gives
    // an unwanted reload time to show.
    for (int i = 0; i < 5; ++i) app.step();
    EXPECT_EQ(app.contentReloads(), 1);
    EXPECT_EQ(app.watchError(), "");

    // Broken JSON, then a well-formed file with a field of the wrong kind: each keeps the last good level
    // and names the file and the place.
    const struct {
        std::string text;
        std::string place;
    } errors[] = {
        {original.substr(0, original.size() / 2), "line "},
        {replaced(original, "\"position\": [0.0, 0.0, 36.0]", "\"position\": \"far\""), "/children/0"},
    };
    // The good text to go back to has the finish at 30, not the original 36, so the checks below
    // can tell the last good level from the one first loaded.
    const std::string moved = readFile(level);
    // Follows the app's own count: a failed reload adds nothing and each fix adds one, so it goes
    // from 1 to 2 after the first error and to 3 after the second.
    int reloads = 1;
    for (const auto& e : errors) {
        writeFile(level, e.text);
        // Waits on the error text because the reload count doesn't move on failure. This works in
        // the second round only because the first fix emptied the text; a stale error would end
        // the wait at once.
        ASSERT_TRUE(stepUntil([&] { return !app.watchError().empty(); })) << e.place;
        EXPECT_NE(app.watchError().find("levels/level1.json"), std::string::npos) << app.watchError();
        EXPECT_NE(app.watchError().find(e.place), std::string::npos) << app.watchError();
        EXPECT_EQ(app.contentReloads(), reloads);
        dump = app.dumpState();
        EXPECT_FLOAT_EQ(dump["objects"]["Finish"][0]["position"][2].get<float>(), 30.f)
            << "the last good level plays on";
        EXPECT_EQ(dump["watch"]["error"], app.watchError());
        // This label lives inside the dump, so it is read before the dump is taken again after the
        // fix.
        const nlohmann::json* label = errorLabel(dump);
        ASSERT_NE(label, nullptr) << "the error is shown on screen";
        EXPECT_TRUE((*label)["shown"].get<bool>());
        EXPECT_NE((*label)["text"].get<std::string>().find(app.watchError()), std::string::npos);

        writeFile(level, moved);
        ASSERT_TRUE(stepUntil([&] { return app.watchError().empty(); }));
        EXPECT_EQ(app.contentReloads(), ++reloads);
        dump = app.dumpState();
        EXPECT_EQ(errorLabel(dump), nullptr) << "the fix clears the message";
        EXPECT_FLOAT_EQ(dump["objects"]["Finish"][0]["position"][2].get<float>(), 30.f);
    }
}

// A material in use changes where it is used, in place: the run goes on, the objects stay the same.
TEST(ContentWatch, AMaterialChangesInPlaceAndABrokenOneKeepsItsColour) {
    if (!FileWatch::available()) GTEST_SKIP() << "no file notification on this platform";
    const ScratchDir scratch("nb-watch-material-test");
    const fs::path content = scratch.path() / "content";
    fs::copy(NB_SOURCE_CONTENT_DIR, content, fs::copy_options::recursive);
    const fs::path file = content / "materials" / "obstacle.json";
    const std::string original = readFile(file);

    AppOptions o;
    o.headless = true;
    o.render = false;
    o.echoLog = false;
    o.dataDir = scratch.path() / "data";
    o.contentDir = content;
    o.startLevel = 3;
    o.watch = true;
    GameApp app(o);
    app.boot();
    for (int i = 0; i < 5; ++i) app.step();
    // Holds the very object in the loader's cache. If a reload put a new material in its place,
    // this one would keep its old colour and the checks below would fail.
    const auto material =
        std::static_pointer_cast<Material>(app.loader()->cachedAsset(typeid(Material), "materials/obstacle.json"));
    ASSERT_NE(material, nullptr);
    // Kept for its address: finding the same pointer after a reload shows that the level was not
    // built again.
    const GameObject* finish = app.engine().find("Finish");
    ASSERT_NE(finish, nullptr);
    const auto stepUntil = [&](auto done) {
        for (int i = 0; i < 10 && !done(); ++i) app.step();
        return done();
    };

    // Pure green: 00 gives red 0 and FF gives green 255/255 = 1.
    writeFile(file, R"({"shader": "lit", "color": "#00FF00"})");
    ASSERT_TRUE(stepUntil([&] { return app.contentReloads() == 1; }));
    EXPECT_FLOAT_EQ(material->color.g, 1.f);
    EXPECT_FLOAT_EQ(material->color.r, 0.f);
    EXPECT_EQ(app.engine().find("Finish"), finish) << "nothing was rebuilt";

    // Well-formed JSON with a number where a colour string belongs, so the failure comes from
    // reading the field, not from parsing.
    writeFile(file, R"({"shader": "lit", "color": 12})");
    ASSERT_TRUE(stepUntil([&] { return !app.watchError().empty(); }));
    EXPECT_NE(app.watchError().find("materials/obstacle.json"), std::string::npos) << app.watchError();
    EXPECT_NE(app.watchError().find("at color"), std::string::npos) << app.watchError();
    EXPECT_FLOAT_EQ(material->color.g, 1.f) << "the last good colour stays";
    EXPECT_NE(errorLabel(app.dumpState()), nullptr);

    writeFile(file, original);
    ASSERT_TRUE(stepUntil([&] { return app.watchError().empty(); }));
    // The green edit and this restore make two; the broken edit between them is not counted.
    EXPECT_EQ(app.contentReloads(), 2);
    EXPECT_EQ(errorLabel(app.dumpState()), nullptr) << "the fix clears the message";
    EXPECT_EQ(app.engine().find("Finish"), finish);
}

TEST(ContentWatch, NamesChangedFilesInFoldersOldAndNew) {
    if (!FileWatch::available()) GTEST_SKIP() << "no file notification on this platform";
    const ScratchDir scratch("nb-filewatch-test");
    // Made before the watch starts, so this covers a folder that start finds already there.
    fs::create_directories(scratch.path() / "levels");
    FileWatch watch;
    std::string error;
    ASSERT_TRUE(watch.start(scratch.path().string(), &error)) << error;
    std::vector<std::string> changed;
    EXPECT_FALSE(watch.changes(changed));
    EXPECT_TRUE(changed.empty());

    writeFile(scratch.path() / "levels" / "a.json", "{}");
    // Asked once, with no stepping or waiting, so the change must be ready to read as soon as the
    // write returns.
    ASSERT_TRUE(watch.changes(changed));
    EXPECT_NE(std::find(changed.begin(), changed.end(), "levels/a.json"), changed.end());

    // A folder made while watching is watched from then on.
    changed.clear();
    fs::create_directories(scratch.path() / "styles");
    // The new folder is picked up by this call before anything is written in it. A file written
    // ahead of the call is not covered here.
    ASSERT_TRUE(watch.changes(changed));
    // Emptied by hand so that a name from an earlier call can't satisfy the next search.
    changed.clear();
    writeFile(scratch.path() / "styles" / "b.json", "{}");
    ASSERT_TRUE(watch.changes(changed));
    EXPECT_NE(std::find(changed.begin(), changed.end(), "styles/b.json"), changed.end());
    changed.clear();
    // The call before took what was pending, so asking again with no new write reports nothing.
    EXPECT_FALSE(watch.changes(changed));

    FileWatch missing;
    EXPECT_FALSE(missing.start((scratch.path() / "nowhere").string(), &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace nb
