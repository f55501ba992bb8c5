#pragma once
// A small world for the prototype mechanics: engine, input, physics (gravity -9.81 unless a test
// changes it), a quiet log, and helpers for bodies, animators and crafted contact reports.
#include <cmath>
#include <initializer_list>
#include <span>
#include <string>

#include "director/GameDirector.h"
#include "platform/anim/Animator.h"
#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/services/Log.h"

namespace nb::test {

class PrototypeScene {
public:
    PrototypeScene() {
        engine.addSystems({&input, &physics});
        GameDirector::resetClassState();
        engine.log().setEcho(false);
        engine.log().clear();
    }
    ~PrototypeScene() { GameDirector::resetClassState(); }

    GameObject* object(const std::string& name, Vec3 position = Vec3(0.f), Transform* parent = nullptr) {
        GameObject* o = engine.createObject(name, parent);
        o->transform().setPosition(position);
        return o;
    }
    // A dynamic sphere body of radius 0.5.
    Rigidbody* ball(const std::string& name, Vec3 position, float mass = 1.f) {
        GameObject* o = object(name, position);
        o->addComponent<SphereCollider>()->setRadius(0.5f);
        Rigidbody* b = o->addComponent<Rigidbody>();
        b->setMass(mass);
        return b;
    }
    // A static floor whose top is at y = 0.
    GameObject* floor(float bounciness = 0.f) {
        GameObject* o = object("Floor", {0.f, -0.5f, 0.f});
        auto* c = o->addComponent<BoxCollider>();
        c->setSize({40.f, 1.f, 40.f});
        c->setBounciness(bounciness);
        return o;
    }
    // An animator with the Bool parameters named (all false) and one empty looping state.
    static Animator* animator(GameObject& o, std::initializer_list<const char*> bools) {
        Animator* a = o.addComponent<Animator>();
        for (const char* n : bools) {
            AnimatorParameter p;
            p.name = n;
            p.type = AnimatorParameterType::Bool;
            a->parameters.push_back(p);
        }
        AnimatorState s;
        s.name = "Idle";
        s.loop = true;
        a->states.push_back(s);
        a->rebuild();
        return a;
    }
    // A collision report as `self`'s behaviours would get it from touching `other`.
    static Collision contact(GameObject& other, std::span<const ContactPoint> points = {}) {
        Collision c;
        c.gameObject = &other;
        c.transform = &other.transform();
        c.collider = other.getComponent<Collider>();
        c.rigidbody = other.getComponent<Rigidbody>();
        c.contacts = points;
        return c;
    }

    void start() { engine.startPending(); }
    void frames(int n, double dt = 1.0 / 60) {
        for (int i = 0; i < n; ++i) engine.frame(dt);
    }
    void seconds(double s, double dt = 1.0 / 60) { frames(int(std::lround(s / dt)), dt); }

    Engine engine;
    Input input{engine};
    Physics physics{engine};
};

}  // namespace nb::test
