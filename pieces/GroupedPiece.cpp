#include "pieces/GroupedPiece.h"

#include "platform/core/ContentError.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/ui/TextMesh.h"

namespace nb {

NB_DEFINE_COMPONENT(GroupedPiece)

void GroupedPiece::reflect(TypeBuilder<GroupedPiece>& t) {
    t.field("m_Detach", &GroupedPiece::detachRequested)
        .field("m_CenterPosition", &GroupedPiece::groupCentre)
        .field("_NumberBallText", &GroupedPiece::numberLabel);
}

void GroupedPiece::start() {
    // A guard always stands in a group; the group's position is the centre it faces.
    Transform* parent = transform().parent();
    if (!parent) throw ContentError("GuardScript on \"" + gameObject().name + "\" has no parent group");
    groupCentre = parent->position();
    // The label's number becomes the tag, which is what the ball's merge test compares.
    if (TextMesh* label = numberLabel.get()) gameObject().tag = label->text;
}

void GroupedPiece::update() {
    Transform& self = transform();
    if (self.parent()) {
        const Vec3 own = self.position();
        self.lookAt(Vec3(groupCentre.x, own.y, groupCentre.z));
    }
    if (detachRequested) {
        detachRequested = false;
        self.setParent(nullptr, true);
        engine().destroy(&gameObject(), kRemoveDelay);
    }
}

}  // namespace nb
