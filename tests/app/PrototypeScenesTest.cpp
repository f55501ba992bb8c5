// The prototype demo scenes played headless from input scripts, checked through the state dump's
// object entries (--dump-object) sampled as they play.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "app/GameApp.h"
#include "platform/core/Engine.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Screen.h"
#include "platform/render/Camera.h"
#include "platform/services/Log.h"
#include "tests/app/SceneRunTest.h"

namespace nb {
namespace {

using Json = nlohmann::json;

// Each test names the objects it wants dumped, steps the app and reads their entries. A name maps
// to an array: several objects can share it, and a destroyed one leaves it empty.
class PrototypeScenes : public test::SceneRunTest {
protected:
    // Takes one entry, not the array kept under a name, so callers pick an element first.
    static Vec3 position(const Json& entry) {
        return {entry["position"][0].get<float>(), entry["position"][1].get<float>(),
                entry["position"][2].get<float>()};
    }
    static void frames(GameApp& app, int n) {
        for (int i = 0; i < n; ++i) app.step();
    }
};

TEST_F(PrototypeScenes, TheRunnerBreaksEveryBoxAndThrowsItsRiderOnThePress) {
    // The first tap starts the run; the press at frame 480 throws the carried figure.
    GameApp app(options("scenes/runner.json", "10 tap 195 400\n480 tap 195 400\n",
                        {"Runner", "Rider", "Box12", "Box7", "Box20"}));
    app.boot();
    // Stops one frame short of the scripted tap at frame 10.
    frames(app, 9);
    Json o = objects(app);
    EXPECT_EQ(o["Runner"][0]["animator"]["state"], "Idle") << "no run before the first tap";
    ASSERT_EQ(o["Box12"].size(), 1u);
    EXPECT_EQ(o["Box12"][0]["components"]["BOX_Controller"]["m_MaxValue"], 12);

    frames(app, 470);  // frame 479: carried still, the first two boxes broken
    o = objects(app);
    // An empty array is how a broken box reads, since its object is gone from the scene.
    EXPECT_EQ(o["Box12"].size(), 0u);
    EXPECT_EQ(o["Box7"].size(), 0u);
    // The path shows the parent: a child of the runner here, at the root of the scene once thrown.
    EXPECT_EQ(o["Rider"][0]["path"], "Runner/Rider");
    EXPECT_TRUE(o["Runner"][0]["components"]["PlayerController"]["isHammerActivated"].get<bool>());

    // Two frames lead to 481, just past the press at 480, so the throw is caught before the rider
    // can land.
    frames(app, 2);  // the press
    o = objects(app);
    EXPECT_EQ(o["Rider"][0]["path"], "Rider") << "let go";
    EXPECT_TRUE(o["Rider"][0]["animator"]["parameters"]["IsThrow"].get<bool>());
    EXPECT_TRUE(o["Rider"][0]["components"].contains("Rigidbody"));

    // About 3.7 s at 60 frames a second, enough for the flight, the landing and the third box.
    frames(app, 220);
    o = objects(app);
    EXPECT_EQ(o["Box20"].size(), 0u) << "20 takes four hammer blows";
    const Json& rider = o["Rider"][0];
    EXPECT_NEAR(position(rider).y, 0.f, 0.05f) << "landed on its feet";
    EXPECT_FALSE(rider["animator"]["parameters"]["IsThrow"].get<bool>());
    EXPECT_TRUE(rider["animator"]["parameters"]["IsIdleStanding"].get<bool>());
    EXPECT_EQ(rider["animator"]["state"], "Standing");
    EXPECT_NEAR(rider["eulerAngles"][1].get<float>(), 0.f, 0.5f) << "upright again";
    EXPECT_TRUE(app.log().contains("myCollider Hammer"));
    EXPECT_EQ(app.engine().contentErrorCount(), 0u);
}

TEST_F(PrototypeScenes, BodiesBounceToTheirShapedHeightsMarblesShuttleAndATapLaunches) {
    // Where the tap-launched cube is on screen, as a script position (top-left origin).
    Vec2 tapAt;
    {
        // The probe only measures. The tap's coordinates must be in the script before the real
        // run's options are built, so a first app boots the scene, projects the cube and is gone
        // at the end of the block.
        GameApp probe(options("scenes/bodies.json", "", {}));
        probe.boot();
        const Vec3 s = Camera::main()->worldToScreenPoint(probe.engine().find("Tap me")->transform().position());
        // The camera counts y from the bottom and scripts count from the top: on a screen 844
        // high, a point 200 from the bottom is written as 644.
        tapAt = {s.x, float(Screen::height()) - s.y};
    }
    GameApp app(options("scenes/bodies.json",
                        "300 tap " + std::to_string(int(tapAt.x)) + " " + std::to_string(int(tapAt.y)) + "\n",
                        {"Bouncer4", "Bouncer6", "Bouncer8", "Shaped", "Shuttle1", "Shuttle2", "Shuttle3", "Tap me"}));
    app.boot();
    const char* bouncers[] = {"Bouncer4", "Bouncer6", "Bouncer8"};
    const float speeds[] = {4.f, 6.f, 8.f};
    float top[3] = {0, 0, 0};
    std::vector<float> shapedY;
    std::vector<int> turns(3, 0);
    std::vector<float> lastSpeed(3, 0.f);
    float tapTop = 0.f;
    // Shuttle2 is authored with -2: pushed back with 2 until its first contact, then on with 5.
    int firstTurn = 0;
    // The second marble's z after the first frame and in the last frame before its speed changed.
    float backStart = 0.f, backEnd = 0.f;
    for (int frame = 1; frame <= 600; ++frame) {
        app.step();
        Json o = objects(app);
        // The first second is left out, so the height a ball starts from is not taken for the top
        // of a bounce.
        if (frame > 60)
            for (int i = 0; i < 3; ++i) top[i] = std::max(top[i], position(o[bouncers[i]][0]).y);
        shapedY.push_back(position(o["Shaped"][0]).y);
        for (size_t m = 0; m < 3; ++m) {
            const Json& marble = o["Shuttle" + std::to_string(m + 1)][0];
            const float s = marble["components"]["MarbleScript"]["moveSpeed"];
            // A changed moveSpeed counts as one turn. Frame 1 has no earlier sample, only the
            // initial 0, so it must not count.
            if (frame > 1 && s != lastSpeed[m]) ++turns[m];
            lastSpeed[m] = s;
            const float z = position(marble).z;
            // A marble touching the near wall has its centre at 4.65 + 0.3 = 4.95, so 4.6 leaves
            // some slack and still catches one that went through.
            ASSERT_GT(z, 4.6f) << "between the walls";
            ASSERT_LT(z, 10.4f);
            if (m == 1) {
                if (frame == 1) backStart = z;
                // The first value other than the authored -2 marks the contact, and it must be 5
                // at once.
                if (firstTurn == 0 && s != -2.f) {
                    firstTurn = frame;
                    EXPECT_EQ(s, 5.f);
                }
                // Overwritten in each frame until the turn, so it ends up as the last z of the
                // authored push.
                if (firstTurn == 0) backEnd = z;
            }
        }
        const float y = position(o["Tap me"][0]).y;
        if (frame < 300) {
            ASSERT_NEAR(y, 1.8f, 1e-3f) << "floats until tapped";
        }
        tapTop = std::max(tapTop, y);
    }
    for (int i = 0; i < 3; ++i) {
        // A take-off speed of speed / 1 kg under the balls' own 9.8: v^2 / 2g above the floor (radius 0.4).
        const float expected = 0.4f + speeds[i] * speeds[i] / (2.f * 9.8f);
        // That makes about 1.22, 2.24 and 3.67 for the three speeds, each with 12 percent of
        // slack.
        EXPECT_NEAR(top[i], expected, 0.12f * expected) << bouncers[i];
    }
    // The shaped ball falls at 2.5 g and rises at 2 g: from 4 it lands in about 0.54 s (not 0.86 s) and,
    // with a bounce of 0.8, climbs to 0.4 + 0.64 * 3.6 * 2.5 / 2 (plain gravity would give 2.7).
    int landed = 0;
    while (landed < int(shapedY.size()) && shapedY[size_t(landed)] > 0.45f) ++landed;
    // Falling 3.6 at 24.5 m/s^2 takes sqrt(7.2 / 24.5), about 0.54 s or 32 frames. A ball that
    // never lands leaves the index at 600, which reads as 10 s and fails.
    EXPECT_NEAR(landed / 60.0, 0.54, 0.06);
    // The climb takes about as long as the fall, so 60 frames from the landing hold the top of the
    // first bounce; later bounces are lower.
    float apex = 0.f;
    for (size_t i = size_t(landed); i < size_t(landed) + 60 && i < shapedY.size(); ++i)
        apex = std::max(apex, shapedY[i]);
    EXPECT_NEAR(apex, 3.28f, 0.3f);
    for (size_t m = 0; m < 3; ++m) EXPECT_GE(turns[m], 4) << "marble " << m << " shuttles";
    // From z 6 to the near wall's face (4.65, radius 0.3) at 2 m/s^2: about a second.
    EXPECT_NEAR(firstTurn / 60.0, 1.0, 0.15) << "its authored push lasts until it meets the near wall";
    // The marble's centre stops at 4.95, the wall's face plus its radius, which is 1.05 from its
    // start.
    EXPECT_NEAR(backStart - backEnd, 6.f - 4.95f, 0.05f);
    EXPECT_GT(tapTop, 4.f) << "launched by the tap";
    Json o = objects(app);
    // The run ends five seconds after the tap, time enough to climb, fall and come to rest.
    EXPECT_NEAR(position(o["Tap me"][0]).y, 0.45f, 0.05f) << "and back on the floor";
}

TEST_F(PrototypeScenes, ShotsKnockTheAngryOpponentsWhileTheRoundsAreCounted) {
    std::string script;
    // Seven shots, at frames 30, 70 and so on up to 270, leaving 150 frames for the last one to
    // arrive.
    for (int f = 30; f <= 270; f += 40) script += std::to_string(f) + " tap 195 400\n";
    std::vector<std::string> names = {"PlayerBall", "Centre"};
    for (int i = 1; i <= 3; ++i) {
        names.push_back("OpponentPlayerAngry_" + std::to_string(i));
        names.push_back("OpponentPlayerCalm_" + std::to_string(i));
    }
    GameApp app(options("scenes/opponents.json", script, names));
    app.boot();
    double turned = 0.0;
    // NAN stands for no earlier angle, so the first frame only stores one and adds no turn.
    float lastAngle = NAN;
    Vec3 centre{0.f};
    for (int frame = 1; frame <= 420; ++frame) {
        app.step();
        Json o = objects(app);
        centre = position(o["Centre"][0]);
        const Vec3 d = position(o["OpponentPlayerCalm_1"][0]) - centre;
        // The angle about the vertical axis, 0 along +z and growing towards +x.
        const float angle = glm::degrees(std::atan2(d.x, d.z));
        // The remainder brings each step into -180 to 180 degrees: going from 179 to -179 adds 2,
        // not -358, and the sum can pass a full round.
        if (!std::isnan(lastAngle)) turned += std::remainder(angle - lastAngle, 360.f);
        lastAngle = angle;
    }
    Json o = objects(app);
    const double seconds = app.dumpState()["gameTime"].get<double>();
    // Measured against the game's own clock: 420 frames are about 7 s, so 420 degrees or 1.17
    // rounds, with 0.01 of a round (3.6 degrees) allowed.
    EXPECT_NEAR(turned / 360.0, 60.0 * seconds / 360.0, 0.01) << "60 degrees a second";
    EXPECT_GT(turned / 360.0, 1.0) << "more than a full round";
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(o["OpponentPlayerAngry_" + std::to_string(i)].size(), 0u) << "angry " << i << " knocked";
        const Json& calm = o["OpponentPlayerCalm_" + std::to_string(i)];
        ASSERT_EQ(calm.size(), 1u) << "calm ones are never removed";
        EXPECT_NEAR(glm::length(position(calm[0]) - centre), 2.f, 0.01f);
    }
    int freed = 0;
    // A ball counts only when its list of constraints is exactly this one entry; one with more
    // still frozen adds 0.
    for (auto& ball : o["PlayerBall"])
        freed += ball["components"]["Rigidbody"]["constraints"] == Json::array({"FreezeRotationZ"});
    EXPECT_GE(freed, 3) << "every ball that bumped an opponent keeps only its Z rotation frozen";
}

TEST_F(PrototypeScenes, TheArcIsPreviewedAndTheShotLandsWhereItEnds) {
    GameApp app(options("scenes/launch.json", "20 tap 195 400\n", {"Arc", "VerticalArc", "Projectile"}));
    app.boot();
    // The arcs are read long before the tap at frame 20, so they are a true preview and not drawn
    // from the shot.
    frames(app, 1);
    Json o = objects(app);
    const Json arc = o["Arc"][0]["components"]["LineRenderer"]["positions"];
    const Json vertical = o["VerticalArc"][0]["components"]["LineRenderer"]["positions"];
    ASSERT_EQ(arc.size(), 11u);
    ASSERT_EQ(vertical.size(), 11u);
    EXPECT_NEAR(arc[5][1].get<float>(), 2.55f, 0.01f) << "peak half-way";
    // The last point repeats the one before it, so the drawn end is at index 9.
    EXPECT_EQ(vertical[10], vertical[9]);
    const Vec3 arcOrigin = position(o["Arc"][0]);
    // The line's points are relative to its object, so the object's position is added to get the
    // end in the world.
    const Vec3 arcEnd = arcOrigin + Vec3(arc[10][0].get<float>(), arc[10][1].get<float>(), arc[10][2].get<float>());
    const Vec3 verticalOrigin = position(o["VerticalArc"][0]);
    const float verticalRange = vertical[9][2].get<float>() / 0.9f;  // the drawn arc stops at 0.9 of it

    // NAN marks a shot that has not landed yet, which also lets the first landing be told from
    // later contacts.
    Vec3 landing[2] = {Vec3(NAN), Vec3(NAN)};
    bool flying[2] = {false, false};
    for (int frame = 2; frame <= 200; ++frame) {
        app.step();
        const Json o = objects(app);
        for (auto& shot : o["Projectile"]) {
            const Vec3 p = position(shot);
            // The cannons stand on either side of x = 0, so the sign of x tells whose shot it is.
            const int which = p.x < 0.f ? 0 : 1;
            // A shot must first rise above 1 before a low height counts as its landing; otherwise
            // one still leaving the cannon could be taken for landed.
            if (p.y > 1.f) flying[which] = true;
            if (flying[which] && std::isnan(landing[which].x) && p.y <= 0.26f) landing[which] = p;
        }
    }
    ASSERT_FALSE(std::isnan(landing[0].x)) << "the first cannon's shot landed";
    EXPECT_NEAR(landing[0].z, arcEnd.z, 0.3f) << "where the arc ends";
    EXPECT_NEAR(landing[0].x, arcEnd.x, 0.05f);
    ASSERT_FALSE(std::isnan(landing[1].x));
    EXPECT_NEAR(landing[1].z - verticalOrigin.z, verticalRange, 0.3f);
    // This ends at frame 400; a shot pressed at frame 20 is due to go 300 frames later, at about
    // 320.
    frames(app, 200);
    EXPECT_EQ(objects(app)["Projectile"].size(), 0u) << "shots go five seconds after their press";
}

}  // namespace
}  // namespace nb
