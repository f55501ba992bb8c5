#include "pieces/GuardScript.h"

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/ui/TextMesh.h"

namespace nb {

NB_DEFINE_COMPONENT(GuardScript)

void GuardScript::reflect(TypeBuilder<GuardScript>& t) {
    t.field("m_Detach", &GuardScript::m_Detach)
        .field("m_CenterPosition", &GuardScript::m_CenterPosition)
        .field("_NumberBallText", &GuardScript::numberLabel);
}

void GuardScript::start() {
    // A guard always stands in a group; the group's position is the centre it faces.
    Transform* parent = transform().parent();
    if (!parent) throw ContentError("GuardScript on \"" + gameObject().name + "\" has no parent group");
    m_CenterPosition = parent->position();
    // The label's number becomes the tag, which is what the ball's merge test compares.
    if (TextMesh* label = numberLabel.get()) gameObject().tag = label->text;
}

void GuardScript::update() {
    Transform& self = transform();
    if (self.parent()) {
        const Vec3 own = self.position();
        self.lookAt(Vec3(m_CenterPosition.x, own.y, m_CenterPosition.z));
    }
    if (m_Detach) {
        m_Detach = false;
        self.setParent(nullptr, true);
        engine().destroy(&gameObject(), kRemoveDelay);
    }
}

}  // namespace nb
