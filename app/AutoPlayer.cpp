/*
 * Finds release timings by backtracking over headless replays, in which PlanDriver turns each wait
 * of a plan into a press and a release. solve() grows the list of waits and judges every candidate
 * by what simulate() reports. The driver must be called before each frame, since it reads the run
 * state to tell when the ball is free and when the level has changed. The free functions at the
 * end search several levels, either chained on the plans already found or each alone.
 */
#include "app/AutoPlayer.h"

#include <filesystem>
#include <iostream>

#include "app/GameHooks.h"
#include "platform/core/Engine.h"
#include "platform/core/Screen.h"
#include "platform/input/Input.h"
#include "platform/storage/Settings.h"

namespace nb {

namespace {
constexpr int kMaxWait = 150;  // frames: two and a half seconds of watching the rings turn
constexpr int kWaitStep = 5;
constexpr int kMoveLimit = 600;  // frames a single move may take before the plan is given up

void prepareDataDir(const ScratchDir& dir, int level) {
    // The GameApp of the previous replay flushes its settings here when destroyed, so without
    // clearing, one replay could start from what another left.
    dir.clear();
    Settings s(dir.path() / "settings.json");
    s.setInt("LEVEL_INDEX", level);
    s.flush();
}
}  // namespace

AutoPlayer::AutoPlayer(AppOptions base, int level) : AutoPlayer(std::move(base), level, level, {}) {}

AutoPlayer::AutoPlayer(AppOptions base, int level, int firstLevel, std::vector<std::vector<int>> before)
    : base_(std::move(base)), level_(level), firstLevel_(firstLevel), before_(std::move(before)) {
    base_.headless = true;
    base_.render = false;
    base_.screenshot.clear();
    base_.inputScript.clear();
    base_.dumpState.clear();
    base_.echoLog = false;
    base_.startLevel = 0;  // each replay's data folder holds the level
}

int AutoPlayer::play(GameApp& app, const std::vector<int>& waits, bool untilLevelAdvances) {
    PlanDriver driver({waits});
    const int startLevel = readRunState(app.engine()).levelIndex;
    int frames = 0;
    const int limit = kMoveLimit * int(waits.size() + 1);
    for (; frames < limit && !driver.levelPlanFinished(); ++frames) {
        driver.beforeFrame(app);
        app.step();
    }
    // The wait for the next level ends after 480 frames, so a plan that does not complete the
    // level still returns.
    if (untilLevelAdvances)
        for (int i = 0; i < 60 * 8 && readRunState(app.engine()).levelIndex == startLevel; ++i, ++frames) app.step();
    else
        for (int i = 0; i < 30; ++i, ++frames) app.step();  // let the last contacts land
    return frames;
}

AutoPlayer::Outcome AutoPlayer::simulate(const std::vector<int>& waits) {
    ++replays_;
    AppOptions o = base_;
    if (!scratch_) scratch_ = std::make_unique<ScratchDir>();
    o.dataDir = scratch_->path();
    prepareDataDir(*scratch_, firstLevel_);
    GameApp app(o);
    app.boot();
    // The same driver plays the plan live, so a plan found here replays exactly in a window.
    std::vector<std::vector<int>> plans = before_;
    plans.push_back(waits);
    // One plan of 3 waits gives a limit of 600 * (3 + 1 + 1) = 3000 frames.
    size_t moves = 0;
    for (auto& p : plans) moves += p.size();
    // Every move may take kMoveLimit frames, and so may the finish of each level and the start.
    const int limit = kMoveLimit * int(moves + plans.size() + 1);
    PlanDriver driver(std::move(plans));
    Outcome out;
    RunState last = readRunState(app.engine());
    int extra = 20;  // after the last release, let its contacts land
    for (int frame = 0; frame < limit && extra > 0; ++frame) {
        driver.beforeFrame(app);
        app.step();
        RunState s = readRunState(app.engine());
        if (s.lost) {
            out.lost = true;
            return out;
        }
        if (s.levelIndex != level_) {  // still playing the levels before
            last = s;
            continue;
        }
        if (s.completed) {
            out.completed = true;
            return out;
        }
        // On the first frame of this level last still describes the one before, and the two must
        // not be compared. A hurt replay runs on, because solve() accepts a completion even after
        // a setback.
        if (last.levelIndex == level_ &&
            (s.progress < last.progress || (last.ballNumber && s.ballNumber < last.ballNumber)))
            out.hurt = true;
        last = s;
        if (driver.levelPlanFinished()) --extra;
    }
    out.progress = last.progress;
    return out;
}

// Depth-first search. At the top of the loop nextWait and progressAt hold one entry more than
// plan: their last entries say where the next release resumes and what progress it has to beat.
// The first wait that gets further is taken, not the best one, and each trial replays everything
// from boot.
AutoPlayer::Result AutoPlayer::solve() {
    Result r;
    std::vector<int> plan;
    std::vector<int> nextWait{0};  // the smallest wait still to try at each depth
    float progress = 0;
    std::vector<float> progressAt{0};
    while (true) {
        if (plan.size() > 64) {
            r.note = "gave up: the path seems endless";
            break;
        }
        bool advanced = false;
        for (int w = nextWait.back(); w <= kMaxWait; w += kWaitStep) {
            plan.push_back(w);
            Outcome o = simulate(plan);
            if (o.completed) {
                r.completed = true;
                r.waits = plan;
                r.replays = replays_;
                scratch_.reset();
                return r;
            }
            // The resume point moves past the accepted wait, or backing up would try it again
            // without end. If 10 is accepted for the first release, nextWait becomes {15, 0}; when
            // no second wait works it is {15} again and the search goes on from 15.
            if (!o.lost && !o.hurt && o.progress > progress) {
                nextWait.back() = w + kWaitStep;
                nextWait.push_back(0);
                progress = o.progress;
                progressAt.push_back(progress);
                advanced = true;
                break;
            }
            plan.pop_back();
        }
        if (advanced) continue;
        // No wait works from here: change the previous release.
        if (plan.empty()) {
            r.note = "no timing of the first release leads on";
            break;
        }
        plan.pop_back();
        nextWait.pop_back();
        // The bar drops back to what the shorter plan had reached. The initial 0 stays in place,
        // because an empty plan has already left the loop.
        progressAt.pop_back();
        progress = progressAt.back();
    }
    r.replays = replays_;
    scratch_.reset();
    return r;
}

void PlanDriver::beforeFrame(GameApp& app) {
    if (done()) return;
    RunState s = readRunState(app.engine());
    if (startLevel_ < 0) startLevel_ = s.levelIndex;
    // Returning leaves the done() check to the next call, before plans_ is indexed with a level_
    // that may now be past the last plan.
    if (s.levelIndex != startLevel_) {  // the level was completed and the next one built
        ++level_;
        move_ = 0;
        phase_ = Phase::Settling;
        settleFrames_ = 0;
        startLevel_ = s.levelIndex;
        return;
    }
    const auto& plan = plans_[level_];
    const Vec2 centre{Screen::width() * 0.5f, Screen::height() * 0.4f};
    // The third call after a release is the earliest that gets through. It then goes straight into
    // the switch, so a wait of 0 presses in this same call and a wait of 5 presses five calls
    // later.
    if (phase_ == Phase::Settling) {
        // The ball is free again (or the run has not started): a few frames after the last release.
        if (++settleFrames_ < 3 || (s.ballLocked && s.playing)) return;
        if (move_ >= plan.size()) {
            phase_ = Phase::Finishing;
            return;
        }
        wait_ = plan[move_];
        phase_ = Phase::Waiting;
    }
    switch (phase_) {
        case Phase::Waiting:
            if (wait_ > 0) {
                --wait_;
                break;
            }
            app.input().queue().queuePress(centre.x, centre.y);
            phase_ = Phase::Pressed;
            break;
        case Phase::Pressed:
            app.input().queue().queueRelease(centre.x, centre.y);
            ++move_;
            settleFrames_ = 0;
            phase_ = Phase::Settling;
            break;
        default:
            break;  // finishing: wait for the level to advance
    }
}

std::vector<std::vector<int>> solveUpcomingLevels(const AppOptions& options, int count) {
    int level = 1;
    {
        AppOptions o = options;
        if (o.dataDir.empty()) o.dataDir = GameApp::defaultDataDir();
        Settings s(o.dataDir / "settings.json");
        level = options.startLevel > 0 ? options.startLevel : s.getInt("LEVEL_INDEX", 1);
    }
    std::vector<std::vector<int>> plans;
    for (int i = 0; i < count && level <= INT32_MAX - i; ++i) {  // the level number stops at its largest
        // From level 4 with a count of 3, this solves 4 alone, 5 after replaying the plan of 4,
        // and 6 after both.
        AutoPlayer p(options, level + i, level, plans);
        AutoPlayer::Result r = p.solve();
        // Later levels are reached by playing this one, so the list ends here and holds
        // consecutive levels only.
        if (!r.completed) break;
        plans.push_back(r.waits);
    }
    return plans;
}

int proveLevels(const AppOptions& options, int levels) {
    int count = levels;
    if (count <= 0) {
        AppOptions o = options;
        o.headless = true;
        o.render = false;
        o.echoLog = false;
        // Declared before probe so that it outlives it: the GameApp destructor still flushes
        // settings into this folder.
        const ScratchDir scratch;
        o.dataDir = scratch.path();
        prepareDataDir(scratch, 1);
        GameApp probe(o);
        probe.boot();
        count = levelTemplateCount(probe.engine());
    }
    int failures = 0;
    for (int level = 1; level <= count; ++level) {
        // No earlier plans are passed, so a failed level does not keep the next ones from being
        // tried.
        AutoPlayer player(options, level);
        AutoPlayer::Result r = player.solve();
        std::cout << "level " << level << ": ";
        if (r.completed) {
            std::cout << "completed with " << r.waits.size() << " releases, waits (frames):";
            for (int w : r.waits) std::cout << " " << w;
            std::cout << " [" << r.replays << " replays]\n";
        } else {
            ++failures;
            std::cout << "NOT completed: " << r.note << " [" << r.replays << " replays]\n";
        }
    }
    std::cout << (count - failures) << " of " << count << " levels completed by the auto-player\n";
    return failures == 0 ? 0 : 1;
}

}  // namespace nb
