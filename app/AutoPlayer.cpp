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
constexpr int kSettleLimit = 400;

void tap(GameApp& app) {
    Vec2 centre{Screen::width() * 0.5f, Screen::height() * 0.4f};
    app.input().queue().queuePress(centre.x, centre.y);
    app.step();
    app.input().queue().queueRelease(centre.x, centre.y);
    app.step();
}

// Runs until the ball is free to move again (or the run ended).
int settle(GameApp& app) {
    int n = 0;
    for (; n < kSettleLimit; ++n) {
        RunState s = readRunState(app.engine());
        if (!s.playing || s.lost || s.completed) break;
        if (!s.ballLocked && n > 2) break;
        app.step();
    }
    return n;
}

std::filesystem::path scratchDir(int level) {
    return std::filesystem::temp_directory_path() / ("numberball-autoplay-" + std::to_string(::getpid()) + "-" + std::to_string(level));
}

void prepareDataDir(const std::filesystem::path& dir, int level) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    Settings s(dir / "settings.json");
    s.setInt("LEVEL_INDEX", level);
    s.flush();
}
}  // namespace

AutoPlayer::AutoPlayer(AppOptions base, int level) : base_(std::move(base)), level_(level) {
    base_.headless = true;
    base_.render = false;
    base_.screenshot.clear();
    base_.inputScript.clear();
    base_.dumpState.clear();
    base_.echoLog = false;
    base_.startLevel = 0;  // each replay's data folder holds the level
}

int AutoPlayer::play(GameApp& app, const std::vector<int>& waits, bool untilLevelAdvances) {
    int frames = 0;
    const int startLevel = readRunState(app.engine()).levelIndex;
    for (int w : waits) {
        for (int i = 0; i < w; ++i, ++frames) app.step();
        tap(app);
        frames += 2 + settle(app);
    }
    if (untilLevelAdvances)
        for (int i = 0; i < 60 * 8 && readRunState(app.engine()).levelIndex == startLevel; ++i, ++frames) app.step();
    else
        for (int i = 0; i < 30; ++i, ++frames) app.step();  // let the last contacts land
    return frames;
}

AutoPlayer::Outcome AutoPlayer::simulate(const std::vector<int>& waits) {
    ++replays_;
    AppOptions o = base_;
    o.dataDir = scratchDir(level_);
    prepareDataDir(o.dataDir, level_);
    GameApp app(o);
    app.boot();
    app.step();
    Outcome out;
    float lastProgress = 0;
    int lastNumber = 0;
    for (size_t k = 0; k < waits.size(); ++k) {
        for (int i = 0; i < waits[k]; ++i) app.step();
        tap(app);
        settle(app);
        if (k + 1 == waits.size())
            for (int i = 0; i < 20; ++i) app.step();
        RunState s = readRunState(app.engine());
        if (s.completed) {
            out.completed = true;
            return out;
        }
        if (s.lost) {
            out.lost = true;
            return out;
        }
        if (s.progress < lastProgress || (lastNumber && s.ballNumber < lastNumber)) out.hurt = true;
        lastProgress = s.progress;
        lastNumber = s.ballNumber;
    }
    out.progress = lastProgress;
    return out;
}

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
                std::filesystem::remove_all(scratchDir(level_));
                return r;
            }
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
        progressAt.pop_back();
        progress = progressAt.back();
    }
    r.replays = replays_;
    std::filesystem::remove_all(scratchDir(level_));
    return r;
}

void PlanDriver::beforeFrame(GameApp& app) {
    if (done()) return;
    RunState s = readRunState(app.engine());
    if (startLevel_ < 0) startLevel_ = s.levelIndex;
    if (s.levelIndex != startLevel_) {  // the level was completed and the next one built
        ++level_;
        move_ = 0;
        phase_ = Phase::Settling;
        settleFrames_ = 0;
        startLevel_ = s.levelIndex;
        return;
    }
    const auto& plan = plans_[level_];
    Vec2 centre{Screen::width() * 0.5f, Screen::height() * 0.4f};
    switch (phase_) {
        case Phase::Settling:
            if (++settleFrames_ > 3 && (!s.ballLocked || !s.playing)) {
                if (move_ >= plan.size()) {
                    phase_ = Phase::Finishing;
                    break;
                }
                wait_ = plan[move_];
                phase_ = Phase::Waiting;
            }
            break;
        case Phase::Waiting:
            if (wait_-- <= 0) {
                app.input().queue().queuePress(centre.x, centre.y);
                phase_ = Phase::Pressed;
            }
            break;
        case Phase::Pressed:
            app.input().queue().queueRelease(centre.x, centre.y);
            ++move_;
            settleFrames_ = 0;
            phase_ = Phase::Settling;
            break;
        case Phase::Finishing: break;  // wait for the level to advance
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
    for (int i = 0; i < count; ++i) {
        AutoPlayer p(options, level + i);
        AutoPlayer::Result r = p.solve();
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
        o.dataDir = scratchDir(0);
        prepareDataDir(o.dataDir, 1);
        GameApp probe(o);
        probe.boot();
        count = levelTemplateCount(probe.engine());
        std::filesystem::remove_all(o.dataDir);
    }
    int failures = 0;
    for (int level = 1; level <= count; ++level) {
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
