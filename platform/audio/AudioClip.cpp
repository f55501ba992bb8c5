#include "platform/audio/AudioClip.h"

#include <SDL.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "platform/audio/AudioSystem.h"
#include "platform/core/ContentError.h"
#include "platform/core/Engine.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Reflect.h"
#include "platform/services/RegularFile.h"

namespace nb {

std::shared_ptr<AudioClip> AudioClip::fromSamples(std::vector<float> interleavedStereo, std::string name) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = std::move(name);
    interleavedStereo.resize(interleavedStereo.size() / kChannels * kChannels);
    clip->samples_ = std::move(interleavedStereo);
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::loadFile(const std::string& fileName, std::string name) {
    const std::filesystem::path path(fileName);
    auto fail = [&](const std::string& what) -> ContentLoadError {
        return ContentLoadError(path.string() + ": " + what);
    };
    SDL_AudioSpec wav{};
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    // Read by us first: SDL would open a FIFO or a device as readily as a file, and wait on it.
    const FileRead file = readRegularFile(path, 256u << 20);
    if (!file) throw fail("cannot read the sound: " + file.error);
    if (!SDL_LoadWAV_RW(SDL_RWFromConstMem(file.text.data(), int(file.text.size())), 1, &wav, &buffer, &length))
        throw fail(std::string("cannot load the sound: ") + SDL_GetError());
    struct WavBuffer {
        Uint8* p;
        ~WavBuffer() { SDL_FreeWAV(p); }
    } owned{buffer};

    // SDL_AudioCVT rather than SDL_AudioStream: this SDL's stream keeps the last stretch of a
    // resampled sound back even after a flush. Its resampler also holds back a filter's length at the
    // end, so the sound is converted with a tail of silence and cut to its true length afterwards.
    SDL_AudioCVT cvt;
    const int needed =
        SDL_BuildAudioCVT(&cvt, wav.format, wav.channels, wav.freq, AUDIO_F32SYS, kChannels, kSampleRate);
    if (needed < 0) throw fail(std::string("cannot convert the sound: ") + SDL_GetError());
    const size_t inFrameBytes = size_t(SDL_AUDIO_BITSIZE(wav.format) / 8) * size_t(wav.channels);
    const size_t inFrames = inFrameBytes ? length / inFrameBytes : 0;
    const size_t outFrames = size_t(std::llround(double(inFrames) * kSampleRate / wav.freq));
    const size_t padBytes = needed ? inFrameBytes * size_t(wav.freq / 10 + 64) : 0;  // 0.1 s of silence
    const Uint8 silence = SDL_AUDIO_ISSIGNED(wav.format) ? 0 : 0x80;
    std::vector<Uint8> work((size_t(length) + padBytes) * size_t(needed ? cvt.len_mult : 1), silence);
    std::memcpy(work.data(), buffer, length);
    size_t bytes = length;
    if (needed) {
        cvt.buf = work.data();
        cvt.len = int(length + padBytes);
        if (SDL_ConvertAudio(&cvt) != 0) throw fail(std::string("cannot convert the sound: ") + SDL_GetError());
        bytes = std::min(size_t(cvt.len_cvt), outFrames * kChannels * sizeof(float));
    }
    std::vector<float> samples(bytes / sizeof(float));
    std::memcpy(samples.data(), work.data(), samples.size() * sizeof(float));
    return fromSamples(std::move(samples), name.empty() ? path.filename().string() : std::move(name));
}

std::shared_ptr<AudioClip> AudioClip::decodedWhenUsed(const std::string& fileName, std::string name, int64_t frames) {
    const std::filesystem::path path(fileName);
    auto clip = std::make_shared<AudioClip>();
    clip->name = std::move(name);
    clip->pending_ = path;
    clip->knownFrames_ = frames;
    return clip;
}

void AudioClip::decodePending() const {
    std::shared_ptr<AudioClip> c = loadFile(pending_, name);
    samples_ = std::move(c->samples_);
    pending_.clear();
}

std::shared_ptr<AudioClip> AudioClip::loadAsset(std::string_view path, LoadContext& ctx) {
    const auto file = ctx.resolvePath(path);
    // A run that never sounds needs a sound's length only: where the content is known to decode and
    // its length was recorded, the samples wait until something asks for them.
    const AudioSystem* audio = ctx.engine().services().audio;
    if (audio && audio->neverSounds() && ctx.contentKnownGood())
        if (const int64_t frames = ctx.assetMeasure(path); frames >= 0)
            return decodedWhenUsed(file, std::string(path), frames);
    std::string error;
    try {
        auto clip = loadFile(file, std::string(path));
        ctx.noteAssetMeasure(path, clip->frames());
        return clip;
    } catch (const ContentLoadError& e) {
        error = e.what();
    }
    ctx.fail(error);
    return nullptr;  // fail() throws; GCC does not see [[noreturn]] through the virtual call
}

}  // namespace nb
