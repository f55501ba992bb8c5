#pragma once
// The voices that are playing, mixed into 44.1 kHz stereo float.
//
// Threads: the main thread starts, stops and changes voices; the audio device's thread calls mix().
// One mutex guards the voices and every hold of it is short: main-thread calls touch a few fields, and
// mix() neither allocates nor frees (a finished voice keeps its clip until collect() drops it on the
// main thread).

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/audio/AudioClip.h"

namespace nb {

// Names one playing of a clip. Stale ids (the voice finished and was reused) read as not playing.
struct VoiceId {
    uint32_t index = 0;
    uint32_t generation = 0;  // 0: no voice
    explicit operator bool() const { return generation != 0; }
    friend bool operator==(VoiceId, VoiceId) = default;
};

struct VoiceParams {
    float volume = 1.f;
    float pitch = 1.f;  // playback rate; 2 = an octave up and half as long
    bool loop = false;
};

class Mixer {
public:
    static constexpr int kMaxVoices = 32;
    static constexpr int kSampleRate = AudioClip::kSampleRate;
    static constexpr int kChannels = AudioClip::kChannels;

    // Starts a voice. With every voice busy, the oldest one is cut off. `owner` groups voices (an
    // audio source's one-shots and its clip); 0 belongs to nobody.
    VoiceId play(std::shared_ptr<const AudioClip> clip, VoiceParams params, uint64_t owner = 0);
    void stop(VoiceId v);
    void stopOwner(uint64_t owner);
    void setParams(VoiceId v, VoiceParams params);
    void setPaused(VoiceId v, bool paused);
    bool isPlaying(VoiceId v) const;  // playing and not paused
    bool isPaused(VoiceId v) const;
    bool ownerPlaying(uint64_t owner) const;  // any of its voices playing and not paused
    int playingCount() const;

    void setMasterVolume(float v);
    float masterVolume() const;
    void setMuted(bool m);
    bool muted() const;

    // Mixes `frames` frames into `out` (interleaved stereo, overwritten) and advances the voices. A null
    // `out` only advances them (the silent backend). Never allocates.
    void mix(float* out, int frames);
    // Only ever advanced (mix with no buffer): voices keep no sample pointer, so clips need no samples.
    void setAdvanceOnly(bool on) { advanceOnly_ = on; }
    // Main thread: lets go of the clips of voices that ended.
    void collect();

private:
    enum class State : uint8_t { Free, Playing, Finished };
    struct Voice {
        std::shared_ptr<const AudioClip> clip;  // keeps the samples alive; only the main thread changes it
        const float* data = nullptr;
        int64_t frames = 0;
        double position = 0;  // in source frames
        VoiceParams params;
        uint64_t owner = 0;
        uint64_t started = 0;
        uint32_t generation = 0;
        State state = State::Free;
        bool paused = false;
    };
    Voice* find(VoiceId v);
    const Voice* find(VoiceId v) const;

    mutable std::mutex mutex_;
    std::array<Voice, kMaxVoices> voices_{};
    uint64_t started_ = 0;
    uint32_t nextGeneration_ = 1;
    float master_ = 1.f;
    bool muted_ = false;
    bool advanceOnly_ = false;
};

}  // namespace nb
