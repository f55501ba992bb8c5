#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace nb {

class Engine;

// The state of the scene objects with the given names, for state dumps: for each name a list (one
// entry per object of that name, empty when there is none) of {path, active, position, eulerAngles,
// components: {ContentName: reflected fields}}, plus the body's velocity and the animator's state and
// parameter values where the object has them.
nlohmann::json dumpObjects(Engine& engine, const std::vector<std::string>& names);

}  // namespace nb
