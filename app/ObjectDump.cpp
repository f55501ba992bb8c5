#include "app/ObjectDump.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/ParticleSystem.h"

namespace nb {

namespace {

nlohmann::json vec(Vec3 v) { return nlohmann::json::array({v.x, v.y, v.z}); }

std::string pathOf(const GameObject& o) {
    std::string p = o.name;
    for (const Transform* t = o.transform().parent(); t; t = t->parent()) p = t->gameObject().name + "/" + p;
    return p;
}

nlohmann::json componentJson(const Component& c) {
    nlohmann::json j = writeFields(c);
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

nlohmann::json objectJson(const GameObject& o) {
    const Transform& t = o.transform();
    nlohmann::json components = nlohmann::json::object();
    for (const auto& c : o.components()) components[c->typeInfo().name] = componentJson(*c);
    return {{"path", pathOf(o)},
            {"active", o.activeInHierarchy()},
            {"position", vec(t.position())},
            {"eulerAngles", vec(t.eulerAngles())},
            {"rotation", nlohmann::json::array({t.rotation().x, t.rotation().y, t.rotation().z, t.rotation().w})},
            {"localPosition", vec(t.localPosition())},
            {"components", components}};
}

}  // namespace

nlohmann::json dumpObjects(Engine& engine, const std::vector<std::string>& names) {
    nlohmann::json out = nlohmann::json::object();
    for (const std::string& n : names) out[n] = nlohmann::json::array();
    engine.forEachObject([&](GameObject& o) {
        if (out.contains(o.name)) out[o.name].push_back(objectJson(o));
    });
    return out;
}

}  // namespace nb
