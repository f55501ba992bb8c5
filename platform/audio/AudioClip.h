#pragma once
// A sound held in memory in the mixer's format: 44.1 kHz, stereo, 32-bit float, interleaved.

#include <filesystem>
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
    static std::shared_ptr<AudioClip> loadFile(const std::filesystem::path& path, std::string name = {});
    // The content asset hook: `path` is relative to the content root; loaded once per path.
    static std::shared_ptr<AudioClip> loadAsset(std::string_view path, LoadContext& ctx);
    // From interleaved stereo samples at kSampleRate (generated sounds, tests).
    static std::shared_ptr<AudioClip> fromSamples(std::vector<float> interleavedStereo, std::string name = {});

    const float* samples() const { return samples_.data(); }
    int64_t frames() const { return int64_t(samples_.size() / kChannels); }
    float length() const { return float(double(frames()) / kSampleRate); }  // seconds

private:
    std::vector<float> samples_;
};

}  // namespace nb
