#pragma once
// Chosen objects in the state dump: for every live object of a given name, where it is, whether it is
// shown, and what each of its components holds (reflected fields, plus the run-time state of bodies,
// animators and particle effects). Scripted runs check motion from it.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace nb {

class Engine;

// {"NAME": [{"path", "active", "tag", "position", "eulerAngles", "rotation" (x, y, z, w), "localPosition",
//            "components": {TYPE: {fields...}}, "velocity" (with a body), "animator" (state, parameters)},
//           ...]}, each list sorted by path; an unknown name maps to an empty list.
nlohmann::json dumpObjects(Engine& engine, const std::vector<std::string>& names);

}  // namespace nb
