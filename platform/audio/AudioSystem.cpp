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

AudioSystem::AudioSystem(Engine& engine, Config config) : engine_(engine) {
    sources_.reserve(64);
    if (config.backend != Backend::Null) {
        std::string error;
        if (!openDevice(config, error))
            engine_.log().warn("audio: no output device (" + error + "); the game plays silently");
    }
    engine_.services().audio = this;
}

AudioSystem::~AudioSystem() {
    if (device_) SDL_CloseAudioDevice(device_);  // waits for a running callback
    if (audioInit_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    for (AudioSource* s : sources_) s->detachSystem();
    engine_.removeSystem(this);
    if (engine_.services().audio == this) engine_.services().audio = nullptr;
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
    want.callback = audioCallback;
    want.userdata = &mixer_;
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
    if (device_) return;
    owedFrames_ += double(engine_.time().unscaledDeltaTime()) * Mixer::kSampleRate;
    const double whole = std::floor(owedFrames_);
    owedFrames_ -= whole;
    // Long stalls advance in pieces so the frame count stays in range.
    for (double left = whole; left > 0;) {
        const int n = int(std::min(left, double(1 << 20)));
        mixer_.mix(nullptr, n);
        left -= n;
    }
}

void AudioSystem::endFrame() {
    for (AudioSource* s : sources_) s->syncVoice();
    mixer_.collect();
}

}  // namespace nb
