/*
 * Turns a pointer drag into values for two input axes. start resolves the axis names and the
 * rectangle, update follows the press from grab to release, and feed is the one place that writes
 * the deflection, the axes and the knob, so the three stay in step.
 */
#include "platform/ui/TouchStick.h"

#include <algorithm>
#include <string>

#include "platform/core/ContentError.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/input/Input.h"
#include "platform/ui/RectTransform.h"

namespace nb {

NB_DEFINE_COMPONENT(TouchStick)
void TouchStick::reflect(TypeBuilder<TouchStick>& t) {
    t.field("horizontalAxis", &TouchStick::horizontalAxis)
        .field("verticalAxis", &TouchStick::verticalAxis)
        .field("radius", &TouchStick::radius)
        .field("knob", &TouchStick::knob);
}

// With no input service this returns before resolved_ is set, and update then does nothing.
void TouchStick::start() {
    Input* input = engine().services().input;
    if (!input) return;
    auto id = [input](const std::string& name) {
        if (name.empty()) return -1;
        const int i = input->axisId(name);
        if (i < 0) throw ContentError("TouchStick: unknown input axis \"" + name + "\"");
        return i;
    };
    area_ = gameObject().getComponent<RectTransform>();
    if (!area_) throw ContentError("TouchStick needs a RectTransform on its object");
    horizontalId_ = id(horizontalAxis);
    verticalId_ = id(verticalAxis);
    resolved_ = true;
}

void TouchStick::update() {
    Input* input = engine().services().input;
    if (!input || !resolved_) return;
    RectTransform* rect = area_.get();
    if (!rect) return;
    const Vec2 p = input->rawMousePosition();
    // The rectangle is tested only at the press; afterwards held_ keeps the drag going when the
    // finger leaves it.
    if (!held_ && input->rawMouseButtonDown(0) && rect->contains(p)) {
        held_ = true;
        input->consumePointer();  // the drag steers, it is not a tap on the game
    }
    if (!held_) return;
    if (!input->rawMouseButton(0)) {
        held_ = false;
        feed(Vec2{0.f});
        return;
    }
    // The floor on radius prevents a division by zero. With radius 60 and canvas scale 2, a drag
    // of 90 pixels gives 90 / 120 = 0.75, which puts the knob at 45 canvas units.
    const float pixels = std::max(radius, 1e-3f) * rect->canvasScale();
    Vec2 d = (p - rect->screenRect().center()) / pixels;
    const float len = glm::length(d);
    if (len > 1.f) d /= len;
    feed(d);
}

void TouchStick::onDisable() {
    // A disabled stick gets no release, so the axes are returned to zero here.
    if (held_ || deflection_ != Vec2{0.f}) feed(Vec2{0.f});
    held_ = false;
}

void TouchStick::feed(Vec2 v) {
    deflection_ = v;
    if (Input* input = engine().services().input) {
        input->setTouchAxis(horizontalId_, v.x);
        input->setTouchAxis(verticalId_, v.y);
    }
    if (RectTransform* k = knob.get()) k->anchoredPosition = v * radius;
}

}  // namespace nb
