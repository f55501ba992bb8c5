/*
 * Plays clips on a fixed array of voices and sums them into the caller's buffer. play() claims a
 * slot and returns an id made of slot and generation; calls that take an id go through find(),
 * which yields a voice only while the generation still matches. mix() moves positions and marks
 * ended voices Finished, and collect() later frees those slots and lets go of their clips. Voices,
 * master volume and mute flag are used under mutex_.
 */
#include "platform/audio/Mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace nb {

// The caller must hold mutex_. A Finished voice that has not been collected yet is still returned,
// so callers that care test for Playing themselves.
Mixer::Voice* Mixer::find(VoiceId v) {
    if (!v || v.index >= voices_.size()) return nullptr;
    Voice& voice = voices_[v.index];
    return voice.generation == v.generation && voice.state != State::Free ? &voice : nullptr;
}

const Mixer::Voice* Mixer::find(VoiceId v) const { return const_cast<Mixer*>(this)->find(v); }

VoiceId Mixer::play(std::shared_ptr<const AudioClip> clip, VoiceParams params, uint64_t owner) {
    if (!clip || clip->frames() == 0) return {};
    std::shared_ptr<const AudioClip> dropped;  // released after the lock
    std::lock_guard lock(mutex_);
    size_t slot = voices_.size();
    // A Finished slot is taken as readily as a Free one, even before collect() has seen it. A
    // paused voice still counts as Playing, so it keeps its slot here but can be the oldest one
    // cut off below.
    for (size_t i = 0; i < voices_.size() && slot == voices_.size(); ++i)
        if (voices_[i].state != State::Playing) slot = i;
    if (slot == voices_.size()) {
        slot = 0;
        for (size_t i = 1; i < voices_.size(); ++i)
            if (voices_[i].started < voices_[slot].started) slot = i;
    }
    Voice& v = voices_[slot];
    dropped = std::move(v.clip);
    v.data = advanceOnly_ ? nullptr : clip->samples();  // a clip decoded on use stays undecoded
    v.frames = clip->frames();
    v.clip = std::move(clip);
    v.position = 0;
    v.params = params;
    v.owner = owner;
    // Counts plays, so the smallest value marks the oldest voice.
    v.started = ++started_;
    v.generation = nextGeneration_++;
    // Generation 0 means no voice, so the counter skips it when it wraps.
    if (nextGeneration_ == 0) nextGeneration_ = 1;
    v.state = State::Playing;
    v.paused = false;
    return VoiceId{uint32_t(slot), v.generation};
}

void Mixer::stop(VoiceId id) {
    std::lock_guard lock(mutex_);
    if (Voice* v = find(id)) v->state = State::Finished;
}

void Mixer::stopOwner(uint64_t owner) {
    if (owner == 0) return;
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_)
        if (v.state == State::Playing && v.owner == owner) v.state = State::Finished;
}

void Mixer::setParams(VoiceId id, VoiceParams params) {
    std::lock_guard lock(mutex_);
    if (Voice* v = find(id)) v->params = params;
}

void Mixer::setPaused(VoiceId id, bool paused) {
    std::lock_guard lock(mutex_);
    if (Voice* v = find(id)) v->paused = paused;
}

bool Mixer::isPlaying(VoiceId id) const {
    std::lock_guard lock(mutex_);
    const Voice* v = find(id);
    return v && v->state == State::Playing && !v->paused;
}

bool Mixer::isPaused(VoiceId id) const {
    std::lock_guard lock(mutex_);
    const Voice* v = find(id);
    return v && v->state == State::Playing && v->paused;
}

bool Mixer::ownerPlaying(uint64_t owner) const {
    if (owner == 0) return false;
    std::lock_guard lock(mutex_);
    for (const Voice& v : voices_)
        if (v.state == State::Playing && !v.paused && v.owner == owner) return true;
    return false;
}

int Mixer::playingCount() const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const Voice& v : voices_) n += v.state == State::Playing && !v.paused;
    return n;
}

void Mixer::setMasterVolume(float v) {
    std::lock_guard lock(mutex_);
    master_ = std::clamp(v, 0.f, 1.f);
}
float Mixer::masterVolume() const {
    std::lock_guard lock(mutex_);
    return master_;
}
void Mixer::setMuted(bool m) {
    std::lock_guard lock(mutex_);
    muted_ = m;
}
bool Mixer::muted() const {
    std::lock_guard lock(mutex_);
    return muted_;
}

void Mixer::mix(float* out, int frames) {
    if (frames <= 0) return;
    std::lock_guard lock(mutex_);
    if (out) std::memset(out, 0, sizeof(float) * size_t(frames) * kChannels);
    // Muting only zeroes the gain: voices still advance and end as usual.
    const float master = muted_ ? 0.f : master_;
    for (Voice& v : voices_) {
        if (v.state != State::Playing || v.paused) continue;
        // The floor of 0.01 keeps a zero or negative pitch moving forwards, so the position never
        // drops below 0.
        const double rate = std::max(0.01f, v.params.pitch);
        const float gain = v.params.volume * master;
        const double length = double(v.frames);
        if (!out) {  // advance only
            // With 1000 frames at rate 1, two calls of 512 reach 1024: a loop goes on from 24, a
            // single shot ends.
            v.position += rate * frames;
            if (v.position >= length) {
                if (v.params.loop) v.position = std::fmod(v.position, length);
                else v.state = State::Finished;
            }
            continue;
        }
        for (int i = 0; i < frames; ++i) {
            if (v.position >= length) {
                if (!v.params.loop) {
                    v.state = State::Finished;
                    break;
                }
                v.position = std::fmod(v.position, length);
            }
            // At position 2.25 the output is frame 2 plus a quarter of the step to frame 3. The
            // last frame has no successor, so a loop blends into frame 0 and a single shot holds
            // its last frame, which keeps the read inside the clip.
            const int64_t i0 = int64_t(v.position);
            const float t = float(v.position - double(i0));
            int64_t i1 = i0 + 1;
            if (i1 >= v.frames) i1 = v.params.loop ? 0 : i0;
            const float* a = v.data + i0 * kChannels;
            const float* b = v.data + i1 * kChannels;
            out[i * 2] += gain * (a[0] + (b[0] - a[0]) * t);
            out[i * 2 + 1] += gain * (a[1] + (b[1] - a[1]) * t);
            v.position += rate;
        }
    }
    if (out)
        for (int i = 0; i < frames * kChannels; ++i) out[i] = std::clamp(out[i], -1.f, 1.f);
}

void Mixer::collect() {
    // Declared outside the locked block, so a clip whose last reference goes here is destroyed
    // after the mutex is released and mix() does not wait for it.
    std::array<std::shared_ptr<const AudioClip>, kMaxVoices> dropped;
    {
        std::lock_guard lock(mutex_);
        for (size_t i = 0; i < voices_.size(); ++i) {
            Voice& v = voices_[i];
            if (v.state != State::Finished) continue;
            dropped[i] = std::move(v.clip);
            v.data = nullptr;
            v.state = State::Free;
        }
    }
}

}  // namespace nb
