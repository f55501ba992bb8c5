/*
 * Runs one engine frame over two recording systems and a settings flush, and checks the order of
 * the hooks and the moment a changed setting reaches the disk. The recorders append to the shared
 * list g_calls, while Saver changes a setting in update and looks for the file in lateUpdate. A
 * second Settings object then reads the file back.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/services/Log.h"
#include "platform/storage/SettingsFlush.h"
#include "tests/platform/services/TempDir.h"

namespace nb {
namespace {

std::vector<std::string> g_calls;

struct Recorder final : EngineSystem {
    explicit Recorder(std::string n) : name(std::move(n)) {}
    void beginFrame() override { g_calls.push_back(name + " input"); }
    void physicsStep(float) override { g_calls.push_back(name + " physics"); }
    void afterPhysics() override { g_calls.push_back(name + " pointer"); }
    void render() override { g_calls.push_back(name + " render"); }
    void endFrame() override { g_calls.push_back(name + " end"); }
    std::string name;
};

// Stores a value from its frame step, and checks that nothing is on disk yet at the after-frame step.
class Saver : public Behaviour {
    NB_COMPONENT(Saver)
public:
    std::filesystem::path file;
    // Starts as true so that the test also fails if lateUpdate never ran.
    bool writtenBeforeFrameEnd = true;
    void update() override { engine().services().settings->setInt("SAVED", 7); }
    void lateUpdate() override { writtenBeforeFrameEnd = std::filesystem::exists(file); }
};
NB_DEFINE_COMPONENT(Saver)
void Saver::reflect(TypeBuilder<Saver>&) {}

TEST(EngineSystems, EachHookRunsOverTheSystemsInTheOrderAddedAndTheSettingsFlushEndsTheFrame) {
    test::TempDir dir;
    Log log;
    log.setEcho(false);
    Settings settings(dir / "settings.json", &log);
    Recorder first("first"), second("second"), gone("gone");  // outlive the engine: they never leave it
    Engine engine;
    engine.services().log = &log;
    engine.services().settings = &settings;
    SettingsFlush flush(engine, settings);
    engine.addSystems({&first, &gone, &second, &flush});
    // Removed before the frame, so its name must be missing from the list while the others keep
    // their order.
    engine.removeSystem(&gone);
    auto* saver = engine.createObject("saver")->addComponent<Saver>();
    saver->file = dir / "settings.json";
    engine.startPending();

    // Only the calls of the one frame below are compared.
    g_calls.clear();
    engine.frame(engine.time().fixedDeltaTime());  // exactly one physics step
    EXPECT_EQ(g_calls, (std::vector<std::string>{"first input", "second input", "first physics", "second physics",
                                                 "first pointer", "second pointer", "first render", "second render",
                                                 "first end", "second end"}));
    EXPECT_FALSE(saver->writtenBeforeFrameEnd);
    // A fresh Settings has to load the file, so the 7 comes from disk and not from memory; 0 would
    // mean nothing was written.
    EXPECT_EQ(Settings(dir / "settings.json", &log).getInt("SAVED", 0), 7);
}

}  // namespace
}  // namespace nb
