#include "app/ObjectDump.h"

#include <algorithm>

#include "platform/anim/Animator.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/physics/Rigidbody.h"

namespace nb {

namespace {

using Json = nlohmann::json;

Json vec(Vec3 v) { return Json::array({v.x, v.y, v.z}); }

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
            default:
                params[p.name] = a.getBool(id);
                break;
        }
    }
    return {{"state", std::string(a.currentState())}, {"parameters", params}};
}

Json describe(GameObject& o) {
    Json components = Json::object();
    for (auto& c : o.components()) components[c->typeInfo().name] = writeFields(*c);
    Json j = {{"path", pathOf(o)},
              {"active", o.activeInHierarchy()},
              {"tag", o.tag},
              {"position", vec(o.transform().position())},
              {"eulerAngles", vec(o.transform().eulerAngles())},
              {"components", components}};
    if (auto* body = o.getComponent<Rigidbody>()) j["velocity"] = vec(body->velocity());
    if (auto* animator = o.getComponent<Animator>()) j["animator"] = animatorState(*animator);
    return j;
}

}  // namespace

Json dumpObjects(Engine& engine, const std::vector<std::string>& names) {
    Json out = Json::object();
    for (const std::string& name : names) {
        Json list = Json::array();
        engine.forEachObject([&](GameObject& o) {
            if (o.name == name) list.push_back(describe(o));
        });
        std::sort(list.begin(), list.end(), [](const Json& a, const Json& b) { return a["path"] < b["path"]; });
        out[name] = list;
    }
    return out;
}

}  // namespace nb
