#include "director/Register.h"

#include "director/Player.h"
#include "platform/core/Reflect.h"

namespace nb {

void registerDirectorComponents(ComponentRegistry& r) { r.add<Player>(); }

}  // namespace nb
