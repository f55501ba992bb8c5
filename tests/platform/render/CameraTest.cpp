/*
 * Checks that the camera's projection to screen pixels, its inverse and its picking rays agree
 * with one another, and how the main camera is chosen. The fixture places a tilted camera over a
 * 390 by 844 screen, so a swapped axis or a forgotten rotation shows up in the numbers. Screen
 * size is global state that the projection follows, which is why the test that changes it puts it
 * back.
 */
#include <cmath>
#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/core/Screen.h"
#include "platform/render/Camera.h"

namespace nb {
namespace {

class CameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        Screen::set(390, 844);
        GameObject* go = engine.createObject("cam");
        go->tag = "MainCamera";
        cam = go->addComponent<Camera>();
        cam->fieldOfView = 60.f;
        go->transform().setPosition({1.f, 6.f, -9.f});
        go->transform().setEulerAngles({25.f, 10.f, 0.f});  // looking down and a little right
    }
    Engine engine;
    Camera* cam = nullptr;
};

TEST_F(CameraTest, CentreOfTheViewIsTheMiddleOfTheScreenAtItsDepth) {
    const Transform& t = cam->transform();
    // The z of a screen point is the depth in world units along the view, so 7 units forward comes
    // back as z = 7 at pixel (195, 422), half of each screen side.
    const Vec3 s = cam->worldToScreenPoint(t.position() + t.forward() * 7.f);
    EXPECT_NEAR(s.x, 195.f, 1e-3f);
    EXPECT_NEAR(s.y, 422.f, 1e-3f);
    EXPECT_NEAR(s.z, 7.f, 1e-4f);
}

TEST_F(CameraTest, ScreenOriginIsBottomLeftAndYGoesUp) {
    const Transform& t = cam->transform();
    const Vec3 p = t.position() + t.forward() * 5.f;
    const Vec3 up = cam->worldToScreenPoint(p + t.up());
    const Vec3 right = cam->worldToScreenPoint(p + t.right());
    EXPECT_GT(up.y, 422.f);
    EXPECT_NEAR(up.x, 195.f, 1e-3f);
    EXPECT_GT(right.x, 195.f);
    // The top edge of the view at depth d is d * tan(fov / 2) above the centre.
    const Vec3 top = cam->worldToScreenPoint(p + t.up() * (5.f * std::tan(glm::radians(30.f))));
    EXPECT_NEAR(top.y, 844.f, 1e-2f);
}

TEST_F(CameraTest, WorldToScreenAndBackRoundTrip) {
    const Vec3 points[] = {{0, 0, 0}, {1, 6, 0}, {-3, 2, 5}, {4, -1, 12}, {0.5f, 0.25f, 40}, {-8, 3, 3}};
    for (Vec3 p : points) {
        const Vec3 s = cam->worldToScreenPoint(p);
        ASSERT_GT(s.z, 0.f) << "point in front of the camera";
        const Vec3 back = cam->screenToWorldPoint(s);
        // The tolerance grows with depth, because the same rounding error in pixels covers more
        // world space further away; at z = 40 it is 0.04.
        EXPECT_NEAR(glm::distance(back, p), 0.f, 1e-3f * std::max(1.f, s.z)) << p.x << "," << p.y << "," << p.z;
    }
    const Vec3 pixels[] = {{0, 0, 1}, {390, 844, 2}, {100, 700, 15}, {195, 422, 0.5f}};
    for (Vec3 s : pixels) {
        const Vec3 again = cam->worldToScreenPoint(cam->screenToWorldPoint(s));
        EXPECT_NEAR(again.x, s.x, 1e-2f);
        EXPECT_NEAR(again.y, s.y, 1e-2f);
        EXPECT_NEAR(again.z, s.z, 1e-4f);
    }
}

TEST_F(CameraTest, RayThroughAPixelHitsThePointThatProjectsThere) {
    // A point on the ground plane y = 0; the ray through its pixel must cross the ground there.
    const Vec3 ground{2.f, 0.f, 4.f};
    const Vec3 s = cam->worldToScreenPoint(ground);
    const Ray ray = cam->screenPointToRay({s.x, s.y});
    EXPECT_NEAR(glm::length(ray.direction), 1.f, 1e-5f);
    EXPECT_NEAR(cam->worldToScreenPoint(ray.origin).z, cam->nearClipPlane, 1e-4f) << "starts on the near plane";
    ASSERT_LT(ray.direction.y, 0.f);
    // Solves origin.y + d * direction.y = 0 for the ground; the assertion before it rules out a
    // level or upward direction.
    const float d = -ray.origin.y / ray.direction.y;
    EXPECT_NEAR(glm::distance(ray.at(d), ground), 0.f, 1e-3f);
}

TEST_F(CameraTest, AspectFollowsTheScreen) {
    Screen::set(844, 390);
    const Transform& t = cam->transform();
    // The sideways offset equals half the view's height at depth 5, which is 195 of the 390
    // pixels, so x lands at 422 + 195 = 617 of 844.
    const Vec3 p = t.position() + t.forward() * 5.f + t.right() * (5.f * std::tan(glm::radians(30.f)));
    EXPECT_NEAR(cam->worldToScreenPoint(p).x, 422.f + 195.f, 1e-2f) << "horizontal extent scales with the aspect";
    Screen::set(390, 844);
}

TEST(CameraMain, PrefersTheMainCameraTagThenTheFirstLiveOne) {
    Engine engine;
    EXPECT_EQ(Camera::main(), nullptr);
    auto* a = engine.createObject("a")->addComponent<Camera>();
    GameObject* bObj = engine.createObject("b");
    auto* b = bObj->addComponent<Camera>();
    EXPECT_EQ(Camera::main(), a);
    bObj->tag = "MainCamera";
    EXPECT_EQ(Camera::main(), b);
    // A tagged camera on an inactive object no longer counts, so the untagged one is chosen again;
    // disabling that component too leaves null.
    bObj->setActive(false);
    EXPECT_EQ(Camera::main(), a);
    a->setEnabled(false);
    EXPECT_EQ(Camera::main(), nullptr);
}

}  // namespace
}  // namespace nb
