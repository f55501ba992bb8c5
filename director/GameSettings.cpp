/*
 * Turns a missing settings store into a ContentError at the point of use, so callers need no null
 * check.
 */
#include "director/GameSettings.h"

#include <string>

#include "platform/core/ContentError.h"
#include "platform/core/Engine.h"
#include "platform/storage/Settings.h"

namespace nb {

Settings& gameSettings(std::string_view user) {
    Settings* s = engine().services().settings;
    if (!s) throw ContentError(std::string(user) + " needs the settings store");
    return *s;
}

}  // namespace nb
