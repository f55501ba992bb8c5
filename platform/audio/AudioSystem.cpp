#include "platform/audio/AudioSystem.h"

#include <SDL.h>
#include <algorithm>
#include <cmath>

#include "platform/audio/AudioSource.h"
#include "platform/services/Log.h"

namespace nb {

static void SDLCALL audioCallback(void* user, Uint8* stream, int len) {
    static_cast<Mixer*>(user)->mix(reinterpret_cast<float*>(stream), len / int(sizeof(float) * Mixer::kChannels));
}

namespace {
// The clocked device mixes at most this much per frame (the engine clamps a frame to a third of a
// second) and keeps at most a quarter of a second queued ahead of what it plays.
constexpr int kMaxFrameMix = Mixer::kSampleRate / 3 + 1;
constexpr Uint32 kMaxQueuedBytes = Mixer::kSampleRate / 4 * Mixer::kChannels * sizeof(float);
}  // namespace

AudioSystem::AudioSystem(Engine& engine, const Config& config) : engine_(engine) {
    sources_.reserve(64);
    clocked_ = config.clockedByFrames;
    if (clocked_) scratch_.resize(size_t(kMaxFrameMix) * Mixer::kChannels);
    // A clocked device opens with the first frame, so what it plays starts with that frame.
    if (config.backend != Backend::Null && !clocked_) openOrWarn(config);
    if (config.backend != Backend::Null && clocked_) pendingOpen_ = config;
    engine_.services().audio = this;
}

AudioSystem::~AudioSystem() {
    if (device_ && clocked_) {
        // What is queued still plays (a recording keeps its last sounds); a device that stopped
        // taking samples is not waited for long.
        for (int i = 0; i < 200 && SDL_GetQueuedAudioSize(device_) > 0; ++i) SDL_Delay(5);
        SDL_Delay(60);
    }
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
    want.callback = clocked_ ? nullptr : audioCallback;
    want.userdata = clocked_ ? nullptr : &mixer_;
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
    SDL_QueueAudio(device_, scratch_.data(), Uint32(frames) * Mixer::kChannels * sizeof(float));
    // Faster than real time, the frames wait for the device; slower, it plays silence in between.
    while (SDL_GetQueuedAudioSize(device_) > kMaxQueuedBytes) SDL_Delay(2);
}

void AudioSystem::endFrame() {
    for (AudioSource* s : sources_) s->syncVoice();
    mixer_.collect();
}

}  // namespace nb
