// Dressing an avatar (bones re-bound by name), swapping hair and faces, and blinking on a timer.
#include <cmath>
#include <gtest/gtest.h>

#include "platform/core/ContentError.h"
#include "platform/render/Mesh.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/services/Random.h"
#include "prototypes/BlinkController.h"
#include "prototypes/HairController.h"
#include "prototypes/Wardrobe.h"
#include "tests/prototypes/PrototypeScene.h"

namespace nb {
namespace {

// Exercises three avatar components on small hand-built scenes: one binds a part's skinned meshes
// to the avatar's bones, one swaps objects under a head, and one drives a blend-shape weight over
// time. Each test builds its objects, calls start() and then uses the component. Dressing leaves
// the part's old children in place until the frame ends, so its results are read after frames(1),
// while hair and face swaps are read at once. The blinking tests advance the clock in small steps
// and watch the weight and the request count.
class DressingTest : public test::PrototypeScene, public ::testing::Test {
protected:
    // Avatar/Hips/{Spine/Head, Leg}
    GameObject* avatar() {
        GameObject* a = object("Avatar", {5.f, 0.f, 0.f});
        GameObject* hips = object("Hips", {5.f, 1.f, 0.f}, &a->transform());
        GameObject* spine = object("Spine", {5.f, 1.3f, 0.f}, &hips->transform());
        object("Head", {5.f, 1.6f, 0.f}, &spine->transform());
        object("Leg", {5.f, 0.5f, 0.f}, &hips->transform());
        return a;
    }
    // Part/{Armature/Hips/Spine, Mesh (skinned to Hips and Spine)}
    GameObject* part(const std::string& name, const std::vector<std::string>& boneNames = {"Hips", "Spine"}) {
        // Parts stand at x = -3 and the avatar at x = 5, so a part that was moved to its wearer
        // would show in its world position.
        GameObject* p = object(name, {-3.f, 0.f, 0.f});
        GameObject* arm = object("Armature", {-3.f, 0.f, 0.f}, &p->transform());
        // Each bone becomes the child of the one before it, so the names form a chain, and the
        // renderer lists the bones in that same order.
        Transform* parent = &arm->transform();
        std::vector<Handle<Transform>> bones;
        for (const std::string& b : boneNames) {
            GameObject* bone = object(b, {-3.f, 1.f, 0.f}, parent);
            bones.emplace_back(&bone->transform());
            parent = &bone->transform();
        }
        // Created after the armature, so it is child 1 of the part; the inactive-renderer test
        // relies on that index.
        GameObject* meshObj = object(name + "Mesh", {-3.f, 0.f, 0.f}, &p->transform());
        auto* r = meshObj->addComponent<SkinnedMeshRenderer>();
        r->mesh = std::make_shared<Mesh>(name);
        r->materials = {std::make_shared<Material>(), std::make_shared<Material>()};
        r->bones = bones;
        return p;
    }
    static std::vector<SkinnedMeshRenderer*> renderersOf(GameObject& o) {
        std::vector<SkinnedMeshRenderer*> out;
        o.getComponentsInChildren(out);
        return out;
    }
};

TEST_F(DressingTest, AWornPartIsBoundToTheAvatarsBonesByNameAndKeepsNoSkeletonOfItsOwn) {
    GameObject* a = avatar();
    auto* wardrobe = a->addComponent<Wardrobe>();
    GameObject* shirt = part("Shirt");
    start();
    wardrobe->wearPart(shirt);  // the one-argument form dresses the wardrobe's own object
    EXPECT_EQ(shirt->transform().parent(), &a->transform());
    EXPECT_EQ(shirt->transform().position(), Vec3(-3.f, 0.f, 0.f)) << "keeps its world position";
    EXPECT_EQ(wardrobe->modelBones.size(), 5u) << "the avatar and its descendants, not the part's";
    frames(1);  // the part's own children go at the end of the frame
    ASSERT_EQ(shirt->transform().childCount(), 1u);
    GameObject& made = shirt->transform().child(0).gameObject();
    // The new object takes its name from the one that held the old renderer, and the mesh and both
    // materials come along with it.
    EXPECT_EQ(made.name, "ShirtMesh");
    auto* r = made.getComponent<SkinnedMeshRenderer>();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->mesh->name, "Shirt");
    ASSERT_EQ(r->materials.size(), 2u);
    ASSERT_EQ(r->bones.size(), 2u);
    // Compared by address with the avatar's own transforms: the part has bones of the same names,
    // so equal names would prove nothing.
    EXPECT_EQ(r->bones[0].get(), a->transform().find("Hips"));
    EXPECT_EQ(r->bones[1].get(), a->transform().find("Hips/Spine"));
    EXPECT_FALSE(r->rootBone) << "not set";

    // Worn again: the renderer made the first time is collected, bound again and replaced; one set stays.
    wardrobe->wear(*shirt, *a);
    frames(1);
    ASSERT_EQ(renderersOf(*shirt).size(), 1u);
    EXPECT_EQ(renderersOf(*shirt)[0]->bones[1].get(), a->transform().find("Hips/Spine"));
}

TEST_F(DressingTest, OfTwoNodesNamedAlikeTheLastVisitedWinsAndInactiveRenderersAreLeftOut) {
    GameObject* a = avatar();
    // Leg was added to Hips after Spine, so a walk down the avatar meets this second Spine later
    // than the first, and the later entry replaces the earlier one under that name.
    GameObject* secondSpine =
        object("Spine", {5.f, 2.f, 0.f}, &a->transform().find("Hips/Leg")->gameObject().transform());
    auto* wardrobe = a->addComponent<Wardrobe>();
    GameObject* pants = part("Pants");
    GameObject* hidden = part("Hidden");
    // Child 1 is the mesh object; child 0 is the armature.
    hidden->transform().child(1).gameObject().setActive(false);
    start();
    wardrobe->wear(*pants, *a);
    wardrobe->wear(*hidden, *a);
    frames(1);
    EXPECT_EQ(renderersOf(*pants)[0]->bones[1].get(), &secondSpine->transform()) << "visited after Hips/Spine";
    EXPECT_EQ(hidden->transform().childCount(), 0u) << "no renderer, and its children still go";
}

TEST_F(DressingTest, APartWithABoneTheAvatarLacksIsRefusedAndLeftAsItWas) {
    GameObject* a = avatar();
    auto* wardrobe = a->addComponent<Wardrobe>();
    // Hips exists on the avatar and Tail does not, so the failure comes after one bone has already
    // been matched.
    GameObject* cape = part("Cape", {"Hips", "Tail"});
    start();
    try {
        wardrobe->wear(*cape, *a);
        // Reached only if wear() returns normally; FAIL() then leaves the test, so the state
        // checks below are not run on a part that was accepted.
        FAIL() << "no error";
    } catch (const ContentError& e) {
        // The message has to name the missing bone, so that whoever authored the part can find it.
        EXPECT_NE(std::string(e.what()).find("Tail"), std::string::npos) << e.what();
    }
    // Removal of old children waits for the end of the frame, so a frame must pass before the
    // count below can show that none was scheduled.
    frames(1);
    EXPECT_EQ(cape->transform().parent(), nullptr);
    EXPECT_EQ(cape->transform().childCount(), 2u) << "nothing lost";
    EXPECT_THROW(wardrobe->wearPart(nullptr), ContentError);
    // An object cannot be its own part: it would have to become its own parent.
    EXPECT_THROW(wardrobe->wear(*a, *a), ContentError);
}

TEST_F(DressingTest, HairAndFaceAreSwappedUnderTheHeadThroughTheStylesInTurn) {
    GameObject* a = avatar();
    GameObject* head = &a->transform().find("Hips/Spine/Head")->gameObject();
    GameObject* hair = object("Hair", {5.f, 1.76f, 0.f}, &head->transform());
    GameObject* face = object("Face", {5.f, 1.76f, 0.f}, &head->transform());
    // Templates are not found by engine.find(), which is why a lookup of "LongHair" further down
    // can come back empty while the template still exists.
    GameObject* longHair = engine.createTemplateObject("LongHair");
    longHair->transform().setLocalPosition({0.f, 0.16f, 0.f});
    GameObject* shortHair = engine.createTemplateObject("ShortHair");
    auto* styles = a->addComponent<HairController>();
    styles->head = head;
    styles->hair = hair;
    styles->face = face;
    // With two styles the three changeHair() calls pick index 0, then 1, then 0 again.
    styles->hairStyles = {longHair, shortHair};
    start();
    styles->changeHair();
    EXPECT_EQ(engine.find("Hair"), nullptr) << "removed at once";
    ASSERT_TRUE(styles->hair);
    EXPECT_EQ(styles->hair->name, "LongHair");
    EXPECT_EQ(styles->hair->transform().parent(), &head->transform());
    // The copy keeps the template's local offset, now measured from the head.
    EXPECT_EQ(styles->hair->transform().localPosition(), Vec3(0.f, 0.16f, 0.f));
    styles->changeHair();
    EXPECT_EQ(styles->hair->name, "ShortHair");
    EXPECT_EQ(engine.find("LongHair"), nullptr) << "the worn style goes, the template stays";
    styles->changeHair();
    EXPECT_EQ(styles->hair->name, "LongHair") << "round again";
    EXPECT_EQ(head->transform().childCount(), 2u) << "one hair, one face";

    // No face styles: a fresh copy of the current face in its place.
    styles->changeFace();
    ASSERT_TRUE(styles->face);
    // A different object at the same place: the current face was copied and then removed, which
    // the child count below confirms.
    EXPECT_NE(styles->face.get(), face);
    EXPECT_EQ(styles->face->transform().position(), Vec3(5.f, 1.76f, 0.f));
    EXPECT_EQ(head->transform().childCount(), 2u);
    // Nothing to wear and nothing worn: nothing happens; a missing head is a content error.
    engine.destroyImmediate(styles->face.get());
    styles->changeFace();
    EXPECT_FALSE(styles->face);
    styles->head.reset();
    EXPECT_THROW(styles->changeHair(), ContentError);
}

// Scene for the blinking tests: a one-vertex face whose single blend shape has an authored weight
// of 30, a value that tells an untouched weight from an open eye near 0.
class BlinkTest : public test::PrototypeScene, public ::testing::Test {
protected:
    BlinkController* face(bool withShape = true) {
        GameObject* o = object("Face");
        auto* r = o->addComponent<SkinnedMeshRenderer>();
        r->mesh = std::make_shared<Mesh>("face");
        r->mesh->setPositions({Vec3(0.f)});
        // The shape carries one offset because the mesh has one vertex. Without the shape the
        // controller has no weight to drive, which is the error case of the last test.
        if (withShape) r->mesh->addBlendShape({"Blink", {Vec3(0.f, -1.f, 0.f)}, {}});
        r->setBlendShapeWeight(0, 30.f);  // authored
        return o->addComponent<BlinkController>();
    }
    // Reads through the controller's own renderer handle. The fixture does not set that handle, so
    // call this after start().
    float weight(BlinkController* b) { return b->mesh->getBlendShapeWeight(0); }
};

TEST_F(BlinkTest, ABlinkIsAskedForEveryFrequencySecondsAndEndsWithTheEyesOpen) {
    BlinkController* b = face();
    start();
    seconds(1.9);
    EXPECT_EQ(b->blinkCount, 0);
    EXPECT_FLOAT_EQ(weight(b), 30.f) << "the authored weight until the first blink";
    std::vector<float> weights;
    std::vector<double> requested;
    // At 60 frames a second this is about 6.7 s. Starting from 1.9 s it covers the requests near
    // 2, 4, 6 and 8 s, more than the three asked for below.
    for (int f = 0; f < 400; ++f) {
        const int before = b->blinkCount;
        frames(1);
        if (b->blinkCount != before) requested.push_back(engine.time().time());
        weights.push_back(weight(b));
        ASSERT_GE(weight(b), -1.f);
        ASSERT_LE(weight(b), 100.f);
    }
    ASSERT_GE(requested.size(), 3u);
    // The tolerance is a little over one frame of 1/60 s, since a request can only fall on a
    // frame.
    for (size_t i = 1; i < requested.size(); ++i) EXPECT_NEAR(requested[i] - requested[i - 1], 2.0, 0.02);
    // Each blink ends once the weight reaches 1 or less: the eyes stay open until the next request.
    EXPECT_LE(b->blinkProgress, 1.f);
    EXPECT_FALSE(b->blink);
    EXPECT_EQ(weight(b), b->blinkProgress);
}

TEST_F(BlinkTest, MultiBlinkingKeepsTheCurveRunningForTwoSecondsOfAFourSecondCycle) {
    BlinkController* b = face();
    b->multiBlinking = true;
    start();
    seconds(2.05);
    EXPECT_TRUE(b->blink);
    int closings = 0;
    bool wasClosed = false;
    // 110 frames are about 1.83 s, so the count runs from 2.05 s to about 3.9 s and ends before
    // the two seconds of blinking are over.
    for (int f = 0; f < 110; ++f) {
        frames(1);
        const bool closed = weight(b) > 99.f;
        // Counts the change from not closed to closed, so several frames spent above 99 make one
        // closing.
        closings += closed && !wasClosed;
        wasClosed = closed;
    }
    EXPECT_GE(closings, 3) << "period 2 pi / 10 s: several blinks in 2 s";
    seconds(0.95);  // past 4 s, and on to the next open point within one period
    EXPECT_FALSE(b->blink);
    EXPECT_LE(b->blinkProgress, 1.f) << "ran on to the next open point";
    // One request covers the whole run of closings; blinkCount counts requests, not closings.
    EXPECT_EQ(b->blinkCount, 1);
    // Takes the clock from about 4.8 s to 6.1 s, just past the second request at 6 s.
    seconds(1.3);
    EXPECT_EQ(b->blinkCount, 2) << "the next request 4 s after the first";
}

TEST_F(BlinkTest, RandomValuesAreDrawnAfterTheFirstWaitStartedAndAFaceWithoutShapesIsAContentError) {
    Random rng(5);
    engine.services().random = &rng;
    BlinkController* b = face();
    b->randomValues = true;
    // Below the range the random draw gives, so the check after start() can tell a drawn value
    // from the authored one.
    b->frequency = 0.5f;
    start();
    EXPECT_GE(b->frequency, 1.5f);
    EXPECT_LE(b->frequency, 2.f);
    EXPECT_GE(b->speed, 10.f);
    EXPECT_LE(b->speed, 13.f);
    seconds(0.55);
    EXPECT_EQ(b->blinkCount, 1) << "the first wait used the authored 0.5 s";

    GameObject* bare = object("Bare");
    bare->addComponent<BlinkController>();
    BlinkController* flat = face(false);
    // Taken before the two faulty controllers start, so that just their errors are measured.
    const uint64_t errors = engine.contentErrorCount();
    start();
    frames(2);
    // One error each, for the object without a renderer and for the mesh without shapes, and the
    // two frames add no more.
    EXPECT_EQ(engine.contentErrorCount(), errors + 2);
    EXPECT_EQ(flat->blinkCount, 0);
}

}  // namespace
}  // namespace nb
