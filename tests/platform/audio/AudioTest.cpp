/*
 * Exercises sound from the mixer up to scene components, mostly without a sound card. With the
 * Null backend, stepping the engine moves voices forward, so a test counts frames at 60 per second
 * to reach a moment in a clip; the mixer tests call mix directly and read the samples. Clips made
 * in memory hold one constant value, which makes an output sample a plain product of gains. The
 * device tests cover the fallback and the real backend. The file tests write small WAVs to a
 * temporary directory and load them, and the last test measures the committed effects.
 */
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/Mixer.h"
#include "platform/audio/SoundPool.h"
#include "platform/core/ContentError.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Reflect.h"
#include "platform/core/TypeInfo.h"
#include "platform/services/Log.h"
#include "tests/platform/services/TempDir.h"

namespace nb {
namespace {

namespace fs = std::filesystem;

AudioSystem::Config configWith(AudioSystem::Backend backend, std::string device = {}) {
    AudioSystem::Config c;
    c.backend = backend;
    c.device = std::move(device);
    return c;
}

std::shared_ptr<AudioClip> constantClip(float seconds, float value = 0.5f) {
    // Samples are interleaved stereo: frames are truncated to a whole number first and then
    // doubled, so left and right stay paired. At 44100 Hz, 0.5 s gives 22050 frames and 44100
    // floats.
    return AudioClip::fromSamples(std::vector<float>(size_t(seconds * AudioClip::kSampleRate) * 2, value));
}

// A PCM WAV file written by hand: the loader must not care who made it.
void writeWav(const fs::path& path, int rate, int channels, const std::vector<int16_t>& samples) {
    std::ofstream out(path, std::ios::binary);
    // WAV integers are little-endian and these helpers write the bytes as they lie in memory, so
    // the host has to be little-endian as well.
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const uint32_t bytes = uint32_t(samples.size() * 2);
    out.write("RIFF", 4);
    // The RIFF size leaves out its own 8-byte header: 4 bytes for WAVE, 24 for the fmt chunk and 8
    // for the data header make 36, plus the samples.
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(uint16_t(channels));
    u32(uint32_t(rate));
    u32(uint32_t(rate * channels * 2));
    u16(uint16_t(channels * 2));
    u16(16);
    out.write("data", 4);
    u32(bytes);
    out.write(reinterpret_cast<const char*>(samples.data()), bytes);
}

class AudioTest : public ::testing::Test {
protected:
    AudioTest() {
        engine.addSystem(&audio);
        log.setEcho(false);
        engine.services().log = &log;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame(1.0 / 60);
    }
    AudioSource* makeSource() {
        auto* s = engine.createObject("speaker")->addComponent<AudioSource>();
        s->playOnAwake = false;
        return s;
    }

    // Order matters: members are destroyed in reverse, so audio goes before the engine it was
    // built with, and the log outlives both.
    Log log;
    Engine engine;
    AudioSystem audio{engine, configWith(AudioSystem::Backend::Null)};
};

TEST_F(AudioTest, NullBackendEndsAOneShotWhenItsLengthHasPassed) {
    ASSERT_EQ(audio.backend(), AudioSystem::Backend::Null);
    AudioSource* source = makeSource();
    engine.startPending();
    source->playOneShot(constantClip(0.5f));
    EXPECT_TRUE(source->isPlaying());
    frames(18);  // 0.3 s
    EXPECT_TRUE(source->isPlaying());
    frames(18);  // 0.6 s
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(audio.mixer().playingCount(), 0);
}

TEST_F(AudioTest, SourcePlaysLoopsPausesAndStops) {
    AudioSource* source = makeSource();
    source->clip = constantClip(0.2f);
    source->loop = true;
    engine.startPending();
    source->play();
    frames(30);  // 0.5 s: well past the clip's length
    EXPECT_TRUE(source->isPlaying());
    source->pause();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_TRUE(source->isPaused());
    source->loop = false;  // reaches the voice at the end of the frame
    frames(60);            // a paused clip does not advance
    // One second has gone by, five times the clip's length, so a voice that kept moving while
    // paused would have ended by now.
    source->unPause();
    EXPECT_TRUE(source->isPlaying());
    // 13 frames are 0.217 s, just over the clip's 0.2 s, so the clip ends wherever in it the pause
    // fell.
    frames(13);  // at most 0.2 s more: the clip ends now that it does not loop
    EXPECT_FALSE(source->isPlaying());

    source->play();
    source->playOneShot(constantClip(1.f));
    EXPECT_EQ(audio.mixer().playingCount(), 2);
    source->stop();  // the one-shot too
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(audio.mixer().playingCount(), 0);
}

TEST_F(AudioTest, PlayOnAwakeAndDeactivationStopsTheSource) {
    GameObject* go = engine.createObject("music");
    go->setActive(false);  // set up while inactive, as content is: it plays once it is live
    auto* source = go->addComponent<AudioSource>();
    source->clip = constantClip(5.f);
    EXPECT_FALSE(source->isPlaying());
    go->setActive(true);
    EXPECT_TRUE(source->isPlaying());
    go->setActive(false);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(audio.mixer().playingCount(), 0);
    go->setActive(true);  // live again: plays again from the start
    EXPECT_TRUE(source->isPlaying());
    // Destroyed while playing: the voice must not outlive its source.
    engine.destroy(go);
    frames(1);
    EXPECT_EQ(audio.mixer().playingCount(), 0);
}

TEST_F(AudioTest, ASoundPoolGrowsForABurstAndTakesItsPlayersBackWhenTheirClipsEnd) {
    auto* pool = engine.createObject("Sounds")->addComponent<SoundPool>();
    pool->poolSize = 2;
    // poolSize has to be set by now, because the pool is expected to be filled once this returns.
    engine.startPending();
    ASSERT_EQ(pool->pool.size(), 2u);
    EXPECT_EQ(pool->busyCount(), 0u);
    EXPECT_EQ(pool->pool[0]->name, "Clip");
    EXPECT_EQ(&pool->pool[0]->transform().parent()->gameObject(), &pool->gameObject());

    // Three at once: the third finds every player busy and adds one.
    GameObject& a = pool->play(constantClip(0.25f));
    GameObject& b = pool->play(constantClip(0.25f));
    GameObject& c = pool->play(constantClip(0.5f));
    EXPECT_EQ(pool->pool.size(), 3u);
    EXPECT_EQ(&c, pool->pool[2].get());
    EXPECT_NE(&a, &b);
    EXPECT_EQ(audio.mixer().playingCount(), 3);
    frames(18);  // 0.3 s: the short ones are back
    EXPECT_EQ(pool->busyCount(), 1u);
    EXPECT_TRUE(c.activeInHierarchy());
    frames(15);
    EXPECT_EQ(pool->busyCount(), 0u);
    EXPECT_EQ(audio.mixer().playingCount(), 0);
    // Free players are reused in order; the pool never shrinks.
    EXPECT_EQ(&pool->play(constantClip(0.1f)), &a);
    EXPECT_EQ(pool->pool.size(), 3u);

    // A clip of no length (or none) gives its player back at the next routine step.
    GameObject& empty = pool->play(AudioClip::fromSamples({}));
    EXPECT_TRUE(empty.activeInHierarchy());
    frames(1);
    EXPECT_FALSE(empty.activeInHierarchy());
    pool->play(nullptr);
    frames(1);
    EXPECT_EQ(pool->busyCount(), 1u) << "only the 0.1 s clip still plays";
}

TEST_F(AudioTest, ASoundPoolWaitsInGameTime) {
    auto* pool = engine.createObject("Sounds")->addComponent<SoundPool>();
    engine.startPending();
    engine.time().setTimeScale(0.5f);
    GameObject& p = pool->play(constantClip(0.5f));
    frames(48);  // 0.8 s of real time is 0.4 s of game time
    EXPECT_TRUE(p.activeInHierarchy());
    // 66 frames in all: 1.1 s of real time, 0.55 s of game time, now past the clip's 0.5 s.
    frames(18);
    EXPECT_FALSE(p.activeInHierarchy());
}

TEST(AudioMixer, VolumeMasterMutePitchAndLoopShapeTheOutput) {
    Mixer m;
    const auto clip = constantClip(0.1f, 0.8f);  // 4410 frames
    std::vector<float> out(2 * 512);
    const VoiceId v = m.play(clip, {0.5f, 1.f, false});
    m.setMasterVolume(0.5f);
    m.mix(out.data(), 512);
    // 0.8 sample * 0.5 voice volume * 0.5 master = 0.2. Index 1023 is the right channel of the
    // last frame, so both ends of the buffer are checked.
    EXPECT_FLOAT_EQ(out[0], 0.2f);
    EXPECT_FLOAT_EQ(out[1023], 0.2f);
    m.setMuted(true);
    m.mix(out.data(), 512);
    EXPECT_EQ(out[100], 0.f);
    EXPECT_TRUE(m.isPlaying(v));  // muted sounds keep time
    m.setMuted(false);
    m.setMasterVolume(1.f);
    // Two voices add, and the sum is clipped.
    m.play(clip, {1.f, 1.f, false});
    m.mix(out.data(), 512);
    // 0.8 * 0.5 + 0.8 = 1.2, which is cut to 1.
    EXPECT_FLOAT_EQ(out[10], 1.f);
    m.stop(v);
    m.mix(out.data(), 512);
    EXPECT_FLOAT_EQ(out[10], 0.8f);
    m.collect();

    // Pitch 2 plays the clip in half its length; a loop never ends.
    Mixer fast;
    const VoiceId twice = fast.play(clip, {1.f, 2.f, false});
    const VoiceId looped = fast.play(clip, {1.f, 1.f, true});
    // At pitch 2 the 4410 frames last 2205 output frames: 2200 leave the voice just short of the
    // end and the next 10 carry it over. A null buffer moves the voices on without writing any
    // samples.
    fast.mix(nullptr, 2200);
    EXPECT_TRUE(fast.isPlaying(twice));
    fast.mix(out.data(), 10);
    EXPECT_FALSE(fast.isPlaying(twice));
    fast.mix(nullptr, 100000);
    EXPECT_TRUE(fast.isPlaying(looped));
    fast.stop(looped);
    fast.collect();
    EXPECT_FALSE(fast.isPlaying(looped));
    EXPECT_FALSE(fast.isPlaying(VoiceId{}));
}

TEST(AudioMixer, AFullMixerCutsTheOldestVoice) {
    Mixer m;
    const auto clip = constantClip(1.f);
    std::vector<VoiceId> ids;
    // One more than fits. Nothing is mixed in between, so no voice ends by itself and the missing
    // one can only have been cut to make room.
    for (int i = 0; i < Mixer::kMaxVoices + 1; ++i) ids.push_back(m.play(clip, {}));
    EXPECT_EQ(m.playingCount(), Mixer::kMaxVoices);
    EXPECT_FALSE(m.isPlaying(ids[0]));
    EXPECT_TRUE(m.isPlaying(ids[1]));
    EXPECT_TRUE(m.isPlaying(ids.back()));
}

TEST(AudioDevice, AMissingDeviceFallsBackToSilenceWithOneLogLine) {
    Log log;
    log.setEcho(false);
    Engine engine;
    // Set before the audio system is built, so that a warning raised while opening the device
    // lands in this log.
    engine.services().log = &log;
    AudioSystem audio(engine, configWith(AudioSystem::Backend::Auto, "no such output device"));
    engine.addSystem(&audio);
    EXPECT_EQ(audio.backend(), AudioSystem::Backend::Null);
    EXPECT_EQ(engine.services().audio, &audio);
    EXPECT_EQ(log.count(Log::Level::Warn), 1u);
    EXPECT_TRUE(log.contains("audio: no output device"));
    // And the game goes on: sounds still start and end.
    const VoiceId v = audio.playOneShot(constantClip(0.1f));
    EXPECT_TRUE(audio.mixer().isPlaying(v));
    for (int i = 0; i < 10; ++i) engine.frame(1.0 / 60);
    EXPECT_FALSE(audio.mixer().isPlaying(v));
}

TEST(AudioDevice, TheDefaultDeviceRunsTheMixer) {
    Log log;
    log.setEcho(false);
    Engine engine;
    engine.services().log = &log;
    AudioSystem audio(engine);
    engine.addSystem(&audio);
    if (audio.backend() != AudioSystem::Backend::Sdl)
        GTEST_SKIP() << "no audio device here (SDL_AUDIODRIVER=dummy provides one)";
    const VoiceId v = audio.playOneShot(constantClip(0.05f));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // No engine frame runs here, so the device itself has to move the voice on. The loop ends as
    // soon as the clip does; the 5 s limit turns a stalled device into a failure instead of a
    // hang.
    while (audio.mixer().isPlaying(v) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(audio.mixer().isPlaying(v));
}

// The few parts of a content loader an asset needs.
class FakeContext : public LoadContext {
public:
    explicit FakeContext(fs::path root) : root_(std::move(root)) {}
    [[noreturn]] void fail(std::string_view message) override {
        // The prefix lets a test tell that an error came through the context rather than straight
        // from the loader.
        throw ContentLoadError("scene.json: " + std::string(message));
    }
    void push(std::string_view) override {}
    void push(size_t) override {}
    void pop() override {}
    void resolveReference(std::string_view, std::function<std::string(Object*)>) override {}
    GameObject* loadTemplate(std::string_view) override { return nullptr; }
    // Nothing is cached and the type is ignored: the loader runs on each call.
    std::shared_ptr<void> loadAsset(std::type_index, std::string_view path, const AssetLoader& loader) override {
        return loader(path, *this);
    }
    fs::path resolvePath(std::string_view path) override { return root_ / path; }
    Engine& engine() override { return Engine::current(); }

private:
    fs::path root_;
};

TEST(AudioClipFile, WavLoadsConvertedWithItsLength) {
    test::TempDir dir;
    fs::create_directories(dir / "sounds");
    // A quarter second of mono 22.05 kHz at half scale.
    writeWav(dir / "sounds/half.wav", 22050, 1, std::vector<int16_t>(22050 / 4, 16384));
    Engine engine;
    FakeContext ctx(dir.path());
    auto clip = AudioClip::loadAsset("sounds/half.wav", ctx);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->name, "sounds/half.wav");
    // 5512 samples at 22050 Hz are just under 0.25 s; the slack of 0.003 s, about 132 frames at
    // 44100 Hz, leaves room for resampling at the ends.
    EXPECT_NEAR(clip->length(), 0.25f, 0.003f);
    // Read in the middle, away from the edges, where resampling can bend a constant signal. 16384
    // / 32768 = 0.5.
    const int64_t mid = clip->frames() / 2;
    EXPECT_NEAR(clip->samples()[mid * 2], 0.5f, 0.01f);      // left
    EXPECT_NEAR(clip->samples()[mid * 2 + 1], 0.5f, 0.01f);  // and right, from the one channel

    // Stereo at the mixer's rate comes through as it is.
    std::vector<int16_t> stereo;
    // 8192 / 32768 = 0.25. Opposite signs make swapped or merged channels show up.
    for (int i = 0; i < 4410; ++i) stereo.insert(stereo.end(), {int16_t(8192), int16_t(-8192)});
    writeWav(dir / "sounds/lr.wav", 44100, 2, stereo);
    auto lr = AudioClip::loadFile(dir / "sounds/lr.wav");
    EXPECT_EQ(lr->frames(), 4410);
    // Frame 100, left at 200 and right at 201. The tolerance is tight because no resampling is
    // needed.
    EXPECT_NEAR(lr->samples()[200], 0.25f, 1e-4f);
    EXPECT_NEAR(lr->samples()[201], -0.25f, 1e-4f);
}

TEST(AudioClipFile, ABrokenOrMissingFileNamesItself) {
    test::TempDir dir;
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // load.
    std::ofstream(dir / "bad.wav") << "RIFF this is not a sound";
    Engine engine;
    FakeContext ctx(dir.path());
    for (const char* name : {"bad.wav", "missing.wav"}) {
        try {
            AudioClip::loadAsset(name, ctx);
            ADD_FAILURE() << name << " loaded";
        } catch (const ContentLoadError& e) {
            const std::string msg = e.what();
            // rfind from position 0 can match only at the start, so this is a starts-with test.
            EXPECT_EQ(msg.rfind("scene.json: ", 0), 0u) << msg;
            EXPECT_NE(msg.find(name), std::string::npos) << msg;
        }
    }
}

TEST(AudioClipFile, SourceFieldsLoadByReflection) {
    test::TempDir dir;
    writeWav(dir / "click.wav", 44100, 1, std::vector<int16_t>(441, 1000));
    Engine engine;
    FakeContext ctx(dir.path());
    auto* source = engine.createObject("s")->addComponent<AudioSource>();
    const TypeInfo& info = source->typeInfo();
    // The string is a path: reading the field loads the clip through the context.
    readField(*info.field("clip"), static_cast<Component*>(source), Json("click.wav"), ctx);
    readField(*info.field("volume"), static_cast<Component*>(source), Json(0.25), ctx);
    ASSERT_TRUE(source->clip);
    EXPECT_NEAR(source->clip->length(), 0.01f, 1e-4f);
    EXPECT_EQ(source->volume, 0.25f);
    EXPECT_NE(info.method("play"), nullptr);
}

}  // namespace
}  // namespace nb

namespace nb {
namespace {

// The committed effects (scripts/make_assets.sh): each loads, is short, and peaks near -3 dB.
TEST(GameSounds, EachEffectLoadsShortAndNormalised) {
    // Two parent_path() calls climb two levels from the test data directory. A trailing slash in
    // the macro would use up one of them.
    const fs::path dir = fs::path(NB_TEST_DATA_DIR).parent_path().parent_path() / "content" / "sounds";
    for (const char* name : {"merge", "knock", "obstacle_hit", "fail", "clear", "tap", "button", "coin"}) {
        SCOPED_TRACE(name);
        const auto clip = AudioClip::loadFile(dir / (std::string(name) + ".wav"));
        EXPECT_GT(clip->length(), 0.01f);
        EXPECT_LT(clip->length(), 1.5f);
        float peak = 0;
        for (int64_t i = 0; i < clip->frames() * 2; ++i) peak = std::max(peak, std::abs(clip->samples()[i]));
        // -3 dB is 10^(-3/20) = 0.708; the tolerance admits roughly -3.6 to -2.4 dB.
        EXPECT_NEAR(peak, 0.708f, 0.05f);
    }
}

}  // namespace
}  // namespace nb
