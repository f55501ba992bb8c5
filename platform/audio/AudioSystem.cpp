#include "platform/audio/AudioSystem.h"

#include <SDL.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>

#include "platform/audio/AudioSource.h"
#include "platform/services/Log.h"

namespace nb {

static void SDLCALL audioCallback(void* user, Uint8* stream, int len) {
    static_cast<Mixer*>(user)->mix(reinterpret_cast<float*>(stream), len / int(sizeof(float) * Mixer::kChannels));
}

namespace {
// The clocked device mixes at most this much per frame (the engine clamps a frame to a third of a
// second) and holds at most a second of samples ahead of what the device has taken.
constexpr int kMaxFrameMix = Mixer::kSampleRate / 3 + 1;
constexpr size_t kFeedFloats = size_t(Mixer::kSampleRate) * Mixer::kChannels;
}  // namespace

// Samples from the frame loop to the device thread, in a ring allocated once.
struct AudioSystem::ClockedFeed {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<float> ring = std::vector<float>(kFeedFloats);
    size_t read = 0;        // where the device takes from
    size_t count = 0;       // floats waiting
    bool draining = false;  // the last samples go out even when they fill no whole buffer
    bool closing = false;

    static void SDLCALL callback(void* user, Uint8* stream, int len) {
        auto& f = *static_cast<ClockedFeed*>(user);
        float* out = reinterpret_cast<float*>(stream);
        const size_t want = size_t(len) / sizeof(float);
        std::unique_lock lock(f.mutex);
        f.changed.wait(lock, [&] { return f.count >= want || f.closing || (f.draining && f.count > 0); });
        const size_t n = std::min(want, f.count);
        for (size_t i = 0; i < n; ++i) out[i] = f.ring[(f.read + i) % f.ring.size()];
        std::fill(out + n, out + want, 0.f);
        f.read = (f.read + n) % f.ring.size();
        f.count -= n;
        lock.unlock();
        f.changed.notify_all();
    }
    void push(const float* samples, size_t n) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return ring.size() - count >= n || closing; });
        if (closing) return;
        const size_t write = (read + count) % ring.size();
        for (size_t i = 0; i < n; ++i) ring[(write + i) % ring.size()] = samples[i];
        count += n;
        lock.unlock();
        changed.notify_all();
    }
    // Lets the device play out what waits (for at most a few seconds), then releases its thread.
    void close() {
        std::unique_lock lock(mutex);
        draining = true;
        changed.notify_all();
        changed.wait_for(lock, std::chrono::seconds(3), [&] { return count == 0; });
        closing = true;
        lock.unlock();
        changed.notify_all();
    }
};

AudioSystem::AudioSystem(Engine& engine, const Config& config) : engine_(engine) {
    sources_.reserve(64);
    clocked_ = config.clockedByFrames;
    neverSounds_ = config.backend == Backend::Null;
    mixer_.setAdvanceOnly(neverSounds_);
    if (clocked_) {
        scratch_.resize(size_t(kMaxFrameMix) * Mixer::kChannels);
        feed_ = std::make_unique<ClockedFeed>();
    }
    // A clocked device opens with the first frame, so what it plays starts with that frame.
    if (config.backend != Backend::Null && !clocked_) openOrWarn(config);
    if (config.backend != Backend::Null && clocked_) pendingOpen_ = config;
    engine_.services().audio = this;
}

AudioSystem::~AudioSystem() {
    if (feed_) feed_->close();                   // a recording keeps its last sounds
    if (device_) SDL_CloseAudioDevice(device_);  // waits for a running callback
    if (audioInit_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    for (AudioSource* s : sources_) s->detachSystem();
    engine_.removeSystem(this);
    if (engine_.services().audio == this) engine_.services().audio = nullptr;
}

void AudioSystem::openOrWarn(const Config& config) {
    std::string error;
    if (!openDevice(config, error))
        engine_.log().warn("audio: no output device (" + error + "); the game plays silently");
}

bool AudioSystem::openDevice(const Config& config, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return false;
    }
    audioInit_ = true;
    SDL_AudioSpec want{};
    want.freq = Mixer::kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = Mixer::kChannels;
    want.samples = Uint16(std::clamp(config.bufferFrames, 64, 8192));
    want.callback = clocked_ ? &ClockedFeed::callback : audioCallback;
    want.userdata = clocked_ ? static_cast<void*>(feed_.get()) : &mixer_;
    SDL_AudioSpec have{};
    // No allowed changes: SDL converts to the device's own format behind the callback.
    device_ = SDL_OpenAudioDevice(config.device.empty() ? nullptr : config.device.c_str(), 0, &want, &have, 0);
    if (!device_) {
        error = SDL_GetError();
        if (config.device.size()) error = "\"" + config.device + "\": " + error;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        audioInit_ = false;
        return false;
    }
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

VoiceId AudioSystem::playOneShot(const std::shared_ptr<AudioClip>& clip, float volume) {
    return mixer_.play(clip, VoiceParams{volume, 1.f, false});
}

void AudioSystem::addSource(AudioSource& s) {
    if (std::find(sources_.begin(), sources_.end(), &s) == sources_.end()) sources_.push_back(&s);
}

void AudioSystem::removeSource(AudioSource& s) {
    auto it = std::find(sources_.begin(), sources_.end(), &s);
    if (it == sources_.end()) return;
    *it = sources_.back();
    sources_.pop_back();
}

void AudioSystem::beginFrame() {
    if (device_ && !clocked_) return;
    if (pendingOpen_) {
        openOrWarn(*pendingOpen_);
        pendingOpen_.reset();
    }
    owedFrames_ += double(engine_.time().unscaledDeltaTime()) * Mixer::kSampleRate;
    const double whole = std::floor(owedFrames_);
    owedFrames_ -= whole;
    if (device_) queueFrames(int(std::min(whole, double(kMaxFrameMix))));
    else advanceSilently(whole);
}

void AudioSystem::advanceSilently(double frames) {
    // Long stalls advance in pieces so the frame count stays in range.
    for (double left = frames; left > 0;) {
        const int n = int(std::min(left, double(1 << 20)));
        mixer_.mix(nullptr, n);
        left -= n;
    }
}

void AudioSystem::queueFrames(int frames) {
    if (frames <= 0) return;
    mixer_.mix(scratch_.data(), frames);
    feed_->push(scratch_.data(), size_t(frames) * Mixer::kChannels);
}

void AudioSystem::endFrame() {
    for (AudioSource* s : sources_) s->syncVoice();
    mixer_.collect();
}

}  // namespace nb
