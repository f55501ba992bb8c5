/*
 * Walks the engine's objects once and turns those whose name was asked for into JSON, grouped by
 * name. Each match is described by its place in the scene, its components' fields and the run-time
 * values of bodies, animators and particle effects. The helpers keep nothing between calls: each
 * builds a value and hands it up, and the groups are sorted last.
 */
#include "app/ObjectDump.h"

#include <algorithm>

#include "platform/anim/Animator.h"
#include "platform/core/Engine.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/core/TypeInfo.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/ParticleSystem.h"

namespace nb {

namespace {

using Json = nlohmann::json;

Json vec(Vec3 v) { return Json::array({v.x, v.y, v.z}); }

// Climbs from the object to its root, putting each parent's name in front: C under B under A gives
// "A/B/C", and a root object gives its bare name.
std::string pathOf(const GameObject& o) {
    std::string p = o.name;
    for (const Transform* t = o.transform().parent(); t; t = t->parent()) p = t->gameObject().name + "/" + p;
    return p;
}

Json animatorState(Animator& a) {
    Json params = Json::object();
    for (const AnimatorParameter& p : a.parameters) {
        const int id = a.parameterId(p.name);
        switch (p.type) {
            case AnimatorParameterType::Float:
                params[p.name] = a.getFloat(id);
                break;
            case AnimatorParameterType::Int:
                params[p.name] = a.getInteger(id);
                break;
            // Every type other than Float and Int is read as a bool.
            default:
                params[p.name] = a.getBool(id);
                break;
        }
    }
    return {{"state", std::string(a.currentState())}, {"parameters", params}};
}

Json componentJson(const Component& c) {
    Json j = writeFields(c);
    // Run-time state that no field holds.
    if (auto* rb = dynamic_cast<const Rigidbody*>(&c)) {
        j["velocity"] = vec(rb->velocity());
        j["sleeping"] = rb->isSleeping();
    } else if (auto* ps = dynamic_cast<const ParticleSystem*>(&c)) {
        j["playing"] = ps->isPlaying();
        j["alive"] = ps->isAlive();
        j["playCount"] = ps->playCount();
    }
    return j;
}

Json describe(GameObject& o) {
    const Transform& t = o.transform();
    Json components = Json::object();
    // The type name is the key, so of two components of one type the later one is what the dump
    // shows.
    for (auto& c : o.components()) components[c->typeInfo().name] = componentJson(*c);
    Json j = {{"path", pathOf(o)},
              {"active", o.activeInHierarchy()},
              {"tag", o.tag},
              {"position", vec(t.position())},
              {"eulerAngles", vec(t.eulerAngles())},
              {"rotation", Json::array({t.rotation().x, t.rotation().y, t.rotation().z, t.rotation().w})},
              {"localPosition", vec(t.localPosition())},
              {"components", components}};
    // Repeated beside the components for easy reach; without a body the key is absent.
    if (auto* body = o.getComponent<Rigidbody>()) j["velocity"] = vec(body->velocity());
    if (auto* animator = o.getComponent<Animator>()) j["animator"] = animatorState(*animator);
    return j;
}

}  // namespace

Json dumpObjects(Engine& engine, const std::vector<std::string>& names) {
    Json out = Json::object();
    // Seeding the lists first makes their keys the filter for the walk below. A name given twice
    // still yields one list.
    for (const std::string& name : names) out[name] = Json::array();
    engine.forEachObject([&](GameObject& o) {
        if (out.contains(o.name)) out[o.name].push_back(describe(o));
    });
    // Sorting makes the order independent of the walk, except among objects whose paths are equal.
    for (auto& [name, list] : out.items())
        std::sort(list.begin(), list.end(), [](const Json& a, const Json& b) { return a["path"] < b["path"]; });
    return out;
}

}  // namespace nb
