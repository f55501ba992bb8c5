/*
 * Tests the sound switch: its start from the stored setting, its flip on each press, and whether
 * effects reach the audio source. The fixture builds a small scene by hand, without loading
 * content, and runs audio on a null backend. Nothing starts until a test calls startPending, so a
 * test can store a setting before that. SoundManager keeps static state, which is reset around
 * each test.
 */
#include <gtest/gtest.h>
#include <vector>

#include "audio/SoundManager.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Engine.h"
#include "platform/services/Log.h"
#include "platform/storage/Settings.h"
#include "platform/ui/Button.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/UiImage.h"
#include "tests/director/DirectorScene.h"

namespace nb {
namespace {

class SoundManagerTest : public ::testing::Test {
protected:
    static AudioSystem::Config nullBackend() {
        AudioSystem::Config c;
        c.backend = AudioSystem::Backend::Null;
        return c;
    }
    void SetUp() override {
        SoundManager::resetClassState();
        log.setEcho(false);
        engine.services().settings = &settings;
        engine.addSystem(&audio);
        GameObject* o = engine.createObject("Sound");
        source = o->addComponent<AudioSource>();
        // With this off, a playing source can only mean that an effect was played.
        source->playOnAwake = false;
        sound = o->addComponent<SoundManager>();
        GameObject* b = engine.createObject("SoundButton");
        image = b->addComponent<UiImage>();
        sound->soundButton = b->addComponent<Button>();
        sound->soundOnSprite = Sprite::fromPixels(1, 1, {255, 255, 255, 255}, "on");
        sound->soundOffSprite = Sprite::fromPixels(1, 1, {0, 0, 0, 255}, "off");
        // At 44100 samples a second this is two seconds of sound, so it is still playing when a
        // test looks one frame later.
        sound->levelCompleteClip = AudioClip::fromSamples(std::vector<float>(44100 * 2, 0.1f), "complete");
    }
    void TearDown() override { SoundManager::resetClassState(); }

    // The order matters: settings is built from dir and log, and audio from engine. Members are
    // destroyed in reverse, so each goes before what it uses.
    test::TempDir dir;
    Log log;
    Settings settings{dir.path / "settings.json", &log};
    Engine engine;
    AudioSystem audio{engine, nullBackend()};
    AudioSource* source = nullptr;
    SoundManager* sound = nullptr;
    UiImage* image = nullptr;
};

TEST_F(SoundManagerTest, FreshInstallStartsOnAndEachPressFlipsAndSaves) {
    engine.startPending();
    EXPECT_EQ(SoundManager::state().effectsSource.get(), source);
    EXPECT_EQ(source->volume, 0.25f);
    EXPECT_EQ(SoundManager::state().levelCompleteClip, sound->levelCompleteClip);
    EXPECT_TRUE(SoundManager::state().soundOn);
    EXPECT_EQ(image->sprite, sound->soundOnSprite);

    sound->toggleSound();
    EXPECT_FALSE(SoundManager::state().soundOn);
    EXPECT_EQ(image->sprite, sound->soundOffSprite);
    // The stored value is the reverse of its name: 1 means off and 0 means on. The default of -1
    // shows whether anything was saved.
    EXPECT_EQ(settings.getInt("SOUND_ON", -1), 1);

    sound->toggleSound();
    EXPECT_TRUE(SoundManager::state().soundOn);
    EXPECT_EQ(image->sprite, sound->soundOnSprite);
    EXPECT_EQ(settings.getInt("SOUND_ON", -1), 0);
}

TEST_F(SoundManagerTest, AnyStoredValueButZeroIsOff) {
    settings.setInt("SOUND_ON", 5);
    engine.startPending();
    EXPECT_FALSE(SoundManager::state().soundOn);
    EXPECT_EQ(image->sprite, sound->soundOffSprite);
    sound->toggleSound();
    EXPECT_TRUE(SoundManager::state().soundOn);
    EXPECT_EQ(settings.getInt("SOUND_ON", -1), 0);
}

TEST_F(SoundManagerTest, EffectsPlayThroughTheSourceOnlyWhileSoundIsOn) {
    engine.startPending();
    SoundManager::playLevelCompleteClip();
    engine.frame(1.0 / 60);
    EXPECT_TRUE(source->isPlaying());
    // Stops the first clip, which would otherwise still be playing and spoil the check made with
    // the sound off.
    source->stop();

    sound->toggleSound();
    SoundManager::playLevelCompleteClip();
    engine.frame(1.0 / 60);
    EXPECT_FALSE(source->isPlaying());

    // A slot without a clip, or no sound manager at all, is silent rather than an error.
    sound->toggleSound();
    SoundManager::playHitClip();
    SoundManager::resetClassState();
    SoundManager::playDestroyObjectCollectClip();
    EXPECT_EQ(engine.contentErrorCount(), 0u);
}

}  // namespace
}  // namespace nb
