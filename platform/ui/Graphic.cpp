/*
 * Exposes a drawn element's colour and press flag to reflection, and notifies the UI when it is
 * enabled or disabled.
 */
#include "platform/ui/Graphic.h"

#include "platform/core/Reflect.h"
#include "platform/ui/UiInternal.h"

namespace nb {

void Graphic::reflect(TypeBuilder<Graphic>& t) {
    t.field("color", &Graphic::color).field("raycastTarget", &Graphic::raycastTarget);
}

void Graphic::onEnable() { uiinternal::notifyChanged(*this); }
void Graphic::onDisable() { uiinternal::notifyChanged(*this); }

}  // namespace nb
