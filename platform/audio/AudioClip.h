#pragma once
// A sound held in memory in the mixer's format: 44.1 kHz, stereo, 32-bit float, interleaved.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace nb {

class LoadContext;

class AudioClip {
public:
    static constexpr int kSampleRate = 44100;
    static constexpr int kChannels = 2;

    std::string name;  // as content named it

    // A WAV file (any rate, channel count and sample format SDL reads), converted once.
    // Throws ContentLoadError naming the file.
    static std::shared_ptr<AudioClip> loadFile(const std::string& path, std::string name = {});
    // The content asset hook: `path` is relative to the content root; loaded once per path.
    static std::shared_ptr<AudioClip> loadAsset(std::string_view path, LoadContext& ctx);
    // From interleaved stereo samples at kSampleRate (generated sounds, tests).
    static std::shared_ptr<AudioClip> fromSamples(std::vector<float> interleavedStereo, std::string name = {});

    // A clip decoded on first use (a run without an audio device, of content known to load): a sound
    // that never plays costs no memory. The first use throws ContentLoadError if it cannot decode.
    // `frames` is its length when known (-1: found by decoding).
    static std::shared_ptr<AudioClip> decodedWhenUsed(const std::string& path, std::string name, int64_t frames = -1);

    const float* samples() const {
        decode();
        return samples_.data();
    }
    int64_t frames() const {
        if (!pending_.empty() && knownFrames_ >= 0) return knownFrames_;
        decode();
        return int64_t(samples_.size() / kChannels);
    }
    float length() const { return float(double(frames()) / kSampleRate); }  // seconds
    bool decoded() const { return pending_.empty(); }

private:
    void decode() const {
        if (!pending_.empty()) decodePending();
    }
    void decodePending() const;
    // Decoding is not a change anyone sees: the clip reads the same before and after.
    mutable std::vector<float> samples_;
    mutable std::string pending_;
    int64_t knownFrames_ = -1;
};

}  // namespace nb
