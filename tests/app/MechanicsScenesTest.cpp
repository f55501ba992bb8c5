// The laser, dressing and shaft demo scenes played headless from input scripts, checked through the
// state dump's object entries (--dump-object) sampled as they play.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <set>

#include "app/GameApp.h"
#include "platform/core/Engine.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Screen.h"
#include "platform/render/Camera.h"
#include "tests/app/SceneRunTest.h"

namespace nb {
namespace {

using Json = nlohmann::json;

// Plays three demo scenes by writing timed touches as text lines, stepping the app one frame at a
// time and reading object state back as JSON. The order is the same in each test: build the
// script, construct the app from options(), boot it, then step and sample. A dump shows only the
// moment at which it is taken, so what is seen in passing, such as a floating figure or a blink,
// is gathered frame by frame. A touch that must hit an object in the world gets its screen
// position from a separate run beforehand.
class MechanicsScenes : public test::SceneRunTest {
protected:
    static Vec3 vec(const Json& v) { return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()}; }
    // Where a world point is on screen, as a script position (top-left origin).
    static Vec2 onScreen(Vec3 p) {
        // The projected y counts up from the bottom edge, while scripts count down from the top:
        // on a screen 844 high, 144 becomes 700. An app must be booted first, as the main camera
        // is dereferenced here.
        const Vec3 s = Camera::main()->worldToScreenPoint(p);
        return {s.x, float(Screen::height()) - s.y};
    }
};

TEST_F(MechanicsScenes, LaserShotsTakeTheTargetsHealthDownToItsExplosionWithFiguresAndPooledSounds) {
    std::string script;
    // Nineteen taps at one point, from frame 20 to 380; the loop below ends once the target goes
    // inactive, so the later ones may go unplayed.
    for (int f = 20; f < 400; f += 20) script += std::to_string(f) + " tap 195 400\n";
    GameApp app(
        options("scenes/laser.json", script, {"Target", "Barrel", "Clip", "ExplosionEffect", "Shooter", "Label"}));
    app.boot();
    float health = 12000.f;
    int drops = 0, busySounds = 0, maxPool = 0;
    bool exploded = false, effectSeen = false;
    std::set<std::string> damage, critical;
    Vec3 barrelStart = vec(objects(app)["Barrel"][0]["position"]);
    for (int frame = 1; frame <= 400 && !exploded; ++frame) {
        app.step();
        Json o = objects(app);
        const Json& target = o["Target"][0];
        const float now = target["components"]["Health"]["currentHealth"];
        // Counts frames in which health fell, not hits: two hits between samples give one drop.
        if (now < health) ++drops;
        health = now;
        maxPool = std::max(maxPool, int(o["Clip"].size()));
        // Adds up over frames, so one sound active for ten frames adds ten; the final check asks
        // only for one or more.
        for (auto& c : o["Clip"]) busySounds += c["active"].get<bool>();
        effectSeen = effectSeen || !o["ExplosionEffect"].empty();
        // The figures showing now, under the pool of their style ("<style>Parent").
        for (auto& l : o["Label"]) {
            if (!l["active"].get<bool>()) continue;
            const std::string path = l["path"], text = l["components"]["Text"]["text"];
            // The set keeps distinct texts, so a figure shown for many frames counts once and the
            // later check for two needs two different numbers.
            if (path.find("/DamageParent/") != std::string::npos) damage.insert(text);
            if (path.find("/FailedParent/") != std::string::npos) critical.insert(text);
        }
        exploded = !target["active"].get<bool>();
        if (exploded) {
            EXPECT_TRUE(target["components"]["Health"]["dead"].get<bool>());
            EXPECT_LE(health, 0.f);
        }
    }
    ASSERT_TRUE(exploded) << "after " << drops << " hits";
    EXPECT_GE(drops, 2) << "health went down shot by shot";
    EXPECT_GE(damage.size(), 2u) << "damage figures floated up";
    // Digits only: 350 passes, while a sign, a decimal point or a letter is found by the search
    // and fails.
    for (const std::string& d : damage) EXPECT_EQ(d.find_first_not_of("0123456789"), std::string::npos) << d;
    for (const std::string& c : critical) EXPECT_EQ(c, "10000");
    EXPECT_TRUE(effectSeen) << "the explosion effect was placed";
    EXPECT_GE(busySounds, 1) << "sounds played on pooled players";
    EXPECT_GE(maxPool, 2);
    // The loop stopped on the frame of the explosion; half a second more lets the barrel travel
    // before its distance is measured.
    for (int i = 0; i < 30; ++i) app.step();
    Json o = objects(app);
    for (auto& c : o["Clip"]) EXPECT_EQ(c["path"], "AudioManager/Clip");
    EXPECT_GT(glm::distance(vec(o["Barrel"][0]["position"]), barrelStart), 0.5f) << "the blast pushed the barrel";
    EXPECT_EQ(vec(o["Shooter"][0]["position"]).z, 0.f) << "beyond the blast's reach";
    EXPECT_EQ(app.engine().contentErrorCount(), 0u);
}

// The taps are 20 frames apart and the first dump comes 20 frames after the last, so objects
// removed at the end of a frame are gone from it. The heights follow from the layout: 844 - (120 +
// 24) = 700 and 844 - (50 + 24) = 770.
TEST_F(MechanicsScenes, ButtonsDressTheAvatarSwapHairAndFaceAndTheFaceBlinksOnItsTimer) {
    // Button centres (390 x 844, bottom row at 120 + 24 from the bottom, the next at 50 + 24).
    GameApp app(options("scenes/dressing.json", "20 tap 71 700\n40 tap 319 700\n60 tap 133 770\n80 tap 257 770\n",
                        {"Shirt", "Pants", "Hair", "HairLong", "Face", "FaceBigEyes", "Armature"}));
    app.boot();
    for (int frame = 1; frame <= 100; ++frame) app.step();
    Json o = objects(app);
    // The shirt and the pants: moved under the avatar, one renderer each, bound to the avatar's bones.
    for (const char* part : {"Shirt", "Pants"}) {
        SCOPED_TRACE(part);
        ASSERT_EQ(o[part].size(), 2u) << "the part and its one remade renderer; its skeleton is gone";
        EXPECT_EQ(o[part][0]["path"], std::string("Avatar/") + part);
        const Json& r = o[part][1]["components"]["SkinnedMeshRenderer"];
        EXPECT_EQ(o[part][1]["path"], std::string("Avatar/") + part + "/" + part);
        // An empty bone list would pass the loop below without a single check.
        ASSERT_FALSE(r["bones"].empty());
        for (auto& b : r["bones"]) EXPECT_TRUE(b.is_string()) << "every bone found: " << b;
    }
    // Their own skeletons went at the end of the frame: the bones named are the avatar's, the only
    // skeleton left beside the jacket's, which nobody wore.
    ASSERT_EQ(o["Armature"].size(), 2u);
    EXPECT_EQ(o["Armature"][0]["path"], "Avatar/Armature");
    EXPECT_EQ(o["Armature"][1]["path"], "Jacket/Armature");
    // Hair and face swapped under the head, one of each.
    ASSERT_EQ(o["Hair"].size(), 1u);
    EXPECT_EQ(o["Hair"][0]["path"], "Avatar/Armature/Hips/Spine/Head/HairLong/Hair");
    ASSERT_EQ(o["Face"].size(), 1u);
    EXPECT_EQ(o["Face"][0]["path"], "Avatar/Armature/Hips/Spine/Head/FaceBigEyes/Face");

    // The new face blinks by itself on its timer (drawn from 1.5 to 2 s).
    int blinks = 0;
    bool wasClosed = false;
    for (int frame = 0; frame < 360; ++frame) {
        app.step();
        const Json face = objects(app)["Face"][0]["components"];
        const bool closed = face["BlinkController"]["blinkProgress"].get<float>() > 99.f;
        // Counts only the change from open to closed: open, closed, closed, open, closed gives two
        // blinks, however long the eyes stay shut.
        blinks += closed && !wasClosed;
        wasClosed = closed;
    }
    // At 2 s apart about three blinks fit in, at 1.5 s about four; the lower bound allows for how
    // far into its wait the face is when counting starts.
    EXPECT_GE(blinks, 2) << "in 6 s";
    EXPECT_LE(blinks, 4);
    EXPECT_GE(objects(app)["Face"][0]["components"]["BlinkController"]["blinkCount"].get<int>(), 2);
    EXPECT_EQ(app.engine().contentErrorCount(), 0u);
}

TEST_F(MechanicsScenes, AHeldScreenPushesTheShaftsToTheirPointsPartsShuffleAndTheBaseTiltsWithinItsBand) {
    Vec2 base;
    {
        GameApp probe(options("scenes/shaft.json", "", {}));
        probe.boot();
        base = onScreen(probe.engine().find("Base")->transform().position() + Vec3(0.f, 0.2f, 0.f));
    }
    std::string script = "10 tap 195 160\n40 press 195 160\n200 release 195 160\n";
    const int bx = int(base.x), by = int(base.y);
    script += "230 press " + std::to_string(bx) + " " + std::to_string(by) + "\n";
    for (int f = 231; f <= 331; ++f)  // right and down, far past the band
        script += std::to_string(f) + " move " + std::to_string(bx + (f - 230) * 6) + " " +
                  std::to_string(by + (f - 230) * 3) + "\n";
    script += "332 release " + std::to_string(bx + 606) + " " + std::to_string(by + 303) + "\n";
    GameApp app(options("scenes/shaft.json", script, {"LH_Part_1_Mesh", "RH_Part_1_Mesh", "Slices", "Base"}));
    app.boot();
    std::vector<bool> phases;
    float maxTilt = 0.f;
    bool tilted = false;
    Vec3 lastDragged(0.f);
    float movedAfterRelease = 0.f;
    for (int frame = 1; frame <= 360; ++frame) {
        app.step();
        Json o = objects(app);
        phases.push_back(o["Slices"][0]["components"]["PlayerMeshDynamic"]["left"].get<bool>());
        if (frame == 199) {
            EXPECT_NEAR(glm::distance(vec(o["LH_Part_1_Mesh"][0]["position"]), Vec3(0.986f, -0.417f, 4.4f)), 0.f,
                        0.01f);
            EXPECT_NEAR(glm::distance(vec(o["RH_Part_1_Mesh"][0]["position"]), Vec3(-0.014f, -0.423f, 4.4f)), 0.f,
                        0.01f);
        }
        if (frame == 229) {
            EXPECT_NEAR(vec(o["LH_Part_1_Mesh"][0]["position"]).z, 0.6f + 3.8f * std::exp(-1.5f), 0.6f)
                << "on its way back once let go";
        }
        if (frame == 330) {
            EXPECT_NEAR(glm::distance(vec(o["LH_Part_1_Mesh"][0]["position"]), Vec3(0.986f, -0.417f, 4.4f)), 0.f, 0.3f)
                << "pushed again by the hold of the drag";
        }
        const Vec3 e = vec(o["Base"][0]["eulerAngles"]);
        auto signedAngle = [](float a) { return a > 180.f ? a - 360.f : a; };
        // Between drag events a drag can carry the base up to one event's turn past the band.
        maxTilt = std::max({maxTilt, std::abs(signedAngle(e.x)), std::abs(signedAngle(e.y))});
        tilted = tilted || std::abs(signedAngle(e.y)) > 20.f;
        if (frame == 331) {
            lastDragged = e;
            // The script's last drag event carries the base past the band...
            EXPECT_GT(std::max(std::abs(signedAngle(e.x)), std::abs(signedAngle(e.y))), 40.f);
        }
        // ...and letting go leaves it there: only a drag event snaps it back.
        if (frame > 331) movedAfterRelease = std::max(movedAfterRelease, glm::distance(e, lastDragged));
    }
    EXPECT_TRUE(tilted);
    EXPECT_LT(movedAfterRelease, 1e-3f) << "the base kept its tilt once let go";
    EXPECT_LT(maxTilt, 40.f + 2.f * 6.f * 0.1f * 2.f + 0.01f);
    int flips = 0;
    for (size_t i = 1; i < phases.size(); ++i) flips += phases[i] != phases[i - 1];
    EXPECT_GE(flips, 5) << "a phase a second";
    EXPECT_LE(flips, 6);
    EXPECT_EQ(app.engine().contentErrorCount(), 0u);
}

}  // namespace
}  // namespace nb
