// The level-pieces demo scene, run headless with a scripted flight of the free camera: its state dumps
// show that every piece moved (or stood still) as it should.
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>

#include "app/GameApp.h"
#include "platform/core/Engine.h"
#include "platform/core/FieldCodec.h"

namespace nb {
namespace {

using Json = nlohmann::json;

class PiecesDemo : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / "nb_pieces_demo";
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    AppOptions options() {
        AppOptions o;
        o.headless = true;
        o.render = false;
        o.echoLog = false;
        o.seed = 7;
        o.dataDir = dir / "data";
        o.scene = "scenes/pieces.json";
        o.inputScript = std::filesystem::path(NB_TEST_DATA_DIR) / "pieces-demo.input";
        o.dumpObjects = {"Main Camera",    "Push_Rollar",    "CarriedBlock",  "Roller",   "FeverSpinner",
                         "DestroyEffectA", "DestroyEffectB", "CrumblingWall", "HealZone", "Visitor"};
        return o;
    }
    static void frames(GameApp& app, int n) {
        for (int i = 0; i < n; ++i) app.step();
    }
    static const Json& only(const Json& dump, const char* name) {
        const Json& list = dump["objects"][name];
        if (list.size() != 1) throw std::runtime_error(std::string("expected one ") + name);
        return list[0];
    }
    static float at(const Json& o, const char* what, int i) { return o[what][size_t(i)].get<float>(); }
    static int healTextsShown(const Json& dump) {
        int n = 0;
        for (const Json& l : dump["labels"])
            if (l["shown"].get<bool>() && l["text"].get<std::string>().starts_with("+")) ++n;
        return n;
    }
    std::filesystem::path dir;
};

TEST_F(PiecesDemo, EveryPieceMovesAsItShouldAndTheCameraFlies) {
    GameApp app(options());
    app.boot();
    auto camera = [&] {
        const Json dump = app.dumpState();
        const Json& c = only(dump, "Main Camera");
        return Vec3(at(c, "position", 0), at(c, "position", 1), at(c, "position", 2));
    };
    const Vec3 start = camera();
    frames(app, 72);  // W held from frame 10 to 70
    const Vec3 afterKeys = camera();
    frames(app, 70);  // the pad's stick to the right
    const Vec3 afterPad = camera();
    frames(app, 70);  // the touch stick to the left
    const Vec3 afterStick = camera();
    // Forward is the view direction (pitched down 58 degrees): on, and down.
    EXPECT_GT(afterKeys.z - start.z, 1.f);
    EXPECT_LT(afterKeys.y - start.y, -1.f);
    EXPECT_GT(afterPad.x - afterKeys.x, 1.f);
    EXPECT_LT(afterStick.x - afterPad.x, -0.5f);

    // Samples at 4 s and 8 s, where the pusher's back-and-forth turns: it is nearly at rest there, so the
    // piece (placed during physics steps) and the pusher (moved by its animation after them) line up.
    frames(app, 240 - 212);
    const Json a = app.dumpState();
    frames(app, 240);
    const Json b = app.dumpState();
    const float elapsed = 4.f;

    // A carried block keeps its entry distance in depth while the pusher moves it.
    const float carrierA = at(only(a, "Push_Rollar"), "position", 2);
    const float carrierB = at(only(b, "Push_Rollar"), "position", 2);
    const float offsetA = at(only(a, "CarriedBlock"), "position", 2) - carrierA;
    const float offsetB = at(only(b, "CarriedBlock"), "position", 2) - carrierB;
    EXPECT_GT(std::abs(carrierB - carrierA), 0.5f) << "the pusher moved";
    EXPECT_NEAR(offsetA, 0.8f, 0.05f) << "measured on entry";
    EXPECT_NEAR(offsetB, offsetA, 2e-3f);

    // In the menu the roller stands still and the fever spinner turns, 100 degrees a second.
    const Json& rollerA = only(a, "Roller");
    const Json& rollerB = only(b, "Roller");
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(at(rollerA, "rotation", i), at(rollerB, "rotation", i));
    EXPECT_NEAR(at(rollerB, "eulerAngles", 2), 90.f, 1e-3f) << "its authored angle";
    auto feverAngle = [](const Json& o) {  // about its own x axis, from identity
        return glm::degrees(2.f * std::atan2(at(o, "rotation", 0), at(o, "rotation", 3)));
    };
    const float turned =
        std::fmod(feverAngle(only(b, "FeverSpinner")) - feverAngle(only(a, "FeverSpinner")) + 720.f, 360.f);
    EXPECT_NEAR(turned, std::fmod(100.f * elapsed, 360.f), 1.f);

    // One announced destruction: exactly one of the two effects played, where it was announced.
    const Json& fxA = only(b, "DestroyEffectA");
    const Json& fxB = only(b, "DestroyEffectB");
    const int plays = fxA["components"]["ParticleSystem"]["playCount"].get<int>() +
                      fxB["components"]["ParticleSystem"]["playCount"].get<int>();
    EXPECT_EQ(plays, 1);
    const Json& played = fxA["components"]["ParticleSystem"]["playCount"] == 1 ? fxA : fxB;
    const Json& wall = only(b, "CrumblingWall");
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(at(played, "position", i), at(wall, "position", i));

    // The zone keeps showing its numbers at a visitor that rests (asleep) inside it.
    const Json& visitorA = only(a, "Visitor");
    const Json& visitorB = only(b, "Visitor");
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(at(visitorA, "position", i), at(visitorB, "position", i));
    EXPECT_TRUE(visitorB["components"]["Rigidbody"]["sleeping"].get<bool>());
    EXPECT_GT(healTextsShown(b), 0) << "numbers still float up at 8 s";
    EXPECT_EQ(app.engine().contentErrorCount(), 0u);
}

}  // namespace
}  // namespace nb
