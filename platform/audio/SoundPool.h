#pragma once
// A pool of one-shot sound players on the mixer: child objects named "Clip" with an AudioSource each,
// made up front. Playing takes the first inactive one (or makes one more, so the pool only grows),
// plays the clip on it and deactivates it again once the clip's length has passed in game time.

#include <memory>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/core/Behaviour.h"
#include "platform/core/ReflectFwd.h"

namespace nb {

class SoundPool : public Behaviour {
    NB_COMPONENT(SoundPool)
public:
    int32_t poolSize = 0;                  // players made when the pool starts
    std::vector<Handle<GameObject>> pool;  // in creation order (run-time)

    void start() override;

    // An active player taken from the pool (a new one when every player is busy).
    GameObject& takePlayer();
    // Plays `clip` once on a pooled player and gives the player back after the clip's length; returns
    // the player. A null clip still takes and returns a player, silently.
    GameObject& play(const std::shared_ptr<AudioClip>& clip);
    // Deactivates `player` after `seconds` of game time.
    Routine backToPool(Handle<GameObject> player, float seconds);

    size_t busyCount() const;

private:
    GameObject& makePlayer(bool active);
};

}  // namespace nb
