// The laser shooter: shots that cost a target the figure they show, explosions that push bodies and show
// a figure over each, the miss, the walking body, and the sound pool every sound goes through.
#include <gtest/gtest.h>

#include "platform/audio/AudioSource.h"
#include "platform/core/ContentError.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/services/Random.h"
#include "prototypes/AudioManager.h"
#include "prototypes/Explosion.h"
#include "prototypes/Health.h"
#include "prototypes/LaserAttack.h"
#include "prototypes/ShooterMovement.h"
#include "tests/feedback/FloatingTextRig.h"
#include "tests/prototypes/PrototypeScene.h"

namespace nb {
namespace {

// A laser shooter, an AudioManager with a small pool and a floating-text rig are wired into one
// scene, and the tests fire at targets and read back what a player would see and hear. Input goes
// in through press() or queued keys; some tests call decreaseHealth or onCollisionEnter directly
// to leave the laser or the solver out. Results come back through shown(), clipsPlaying() and
// line(), which look at live pooled objects. Objects and their settings come first, then start(),
// then frames. Texts outlive the frame that made them, so tests wait 1.2 s between shots before
// counting them.
struct Shown {
    // Index of the text pool the figure came from. The tests expect 1 for ordinary figures, 2 for
    // the 10000 shot and 3 for a miss.
    int style;
    std::string text;
    // Where the text began, not where it has drifted to, so it can be compared with a hit point or
    // a body's position.
    Vec3 at;
};

// PrototypeScene is a base, so its engine exists before this constructor adds objects to it and is
// destroyed after the members below.
class LaserTest : public test::PrototypeScene, public ::testing::Test {
protected:
    LaserTest() {
        // Damage and blast figures are random; the fixed seed of rng makes a failing run
        // repeatable.
        engine.services().random = &rng;
        texts = std::make_unique<test::FloatingTextRig>(engine, test::makeStyles(8, 1.f), 1);
        GameObject* manager = object("AudioManager");
        sounds = manager->addComponent<AudioManager>();
        // Two pooled objects let a killing shot's clip2 and the blast's clip1 be active in the
        // same frame, which the first test checks.
        sounds->poolSize = 2;
        // Four silent clips, named by index, so clipsPlaying() tells which table entry was asked
        // for. Valid indexes are therefore 0 to 3.
        for (int i = 0; i < 4; ++i)
            sounds->sounds.push_back(
                {"sound" + std::to_string(i),
                 AudioClip::fromSamples(std::vector<float>(size_t(0.1f * AudioClip::kSampleRate) * 2, 0.f),
                                        "clip" + std::to_string(i))});
        shooter = object("Shooter", {0.f, 0.f, 0.f});
        shooter->addComponent<LineRenderer>();
        laser = shooter->addComponent<LaserAttack>();
        laser->layerMask = LayerMask::everything();
        // The ray starts here, not at the shooter's origin. With the muzzle at z = 0.5, a miss of
        // 50 units ends at z = 50.5.
        laser->laserStartPoint = object("Muzzle", {0.f, 1.f, 0.5f}, &shooter->transform());
    }
    // The manager's instance is class-wide state and would otherwise carry over into the next
    // test.
    ~LaserTest() override { AudioManager::resetClassState(); }

    // A target with a box collider whose face toward the shooter is at z - 0.5.
    Health* target(const std::string& name, Vec3 at, float maxHealth, bool withBody = false) {
        GameObject* o = object(name, at);
        o->addComponent<BoxCollider>();
        // Without a body the target is static: a blast neither pushes it nor shows a figure over
        // it.
        if (withBody) o->addComponent<Rigidbody>()->setUseGravity(false);
        auto* h = o->addComponent<Health>();
        // Must be set before start(), since the tests expect currentHealth to equal it once
        // start() has run.
        h->maxHealth = maxHealth;
        o->addComponent<Explosion>();
        return h;
    }
    // Runs exactly one frame with the press in it. The release is queued after that frame and is
    // taken up by the next one, so checks made right after press() see the state of the firing
    // frame.
    void press() {
        input.queue().queuePress(10.f, 10.f);
        engine.frame(1.0 / 60);
        input.queue().queueRelease(10.f, 10.f);
    }
    // The texts showing now, by style.
    std::vector<Shown> shown() const {
        std::vector<Shown> out;
        // Pools keep their text objects for reuse, so being active in the hierarchy is what
        // separates a visible text from a spare one.
        for (size_t s = 0; s < texts->service->pools.size(); ++s)
            for (auto& t : texts->service->pools[s].texts)
                if (t->gameObject().activeInHierarchy()) out.push_back({int(s), t->text->text, t->startPosition});
        return out;
    }
    // An active pool object counts as a playing sound; the result is in pool order, not in the
    // order the sounds began.
    std::vector<std::string> clipsPlaying() const {
        std::vector<std::string> out;
        for (auto& p : sounds->pool)
            if (p->activeInHierarchy()) out.push_back(p->getComponent<AudioSource>()->clip->name);
        return out;
    }
    LineRenderer& line() const { return *shooter->getComponent<LineRenderer>(); }

    Random rng{7};
    std::unique_ptr<test::FloatingTextRig> texts;
    AudioManager* sounds = nullptr;
    GameObject* shooter = nullptr;
    LaserAttack* laser = nullptr;
};

TEST_F(LaserTest, EachShotCostsTheTargetTheFigureItShowsUntilItExplodes) {
    Health* board = target("Board", {0.f, 1.f, 10.f}, 3000.f);
    // A template stays in the engine while its copies come and go. The later find("Blast") checks
    // for null work because the template itself is not found.
    GameObject* effect = engine.createTemplateObject("Blast");
    board->gameObject().getComponent<Explosion>()->explosionEffect = effect;
    // Three units to the side: near enough for the blast, but outside the laser's path along x =
    // 0. Its own Health shows whether the blast costs health or just pushes.
    Rigidbody* crate = ball("Crate", {3.f, 1.f, 10.f}, 2.f);
    crate->setUseGravity(false);
    crate->gameObject().addComponent<Health>()->maxHealth = 50.f;
    start();
    EXPECT_FALSE(line().enabled());
    EXPECT_FLOAT_EQ(board->currentHealth, 3000.f);

    int shots = 0;
    // A shot costs at least 100, so 3000 health is gone after 30 shots at the latest; 50 just
    // stops a broken build from looping on.
    while (!board->dead && shots < 50) {
        // Waiting here and not at the end of the loop leaves the killing shot's texts and sounds
        // in place for the checks.
        if (shots > 0) seconds(1.2);  // the last shot's texts end
        const float before = board->currentHealth;
        press();
        ++shots;
        EXPECT_TRUE(line().enabled()) << "the laser shows for the frame of its press";
        EXPECT_EQ(line().positions[0], Vec3(0.f, 1.f, 0.5f));
        EXPECT_NEAR(line().positions[1].z, 9.5f, 1e-3f) << "to the hit point";
        std::vector<Shown> now = shown();
        ASSERT_FALSE(now.empty());
        // The figure at the hit point is the shot's (a blast shows its own over the bodies it pushes).
        auto it = std::find_if(now.begin(), now.end(), [](const Shown& s) { return s.at.z == 9.5f; });
        ASSERT_NE(it, now.end());
        const Shown& figure = *it;
        const float damage = std::stof(figure.text);
        // Style 2 goes with the fixed 10000 figure; other hits draw from 100 up to but not
        // including 2000.
        if (figure.style == 2) {
            EXPECT_EQ(figure.text, "10000");
        } else {
            EXPECT_EQ(figure.style, 1);
            EXPECT_GE(damage, 100.f);
            EXPECT_LT(damage, 2000.f);
        }
        // Ties the text to the effect: the number on screen must be the amount taken, not a second
        // random draw.
        EXPECT_FLOAT_EQ(before - board->currentHealth, damage);
        std::vector<std::string> playing = clipsPlaying();
        EXPECT_NE(std::find(playing.begin(), playing.end(), "clip2"), playing.end()) << "the shot's sound";
        // Leaves before another frame runs, so the blast is examined in the very frame of the
        // death.
        if (board->dead) break;
        engine.frame(1.0 / 60);
        EXPECT_FALSE(line().enabled()) << "and is gone the frame after";
    }
    ASSERT_TRUE(board->dead) << "after " << shots << " shots";
    EXPECT_LE(board->currentHealth, 0.f);
    EXPECT_FALSE(board->gameObject().activeSelf()) << "deactivated, not destroyed";
    EXPECT_TRUE(board->gameObject().transform().parent() == nullptr);
    // The blast: its sound, its effect, the crate pushed with a figure over it and its health untouched.
    std::vector<std::string> playing = clipsPlaying();
    EXPECT_NE(std::find(playing.begin(), playing.end(), "clip1"), playing.end());
    EXPECT_NE(engine.find("Blast"), nullptr);
    // Physics steps are 0.02 s and frames 1/60 s, so one frame may pass without a step; two frames
    // cover 0.033 s and contain at least one.
    frames(2);
    EXPECT_GT(crate->velocity().x, 0.f) << "pushed away from the board";
    EXPECT_GT(crate->velocity().y, 0.f) << "and lifted";
    EXPECT_FLOAT_EQ(crate->gameObject().getComponent<Health>()->currentHealth, 50.f);
    seconds(2.1);
    EXPECT_EQ(engine.find("Blast"), nullptr) << "the effect goes 2 s later";

    // A dead target is not hit again, and damage from elsewhere does nothing more.
    board->decreaseHealth(10000.f);
    EXPECT_EQ(engine.find("Blast"), nullptr) << "no second explosion";
    // The board is inactive, so the ray passes through where it stood and the shot counts as a
    // miss.
    press();
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].text, "miss");
}

TEST_F(LaserTest, HealthRulesAtTheEdges) {
    Health* h = target("Board", {0.f, 1.f, 60.f}, 500.f);
    start();
    h->decreaseHealth(499.f);
    EXPECT_FLOAT_EQ(h->currentHealth, 1.f);
    EXPECT_FALSE(h->dead);
    // Starting from 1, this gives 10001, far above the maximum of 500; the next call removes
    // exactly that and lands on 0.
    h->increaseHealth(10000.f);
    EXPECT_FLOAT_EQ(h->currentHealth, 10001.f) << "no upper limit";
    h->decreaseHealth(10001.f);
    EXPECT_TRUE(h->dead) << "exactly 0 dies";
    EXPECT_FALSE(h->gameObject().activeSelf());
    // Without an Explosion a target still dies.
    GameObject* plain = object("Plain");
    auto* ph = plain->addComponent<Health>();
    ph->maxHealth = 10.f;
    // The plain object was added after the first start(), so it needs its own start before its
    // health is filled.
    start();
    ph->decreaseHealth(10000.f);
    EXPECT_FLOAT_EQ(ph->currentHealth, -9990.f) << "may go below 0 once";
    EXPECT_FALSE(plain->activeSelf());
    // A missing Explosion is an allowed setup and is not reported as a content error.
    EXPECT_EQ(engine.contentErrorCount(), 0u);
}

TEST_F(LaserTest, ATargetActivatedAgainAfterItsDeathTakesDamageAndExplodesAgain) {
    Health* board = target("Board", {0.f, 1.f, 10.f}, 500.f);
    GameObject* effect = engine.createTemplateObject("Blast");
    board->gameObject().getComponent<Explosion>()->explosionEffect = effect;
    start();
    // Counts live copies of the effect. The template has the same name and is left out, or the
    // count would never reach 0.
    auto blasts = [&] {
        int n = 0;
        engine.forEachObject([&](GameObject& o) { n += o.name == "Blast" && !o.isTemplate(); });
        return n;
    };
    // 500 - 600 leaves -100, the value that must survive both the ignored hit and the
    // reactivation.
    board->decreaseHealth(600.f);
    ASSERT_TRUE(board->dead);
    EXPECT_EQ(blasts(), 1);
    board->decreaseHealth(10.f);
    EXPECT_FLOAT_EQ(board->currentHealth, -100.f) << "lying dead it takes nothing";
    seconds(2.1);
    EXPECT_EQ(blasts(), 0);

    // Content brings it back: it is not refilled, and the next shot's figure comes off what it had left.
    board->gameObject().setActive(true);
    // Reactivation alone clears the flag, although health is still -100. Death is decided when
    // damage arrives, so the next hit of any size kills again.
    EXPECT_FALSE(board->dead);
    press();
    std::vector<Shown> now = shown();
    auto it = std::find_if(now.begin(), now.end(), [](const Shown& t) { return t.at.z == 9.5f; });
    ASSERT_NE(it, now.end()) << "hit again";
    EXPECT_FLOAT_EQ(board->currentHealth, -100.f - std::stof(it->text));
    EXPECT_TRUE(board->dead) << "at 0 or below it dies again";
    EXPECT_FALSE(board->gameObject().activeSelf());
    EXPECT_EQ(blasts(), 1) << "and explodes again";
}

TEST_F(LaserTest, AMissDrawsTheFullLengthAndSaysSoAtTheShooterAndHitsWithoutHealthStillShowAFigure) {
    // Off the origin, so that the shooter's position and the line's end differ in more than z; the
    // muzzle follows as its child.
    shooter->transform().setPosition({2.f, 0.f, 0.f});
    start();
    press();
    EXPECT_EQ(line().positions[1], Vec3(2.f, 1.f, 50.5f)) << "50 units along the ray";
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].style, 3);
    EXPECT_EQ(shown()[0].text, "miss");
    EXPECT_EQ(shown()[0].at, Vec3(2.f, 0.f, 0.f)) << "at the shooter, not the line's end";

    GameObject* wall = object("Wall", {2.f, 1.f, 20.f});
    wall->addComponent<BoxCollider>();
    wall->layer = 5;
    seconds(1.2);
    // The wall is on layer 5, so a mask of layer 4 lets the ray through it.
    laser->layerMask = LayerMask::of(4);
    press();
    EXPECT_EQ(shown()[0].text, "miss") << "a layer the laser does not hit";
    seconds(1.2);
    laser->layerMask = LayerMask::of(5);
    press();
    EXPECT_NEAR(line().positions[1].z, 19.5f, 1e-3f);
    ASSERT_EQ(shown().size(), 1u);
    // The wall has no Health, yet a hit still shows a figure; "miss" depends on the ray, not on
    // whether anything was hurt.
    EXPECT_NE(shown()[0].text, "miss");
}

TEST_F(LaserTest, ABlastPushesEveryBodyInReachOncePerColliderAndSkipsStaticOnes) {
    Health* barrel = target("Barrel", {0.f, 0.f, 30.f}, 1.f);
    Rigidbody* twin = ball("Twin", {4.f, 0.f, 30.f});
    twin->setUseGravity(false);
    twin->gameObject().addComponent<BoxCollider>();  // two colliders on the body's own object
    Rigidbody* far = ball("Far", {20.f, 0.f, 30.f});
    far->setUseGravity(false);
    GameObject* wall = object("Wall", {-4.f, 0.f, 30.f});
    wall->addComponent<BoxCollider>();
    start();
    // Damage is given directly, so no shot figure mixes with the blast's. One point is enough, as
    // the barrel has 1 health.
    barrel->decreaseHealth(1.f);
    int overTwin = 0, overWall = 0;
    for (const Shown& s : shown()) {
        EXPECT_EQ(s.style, 1);
        const int n = std::stoi(s.text);
        EXPECT_GE(n, 100);
        // Blast figures have their own range, 100 up to but not including 5000, wider than the
        // laser's.
        EXPECT_LT(n, 5000);
        overTwin += s.at == Vec3(4.f, 0.f, 30.f);
        overWall += s.at == Vec3(-4.f, 0.f, 30.f);
    }
    // The blast works through colliders, so the sphere and the box each bring a figure for the
    // same body.
    EXPECT_EQ(overTwin, 2) << "a figure per collider";
    EXPECT_EQ(overWall, 0) << "no body, no figure";
    frames(2);
    EXPECT_GT(twin->velocity().x, 0.f);
    EXPECT_EQ(far->velocity(), Vec3(0.f)) << "beyond 15 units";
}

TEST_F(LaserTest, TheBodyWalksWithTheAxesTurnsWithThePointerAndSoundsOnItsContactLayer) {
    Rigidbody* body = ball("Walker", {0.f, 0.5f, 0.f});
    body->setUseGravity(false);
    auto* walk = body->gameObject().addComponent<ShooterMovement>();
    start();
    input.queue().queueKeyDown(Key::W);
    // A full second lets the key's axis ramp up to 1. W is never released, so the body keeps
    // walking through the rest of the test.
    seconds(1.0);
    EXPECT_FLOAT_EQ(walk->v, 1.f);
    EXPECT_FLOAT_EQ(walk->h, 0.f);
    EXPECT_GT(body->transform().position().z, 2.5f);
    EXPECT_EQ(walk->moveDir, Vec3(0.f, 0.f, 1.f));

    // A drag of 60 pixels right is 6 units of "Mouse X": 30 degrees at rotSpeed 5, in the next step.
    engine.time().setFixedDeltaTime(1.f / 60);  // one step a frame
    // Puts the pointer at a known place first; the later move to x = 160 is then a difference of
    // exactly 60 pixels.
    input.queue().queueMove(100.f, 100.f);
    frames(2);
    const float before = walk->xRot;
    input.queue().queueMove(160.f, 100.f);
    frames(1);
    EXPECT_NEAR(walk->xRot - before, 30.f, 1e-3f);
    EXPECT_NEAR(body->transform().eulerAngles().y, walk->xRot, 1e-2f);

    GameObject* wallOn8 = object("Wall8");
    wallOn8->layer = 8;
    GameObject* wallOn3 = object("Wall3");
    wallOn3->layer = 3;
    seconds(0.2);  // every sound so far has ended
    ASSERT_TRUE(clipsPlaying().empty());
    // Called directly with a crafted contact, so the layer of the other object is all that differs
    // between the two calls.
    walk->onCollisionEnter(contact(*wallOn3));
    EXPECT_TRUE(clipsPlaying().empty()) << "another layer is silent";
    walk->onCollisionEnter(contact(*wallOn8));
    EXPECT_EQ(clipsPlaying(), std::vector<std::string>{"clip3"});
}

// The walking body against a static bumper 0.4 deep whose near face is at z = -2.3: it stops there
// (its own box is 0.4 deep, so its origin rests at -2.1), sounds once, and slides along it sideways.
TEST_F(LaserTest, TheWalkStopsAtWhatDoesNotGiveWaySlidesAlongItAndShovesLooseBodies) {
    floor();
    GameObject* bumper = object("Bumper", {0.f, 0.4f, -2.5f});
    bumper->layer = 8;
    bumper->addComponent<BoxCollider>()->setSize({30.f, 0.8f, 0.4f});
    GameObject* o = object("Walker", {0.f, 0.f, 0.f});
    auto* box = o->addComponent<BoxCollider>();
    box->setSize({0.6f, 1.8f, 0.4f});
    // The box is 1.8 high and centred at 0.9, so the origin is at its feet, level with the floor's
    // top at y = 0.
    box->setCenter({0.f, 0.9f, 0.f});
    box->setFriction(0.f);  // as the demo's shooter: no rubbing along the walls it slides on
    auto* body = o->addComponent<Rigidbody>();
    body->setMass(60.f);
    // Keeps contacts from tipping or turning the tall box, which would change how far its origin
    // is from the bumper.
    body->setConstraints(RigidbodyConstraints::FreezeRotation);
    auto* walk = o->addComponent<ShooterMovement>();
    walk->speed = 4.f;
    start();
    frames(10);  // settle on the floor

    struct Walked {
        float deepest = 0.f;  // z reached at most
        int sounds = 0;       // contact sounds begun
    };
    auto walkFor = [&](double s) {
        Walked w;
        size_t playing = 0;
        for (int f = 0; f < int(s * 60); ++f) {
            frames(1);
            w.deepest = std::min(w.deepest, o->transform().position().z);
            const std::vector<std::string> now = clipsPlaying();
            const size_t n = size_t(std::count(now.begin(), now.end(), "clip3"));
            // Counts rises in the number of active clip3 objects, so a sound that lasts several
            // frames counts once. The count starts at 0, so one still playing when a walk begins
            // would be counted too.
            if (n > playing) w.sounds += int(n - playing);
            playing = n;
        }
        return w;
    };
    input.queue().queueKeyDown(Key::S);
    // Two seconds at speed 4 would cover about 8 units, far more than the 2.1 to the bumper, so
    // most of the walk pushes against it.
    Walked back = walkFor(2.0);
    // A 0.02 s step at speed 4 moves 0.08 units, which fits in the allowed 0.1.
    EXPECT_GT(back.deepest, -2.1f - 0.1f) << "never more than a step's walk into it";
    EXPECT_NEAR(o->transform().position().z, -2.1f, 0.02f) << "and at rest against its face";
    EXPECT_EQ(back.sounds, 1) << "one contact, held";

    // Along it: the part of the walk into the bumper is given up, the sideways part is kept.
    input.queue().queueKeyDown(Key::D);
    Walked along = walkFor(0.5);  // the key's axis ramps up
    const float x0 = o->transform().position().x;
    along = walkFor(0.5);
    // Half a second at speed 4 is 2 units sideways. Were the direction scaled to length 1, it
    // would be about 1.4.
    EXPECT_NEAR(o->transform().position().x - x0, 2.f, 0.1f) << "(h, 0, v): full speed on each axis";
    EXPECT_GT(along.deepest, -2.1f - 0.02f);
    EXPECT_EQ(along.sounds, 0);
    input.queue().queueKeyUp(Key::S);
    input.queue().queueKeyUp(Key::D);
    frames(5);

    // A loose crate in the way is shoved along, not treated as a wall.
    Rigidbody* crate = ball("Crate", o->transform().position() + Vec3(0.f, 0.5f, 1.5f), 5.f);
    frames(10);
    const float crateZ = crate->transform().position().z;
    input.queue().queueKeyDown(Key::W);
    walkFor(1.5);
    EXPECT_GT(crate->transform().position().z, crateZ + 2.f);
}

TEST_F(LaserTest, TheManagerIsTheLastCreatedAndAnIndexOutsideItsTableIsAContentError) {
    start();
    EXPECT_EQ(AudioManager::instance.get(), sounds);
    GameObject* second = object("Second");
    auto* other = second->addComponent<AudioManager>();
    // No start() has run since the second manager was added, so a manager takes over as soon as it
    // is created.
    EXPECT_EQ(AudioManager::instance.get(), other);
    AudioManager::instance = sounds;
    // The table has four entries, so 4 is the first index past its end.
    EXPECT_THROW(sounds->playClip(4, Vec3(0.f)), ContentError);
    EXPECT_THROW(sounds->playClip(-1, Vec3(0.f)), ContentError);
    // A refused index must not take an object from the pool.
    EXPECT_TRUE(clipsPlaying().empty());
}

}  // namespace
}  // namespace nb
