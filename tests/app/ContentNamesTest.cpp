#include <gtest/gtest.h>
#include <string_view>

#include "app/GameHooks.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/Reflect.h"
#include "platform/core/TypeInfo.h"

namespace nb {
namespace {

// Content (scenes, templates, button bindings, delayed calls) names the game's classes, fields and
// methods by these names, whatever the C++ names are. Shipped content does not use every one of them,
// so the content check alone would not notice one going missing.
TEST(ContentNames, EveryGameClassFieldAndMethodIsRegisteredUnderItsContentName) {
    registerAllComponents();
    const ComponentRegistry& r = ComponentRegistry::instance();
    struct Name {
        std::string_view type, field, method;
    };
    const Name names[] = {
        {"Player", "m_LevelsObjects", "retryGame"},
        {"Player", "m_Material_1", "LevelCompleteCall"},
        {"Player", "m_Material_6_Color", "levelComplete"},
        {"Player", "m_LevelCompleteFx3", "destroyGame"},
        {"Player", "m_InGameLevelProgressBarImage", "saveGameDate"},
        {"KV_PD_PlayerController", "_NumberBallText", "resetTime"},
        {"KV_PD_PlayerController", "_CameraFollow", ""},
        {"KV_PD_PlayerController", "m_PlayerCameraBack", ""},
        {"GuardScript", "m_Detach", ""},
        {"GuardScript", "_NumberBallText", ""},
        {"GuardRotator", "m_Speed", ""},
        {"LeftRightMove", "speed", ""},
        {"EscaObstacleRotator", "", ""},
        {"InfiniteRotate", "", ""},
        {"Step_Obstacle_1", "m_Steps", ""},
        {"RowRotater", "", ""},
        {"VerticalAngleRotator", "", ""},
        {"FrontObjectMover", "", ""},
        {"ActivateAndDeactivateObstacle", "", ""},
        {"CameraFollow", "m_SecondObjectToFollow", ""},
        {"CameraFollow", "objectToFollow", ""},
        {"SoundManager", "m_Sound", "toggleSound"},
        {"FloatingText", "m_textTypeListArray", "DisableAll"},
        {"TimeManager", "slowdownFactor", "ExitSlowMotion"},
    };
    for (const Name& n : names) {
        const TypeInfo* t = r.find(n.type);
        ASSERT_NE(t, nullptr) << n.type;
        if (!n.field.empty()) {
            EXPECT_NE(t->field(n.field), nullptr) << n.type << "." << n.field;
        }
        if (!n.method.empty()) {
            EXPECT_NE(t->method(n.method), nullptr) << n.type << "." << n.method;
        }
    }
}

}  // namespace
}  // namespace nb
