/*
 * Sets a level up in two stages: the constructor creates and wires the objects, a test then adds
 * pieces or changes fields, and start() begins the components. After that tap() and frames() drive
 * the engine, at 60 frames a second unless told otherwise. GameDirector's state is static, so it
 * is reset on construction and again on destruction to keep one test's result out of the next.
 */
#pragma once
// A small level built in code: a straight path along +Z, the number ball on its first point with the
// template's parts (mesh, label, camera anchor, constrained body, collider), and a follow camera.

#include <vector>

#include "ball/NumberBall.h"
#include "camera/CameraFollow.h"
#include "director/GameDirector.h"
#include "pieces/GroupedPiece.h"
#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/ui/TextMesh.h"

namespace nb::test {

class BallScene {
public:
    static constexpr float kSpacing = 5.f;
    static constexpr float kBallY = 0.5f;

    explicit BallScene(int pathPoints = 3) {
        engine.addSystems({&input, &physics});
        GameDirector::resetClassState();
        // Must follow the reset, which would wipe it; without it taps do not move the ball.
        GameDirector::state().runInProgress = true;
        physics.setGravity({0.f, -9.81f, 0.f});

        auto* level = engine.createObject("Level");
        for (int i = 0; i < pathPoints; ++i) {
            auto* p = engine.createObject("Point", &level->transform());
            p->transform().setPosition({0.f, 3.f, kSpacing * float(i)});  // heights are ignored
            path.push_back(&p->transform());
        }
        end = engine.createObject("End", &level->transform());
        // With three points the path lies at z = 0, 5 and 10 and the end at 15, so the path has
        // four entries and its last index, 3, equals finishProgress.
        end->transform().setPosition({0.f, 0.f, kSpacing * float(pathPoints)});
        path.push_back(&end->transform());

        camera = engine.createObject("Main Camera")->addComponent<CameraFollow>();

        ballObject = engine.createObject("Ball");
        ballObject->transform().setPosition({0.f, kBallY, 0.f});
        body = ballObject->addComponent<Rigidbody>();
        // Keeps gravity from pulling the resting ball off its height.
        body->setConstraints(RigidbodyConstraints::FreezeAll);
        collider = ballObject->addComponent<SphereCollider>();
        collider->setRadius(0.5f);
        mesh = engine.createObject("Mesh", &ballObject->transform());
        mesh->transform().setLocalScale(Vec3(1.f));
        label = engine.createObject("Label", &ballObject->transform())->addComponent<TextMesh>();
        label->text = "N";
        anchor = engine.createObject("CameraBack", &ballObject->transform());
        anchor->transform().setLocalPosition({0.f, 6.f, -8.f});

        ball = ballObject->addComponent<NumberBall>();
        ball->mesh = &mesh->transform();
        ball->numberLabel = label;
        ball->cameraAnchor = anchor;
        ball->cameraFollow = camera;
        ball->pathPoints.assign(path.begin(), path.end());
        ball->finishProgress = float(pathPoints);
        camera->target = anchor;
    }
    ~BallScene() { GameDirector::resetClassState(); }

    // A trigger piece. Pieces inside a group carry a guard; number balls get a label the guard turns
    // into the tag.
    GameObject* piece(const char* name, const char* tag, Vec3 pos, Transform* parent, const char* number = nullptr,
                      float radius = 0.5f) {
        auto* go = engine.createObject(name, parent);
        go->tag = tag;
        // A world position set after parenting, so pos does not depend on where the group stands.
        go->transform().setPosition(pos);
        auto* c = go->addComponent<SphereCollider>();
        c->setRadius(radius);
        c->setTrigger(true);
        // The first letter of the name decides on the guard: under a parent, NumberBall_Clone and
        // Obstacle_Clone get one. A piece without a parent gets none, and a number passed for it
        // is ignored.
        if (parent && (name[0] == 'N' || name[0] == 'O')) {
            auto* g = go->addComponent<GroupedPiece>();
            if (number) {
                auto* t = engine.createObject("Text", &go->transform())->addComponent<TextMesh>();
                t->text = number;
                g->numberLabel = t;
            }
        }
        return go;
    }
    GameObject* group(Vec3 pos, Transform* parent = nullptr) {
        auto* g = engine.createObject("Group", parent);
        g->tag = "SET";
        g->transform().setPosition(pos);
        return g;
    }

    void start() { engine.startPending(); }
    void frames(int n, double dt = 1.0 / 60) {
        for (int i = 0; i < n; ++i) engine.frame(dt);
    }
    // A tap: press next frame, release (which moves the ball) the frame after.
    void tap() {
        input.queue().queueTap(10.f, 10.f);
        frames(2);
    }
    Vec3 ballPos() const { return ballObject->transform().position(); }
    // Swaps the point's height for the ball's, so the result can be compared exactly with
    // ballPos(). The index may be that of the end; it is not range-checked.
    Vec3 pointPos(size_t i) const { return Vec3(path[i]->position().x, kBallY, path[i]->position().z); }

    // Must stay ahead of input and physics: both are constructed from it, and members are built in
    // declaration order and destroyed in reverse.
    Engine engine;
    Input input{engine};
    Physics physics{engine};
    std::vector<Transform*> path;
    GameObject* end = nullptr;
    CameraFollow* camera = nullptr;
    GameObject* ballObject = nullptr;
    Rigidbody* body = nullptr;
    SphereCollider* collider = nullptr;
    GameObject* mesh = nullptr;
    TextMesh* label = nullptr;
    GameObject* anchor = nullptr;
    NumberBall* ball = nullptr;
};

}  // namespace nb::test
