#pragma once
#include <memory>
#include <string>
#include <vector>

#include "app/GameApp.h"
#include "app/ScratchDir.h"

namespace nb {

// Plays a level by searching release timings with deterministic headless replays: for each next
// release it tries growing waits until one advances the ball without loss, and backs up when none does.
class AutoPlayer {
public:
    struct Result {
        bool completed = false;
        std::vector<int> waits;  // frames waited after the ball came to rest, before each tap
        int replays = 0;
        std::string note;
    };
    AutoPlayer(AppOptions base, int level);
    // Solves `level` as it comes after playing `before` (plans of the levels from `firstLevel` on),
    // so that a live run through several levels replays exactly: sliders and time carry over.
    AutoPlayer(AppOptions base, int level, int firstLevel, std::vector<std::vector<int>> before);
    Result solve();
    // Replays a plan in `app` (already booted), one tap per entry. Returns the frames it ran.
    static int play(GameApp& app, const std::vector<int>& waits, bool untilLevelAdvances);

private:
    struct Outcome {
        bool completed = false, lost = false, hurt = false;
        float progress = 0;
    };
    Outcome simulate(const std::vector<int>& waits);
    AppOptions base_;
    int level_;
    int firstLevel_;
    std::vector<std::vector<int>> before_;
    int replays_ = 0;
    std::unique_ptr<ScratchDir> scratch_;  // the replays' data folder, made on the first replay
};

// Feeds solved plans to a live game, one frame at a time (the window's --autoplay).
class PlanDriver {
public:
    explicit PlanDriver(std::vector<std::vector<int>> plans) : plans_(std::move(plans)) {}
    // Called before each frame; queues the taps of the plan of the level being played.
    void beforeFrame(GameApp& app);
    bool done() const { return level_ >= plans_.size(); }
    // Every release of the current level's plan made, and the ball at rest after the last.
    bool levelPlanFinished() const { return done() || phase_ == Phase::Finishing; }

private:
    std::vector<std::vector<int>> plans_;
    size_t level_ = 0, move_ = 0;
    int wait_ = 0, settleFrames_ = 0;
    enum class Phase { Settling, Waiting, Pressed, Finishing } phase_ = Phase::Settling;
    int startLevel_ = -1;
};

// Solves the next `count` levels from the one stored in `options.dataDir`, for a live auto-played run.
std::vector<std::vector<int>> solveUpcomingLevels(const AppOptions& options, int count);

// Proves each shipped level completable (or the first `levels`). Prints a line per level; returns
// the process exit code (non-zero when a level could not be completed).
int proveLevels(const AppOptions& options, int levels);

}  // namespace nb
