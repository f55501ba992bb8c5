// The renderer's bookkeeping without GL (the null backend), particles and CPU skinning.
#include <gtest/gtest.h>

#include "platform/core/ComponentRegistry.h"
#include "platform/core/Engine.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Reflect.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Register.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/Renderer.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "tests/platform/render/RenderTestSupport.h"

namespace nb {
namespace {

// The inner block sets the renderer's lifetime. It must publish itself in the engine's services
// when built and withdraw when destroyed, while the engine and one object outlive it.
TEST(NullRenderer, PublishesItselfKeepsComponentsAndDrawsNothing) {
    Engine engine;
    GameObject* early = engine.createObject("early");
    {
        Renderer r(engine, RenderBackend::Null);
        engine.addSystem(&r);
        EXPECT_EQ(engine.services().renderer, &r);
        auto* light = engine.createObject("sun")->addComponent<Light>();
        EXPECT_EQ(r.mainLight(), light);
        // No frame runs before the next check, so a light that goes inactive must stop being the
        // main light at once, not at the next frame.
        light->gameObject().setActive(false);
        EXPECT_EQ(r.mainLight(), nullptr);
        early->addComponent<MeshRenderer>();
        engine.frame(1.0 / 60.0);
        std::vector<uint8_t> px;
        int w = 0, h = 0;
        // With no drawable behind the null backend, reading back and saving report failure through
        // their return value, so callers have to check it.
        EXPECT_FALSE(r.readPixels(px, w, h));
        EXPECT_FALSE(r.saveScreenshot("never.png"));
    }
    EXPECT_EQ(engine.services().renderer, nullptr);
    engine.destroyImmediate(early);  // its MeshRenderer lets go of nothing: the renderer is gone
}

TEST(NullRenderer, SceneSettingsFromContentReachTheRenderer) {
    Engine engine;
    Renderer r(engine, RenderBackend::Null);
    test::DirLoadContext ctx(engine, ".");
    GameObject* go = engine.createObject("settings");
    // The object stays inactive while its fields are read, so the settings are complete when
    // activation passes them to the renderer.
    go->setActive(false);
    auto* s = go->addComponent<SceneSettings>();
    test::readFields(
        *s,
        Json::parse(
            R"({"fog": true, "fogColor": "#336699", "fogStart": 3, "fogEnd": 9, "ambientColor": [0.1, 0.2, 0.3]})"),
        ctx);
    go->setActive(true);
    EXPECT_TRUE(r.settings().fog());
    // The green byte of #336699 is 0x66, which is 102, so the channel reads 102 / 255 = 0.4.
    EXPECT_NEAR(r.settings().fogColor().g, 0x66 / 255.f, 1e-6f);
    EXPECT_FLOAT_EQ(r.settings().fogEndDistance(), 9.f);
    EXPECT_FLOAT_EQ(r.settings().ambientColor().b, 0.3f);
}

TEST(RenderComponents, RegisterUnderTheirContentNamesAndCloneTheirFields) {
    ComponentRegistry reg;
    registerRenderComponents(reg);
    for (const char* n : {"Camera", "Light", "MeshRenderer", "LineRenderer", "SkinnedMeshRenderer", "ParticleSystem",
                          "SceneSettings", "Animator"})
        EXPECT_NE(reg.find(n), nullptr) << n;

    Engine engine;
    Renderer r(engine, RenderBackend::Null);
    GameObject* go = engine.createObject("ball");
    auto* mr = go->addComponent<MeshRenderer>();
    mr->mesh = Mesh::builtin("sphere");
    mr->setMaterial(Material::create(ShaderKind::Lit));
    auto* ps = go->addComponent<ParticleSystem>();
    ps->startSize = FloatRange(0.1f, 0.4f);
    ps->bursts = {{0.2f, 7}};
    // The clone must carry over plain values and the burst list, while the mesh and material are
    // compared by pointer: both objects refer to the same ones.
    GameObject* copy = engine.instantiate(*go);
    auto* mr2 = copy->getComponent<MeshRenderer>();
    EXPECT_EQ(mr2->mesh, mr->mesh);
    EXPECT_EQ(mr2->sharedMaterial(), mr->sharedMaterial()) << "materials stay shared";
    auto* ps2 = copy->getComponent<ParticleSystem>();
    EXPECT_FLOAT_EQ(ps2->startSize.max, 0.4f);
    ASSERT_EQ(ps2->bursts.size(), 1u);
    EXPECT_EQ(ps2->bursts[0].count, 7);
}

// ---- particles ---------------------------------------------------------------------------------------

class Particles : public ::testing::Test {
protected:
    // Gives each test a silent emitter at (0, 2, 0). stop(true) comes first because the component
    // may have started playing when it was added. With the rate at zero, particles come only from
    // bursts or emit() until a test says otherwise, and the fixed seed keeps random picks
    // repeatable.
    void SetUp() override {
        GameObject* go = engine.createObject("fx");
        go->transform().setPosition({0.f, 2.f, 0.f});
        ps = go->addComponent<ParticleSystem>();
        ps->stop(true);
        ps->seed = 7;
        ps->rateOverTime = 0.f;
        ps->startLifetime = 1.f;
        ps->loop = false;
        ps->duration = 1.f;
    }
    // Advances the system in fixed steps. The 1e-4 slack stops float rounding in t from adding a
    // step: run(1.5f, 0.1f) takes 15 steps, not 16.
    void run(float seconds, float dt = 0.02f) {
        for (float t = 0.f; t < seconds - 1e-4f; t += dt) ps->simulate(dt);
    }
    Engine engine;
    ParticleSystem* ps = nullptr;
};

// The clock reads 0.01, 0.61, 1.11 and 2.11 s at the checks. The ten particles from time 0 are
// dead by 1.11, but the five born near 0.5 live until about 1.5, so the system is still playing
// after emission has ended.
TEST_F(Particles, BurstsFireOncePerCycleAndAOneShotStopsAfterItsParticlesDie) {
    ps->bursts = {{0.5f, 5}, {0.f, 10}};  // out of order on purpose
    ps->play();
    ps->simulate(0.01f);
    EXPECT_EQ(ps->particleCount(), 10u);
    run(0.6f);
    EXPECT_EQ(ps->particleCount(), 15u);
    run(0.5f);
    EXPECT_FALSE(ps->isEmitting()) << "duration over";
    EXPECT_TRUE(ps->isPlaying()) << "particles still alive";
    run(1.f);
    EXPECT_EQ(ps->particleCount(), 0u);
    EXPECT_FALSE(ps->isPlaying());
}

TEST_F(Particles, PlayCountCountsStartsNotRepeatedCalls) {
    const uint32_t before = ps->playCount();  // it may have started on waking
    ps->play();
    ps->play();  // already playing
    // SetUp left the system stopped, so the first play() counts as a start and the second, made
    // while playing, does not.
    EXPECT_EQ(ps->playCount(), before + 1);
    ps->stop(true);
    ps->play();
    EXPECT_EQ(ps->playCount(), before + 2);
}

TEST_F(Particles, LoopingRefiresBurstsAndRateEmitsSteadily) {
    ps->loop = true;
    // A 10 s lifetime outlasts the 4.5 s simulated here, so nothing dies and the particle count
    // equals the number emitted. The cap of 1000 is also far above the 240 or so expected.
    ps->startLifetime = 10.f;
    ps->bursts = {{0.f, 3}};
    ps->rateOverTime = 50.f;
    ps->maxParticles = 1000;
    ps->play();
    run(1.5f, 0.1f);  // cycles starting at 0 and 1
    const double first = double(ps->particleCount());
    // Two bursts of 3 plus 50 per second over 1.5 s gives 6 + 75 = 81.
    EXPECT_NEAR(first, 3 * 2 + 75, 1) << "rate emission may round one either way";
    ps->simulate(3.f);  // one long step crosses the starts at 2, 3 and 4: each fires its burst
    // Only the growth is compared: three bursts of 3 plus 50 per second over 3 s gives 9 + 150 =
    // 159. A step longer than the cycle must not skip the bursts it passes over.
    EXPECT_NEAR(double(ps->particleCount()) - first, 3 * 3 + 150, 1);
}

TEST_F(Particles, CapacityIsReservedAndNeverExceeded) {
    ps->maxParticles = 30;
    // emit() obeys the same cap: of the 100 asked for, 30 are made and the rest are dropped.
    ps->emit(100);
    EXPECT_EQ(ps->particleCount(), 30u);
}

TEST_F(Particles, GravityPullsDownAndShapesStartWhereTheySay) {
    ps->shape = ParticleShape::Sphere;
    ps->radius = 1.f;
    ps->startSpeed = 0.f;
    ps->gravityModifier = 1.f;
    ps->emit(50);
    // The distance is measured from the emitter's position set in SetUp, so particle positions
    // here are in world space.
    for (const auto& p : ps->particles()) EXPECT_LE(glm::distance(p.position, Vec3(0, 2, 0)), 1.f + 1e-5f);
    ps->simulate(0.5f);
    // With no start speed, velocity comes from gravity alone: -9.81 * 0.5 = -4.905. The 1 s
    // lifetime keeps the particles alive through this step.
    for (const auto& p : ps->particles()) EXPECT_NEAR(p.velocity.y, -9.81f * 0.5f, 1e-4f);

    // Removes the sphere's particles so that the loop below sees only those started from the cone.
    ps->clear();
    ps->shape = ParticleShape::Cone;
    ps->angle = 20.f;
    ps->startSpeed = 3.f;
    ps->gravityModifier = 0.f;
    ps->emit(50);
    for (const auto& p : ps->particles()) {
        EXPECT_NEAR(p.position.y, 2.f, 1e-5f) << "cones start on their base disc";
        EXPECT_NEAR(glm::length(p.velocity), 3.f, 1e-4f);
        // The cone opens along +Y, and its angle is measured from that axis to the side, so 20
        // degrees is the half angle. No step has run since emit(), so these are start velocities.
        EXPECT_LE(math::angle(p.velocity, Vec3(0, 1, 0)), 20.f + 1e-3f);
    }
}

TEST_F(Particles, ColourAndSizeOverLifetime) {
    ps->startColor = Color{1, 1, 1, 1};
    ps->startSize = 2.f;
    ps->useColorOverLifetime = true;
    ps->colorOverLifetime = Gradient::between(Color{1, 1, 1, 1}, Color{1, 0, 0, 0});
    ps->useSizeOverLifetime = true;
    ps->sizeOverLifetime = AnimationCurve::linear(0.f, 1.f, 1.f, 0.f);
    ps->emit(1);
    ps->simulate(0.25f);
    const auto& p = ps->particles()[0];
    // After 0.25 s of a 1 s life the particle is a quarter of the way along. Alpha and green both
    // fall from 1 to 0 and so read 0.75. The size curve also gives 0.75, which scales the start
    // size of 2 to 1.5.
    EXPECT_NEAR(ps->currentColor(p).a, 0.75f, 1e-4f);
    EXPECT_NEAR(ps->currentColor(p).g, 0.75f, 1e-4f);
    EXPECT_NEAR(ps->currentSize(p), 1.5f, 1e-4f);
}

TEST(ParticleContent, RangesReadAsNumbersOrMinMax) {
    Engine engine;
    test::DirLoadContext ctx(engine, ".");
    auto* ps = engine.createObject("fx")->addComponent<ParticleSystem>();
    test::readFields(*ps, Json::parse(R"({"startSpeed": 4, "startSize": {"min": 0.1, "max": 0.3},
        "startColor": {"min": "#ff0000", "max": "#0000ff"}, "shape": "Box", "bursts": [{"time": 0, "count": 12}]})"),
                     ctx);
    // A plain number fills both ends of the range, so 4 reads as min 4 and max 4.
    EXPECT_FLOAT_EQ(ps->startSpeed.min, 4.f);
    EXPECT_FLOAT_EQ(ps->startSpeed.max, 4.f);
    EXPECT_FLOAT_EQ(ps->startSize.max, 0.3f);
    EXPECT_EQ(ps->startColor.max, (Color{0, 0, 1, 1}));
    EXPECT_EQ(ps->shape, ParticleShape::Box);
    // A range object needs both ends, and a shape must be a known name. Either mistake is reported
    // as a content error instead of falling back to a default.
    EXPECT_THROW(test::readFields(*ps, Json::parse(R"({"startSpeed": {"min": 1}})"), ctx), ContentLoadError);
    EXPECT_THROW(test::readFields(*ps, Json::parse(R"({"shape": "Torus"})"), ctx), ContentLoadError);
}

// ---- skinning ----------------------------------------------------------------------------------------

TEST(Skinning, BonesMoveTheirVerticesAndBlendShapesAddByWeight) {
    Engine engine;
    // Two vertices on bone 0, one shared half and half, one on bone 1; bones start at the origin.
    auto mesh = std::make_shared<Mesh>("strip");
    mesh->setPositions({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    mesh->setIndices({0, 1, 2, 2, 1, 3});
    mesh->recalculateNormals();
    // Identity bind poses mean that a bone's world transform is applied to the vertices unchanged,
    // which keeps the expected positions easy to work out.
    mesh->setBindPoses({Mat4(1.f), Mat4(1.f)});
    BoneWeight b0, b1, half;
    // b0 and b1 set only the bone index. Their default weight puts the whole influence on the
    // first slot, as the full 4 units of movement on the last vertex show.
    b0.bone = {0, 0, 0, 0};
    b1.bone = {1, 0, 0, 0};
    half.bone = {0, 1, 0, 0};
    half.weight = {0.5f, 0.5f, 0.f, 0.f};
    mesh->setBoneWeights({b0, b0, half, b1});
    mesh->addBlendShape({"lift", {{0, 0, 2}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {}});
    ASSERT_EQ(mesh->validate(), "");

    GameObject* root = engine.createObject("rig");
    GameObject* bone0 = engine.createObject("b0", &root->transform());
    GameObject* bone1 = engine.createObject("b1", &root->transform());
    auto* smr = root->addComponent<SkinnedMeshRenderer>();
    smr->mesh = mesh;
    smr->bones = {&bone0->transform(), &bone1->transform()};
    bone1->transform().setLocalPosition({0.f, 4.f, 0.f});

    Mesh out;
    smr->bakeMesh(out);
    EXPECT_EQ(out.positions()[1], Vec3(1, 0, 0));
    // Bone 0 leaves the vertex at y = 1 and bone 1 takes it to y = 5; the equal blend is 3.
    EXPECT_EQ(out.positions()[2], Vec3(0, 3, 0)) << "half of bone 1's 4 up";
    EXPECT_EQ(out.positions()[3], Vec3(1, 5, 0));

    // Blend shape weights are percentages: 50 applies half of the shape's 2 units, so vertex 0
    // rises by 1 in z. Asking for index 3, which this mesh lacks, reads as 0.
    smr->setBlendShapeWeight(0, 50.f);
    EXPECT_FLOAT_EQ(smr->getBlendShapeWeight(0), 50.f);
    EXPECT_FLOAT_EQ(smr->getBlendShapeWeight(3), 0.f);
    root->transform().setPosition({10.f, 0.f, 0.f});  // moves both bones
    const uint64_t before = out.layoutVersion();
    smr->bakeMesh(out);
    // The component sits on the root that was moved, yet the baked vertex shows the move, so baked
    // positions are in world space and not relative to the object.
    EXPECT_EQ(out.positions()[0], Vec3(10, 0, 1));
    EXPECT_EQ(out.layoutVersion(), before) << "the second bake reuses the buffers";
    // The baked x values run from 10 to 11, so the centre is at 10.5. The bounds must be
    // recomputed on a second bake too.
    EXPECT_NEAR(out.bounds().center().x, 10.5f, 1e-5f);
}

}  // namespace
}  // namespace nb
