#include "pieces/DestroyEffectPlayer.h"

#include "pieces/DirectorLink.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/render/ParticleSystem.h"

namespace nb {

NB_DEFINE_COMPONENT(DestroyEffectPlayer)
void DestroyEffectPlayer::reflect(TypeBuilder<DestroyEffectPlayer>& t) {
    t.field("m_DestroyEffectPS", &DestroyEffectPlayer::effect);
}

void DestroyEffectPlayer::announce(Vec3 worldPosition) { director::requestDestroyEffect(worldPosition); }

void DestroyEffectPlayer::start() { effect = gameObject().getComponent<ParticleSystem>(); }

void DestroyEffectPlayer::update() {
    if (!director::destroyEffectRequested()) return;
    transform().setPosition(director::destroyEffectPosition());
    effect->play();  // no particle effect on the object: a content error, and the request stays up
    director::clearDestroyEffectRequest();
}

}  // namespace nb
