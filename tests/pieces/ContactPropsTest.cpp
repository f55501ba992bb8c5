// Contact props and effects: the colour box, facing prop, end-marker remover, direction switch,
// falling-apart prop, exploding group, thrown debris, detached particles and the heal/damage zone.

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

#include "feedback/FloatingText.h"
#include "pieces/DetachedParticles.h"
#include "pieces/DirectionSwitch.h"
#include "pieces/EndMarkerRemover.h"
#include "pieces/ExplodingGroup.h"
#include "pieces/FacingProp.h"
#include "pieces/FallingApartProp.h"
#include "pieces/HealDamageZone.h"
#include "pieces/LevelColourBox.h"
#include "pieces/ThrownDebris.h"
#include "platform/core/Screen.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Text.h"
#include "tests/feedback/FloatingTextRig.h"
#include "tests/pieces/PieceRig.h"

namespace nb {
namespace {

// Every count in these tests rests on the rig's clock: one frame is 0.02 s with one physics step,
// so 50 frames make a second.
class Props : public test::PieceRig {};

// ---- level colour box -----------------------------------------------------------------------------------

TEST(LevelColourSlots, TensRepeatAndBadNumbersStayInRange) {
    // The slot is level - 1 wrapped into 0..9, also below zero. Level 11 gives 10, which wraps to
    // 0; level 0 gives -1, which wraps to 9; level -10 gives -11, which also wraps to 9. A plain
    // C++ remainder would leave the last two negative and index outside the list.
    const struct {
        int level, slot;
    } cases[] = {{1, 0}, {2, 1}, {9, 8}, {10, 9}, {11, 0}, {15, 4}, {20, 9}, {21, 0}, {0, 9}, {-1, 8}, {-10, 9}};
    for (const auto& c : cases) EXPECT_EQ(LevelColourBox::slotFor(c.level), c.slot) << "level " << c.level;
}

// Gives slot i a red of i / 10, so one look at the shared material's red channel tells which slot
// was used.
class ColourBox : public Props {
protected:
    ColourBox() {
        shared = Material::create(ShaderKind::Lit, Color{1, 1, 1, 1}, "paint");
        for (int i = 0; i < 10; ++i) colours.push_back(Color{float(i) / 10.f, 0.f, 0.f, 1.f});
    }
    // Takes the list by value, so a test can hand over a shortened copy and leave the fixture's
    // ten colours as they are. The fields are filled in before the first frame runs.
    LevelColourBox* colourBox(Vec3 at, std::vector<Color> list) {
        GameObject* o = object("ColorBox", at);
        box(o, {2.f, 2.f, 2.f}, true);
        auto* b = o->addComponent<LevelColourBox>();
        b->material = shared;
        b->slotColours = std::move(list);
        return b;
    }
    // The disk starts with a material of its own, so a swap to the shared one shows as a change of
    // pointer. Without gravity it stays where the test puts it.
    MeshRenderer* disk(const char* tag, Vec3 at) {
        GameObject* o = object("disk", at);
        o->tag = tag;
        o->addComponent<Rigidbody>()->setUseGravity(false);
        o->addComponent<SphereCollider>()->setRadius(0.3f);
        auto* r = o->addComponent<MeshRenderer>();
        r->setMaterial(Material::create(ShaderKind::Lit, Color{0, 1, 0, 1}, "own"));
        return r;
    }
    std::shared_ptr<Material> shared;
    std::vector<Color> colours;
};

TEST_F(ColourBox, ColoursTheSharedMaterialByLevelAndHandsItToDisks) {
    // Set before the box's first frame, because the box picks its slot from this number. Level 14
    // gives 13, which wraps to slot 3, whose red is 0.3.
    GameDirector::state().levelNumber = 14;
    colourBox({0.f, 0.f, 0.f}, colours);
    // Both bodies start outside the box, which reaches from z -1 to 1. They differ in their tag,
    // so the tag must decide who gets the paint once both are moved inside.
    MeshRenderer* d = disk("Disk", {0.f, 0.f, 5.f});
    MeshRenderer* other = disk("Untagged", {0.3f, 0.f, 5.f});
    frames(1);
    EXPECT_FLOAT_EQ(shared->color.r, 0.3f) << "level 14 uses slot 3";
    d->transform().setPosition({0.f, 0.f, 0.5f});
    other->transform().setPosition({0.3f, 0.f, 0.5f});
    frames(2);
    EXPECT_EQ(d->sharedMaterial(), shared);
    EXPECT_NE(other->sharedMaterial(), shared);
    // The next level's box recolours the shared material: the disk changes with it.
    GameDirector::state().levelNumber = 15;
    // This box stands 20 to the side, out of the disk's reach. The disk can turn to slot 4's red
    // of 0.4 only through the material it already shares.
    colourBox({20.f, 0.f, 0.f}, colours);
    frames(1);
    EXPECT_FLOAT_EQ(d->material()->color.r, 0.4f);
}

TEST_F(ColourBox, ATooShortListIsAContentErrorAndChangesNothing) {
    GameDirector::state().levelNumber = 10;  // slot 9
    // Nine colours fill slots 0 to 8, so slot 9 is the first one past the end. This is the
    // smallest shortage that can fail, and it catches a bounds check that is off by one.
    colourBox({0.f, 0.f, 0.f}, {colours.begin(), colours.begin() + 9});
    frames(1);
    EXPECT_EQ(shared->color, (Color{1, 1, 1, 1}));
    EXPECT_TRUE(log.contains("has 9 colours; level 10 needs slot 9"));
}

// ---- facing prop, end markers -----------------------------------------------------------------------------

TEST_F(Props, FacingPropTurnsToTheFacingPointOnlyDuringARun) {
    GameObject* face = object("emoji", {0.f, 0.f, 5.f});
    face->addComponent<FacingProp>();
    frames(1);
    EXPECT_EQ(face->transform().forward(), math::kForward) << "in the menu it holds still";
    GameDirector::state().runInProgress = true;
    frames(1);
    EXPECT_LT(math::angle(face->transform().forward(), Vec3(0.f, 0.f, -1.f)), 0.01f) << "faces the origin";
    // It aims at the point in height too: up, down, and off to a side.
    for (const Vec3 point : {Vec3(0.f, 5.f, 0.f), Vec3(0.f, -3.f, 1.f), Vec3(4.f, 2.f, 5.f)}) {
        GameDirector::state().facingPoint = point;
        frames(1);
        // The expected direction is measured from the prop's place at z 5. For the point (4, 2, 5)
        // the difference is (4, 2, 0), so the prop must look sideways and up with no z part.
        const Vec3 want = glm::normalize(point - Vec3(0.f, 0.f, 5.f));
        EXPECT_LT(math::angle(face->transform().forward(), want), 0.01f) << point.x << " " << point.y << " " << point.z;
    }
    // First turns the prop to a known direction. On the next point the difference is a zero
    // vector, which has no direction and can't be normalised, so the prop must still look along -z
    // afterwards.
    GameDirector::state().facingPoint = {0.f, 0.f, -1.f};
    frames(1);
    GameDirector::state().facingPoint = {0.f, 0.f, 5.f};  // standing on the point: no turn, no broken rotation
    frames(1);
    EXPECT_LT(math::angle(face->transform().forward(), Vec3(0.f, 0.f, -1.f)), 0.01f);
}

TEST_F(Props, EndMarkersAreRemovedAndReported) {
    GameObject* remover = object("remover", {0.f, 0.f, 0.f});
    box(remover, {2.f, 2.f, 2.f}, true);
    remover->addComponent<EndMarkerRemover>();
    // Returns a handle and not a raw pointer, because the remover may destroy the marker: the
    // handle then gives null, where a pointer would dangle.
    auto marker = [&](const char* tag, float x) {
        GameObject* m = object("marker", {x, 0.f, 0.f});
        m->tag = tag;
        m->addComponent<Rigidbody>()->setUseGravity(false);
        m->addComponent<SphereCollider>()->setRadius(0.2f);
        return Handle<GameObject>(m);
    };
    // This marker overlaps the same box with another tag, so it shows that touching alone neither
    // removes a marker nor raises the report.
    Handle<GameObject> other = marker("Finish", 0.3f);
    frames(2);
    EXPECT_TRUE(other.get());
    EXPECT_FALSE(GameDirector::state().endMarkerReached);
    Handle<GameObject> end = marker("End", -0.3f);
    frames(1);
    EXPECT_FALSE(end.get()) << "gone at the end of the frame it entered";
    EXPECT_TRUE(GameDirector::state().endMarkerReached);
}

// ---- direction switch ------------------------------------------------------------------------------------

TEST_F(Props, DirectionSwitchShowsColliderAndChildOnlyWhileMovingTowardsMinusX) {
    GameObject* o = object("fever", {3.f, 0.f, 0.f});
    auto* col = box(o, {1.f, 1.f, 1.f}, true);
    GameObject* child = engine.createObject("glow", &o->transform());
    o->addComponent<DirectionSwitch>();
    // Each x is compared with that of the frame before, not with zero. From 2.5 to -1 is towards
    // -x and shows; from -1 to -0.5 is towards +x and hides, although x is still negative. The
    // steps depend on each other, so their order matters.
    const struct {
        float x;
        bool shown;
    } steps[] = {{3.f, false},                // first frame: compared with 0, it "moved" towards +x
                 {2.f, true},   {2.f, true},  // no motion keeps the state
                 {2.5f, false}, {2.5f, false}, {-1.f, true}, {-0.5f, false}};
    for (const auto& s : steps) {
        o->transform().setPosition({s.x, 0.f, 0.f});
        frames(1);
        EXPECT_EQ(col->enabled(), s.shown) << "x " << s.x;
        EXPECT_EQ(child->activeSelf(), s.shown) << "x " << s.x;
    }
}

// ---- falling apart, exploding, debris, particles -----------------------------------------------------------

TEST_F(Props, AFallingApartPropDropsItsPiecesThenEverythingGoesAfterTwoSeconds) {
    GameObject* holder = object("holder", {0.f, 0.f, 0.f});
    GameObject* prop = object("crate", {0.f, 5.f, 0.f}, &holder->transform());
    prop->addComponent<FallingApartProp>();
    Handle<GameObject> plank = object("plank", {0.f, 5.f, 0.f}, &prop->transform());
    Handle<GameObject> heavy = object("heavy", {1.f, 5.f, 0.f}, &prop->transform());
    heavy->addComponent<Rigidbody>()->setUseGravity(false);  // one already: it keeps it
    // Ten frames under a parent show that losing the parent, and not time, sets the fall off.
    frames(10);
    EXPECT_EQ(prop->transform().childCount(), 2u) << "still held: nothing happens";
    prop->transform().setParent(nullptr, true);
    Handle<GameObject> self(prop);
    // One frame is enough to notice the lost parent, let the pieces go and make the first request
    // to destroy them. The two seconds count from this frame.
    frames(1);
    EXPECT_EQ(plank->transform().parent(), nullptr);
    std::vector<Rigidbody*> bodies;
    heavy->getComponents(bodies);
    // The heavy piece came with a body whose gravity was off. It must keep that one body, now with
    // gravity switched on.
    EXPECT_EQ(bodies.size(), 1u) << "one body per piece";
    EXPECT_TRUE(bodies[0]->useGravity());
    ASSERT_NE(plank->getComponent<Rigidbody>(), nullptr);
    frames(25);
    EXPECT_LT(plank->transform().position().y, 5.f) << "it falls";
    // 1 + 25 + 74 = 100 frames have run since the parent was lost, so 99 steps of 0.02 s have
    // passed since the first request. Two more frames make 2.02 s, just past the limit.
    frames(74);  // 1.98 s after the first request
    EXPECT_TRUE(self.get() && plank.get() && heavy.get());
    frames(2);
    EXPECT_FALSE(self.get() || plank.get() || heavy.get());
}

TEST_F(Props, AnExplodingGroupFreesItsPiecesAndGoesAfterItsPieces) {
    GameObject* group = object("group", {0.f, 0.f, 0.f});
    group->addComponent<ExplodingGroup>();
    Handle<GameObject> piece = object("piece", {0.f, 0.f, 0.f}, &group->transform());
    auto* rb = piece->addComponent<Rigidbody>();
    rb->setUseGravity(false);
    // A fully frozen body could not be blown away, so the group has to clear the constraints when
    // it frees the piece.
    rb->setConstraints(RigidbodyConstraints::FreezeAll);
    Handle<GameObject> self(group);
    frames(1);
    EXPECT_EQ(rb->constraints(), RigidbodyConstraints::None);
    // 199 frames in all, so 198 steps after the first request: 3.96 s. Three more frames reach
    // 4.02 s and the piece is gone, while the group itself stays until five seconds.
    frames(198);  // 3.96 s after the first request
    EXPECT_TRUE(piece.get());
    frames(3);
    EXPECT_FALSE(piece.get()) << "later frames did not postpone the first request";
    EXPECT_TRUE(self.get());
    // 249 frames in all give 4.96 s after the first request, and the last three reach 5.02 s.
    frames(47);  // 4.96 s
    EXPECT_TRUE(self.get());
    frames(3);
    EXPECT_FALSE(self.get());
}

TEST_F(Props, DebrisIsThrownUpWithARandomWholeSidewaysPushFromMinus20To19) {
    // Enough pieces, in batches, that every whole number of the draw turns up: the pushes seen must be
    // exactly -20 .. 19, both ends reached and nothing past them.
    std::set<int> seen;
    // 12 batches of 40 make 480 draws over 40 possible values. A given value is missed with a
    // chance of about 5 in a million, and the rig's fixed seed makes the outcome the same on every
    // run. Fewer draws, or another seed, could leave a gap in the set.
    for (int batch = 0; batch < 12; ++batch) {
        std::vector<GameObject*> pieces;
        for (int i = 0; i < 40; ++i) {
            GameObject* d = object("debris", {float(i) * 3.f, 0.f, 0.f});
            // With gravity on, the physics step would take a little off the upward speed and the
            // check against 75 would fail.
            d->addComponent<Rigidbody>()->setUseGravity(false);
            d->addComponent<ThrownDebris>();
            pieces.push_back(d);
        }
        frames(2);  // started in the first frame, thrown by the physics step of the second
        for (GameObject* d : pieces) {
            const Vec3 v = d->getComponent<Rigidbody>()->velocity();
            EXPECT_NEAR(v.y, 75.f, 1e-3f);
            EXPECT_EQ(v.z, 0.f);
            // Stops the test before the value is rounded below; otherwise a fractional push would
            // be turned into a whole one and hidden in the set.
            ASSERT_NEAR(v.x, std::round(v.x), 1e-4f);
            seen.insert(int(std::lround(v.x)));
            // Clears the batch at once, since the next one is placed at the same positions.
            engine.destroyImmediate(d);
        }
    }
    std::set<int> all;
    for (int k = -20; k < 20; ++k) all.insert(k);
    EXPECT_EQ(seen, all);
}

TEST_F(Props, DetachedParticlesGoTwoSecondsAfterTheyLoseTheirParent) {
    GameObject* holder = object("holder", {0.f, 0.f, 0.f});
    Handle<GameObject> puff = object("puff", {0.f, 0.f, 0.f}, &holder->transform());
    puff->addComponent<DetachedParticles>();
    // Three seconds under the parent, longer than the two-second delay, show that the delay does
    // not run while the puff is held.
    frames(150);
    ASSERT_TRUE(puff.get());
    puff->transform().setParent(nullptr, true);
    // The 99 frames put 98 steps after the first request, which is 1.96 s; three more make 2.02 s.
    frames(99);  // the first request is made in the first frame after: 1.96 s after it
    EXPECT_TRUE(puff.get());
    frames(3);
    EXPECT_FALSE(puff.get());
}

// ---- heal and damage zone --------------------------------------------------------------------------------

class Zone : public Props {
protected:
    // The text rig is built from the base fixture's engine, which already exists because base
    // members are constructed first. The floating texts' class state outlives a test, so it is
    // reset here and again in the destructor.
    Zone() : rig(engine, test::makeStyles(5, 30.f), 1) {
        FloatingText::resetClassState();
        Screen::set(390, 844);
    }
    ~Zone() override { FloatingText::resetClassState(); }
    // The box reaches 2 to each side of its centre, so the visitors placed between x -1 and 1 are
    // inside from the start. The value is a bound that is never shown itself: 5 gives 0 to 4.
    HealDamageZone* zone(bool heal, bool damage, int value) {
        GameObject* o = object("zone", {0.f, 0.f, 10.f});
        box(o, {4.f, 4.f, 4.f}, true);
        auto* z = o->addComponent<HealDamageZone>();
        z->heal = heal;
        z->damage = damage;
        z->maxAmount = value;
        return z;
    }
    // A body resting inside: kinematic, so it never sleeps (the sleeping case has its own test).
    GameObject* visitor(float x, int layer = HealDamageZone::kVisitorLayer) {
        GameObject* v = object("visitor", {x, 0.f, 10.f});
        v->layer = layer;
        v->addComponent<Rigidbody>()->setKinematic(true);
        v->addComponent<SphereCollider>()->setRadius(0.3f);
        return v;
    }
    // The floating texts showing now.
    std::vector<std::string> shown() {
        std::vector<std::string> out;
        engine.forEachObject([&](GameObject& o) {
            // Hidden and blank labels are left out, so only what a player could read is counted.
            // The order is that of the engine's objects, so callers sort before they compare.
            if (auto* t = o.getComponent<Text>(); t && o.activeInHierarchy() && !t->text.empty())
                out.push_back(t->text);
        });
        return out;
    }
    test::FloatingTextRig rig;
};

TEST_F(Zone, TicksOnTheFourteenthStayAndEveryFourteenthAfter) {
    HealDamageZone* z = zone(true, false, 5);
    visitor(0.f);
    // The enter adds no time to the timer; only the stays after it do. That is why the first tick
    // comes on frame 15 and not 14.
    frames(1);   // enter
    frames(14);  // 13 stays gather 0.26 s, the 14th ticks
    EXPECT_EQ(z->ticks(), 1u);
    // The timer goes back to zero and carries nothing over, so the next tick again takes exactly
    // 14 stays.
    EXPECT_FLOAT_EQ(z->timer, 0.f);
    frames(13);
    EXPECT_EQ(z->ticks(), 1u);
    frames(1);
    EXPECT_EQ(z->ticks(), 2u);
    const auto texts = shown();
    // The first text is still showing 0.28 s later, when the second one appears, so both can be
    // read here.
    ASSERT_EQ(texts.size(), 2u);
    for (const std::string& t : texts) {
        ASSERT_EQ(t[0], '+');
        const int n = std::stoi(t.substr(1));
        EXPECT_GE(n, 0);
        EXPECT_LT(n, 5);
    }
}

TEST_F(Zone, WhatEachTickShows) {
    // Bounds of 1 and below leave 0 as the only possible amount, so the texts can be compared
    // exactly despite the random draw.
    const struct {
        bool heal, damage;
        int value;
        std::vector<std::string> texts;  // for one tick; empty: only keeps time
    } cases[] = {{true, false, 0, {"+0"}},
                 {false, true, 1, {"-0"}},
                 {true, true, -3, {"+0", "-0"}},  // a negative bound shows 0, not "+-2"
                 {false, false, 9, {}}};
    for (const auto& c : cases) {
        HealDamageZone* z = zone(c.heal, c.damage, c.value);
        GameObject* v = visitor(0.f);
        frames(15);
        EXPECT_EQ(z->ticks(), 1u);
        auto texts = shown();
        // The plus sign sorts before the minus sign, which matches the order in the table.
        std::sort(texts.begin(), texts.end());
        EXPECT_EQ(texts, c.texts) << "heal " << c.heal << " damage " << c.damage << " value " << c.value;
        engine.destroyImmediate(&z->gameObject());
        engine.destroyImmediate(v);
        // Texts outlive the zone that showed them. Left on screen, they would be counted in the
        // next case.
        rig.service->hideAll();
    }
}

TEST_F(Zone, BothSignsShowTheSameNumber) {
    // With a bound of 1000, two separate draws would agree only about once in a thousand times, so
    // equal digits mean one draw serves both texts.
    zone(true, true, 1000);
    visitor(0.f);
    frames(15);
    auto texts = shown();
    std::sort(texts.begin(), texts.end());
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].substr(1), texts[1].substr(1));
}

TEST_F(Zone, OtherLayersAreIgnoredAndTwoVisitorsShareOneTimer) {
    HealDamageZone* z = zone(true, false, 3);
    // Below and above the visitors' layer, next to it and at both ends of the range.
    for (int layer : {0, 1, 8, 10, 11, 31}) {
        GameObject* v = visitor(-1.f, layer);
        // One enter and 29 stays would be enough for two ticks if the layer counted. The zone is
        // kept for the whole loop, so time gathered from an earlier layer would show up too.
        frames(30);
        EXPECT_EQ(z->ticks(), 0u) << "layer " << layer;
        EXPECT_EQ(z->timer, 0.f) << "layer " << layer;
        EXPECT_TRUE(shown().empty()) << "layer " << layer;
        engine.destroyImmediate(v);
    }
    visitor(1.f);
    visitor(0.5f);
    frames(8);  // the enter, then seven steps of two stays each: 14 stays
    // With a timer for each visitor, seven stays would not reach a tick.
    EXPECT_EQ(z->ticks(), 1u);
}

}  // namespace
}  // namespace nb
