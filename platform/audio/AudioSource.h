#pragma once
// Plays clips from an object. The clip, volume, pitch, loop and mute are designer-set; changes made
// while playing reach the playing clip at the end of the frame. A source stops its sounds when it is
// disabled or its object deactivates or is destroyed. Without an audio service it plays nothing.

#include <memory>

#include "platform/audio/AudioClip.h"
#include "platform/audio/Mixer.h"
#include "platform/core/Component.h"
#include "platform/core/ReflectFwd.h"

namespace nb {

class AudioSystem;

class AudioSource final : public Component {
    NB_COMPONENT(AudioSource)
public:
    std::shared_ptr<AudioClip> clip;
    float volume = 1.f;  // 0 .. 1
    float pitch = 1.f;   // playback rate
    bool loop = false;
    bool mute = false;
    bool playOnAwake = true;  // plays `clip` whenever the source becomes live

    // Starts `clip` from the beginning (cutting off its previous playing, not its one-shots).
    void play();
    // Stops the clip and every one-shot of this source.
    void stop();
    void pause();
    void unPause();
    // Plays `c` once over whatever plays, at volume x volumeScale and pitch x pitchScale; stop() ends it too.
    void playOneShot(const std::shared_ptr<AudioClip>& c, float volumeScale = 1.f, float pitchScale = 1.f);
    // The clip or any one-shot of this source is audible (a paused clip is not playing).
    bool isPlaying() const;
    bool isPaused() const;

    void onEnable() override;
    void onDisable() override;

    // Used by AudioSystem.
    void syncVoice();
    void detachSystem() { system_ = nullptr; }

private:
    uint64_t ownerId() const;
    VoiceParams params() const { return {mute ? 0.f : volume, pitch, loop}; }
    AudioSystem* system_ = nullptr;
    VoiceId voice_;
    VoiceParams applied_;
};

}  // namespace nb
