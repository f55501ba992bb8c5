#pragma once
// The audio service: owns the mixer and plays it through an output device, or silently.
//
// Backends: Sdl opens an SDL audio device (44.1 kHz stereo float) whose callback runs the mixer. Null
// plays nothing but advances the voices by each frame's real time, so isPlaying() still turns false
// when a clip ends; headless runs and tests use it and stay deterministic. Auto tries Sdl and, when
// there is no device, logs one line and uses Null: a missing device never stops the game.
// Voices advance in real time, so a time scale of 0 (a paused game) does not stop sounds.
//
// Frame-clocked device (Config::clockedByFrames): the device plays exactly what each frame mixes for
// its own unscaled frame time, in order and nothing else: its thread waits for the next frame's samples
// rather than play silence, and a frame waits while a second of sound is already waiting. A headless
// run's sound then lines up with its frames sample for sample, however fast or slow the frames run,
// and can be recorded (SDL_AUDIODRIVER=disk; SDL_DISKAUDIODELAY=0 lets it run at full speed).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/Mixer.h"
#include "platform/core/Engine.h"

namespace nb {

class AudioSource;

class AudioSystem final : public EngineSystem {
public:
    enum class Backend { Auto, Sdl, Null };
    struct Config {
        Backend backend = Backend::Auto;
        std::string device;       // an SDL output device name; empty = the default device
        int bufferFrames = 1024;  // the device's buffer, in frames (about 23 ms)
        bool clockedByFrames = false;
    };

    // Publishes itself in engine.services().audio; the application adds it to the frame (addSystem).
    explicit AudioSystem(Engine& engine) : AudioSystem(engine, Config{}) {}
    AudioSystem(Engine& engine, const Config& config);
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // What runs: Sdl or Null.
    Backend backend() const { return device_ ? Backend::Sdl : Backend::Null; }
    // Made with the Null backend: no device ever opens, so no sample is ever mixed.
    bool neverSounds() const { return neverSounds_; }

    // Scales everything that plays (0 .. 1). Muting keeps the volume for when sound comes back.
    void setMasterVolume(float v) { mixer_.setMasterVolume(v); }
    float masterVolume() const { return mixer_.masterVolume(); }
    void setMuted(bool m) { mixer_.setMuted(m); }
    bool muted() const { return mixer_.muted(); }

    // A sound that belongs to no source (interface clicks).
    VoiceId playOneShot(const std::shared_ptr<AudioClip>& clip, float volume = 1.f);
    Mixer& mixer() { return mixer_; }

    // Audio sources register while live, so volume and pitch changes reach their voices.
    void addSource(AudioSource& s);
    void removeSource(AudioSource& s);

    void beginFrame() override;  // the silent backend advances the voices by the frame's real time
    void endFrame() override;    // sources' settings reach their voices; ended voices let go of clips

private:
    bool openDevice(const Config& config, std::string& error);
    void openOrWarn(const Config& config);
    void advanceSilently(double frames);
    void queueFrames(int frames);
    struct ClockedFeed;

    Engine& engine_;
    Mixer mixer_;
    bool neverSounds_ = false;
    uint32_t device_ = 0;  // SDL_AudioDeviceID; 0 = the silent backend
    bool audioInit_ = false;
    bool clocked_ = false;
    std::optional<Config> pendingOpen_;  // the clocked device, opened with the first frame
    double owedFrames_ = 0;              // the fraction of a sample frame not yet mixed (silent or clocked backend)
    std::vector<float> scratch_;         // the clocked device's mix of one frame
    std::unique_ptr<ClockedFeed> feed_;  // its samples on their way to the device thread
    std::vector<AudioSource*> sources_;
};

}  // namespace nb
