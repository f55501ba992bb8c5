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
    const std::vector<nb::Rigidbody*> balls = buildBalls(engine, 1.f);
    for (int i = 0; i < 1300; ++i) physics.physicsStep(kStep);
    for (auto _ : state) physics.physicsStep(kStep);
    state.counters["asleep"] =
        double(std::count_if(balls.begin(), balls.end(), [](auto* b) { return b->isSleeping(); }));
}
BENCHMARK(BM_ThousandSpheresSettled)
    ->Iterations(500)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// Bare Bullet, the same scene and settings (our sleep thresholds, no Bullet damping but the engine's
// angular drag applied the engine's way before each step), stepped the same way; Bullet's own defaults
// otherwise.
class BareBalls {
public:
    explicit BareBalls(float angularDrag) : angularKeep_(1.f / (1.f + angularDrag * kStep)) {
        world_.setGravity(btVector3(0, -9.81f, 0));
        floor_.setCollisionShape(&floorShape_);
        floor_.getWorldTransform().setOrigin(btVector3(0, -0.5f, 0));
        world_.addCollisionObject(&floor_);
        btVector3 inertia;
        sphere_.calculateLocalInertia(1.f, inertia);
        for (int x = 0; x < 10; ++x)
            for (int y = 0; y < 10; ++y)
                for (int z = 0; z < 10; ++z) {
                    btRigidBody::btRigidBodyConstructionInfo info(1.f, nullptr, &sphere_, inertia);
                    bodies_.push_back(std::make_unique<btRigidBody>(info));
                    const nb::Vec3 p = latticePoint(x, y, z);
                    bodies_.back()->getWorldTransform().setOrigin(btVector3(p.x, p.y, p.z));
                    bodies_.back()->setSleepingThresholds(0.1f, 0.1f);
                    world_.addRigidBody(bodies_.back().get());
                }
    }
    ~BareBalls() {
        for (auto& b : bodies_) world_.removeRigidBody(b.get());
        world_.removeCollisionObject(&floor_);
    }
    void step() {
        for (auto& b : bodies_)
            if (b->isActive()) b->setAngularVelocity(b->getAngularVelocity() * angularKeep_);
        world_.stepSimulation(kStep, 0);
    }
    double asleep() const {
        return double(std::count_if(bodies_.begin(), bodies_.end(), [](auto& b) { return !b->isActive(); }));
    }

private:
    float angularKeep_;
    btDefaultCollisionConfiguration config_;
    btCollisionDispatcher dispatcher_{&config_};
    btDbvtBroadphase broadphase_;
    btSequentialImpulseConstraintSolver solver_;
    btDiscreteDynamicsWorld world_{&dispatcher_, &broadphase_, &solver_, &config_};
    btBoxShape floorShape_{btVector3(30.f, 0.5f, 30.f)};
    btCollisionObject floor_;
    btSphereShape sphere_{kRadius};
    std::vector<std::unique_ptr<btRigidBody>> bodies_;
};

void BM_BareBulletThousandSpheres(benchmark::State& state) {
    BareBalls balls(0.05f);
    for (auto _ : state) balls.step();
    state.counters["asleep"] = balls.asleep();
}
BENCHMARK(BM_BareBulletThousandSpheres)
    ->Iterations(500)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// The settled heap in bare Bullet. Bullet by default refreshes the bounds of every object each step,
// sleeping or static; the engine knows its statics move only through their transforms (which the sync
// pushes), so it refreshes only what moved.
void BM_BareBulletThousandSpheresSettled(benchmark::State& state) {
    BareBalls balls(1.f);
    for (int i = 0; i < 1300; ++i) balls.step();
    for (auto _ : state) balls.step();
    state.counters["asleep"] = balls.asleep();
}
BENCHMARK(BM_BareBulletThousandSpheresSettled)
    ->Iterations(500)
    ->Repetitions(3)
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
