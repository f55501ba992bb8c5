// Level-end speeds, the destroy effect and its announcer, and the registered names of the new pieces.

#include <array>
#include <gtest/gtest.h>
#include <string>

#include "app/GameHooks.h"
#include "pieces/DestroyEffectPlayer.h"
#include "pieces/DestructionAnnouncer.h"
#include "pieces/LevelEndSpeeds.h"
#include "pieces/Markers.h"
#include "platform/anim/Animator.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/Reflect.h"
#include "platform/core/TypeInfo.h"
#include "platform/render/ParticleSystem.h"
#include "tests/pieces/PieceRig.h"

namespace nb {
namespace {

TEST(LevelEndGroups, FirstMarkFoundInOrderCaseSensitive) {
    // The marks Up_1 to Up_4 are searched anywhere in the name, and the group is the number less
    // one. They are tried in number order, not by position, so "Up_4Up_1" gives 0. "Up_12"
    // contains "Up_1" and gives 0 as well. A name with no mark gives -1.
    const struct {
        const char* name;
        int group;
    } cases[] = {{"Figure_Up_1", 0}, {"Up_12", 0}, {"Dancer Up_2 b", 1}, {"Up_3", 2}, {"xUp_4x", 3}, {"Up_4Up_1", 0},
                 {"up_1", -1},       {"UP_2", -1}, {"Up_5", -1},         {"Up_", -1}, {"", -1}};
    for (const auto& c : cases) EXPECT_EQ(LevelEndSpeeds::groupOf(c.name), c.group) << c.name;
}

// Builds figures whose names and animators the speed setter works on, and predicts its random
// draws from the rig's seeded generator.
class LevelEnd : public test::PieceRig {
protected:
    // A figure whose looping one-second wave plays at its "speed" parameter.
    Animator* figure(const char* name, Transform* parent, float authoredSpeed = 1.f) {
        GameObject* o = engine.createObject(name, parent);
        auto* a = o->addComponent<Animator>();
        a->parameters = {{"speed", AnimatorParameterType::Float, authoredSpeed, 0, false}};
        AnimatorState s;
        s.name = "Wave";
        s.loop = true;
        // The state plays at the rate held in this parameter, so a change of the parameter changes
        // the playback without touching the state.
        s.speedParameter = "speed";
        s.clip.curves.push_back({"", "localPosition.y", AnimationCurve::linear(0, 0, 10, 10)});
        a->states = {s};
        a->rebuild();  // definitions set after the animator woke
        return a;
    }
    // The four speeds the generator gives from here on, in order.
    std::array<float, 4> nextFourSpeeds() const {
        // Draws from a copy, so looking ahead does not advance the real generator. The forecast
        // holds only if it is taken before the frame in which the component draws, with nothing
        // else drawing in between.
        Random copy = random;
        std::array<float, 4> r{};
        for (float& v : r) v = copy.range(LevelEndSpeeds::kSlowest, LevelEndSpeeds::kFastest);
        return r;
    }
};

TEST_F(LevelEnd, EachGroupGetsItsOwnDrawnSpeedAndOthersKeepTheirs) {
    GameObject* set = object("LevelEnd", {0.f, 0.f, 0.f});
    Animator* a1 = figure("Girl_Up_1", &set->transform());
    Animator* a2 = figure("Boy_Up_2", &set->transform());
    Animator* a2b = figure("Dog_Up_2", &set->transform());
    Animator* a4 = figure("Cat_Up_4", &set->transform());
    // The lower-case mark does not match, so the authored 0.7 must survive. It differs from the
    // default of 1, which would show if the value had been reset.
    Animator* lower = figure("cat_up_3", &set->transform(), 0.7f);
    GameObject* holder = engine.createObject("Holder", &set->transform());
    Animator* deep = figure("Up_3", &holder->transform(), 0.6f);  // a grandchild: not visited
    set->addComponent<LevelEndSpeeds>();
    // Must come before the first frame: afterwards the generator has moved on and the copy would
    // predict the next four numbers.
    const auto r = nextFourSpeeds();
    frames(1);
    EXPECT_FLOAT_EQ(a1->getFloat("speed"), r[0]);
    EXPECT_FLOAT_EQ(a2->getFloat("speed"), r[1]);
    EXPECT_FLOAT_EQ(a2b->getFloat("speed"), r[1]) << "one number, one speed";
    // There is no figure of the third group, yet the fourth still gets the fourth draw. Speeds
    // belong to the group numbers and not to the children in the order they are found.
    EXPECT_FLOAT_EQ(a4->getFloat("speed"), r[3]);
    EXPECT_FLOAT_EQ(lower->getFloat("speed"), 0.7f);
    EXPECT_FLOAT_EQ(deep->getFloat("speed"), 0.6f);
    for (float v : r) {
        EXPECT_GE(v, 0.3f);
        EXPECT_LE(v, 1.f);
    }
    // The parameter drives the playback: the figures move out of step.
    const float before1 = a1->stateTime(), before2 = a2->stateTime();
    // 50 frames of 0.02 s are one second, so the time each state advances equals its speed.
    frames(50);
    EXPECT_NEAR(a1->stateTime() - before1, r[0], 1e-3f);
    EXPECT_NEAR(a2->stateTime() - before2, r[1], 1e-3f);
}

TEST_F(LevelEnd, FourDrawsAreTakenEvenWithoutChildren) {
    // The same seed as the rig's generator, advanced by four draws. If the component drew three or
    // five numbers, or none, the next values of the two generators would differ.
    Random fresh{7};
    for (int i = 0; i < 4; ++i) fresh.range(0.3f, 1.f);
    object("Empty", {0.f, 0.f, 0.f})->addComponent<LevelEndSpeeds>();
    frames(1);
    EXPECT_EQ(random.nextU32(), fresh.nextU32());
}

TEST_F(LevelEnd, AMatchedChildWithoutAnimatorIsAContentError) {
    GameObject* set = object("LevelEnd", {0.f, 0.f, 0.f});
    Animator* first = figure("A_Up_1", &set->transform());
    // The name matches the second group but the object has no animator. That must be reported
    // without costing the first figure its speed.
    engine.createObject("Statue_Up_2", &set->transform());
    set->addComponent<LevelEndSpeeds>();
    const auto r = nextFourSpeeds();
    // The second frame shows that the work is done once: a repeat would raise the error count to
    // two.
    frames(2);
    EXPECT_FLOAT_EQ(first->getFloat("speed"), r[0]);
    EXPECT_TRUE(log.contains("\"Statue_Up_2\" has no Animator"));
    EXPECT_EQ(engine.contentErrorCount(), 1u);
}

// ---- destroy effect -------------------------------------------------------------------------------------

class DestroyEffect : public test::PieceRig {
protected:
    // Starts the effect at y -5, a place no test announces, so a move to the announced place can
    // be seen. Returns null when it is asked to leave the particles out.
    ParticleSystem* effect(const char* name, bool withParticles = true) {
        GameObject* o = object(name, {0.f, -5.f, 0.f});
        ParticleSystem* ps = nullptr;
        if (withParticles) {
            ps = o->addComponent<ParticleSystem>();
            ps->loop = false;
            ps->stop(true);  // added in code, it has already started on waking
        }
        o->addComponent<DestroyEffectPlayer>();
        return ps;
    }
};

TEST_F(DestroyEffect, OneRequestPlaysExactlyOneEffectAtTheAnnouncedPlace) {
    ParticleSystem* a = effect("effect A");
    ParticleSystem* b = effect("effect B");
    frames(1);
    EXPECT_FALSE(a->isPlaying() || b->isPlaying()) << "nothing before a request";
    // The announcement goes into the director's state, shared by all players. The first one able
    // to play takes it and clears the flag, so the others find nothing.
    DestroyEffectPlayer::announce({1.f, 2.f, 3.f});
    frames(1);
    EXPECT_NE(a->isPlaying(), b->isPlaying()) << "exactly one plays";
    // Which of the two plays is left open; the test only needs the other one to have stayed silent
    // and in place.
    ParticleSystem* played = a->isPlaying() ? a : b;
    ParticleSystem* idle = a->isPlaying() ? b : a;
    EXPECT_EQ(played->transform().position(), Vec3(1.f, 2.f, 3.f));
    EXPECT_EQ(idle->transform().position(), Vec3(0.f, -5.f, 0.f));
    EXPECT_FALSE(GameDirector::state().destroyEffectRequested);
    frames(5);
    EXPECT_FALSE(idle->isPlaying()) << "the request was used up";
}

TEST_F(DestroyEffect, AnEffectWithoutParticlesLeavesTheRequestForTheNext) {
    // A player without particles must report an error and leave the flag up. If it cleared the
    // flag, the good effect would never play.
    effect("broken", false);
    ParticleSystem* good = effect("good");
    frames(1);
    DestroyEffectPlayer::announce({0.f, 1.f, 0.f});
    frames(1);
    EXPECT_TRUE(good->isPlaying());
    EXPECT_FALSE(GameDirector::state().destroyEffectRequested);
    EXPECT_EQ(engine.contentErrorCount(), 1u);
}

TEST_F(DestroyEffect, AnnouncerRaisesTheRequestOnceAfterItsDelayOrOnEntry) {
    ParticleSystem* ps = effect("effect");
    GameObject* spot = object("wall", {4.f, 0.f, 9.f});
    spot->addComponent<DestructionAnnouncer>()->delay = 0.5f;
    frames(20);  // 0.4 s
    EXPECT_FALSE(ps->isPlaying());
    // 28 frames make 0.56 s: past the delay of 0.5 s, with room for the frame in which the effect
    // picks the request up.
    frames(8);  // the call is due at 0.5 s; the effect plays on the frame after
    EXPECT_TRUE(ps->isPlaying()) << (log.lines().empty() ? "" : log.lines().back());
    EXPECT_EQ(ps->transform().position(), Vec3(4.f, 0.f, 9.f));

    GameObject* gate = object("gate", {0.f, 0.f, 20.f});
    box(gate, {2.f, 2.f, 2.f}, true);
    auto* onEntry = gate->addComponent<DestructionAnnouncer>();
    onEntry->onEnter = true;
    // 0.8 s without a visitor: with the entry option set, time alone must not trigger the
    // announcement.
    frames(40);
    EXPECT_FALSE(onEntry->announced()) << "waits for a visitor";
    GameObject* visitor = object("visitor", {0.f, 0.f, 20.f});
    visitor->addComponent<Rigidbody>()->setUseGravity(false);
    visitor->addComponent<SphereCollider>();
    frames(2);
    EXPECT_TRUE(onEntry->announced());
}

// ---- registered names ---------------------------------------------------------------------------------

TEST(PieceNames, ContentNamesMapToTheClassesAndTheirFields) {
    // Fills the registry first, because the lookups below find only registered names.
    registerAllComponents();
    // These strings are what content files use to name components and fields, so they must match
    // letter for letter, however odd they look. Renaming a C++ class is harmless as long as its
    // registered name stays.
    const struct {
        const char* contentName;
        std::vector<const char*> fields;
    } cases[] = {
        {"KV_GX_BlockSet", {}},
        {"KV_RollarRotator", {}},
        {"KV_FeverRotator", {}},
        {"KV_GX_StepScript", {}},
        {"KV_LevelEndAnimSet", {}},
        {"KV_DestroyEffect", {"m_DestroyEffectPS"}},
        {"KV_LevelEndPrefabGenerate", {"m_PlayerDummyPrefab"}},
        {"ColorBox", {"m_ColorMaterial", "m_Color"}},
        {"EmojiScript", {}},
        {"BodyContact", {}},
        {"FeverDirection", {"LastPOS", "NextPOS", "collider", "m_Children"}},
        {"ChildDestroyer", {}},
        {"ExplodeEffect", {}},
        {"DestroyEffect", {"rb", "torque"}},
        {"ParticleScript", {}},
        {"OnTrigger", {"ticTime", "value", "heal", "damage", "timer"}},
        {"EachObjectScript", {}},
        {"NewBehaviourScript", {}},
        {"NewBehaviourScript1", {}},
        {"CameraMove", {"m_MovementForce", "m_RigidBody"}},
        {"DestructionAnnouncer", {"delay", "onEnter"}},
    };
    for (const auto& c : cases) {
        const TypeInfo* t = ComponentRegistry::instance().find(c.contentName);
        ASSERT_NE(t, nullptr) << c.contentName;
        // The count is compared as well as the names, so a field added to a class without being
        // listed here fails too.
        EXPECT_EQ(t->fields.size(), c.fields.size()) << c.contentName;
        for (const char* f : c.fields) EXPECT_NE(t->field(f), nullptr) << c.contentName << "." << f;
    }
}

}  // namespace
}  // namespace nb
