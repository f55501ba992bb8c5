/*
 * Runs validateContent on a temporary copy of the game's content and checks the text it returns,
 * where an empty string means the content is valid. Each broken variant is made by editing the
 * Player component in scenes/main.json, at times with an extra template file beside it. The copy
 * has to be made afresh before each variant, or the edits would pile up and an earlier error could
 * hide the one expected.
 */
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "app/Validate.h"

namespace nb {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A copy of the shipped content with the director's fields changed: what loads cleanly but fails when
// the scene starts must fail validation too, naming the file and the place.
class ValidateTest : public ::testing::Test {
public:
    void SetUp() override {
        root = fs::temp_directory_path() / ("nb-validate-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::copy(NB_SOURCE_CONTENT_DIR, root, fs::copy_options::recursive);
    }
    void TearDown() override { fs::remove_all(root); }

    void write(const std::string& rel, const std::string& text) { std::ofstream(root / rel) << text; }
    // Changes the director's component in the main scene.
    void changeDirector(const std::function<void(json&)>& change) {
        // The whole scene is parsed into memory before the same file is opened for writing, which
        // truncates it. The change applies to each component whose type is Player, and a component
        // without a type reads as an empty string and is passed over.
        json scene = json::parse(std::ifstream(root / "scenes/main.json"));
        for (json& object : scene["objects"])
            if (object.contains("components"))
                for (json& c : object["components"])
                    if (c.value("type", "") == "Player") change(c);
        std::ofstream(root / "scenes/main.json") << scene.dump(1);
    }
    fs::path root;
};

TEST_F(ValidateTest, WhatFailsOnTheFirstFrameFailsValidation) {
    EXPECT_EQ(validateContent(root, "scenes/main.json"), "");
    const std::string director =
        "scenes/main.json: /objects/6/components/0: fails on the first frame, in start of Player";
    const struct {
        const char* name;
        std::function<void(ValidateTest&, json&)> change;
        std::string expected;
    } cases[] = {
        {"empty level list", [](ValidateTest&, json& p) { p["m_LevelsObjects"] = json::array(); },
         "m_LevelsObjects holds no level templates"},
        {"level without its end and path",
         [](ValidateTest& t, json& p) {
             t.write("levels/bad.json", R"({"name": "L"})");
             p["m_LevelsObjects"] = json::array({{{"template", "levels/bad.json"}}});
         },
         "needs an end object (child 0) and a path holder (child 1)"},
        {"ball template without its controller",
         [](ValidateTest& t, json& p) {
             t.write("templates/bad_ball.json", R"({"name": "Ball"})");
             p["m_MainPlayerMeshPrefab"] = {{"template", "templates/bad_ball.json"}};
         },
         "has no KV_PD_PlayerController"},
        {"empty colour list", [](ValidateTest&, json& p) { p["m_Material_2_Color"] = json::array(); },
         "m_Material_2_Color has 0 colours"},
        {"unset reference", [](ValidateTest&, json& p) { p["m_MainCamera"] = nullptr; }, "reference is not set"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Calling SetUp again deletes the copy and makes a new one, so the case starts from valid
        // content and its error comes from its own change alone.
        SetUp();
        changeDirector([&](json& p) { c.change(*this, p); });
        const std::string err = validateContent(root, "scenes/main.json");
        // rfind with position 0 can match only at the start, so this checks that the message
        // begins with the file and JSON path. The detail may sit anywhere after it.
        EXPECT_EQ(err.rfind(director, 0), 0u) << err;
        EXPECT_NE(err.find(c.expected), std::string::npos) << err;
    }
    // A clone made while starting names the scene and where it sits.
    SetUp();
    // This level has a child 0 and a child 1, so it gets past the check that stops the level in
    // the table above. Its Path has no children, and the failure is reported by the object's place
    // in the scene, not by a JSON path, hence the different prefix below.
    write("levels/bad.json", R"({"name": "L", "children": [{"instance": "templates/finish.json"}, {"name": "Path"}]})");
    changeDirector([](json& p) { p["m_LevelsObjects"] = json::array({{{"template", "levels/bad.json"}}}); });
    const std::string err = validateContent(root, "scenes/main.json");
    EXPECT_EQ(err.rfind("scenes/main.json: object \"ALL_OBJECT_SET/PlayerBall\": fails on the first frame", 0), 0u)
        << err;
    EXPECT_NE(err.find("fewer than two entries"), std::string::npos) << err;
}

}  // namespace
}  // namespace nb
