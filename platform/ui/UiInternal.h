#pragma once
// Shared by the UI's own .cpp files.

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/ui/UiSystem.h"

namespace nb::uiinternal {

inline UiSystem* uiOf(const Component& c) { return c.gameObject().engine().services().ui; }
inline void notifyChanged(const Component& c) {
    if (UiSystem* ui = uiOf(c)) ui->elementChanged();
}

}  // namespace nb::uiinternal
