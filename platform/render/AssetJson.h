#pragma once
// Materials and meshes defined inline in content, as a JSON object with the fields of their files.
#include <memory>

#include "platform/core/FieldCodec.h"

namespace nb {

class Material;
class Mesh;

std::shared_ptr<Material> materialFromJson(const Json& j, LoadContext& ctx);
std::shared_ptr<Mesh> meshFromJson(const Json& j, LoadContext& ctx);

}  // namespace nb
