/*
 * Sets up what floating-text tests need without loading any content. makeStyles() supplies the
 * style list and FloatingTextRig wires camera, template and canvas to the service. Nothing runs
 * until the test calls engine.startPending(), so styles and service fields can still be changed up
 * to then.
 */
#pragma once
// A floating-text service built in code: a camera at the origin looking along +Z, a text template
// (label, icon, outline) and one style list used for every screen class.
#include <memory>
#include <string>

#include "feedback/FloatingText.h"
#include "feedback/FloatingTextComponent.h"
#include "feedback/TextStyle.h"
#include "platform/core/Engine.h"
#include "platform/render/Camera.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiImage.h"

namespace nb::test {

// `count` styles named "style<i>", each animating for `duration` seconds.
inline std::shared_ptr<TextStyleList> makeStyles(int count, float duration) {
    auto list = std::make_shared<TextStyleList>();
    list->name = "test styles";
    for (int i = 0; i < count; ++i) {
        TextStyle s;
        s.textTypeName = "style" + std::to_string(i);
        // Both curves rise from 0 to 1 and end together, so either one gives the text's lifetime.
        s.animCurveX = AnimationCurve::linear(0.f, 0.f, duration, 1.f);
        s.animCurveY = AnimationCurve::linear(0.f, 0.f, duration, 1.f);
        list->entries.push_back(s);
    }
    return list;
}

// The engine creates the objects and the rig only points at them, so the engine has to outlive the
// rig.
struct FloatingTextRig {
    Camera* camera = nullptr;
    FloatingText* service = nullptr;

    FloatingTextRig(Engine& engine, const std::shared_ptr<TextStyleList>& styles, int poolSize) {
        GameObject* camObj = engine.createObject("Main Camera");
        camObj->tag = "MainCamera";
        camera = camObj->addComponent<Camera>();

        GameObject* tmpl = engine.createTemplateObject("FloatingTextTemplate");
        tmpl->addComponent<RectTransform>();
        tmpl->addComponent<FloatingTextComponent>();
        GameObject* label = engine.createTemplateObject("Label", &tmpl->transform());
        label->addComponent<RectTransform>();
        label->addComponent<Text>();
        label->addComponent<Outline>();
        GameObject* icon = engine.createTemplateObject("Icon", &tmpl->transform());
        icon->addComponent<RectTransform>();
        icon->addComponent<UiImage>();

        GameObject* canvas = engine.createObject("FloatingTextCanvas");
        canvas->addComponent<RectTransform>();
        service = canvas->addComponent<FloatingText>();
        service->targetCamera = camera;
        service->poolSize = poolSize;
        service->textTemplate = tmpl;
        // Screen classes run from 0 to 3, hence four entries. A test that needs another list
        // replaces an entry before the start.
        service->stylesPerScreenClass = {styles, styles, styles, styles};
    }
};

}  // namespace nb::test
