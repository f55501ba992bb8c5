// Play frames allocate nothing: whole levels played headless by the auto-player's plan, from the first
// release through the merges, knock-aways and the celebration to the frame that builds the next level,
// with every global operator new counted. Its own executable, because it replaces operator new.
// NB_ALLOC_SITES=1 prints where a failing run allocated.
#include <gtest/gtest.h>
#include <string>

#include "app/AutoPlayer.h"
#include "app/GameApp.h"
#include "app/ScratchDir.h"
#include "bench/support/CountingNew.h"
#include "director/GameDirector.h"

namespace nb {
namespace {

struct PlayedLevel {
    int frames = 0;            // play frames counted
    int allocatingFrames = 0;  // of them, those that allocated
    uint64_t allocations = 0;
    bool advanced = false;  // the plan finished the level and the next was built
};

PlayedLevel play(int level, const std::filesystem::path& dataDir) {
    AppOptions o;
    o.headless = true;
    o.render = false;
    o.echoLog = false;
    o.startLevel = level;
    o.dataDir = dataDir / "solve";
    const AutoPlayer::Result plan = AutoPlayer(o, level).solve();
    EXPECT_TRUE(plan.completed) << plan.note;

    o.dataDir = dataDir / "play";
    GameApp app(o);
    app.boot();
    PlanDriver driver({plan.waits});
    PlayedLevel r;
    for (int f = 0; f < 60 * 60; ++f) {
        driver.beforeFrame(app);
        const uint64_t before = alloc::count();
        alloc::beginFrame();
        app.step();
        const uint64_t n = alloc::count() - before;
        r.advanced = GameDirector::state().levelNumber != level;
        // The frame that builds the next level loads content; the first frames lay out and upload.
        const bool inPlay = !r.advanced && f >= 10;
        alloc::endFrame(inPlay, f);
        if (r.advanced) break;
        if (!inPlay) continue;
        ++r.frames;
        r.allocatingFrames += n != 0;
        r.allocations += n;
    }
    return r;
}

TEST(PlayFrameAllocations, AWholeLevelPlayedHeadlessAllocatesNothingAfterItLoads) {
    alloc::startTracingFromEnvironment();
    ScratchDir dir("numberball-allocs");
    // The first level, a middle one and the heaviest (most pieces set loose, merged and thrown).
    for (int level : {1, 8, 30}) {
        const PlayedLevel r = play(level, dir.path() / std::to_string(level));
        ASSERT_TRUE(r.advanced) << "level " << level << ": the plan did not finish the level";
        EXPECT_GT(r.frames, 100) << "level " << level;
        EXPECT_EQ(r.allocations, 0u) << "level " << level << ": " << r.allocations << " heap allocations in "
                                     << r.allocatingFrames << " of " << r.frames
                                     << " play frames (NB_ALLOC_SITES=1 names them)";
        alloc::printSites(stderr, ("level " + std::to_string(level)).c_str());
    }
}

}  // namespace
}  // namespace nb
