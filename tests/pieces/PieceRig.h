#pragma once
// A small world for level-piece tests: an engine with physics in its frame, the director state reset,
// a seeded random generator and a quiet log; frames of one physics step each.
#include <gtest/gtest.h>

#include "director/GameDirector.h"
#include "platform/core/Engine.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/services/Log.h"
#include "platform/services/Random.h"

namespace nb::test {

class PieceRig : public ::testing::Test {
protected:
    static constexpr double kStep = 0.02;  // one physics step per frame

    PieceRig() {
        GameDirector::resetClassState();
        log.setEcho(false);
        engine.services().log = &log;
        engine.services().random = &random;
        engine.addSystem(&physics);
    }
    ~PieceRig() override {
        engine.destroyAll();
        GameDirector::resetClassState();
    }

    void frames(int n, double dt = kStep) {
        for (int i = 0; i < n; ++i) engine.frame(dt);
    }
    GameObject* object(const char* name, Vec3 at, Transform* parent = nullptr) {
        GameObject* o = engine.createObject(name, parent);
        o->transform().setPosition(at);
        return o;
    }
    BoxCollider* box(GameObject* o, Vec3 size, bool trigger) {
        auto* c = o->addComponent<BoxCollider>();
        c->setSize(size);
        c->setTrigger(trigger);
        return c;
    }

    Log log;
    Random random{7};
    Engine engine;
    Physics physics{engine};
};

}  // namespace nb::test
