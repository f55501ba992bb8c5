// The projectile launcher.
#include <gtest/gtest.h>

#include "platform/physics/Rigidbody.h"
#include "prototypes/ProjectileLauncher.h"
#include "tests/prototypes/PrototypeScene.h"

namespace nb {
namespace {

// Checks that a tap makes a launcher fire one copy of its template projectile, push it once and
// remove it five seconds later. The constructor builds a launcher turned towards +x and a 2 kg
// shot, with gravity off so that the push alone sets the speed. A test calls start() once and
// press() for each tap, steps frames of 0.02 s and counts the objects named Shot.
class LauncherTest : public ::testing::Test, public test::PrototypeScene {
protected:
    LauncherTest() {
        physics.setGravity({0.f, 0.f, 0.f});
        projectile = engine.createTemplateObject("Shot");
        projectile->transform().setEulerAngles({0.f, 0.f, 45.f});
        projectile->addComponent<SphereCollider>()->setRadius(0.2f);
        projectile->addComponent<Rigidbody>()->setMass(2.f);
        GameObject* o = object("Launcher", {0.f, 1.f, 0.f});
        o->transform().setEulerAngles({0.f, 90.f, 0.f});  // facing +x
        launcher = o->addComponent<ProjectileLauncher>();
        launcher->projectile = projectile;
        launcher->force = 100.f;
    }
    // The template is named Shot too, so a count of 1 after one press relies on forEachObject
    // leaving templates out.
    int shots() {
        int n = 0;
        engine.forEachObject([&](GameObject& o) { n += o.name == "Shot"; });
        return n;
    }
    void press() {
        input.queue().queueTap(10.f, 10.f);
        frames(1, 0.02);
    }
    GameObject* projectile = nullptr;
    ProjectileLauncher* launcher = nullptr;
};

TEST_F(LauncherTest, EveryPressFiresACopyAheadThatGoesFiveSecondsAfterItsOwnPress) {
    start();
    press();  // frame 1
    ASSERT_EQ(shots(), 1);
    GameObject* first = engine.find("Shot");
    EXPECT_NEAR(glm::length(first->transform().position() - Vec3(1.f, 1.f, 0.f)), 0.f, 1e-4f);
    EXPECT_LT(math::angle(first->transform().rotation(), projectile->transform().rotation()), 0.01f);
    frames(1, 0.02);  // the release fires nothing; the step pushes: 100 N for 0.02 s on 2 kg
    EXPECT_EQ(shots(), 1);
    EXPECT_NEAR(first->getComponent<Rigidbody>()->velocity().x, 1.f, 1e-3f);
    // A push repeated in each of these ten steps would have brought the speed to 11.
    frames(10, 0.02);
    EXPECT_NEAR(first->getComponent<Rigidbody>()->velocity().x, 1.f, 1e-3f) << "pushed once";
    frames(37, 0.02);  // frame 49
    press();           // frame 50
    frames(1, 0.02);
    press();  // frame 52
    frames(1, 0.02);
    EXPECT_EQ(shots(), 3);
    // 53 frames have run so far. The shots left on frames 1, 50 and 52, so they fall due near
    // frames 251, 300 and 302. The counts are taken a little before and after those frames.
    frames(249 - 53, 0.02);
    EXPECT_EQ(shots(), 3);
    frames(4, 0.02);  // frame 253: five seconds after frame 1
    EXPECT_EQ(shots(), 2);
    frames(298 - 253, 0.02);
    EXPECT_EQ(shots(), 2);
    frames(7, 0.02);  // frame 305
    EXPECT_EQ(shots(), 0);
}

TEST_F(LauncherTest, AProjectileWithoutABodyIsAContentErrorAndStillGoes) {
    GameObject* plain = engine.createTemplateObject("Shot");
    launcher->projectile = plain;
    start();
    press();
    EXPECT_EQ(engine.contentErrorCount(), 1u);
    EXPECT_EQ(shots(), 1);
    frames(int(5.0 / 0.02) + 2, 0.02);
    EXPECT_EQ(shots(), 0);
}

}  // namespace
}  // namespace nb
