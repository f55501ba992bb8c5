#pragma once
// A demo scene played headless in-process from an input script, with chosen objects in the state dump:
// the shared fixture of the scripted scene runs.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/GameApp.h"

namespace nb::test {

class SceneRunTest : public ::testing::Test {
protected:
    // One scratch folder per process and test, so suites of several build folders can run at once.
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("nb_scene_" + std::to_string(::getpid()) + "_" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    AppOptions options(const std::string& scene, const std::string& script, std::vector<std::string> objects) {
        AppOptions o;
        o.headless = true;
        o.render = false;
        o.echoLog = false;
        o.seed = 3;
        o.dataDir = dir / "data";
        o.scene = scene;
        o.dumpObjects = std::move(objects);
        if (!script.empty()) {
            o.inputScript = dir / "input.txt";
            std::ofstream(o.inputScript) << script;
        }
        return o;
    }
    static nlohmann::json objects(GameApp& app) { return app.dumpState()["objects"]; }

    std::filesystem::path dir;
};

}  // namespace nb::test
