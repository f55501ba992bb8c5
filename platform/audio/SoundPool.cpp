/*
 * Keeps child objects with an AudioSource each and lends them out for one-shot sounds. Being
 * inactive is what marks a player as free: takePlayer() activates one, play() starts the clip and
 * a backToPool() routine, and that routine deactivates the player again.
 */
#include "platform/audio/SoundPool.h"

#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"

namespace nb {

NB_DEFINE_COMPONENT(SoundPool)

void SoundPool::reflect(TypeBuilder<SoundPool>& t) { t.field("poolSize", &SoundPool::poolSize); }

void SoundPool::start() {
    // A negative poolSize counts as 0 here; the extra 4 leaves room for late players before the
    // vector must grow.
    pool.reserve(size_t(std::max(poolSize, 0)) + 4);
    for (int32_t i = 0; i < poolSize; ++i) makePlayer(false);
}

GameObject& SoundPool::makePlayer(bool active) {
    GameObject* o = engine().createObject("Clip", &transform());
    auto* source = o->addComponent<AudioSource>();
    source->playOnAwake = false;
    o->setActive(active);
    pool.emplace_back(o);
    return *o;
}

GameObject& SoundPool::takePlayer() {
    // A handle whose object was destroyed gives null and is passed over.
    for (auto& h : pool)
        if (GameObject* o = h.get(); o && !o->activeInHierarchy()) {
            o->setActive(true);
            return *o;
        }
    return makePlayer(true);
}

GameObject& SoundPool::play(const std::shared_ptr<AudioClip>& clip) {
    GameObject& player = takePlayer();
    auto* source = player.getComponent<AudioSource>();
    source->clip = clip;
    if (clip) source->play();
    startRoutine(backToPool(&player, clip ? clip->length() : 0.f));
    return player;
}

Routine SoundPool::backToPool(Handle<GameObject> player, float seconds) {
    // The player is looked up only after the wait, because it may have been destroyed meanwhile.
    co_await nb::seconds(seconds);
    if (GameObject* o = player.get()) o->setActive(false);
}

size_t SoundPool::busyCount() const {
    size_t n = 0;
    for (auto& h : pool)
        if (GameObject* o = h.get(); o && o->activeInHierarchy()) ++n;
    return n;
}

}  // namespace nb
