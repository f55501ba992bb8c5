// Time per physics step for the scenes the game leans on: a heap of balls landing on a floor, and a
// moving body among many static triggers. Each benchmark iteration is one step; every repetition builds
// its scene afresh. A bare-Bullet run of the same ball scene gives the share of our own layer (sync,
// write-back, reports), which holds up better than absolute times on a busy machine.

#include <algorithm>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/physics/Physics.h"

namespace {

constexpr float kStep = 0.02f;
constexpr float kRadius = 0.25f;

class EnterCounter : public nb::Behaviour {
    NB_COMPONENT(EnterCounter)
public:
    int enters = 0;
    void onTriggerEnter(nb::Collider&) override { ++enters; }
};
NB_DEFINE_COMPONENT(EnterCounter)
void EnterCounter::reflect(nb::TypeBuilder<EnterCounter>&) {}

// 1,000 balls in a 10 x 10 x 10 lattice 0.6 m apart, from 1 m up, onto a 60 m floor (none rolls off).
nb::Vec3 latticePoint(int x, int y, int z) {
    const float s = (y % 2) * 0.13f;  // a stagger per layer, so the heap spreads instead of stacking
    return {(x - 4.5f) * 0.6f + s, 1.f + y * 0.6f, (z - 4.5f) * 0.6f + s};
}

std::vector<nb::Rigidbody*> buildBalls(nb::Engine& engine, float angularDrag) {
    std::vector<nb::Rigidbody*> balls;
    auto* floor = engine.createObject("floor")->addComponent<nb::BoxCollider>();
    floor->setSize({60.f, 1.f, 60.f});
    floor->transform().setPosition({0.f, -0.5f, 0.f});
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 10; ++y)
            for (int z = 0; z < 10; ++z) {
                // Built inactive and woken whole, as content loads: the body is made once, with its
                // shape, instead of being rebuilt at the first (timed) step.
                nb::GameObject* o = engine.createObject("ball");
                o->setActive(false);
                o->transform().setPosition(latticePoint(x, y, z));
                balls.push_back(o->addComponent<nb::Rigidbody>());
                balls.back()->setAngularDrag(angularDrag);
                o->addComponent<nb::SphereCollider>()->setRadius(kRadius);
                o->setActive(true);
            }
    return balls;
}

// Engine defaults (angular drag 0.05): 10 s of falling, bouncing and rolling; smooth balls keep rolling.
void BM_ThousandSpheresOntoFloor(benchmark::State& state) {
    nb::Engine engine;
    nb::Physics physics(engine);
    engine.addSystem(&physics);
    const std::vector<nb::Rigidbody*> balls = buildBalls(engine, 0.05f);
    for (auto _ : state) physics.physicsStep(kStep);
    state.counters["pairs"] = double(physics.contactPairCount());
    state.counters["asleep"] =
        double(std::count_if(balls.begin(), balls.end(), [](auto* b) { return b->isSleeping(); }));
}
BENCHMARK(BM_ThousandSpheresOntoFloor)
    ->Iterations(500)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThousandSpheresOntoFloor)
    ->Name("BM_ThousandSpheresOntoFloor_first150")
    ->Iterations(150)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// The same balls with angular drag 1, after 26 s (untimed) in which they come to rest and sleep.
void BM_ThousandSpheresSettled(benchmark::State& state) {
    nb::Engine engine;
    nb::Physics physics(engine);
    engine.addSystem(&physics);
    buildBalls(engine, 1.f);
    for (int i = 0; i < 1300; ++i) physics.physicsStep(kStep);
    for (auto _ : state) physics.physicsStep(kStep);
}
BENCHMARK(BM_ThousandSpheresSettled)
    ->Iterations(500)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// Bare Bullet, the same scene and settings (our sleep thresholds, no Bullet damping but the engine's
// angular drag 0.05 applied the engine's way before each step), stepped the same way.
void BM_BareBulletThousandSpheres(benchmark::State& state) {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
    world.setGravity(btVector3(0, -9.81f, 0));
    btBoxShape floorShape(btVector3(30.f, 0.5f, 30.f));
    btCollisionObject floor;
    floor.setCollisionShape(&floorShape);
    floor.getWorldTransform().setOrigin(btVector3(0, -0.5f, 0));
    world.addCollisionObject(&floor);
    btSphereShape sphere(kRadius);
    btVector3 inertia;
    sphere.calculateLocalInertia(1.f, inertia);
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 10; ++y)
            for (int z = 0; z < 10; ++z) {
                btRigidBody::btRigidBodyConstructionInfo info(1.f, nullptr, &sphere, inertia);
                bodies.push_back(std::make_unique<btRigidBody>(info));
                const nb::Vec3 p = latticePoint(x, y, z);
                bodies.back()->getWorldTransform().setOrigin(btVector3(p.x, p.y, p.z));
                bodies.back()->setSleepingThresholds(0.1f, 0.1f);
                world.addRigidBody(bodies.back().get());
            }
    const float angularKeep = 1.f / (1.f + 0.05f * kStep);
    for (auto _ : state) {
        for (auto& b : bodies)
            if (b->isActive()) b->setAngularVelocity(b->getAngularVelocity() * angularKeep);
        world.stepSimulation(kStep, 0);
    }
    state.counters["asleep"] =
        double(std::count_if(bodies.begin(), bodies.end(), [](auto& b) { return !b->isActive(); }));
    for (auto& b : bodies) world.removeRigidBody(b.get());
    world.removeCollisionObject(&floor);
}
BENCHMARK(BM_BareBulletThousandSpheres)
    ->Iterations(500)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// 200 static box triggers on a 20 x 10 grid, 2 m apart; one kinematic ball circles through them and a
// behaviour on it hears every enter.
void BM_StaticTriggersOneMovingBody(benchmark::State& state) {
    nb::Engine engine;
    nb::Physics physics(engine);
    engine.addSystem(&physics);
    for (int x = 0; x < 20; ++x)
        for (int z = 0; z < 10; ++z) {
            auto* t = engine.createObject("gate")->addComponent<nb::BoxCollider>();
            t->setTrigger(true);
            t->transform().setPosition({(x - 9.5f) * 2.f, 0.f, (z - 4.5f) * 2.f});
        }
    nb::GameObject* mover = engine.createObject("mover");
    auto* rb = mover->addComponent<nb::Rigidbody>();
    rb->setKinematic(true);
    mover->addComponent<nb::SphereCollider>()->setRadius(0.4f);
    auto* counter = mover->addComponent<EnterCounter>();
    float angle = 0.f;
    for (auto _ : state) {
        angle += 0.6f * kStep;  // about 6 m/s round a 10 x 6 m ellipse
        rb->movePosition({10.f * std::cos(angle), 0.f, 6.f * std::sin(angle)});
        physics.physicsStep(kStep);
    }
    state.counters["enters"] = double(counter->enters);
}
BENCHMARK(BM_StaticTriggersOneMovingBody)
    ->Iterations(2000)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
