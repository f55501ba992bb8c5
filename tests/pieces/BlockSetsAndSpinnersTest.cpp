// Block-set carriers, roller and fever spinners.

#include <gtest/gtest.h>
#include <string>

#include "pieces/BlockSetCarrier.h"
#include "pieces/FeverSpinner.h"
#include "pieces/RollerSpinner.h"
#include "tests/pieces/PieceRig.h"

namespace nb {
namespace {

// The carrier's box reaches 1 unit in front of and behind its centre. The carried distance in
// these tests is the block's world z minus the carrier's.
class BlockSets : public test::PieceRig {
protected:
    // A carrier: a moving kinematic trigger 2 deep, under a track at the origin, authored 2 to the side.
    BlockSetCarrier* carrier(const char* name = "Push_Rollar") {
        // The track stands unrotated at the origin, so the carrier's local and world positions
        // agree. It is kept in track_ so that a test can remove it.
        track_ = object("track", {0.f, 0.f, 0.f});
        GameObject* c = object(name, {2.f, 0.5f, 0.f}, &track_->transform());
        c->addComponent<Rigidbody>()->setKinematic(true);
        box(c, {1.f, 1.f, 2.f}, true);
        return c->addComponent<BlockSetCarrier>();
    }
    GameObject* block(const char* name, Vec3 at, const char* tag = "Block_Set") {
        GameObject* b = object(name, at);
        b->tag = tag;
        // Half the size is 0.25, so a block in line with the carrier overlaps it while their
        // centres are less than 1.25 apart along z.
        box(b, {0.5f, 0.5f, 0.5f}, false);
        return b;
    }
    // The carrier moves along world z by `dz` per frame.
    void push(BlockSetCarrier* c, float dz, int n) {
        // A frame after every small step lets the overlap be noticed close to where it begins; one
        // long jump would measure another distance.
        for (int i = 0; i < n; ++i) {
            Vec3 p = c->transform().position();
            p.z += dz;
            c->transform().setPosition(p);
            frames(1);
        }
    }
    GameObject* track_ = nullptr;
};

TEST_F(BlockSets, ACarriedBlockKeepsItsEntryDistanceAndOwnSidewaysPlace) {
    BlockSetCarrier* c = carrier();
    GameObject* b = block("block", {2.3f, 0.7f, 2.f});
    push(c, 0.05f, 12);  // the front edge (z + 1) reaches the block's back (1.75) after 15 frames
    push(c, 0.05f, 6);
    // The carrier stands at z = 0.9 now and reached the block at about 0.75, so the distance is
    // near 2 - 0.75 = 1.25. The bounds leave room for the step in which the entry is noticed.
    const float entry = c->carriedDepthOffset();
    EXPECT_GT(entry, 1.f);
    EXPECT_LT(entry, 1.5f);
    push(c, 0.05f, 40);
    EXPECT_NEAR(b->transform().position().z - c->transform().position().z, entry, 1e-4f);
    EXPECT_FLOAT_EQ(b->transform().position().x, 2.3f) << "x and y are the piece's own";
    EXPECT_FLOAT_EQ(b->transform().position().y, 0.7f);
    // Held at its entry edge, the piece is pushed, not pulled: backing off leaves it where it is.
    const float left = b->transform().position().z;
    push(c, -0.05f, 10);
    EXPECT_FLOAT_EQ(b->transform().position().z, left);
}

TEST_F(BlockSets, OnlyAPlayingPusherNamedExactlyPushRollarIsCentred) {
    const struct {
        const char* name;
        bool playing;
        float localX;
    } cases[] = {{"Push_Rollar", true, 0.f},
                 {"Push_Rollar", false, 2.f},
                 {"Push_Rollar_2", true, 2.f},
                 {"push_rollar", true, 2.f}};
    for (const auto& k : cases) {
        GameDirector::state().runInProgress = k.playing;
        BlockSetCarrier* c = carrier(k.name);
        // Off centre in x and moved in z, so centring shows as x going from 2 to 0 while z has to
        // stay 3.
        c->transform().setLocalPosition({2.f, 0.5f, 3.f});
        frames(2);
        EXPECT_FLOAT_EQ(c->transform().localPosition().x, k.localX) << k.name << " playing " << k.playing;
        EXPECT_FLOAT_EQ(c->transform().localPosition().z, 3.f) << "its depth is left alone";
        // carrier() makes a new track for each case and overwrites track_, so the old one has to
        // go first.
        engine.destroyImmediate(track_);
    }
}

TEST_F(BlockSets, ANotCentredCarrierStillCarries) {
    GameDirector::state().runInProgress = true;
    BlockSetCarrier* c = carrier("Push_Rollar (1)");
    GameObject* b = block("block", {2.f, 0.5f, 0.5f});  // inside from the start
    frames(2);
    const float entry = c->carriedDepthOffset();
    // The block was inside before the carrier moved, so the distance is simply 0.5 - 0.
    EXPECT_NEAR(entry, 0.5f, 1e-4f);
    push(c, 0.1f, 10);
    EXPECT_NEAR(b->transform().position().z, c->transform().position().z + entry, 1e-4f);
    // A piece well inside goes back with it as well (it moves less per step than the piece's overlap).
    push(c, -0.1f, 25);
    // The carrier is at 1 - 2.5 = -1.5 and the block at -1. They overlap by 0.75, so a step of 0.1
    // does not part them.
    EXPECT_NEAR(b->transform().position().z, c->transform().position().z + entry, 1e-4f);
}

TEST_F(BlockSets, TheLastEntryDecidesTheDistanceForEveryCarriedPiece) {
    BlockSetCarrier* c = carrier();
    GameObject* first = block("first", {2.f, 0.5f, 0.8f});
    frames(2);
    EXPECT_NEAR(c->carriedDepthOffset(), 0.8f, 1e-4f);
    GameObject* second = block("second", {2.f, 0.5f, -0.6f});
    frames(2);
    // There is one distance per carrier, not one per piece: the second block's entry replaces 0.8
    // with -0.6.
    EXPECT_NEAR(c->carriedDepthOffset(), -0.6f, 1e-4f);
    push(c, 0.02f, 3);
    // Three steps of 0.02 bring the carrier to 0.06, so both blocks belong at -0.54, although the
    // first one entered at 0.8.
    const float z = c->transform().position().z - 0.6f;
    EXPECT_NEAR(first->transform().position().z, z, 1e-4f) << "both brought to the same depth";
    EXPECT_NEAR(second->transform().position().z, z, 1e-4f);
}

TEST_F(BlockSets, APieceThatLeavesAndComesBackIsMeasuredAgain) {
    BlockSetCarrier* c = carrier();
    GameObject* b = block("block", {2.f, 0.5f, 0.5f});
    frames(2);
    EXPECT_NEAR(c->carriedDepthOffset(), 0.5f, 1e-4f);
    // At height 5 the block is clear of the carrier's top at 1. The frames that follow let the
    // exit be noticed, so that the return is a new entry.
    b->transform().setPosition({2.f, 5.f, 0.5f});  // lifted out
    frames(3);
    b->transform().setPosition({2.f, 0.5f, -0.7f});  // put back further back
    frames(2);
    EXPECT_NEAR(c->carriedDepthOffset(), -0.7f, 1e-4f);
}

TEST_F(BlockSets, OtherTagsAreNeitherMeasuredNorMoved) {
    BlockSetCarrier* c = carrier();
    GameObject* other = block("crate", {2.f, 0.5f, 0.6f}, "Untagged");
    frames(2);
    push(c, 0.05f, 10);
    // The crate overlaps the carrier from the start, so it is the tag that keeps the distance at
    // its initial 0.
    EXPECT_EQ(c->carriedDepthOffset(), 0.f);
    EXPECT_FLOAT_EQ(other->transform().position().z, 0.6f);
}

// ---- spinners ------------------------------------------------------------------------------------------

class Spinners : public test::PieceRig {};

// Both spins run on game time, the roller at -150 and the fever spinner at 100 degrees per second.
// At scale 0.3 one real second gives -150 x 0.3 = -45 and 100 x 0.3 = 30.
TEST_F(Spinners, RollerTurnsOnlyDuringARunAndFeverAlways) {
    const struct {
        bool playing;
        float timeScale;
        float rollerDegrees;  // after 1 s of frames at 1/50 s
        float feverDegrees;
    } cases[] = {{false, 1.f, 0.f, 100.f}, {true, 1.f, -150.f, 100.f}, {true, 0.3f, -45.f, 30.f}};
    for (const auto& k : cases) {
        GameDirector::state().runInProgress = k.playing;
        engine.time().setTimeScale(k.timeScale);
        // Authored angles: the spins add to them about the objects' own axes.
        GameObject* roller = object("roller", {0.f, 0.f, 0.f});
        roller->transform().setEulerAngles({0.f, 0.f, 30.f});
        roller->addComponent<RollerSpinner>();
        GameObject* fever = object("fever", {0.f, 0.f, 0.f});
        fever->transform().setEulerAngles({0.f, 45.f, 0.f});
        fever->addComponent<FeverSpinner>();
        // Taken before the first frame, because the expected end is this rotation with the whole
        // spin applied to it.
        const Quat rollerStart = roller->transform().rotation();
        const Quat feverStart = fever->transform().rotation();
        frames(50);
        // The spin stands on the right of the product, which turns about the object's own axis; on
        // the left it would turn about the world's.
        const Quat rollerWant = rollerStart * math::angleAxis(k.rollerDegrees, math::kUp);
        const Quat feverWant = feverStart * math::angleAxis(k.feverDegrees, math::kRight);
        EXPECT_LT(math::angle(roller->transform().rotation(), rollerWant), 0.05f) << "playing " << k.playing;
        EXPECT_LT(math::angle(fever->transform().rotation(), feverWant), 0.05f) << "playing " << k.playing;
        engine.destroyImmediate(roller);
        engine.destroyImmediate(fever);
    }
}

}  // namespace
}  // namespace nb
