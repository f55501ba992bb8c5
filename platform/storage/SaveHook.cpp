/*
 * Passes each reported save to one process-wide hook, if one is set.
 */
#include "platform/storage/SaveHook.h"

namespace nb {
namespace {
SaveHook g_hook = nullptr;
}

void setSettingsSavedHook(SaveHook hook) { g_hook = hook; }

void settingsSaved() {
    if (g_hook) g_hook();
}

}  // namespace nb
