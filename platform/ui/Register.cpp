/*
 * Adds the UI component types to the registry passed in, one call per type, so a new UI component
 * needs its own line and header here.
 */
#include "platform/ui/Register.h"

#include "platform/core/ComponentRegistry.h"
#include "platform/core/Reflect.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextMesh.h"
#include "platform/ui/TouchStick.h"
#include "platform/ui/UiImage.h"

namespace nb {

void registerUiComponents(ComponentRegistry& r) {
    r.add<Canvas>();
    r.add<RectTransform>();
    r.add<UiImage>();
    r.add<Text>();
    r.add<Outline>();
    r.add<Button>();
    r.add<TextMesh>();
    r.add<TouchStick>();
}

}  // namespace nb
