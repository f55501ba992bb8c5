#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/GameApp.h"
#include "app/ScratchDir.h"

namespace nb {

// Feeds release timings to a game, one frame at a time: after the ball comes to rest it waits the
// planned number of frames, presses and releases. The plan of a level comes from a list given up front
// or, when that runs out, from a plan source asked at the first rest of every new level (the live
// auto-play keeps going that way for as long as the run lasts).
class PlanDriver {
public:
    // The plan of the level being played, or nothing yet (the driver holds the game still and asks again
    // next frame), or an empty optional-of-optional meaning "no plan will come" (the driver stops).
    using PlanSource = std::function<std::optional<std::optional<std::vector<int>>>(GameApp&)>;

    explicit PlanDriver(std::vector<std::vector<int>> plans) : plans_(std::move(plans)) {}
    void setPlanSource(PlanSource source) { source_ = std::move(source); }
    // Called at the start of every frame, before the driver acts (the search judges each frame there).
    void setFrameWatch(std::function<void(GameApp&)> watch) { watch_ = std::move(watch); }
    // Called before each frame; queues the taps of the plan of the level being played. False when the
    // game must not run this frame (the plan of the level is still being worked out).
    bool beforeFrame(GameApp& app);
    bool done() const { return stopped_ || (!source_ && level_ >= plans_.size()); }
    // Every release of the current level's plan made, and the ball at rest after the last.
    bool levelPlanFinished() const { return done() || phase_ == Phase::Finishing; }
    // How many levels the driver has seen advance.
    size_t levelsAdvanced() const { return level_; }

    void appendWait(int w);
    const std::vector<int>& currentPlan() const;

private:
    std::vector<std::vector<int>> plans_;
    PlanSource source_;
    std::function<void(GameApp&)> watch_;
    size_t level_ = 0, move_ = 0;
    int wait_ = 0, settleFrames_ = 0;
    enum class Phase { Settling, Waiting, Pressed, Finishing } phase_ = Phase::Settling;
    int startLevel_ = -1;
    bool stopped_ = false;
};

// Plays a level by searching release timings. The search forks the game process at each rest of the
// ball: every fork tries one wait from exactly that state, so a timing costs only the frames of its own
// move, and a plan found replays exactly in a live game (sliders and time carry over).
class AutoPlayer {
public:
    struct Result {
        bool completed = false;
        std::vector<int> waits;  // frames waited after the ball came to rest, before each tap
        int replays = 0;         // moves tried
        std::string note;
    };
    AutoPlayer(AppOptions base, int level);
    Result solve();
    // Replays a plan in `app` (already booted), one tap per entry. Returns the frames it ran.
    static int play(GameApp& app, const std::vector<int>& waits, bool untilLevelAdvances);

    // Difficulty of a level, measured from a solved plan: at every rest along the plan, the share of
    // waits on a fixed grid whose move survives (no hit, the ball moves on), the narrowest survivable
    // window, and how often a player tapping blindly clears the level.
    struct Difficulty {
        std::vector<double> survivingShare;  // per rest
        double meanSurvivingShare = 0;
        int tightestWindowFrames = 0;  // the widest run of surviving grid waits at the rest where it is narrowest
        int blindClears = 0;
        int blindTries = 0;
        int ringCount = 0;
    };
    Difficulty measure(const std::vector<int>& plan, int blindTries);

private:
    AppOptions base_;
    int level_;
};

// Proves each shipped level completable (or the first `levels`). Prints a line per level; returns
// the process exit code (non-zero when a level could not be completed). With `difficultyFile` set, also
// measures each level's difficulty and writes the figures there as JSON.
int proveLevels(const AppOptions& options, int levels, const std::string& difficultyFile = {});

// The live auto-play: a driver whose plans come from a headless twin of the game in another process,
// which searches each level from exactly the state the live game will be in when it gets there.
std::unique_ptr<PlanDriver> makeLiveAutoPlayer(const AppOptions& options);

}  // namespace nb
