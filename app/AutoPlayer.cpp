#include "app/AutoPlayer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <random>
#include <signal.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

#include "app/ForkCopy.h"
#include "app/GameHooks.h"
#include "platform/core/Engine.h"
#include "platform/core/Screen.h"
#include "platform/input/Input.h"
#include "platform/services/Log.h"
#include "platform/services/RegularFile.h"
#include "platform/storage/Settings.h"

namespace nb {

namespace {
constexpr int kMaxWait = 150;           // frames: two and a half seconds of watching the rings turn
constexpr int kWaitStep = 5;            // the grid of waits the search and the difficulty figures use
constexpr int kMoveLimit = 600;         // frames a single move may take before the plan is given up
constexpr int kMaxMoves = 64;           // a path longer than this is taken for an endless one
constexpr int kChildTimeoutMs = 60000;  // a try that reports nothing in this time is tried again

void prepareDataDir(const ScratchDir& dir, int level) {
    dir.clear();
    Settings s(dir.path() / "settings.json");
    s.setInt("LEVEL_INDEX", level);
    s.flush();
}

// ---- forked tries ------------------------------------------------------------------------------------
// A try runs in a child process, a copy of the game at the moment of the fork. It writes one line to its
// pipe ("ok <waits…>", "fail", or a number) and ends with _exit, so nothing of the parent's (buffered
// output, files, the analytics writer) is touched twice.

void writeAll(int fd, const std::string& s) {
    size_t done = 0;
    while (done < s.size()) {
        ssize_t n = ::write(fd, s.data() + done, s.size() - done);
        if (n <= 0) return;
        done += size_t(n);
    }
}

[[noreturn]] void reportAndExit(int fd, const std::string& line) {
    writeAll(fd, line + "\n");
    ::close(fd);
    ::_exit(0);
}

// Forks. In the child `inChild(fd)` runs and returns (the child goes on from there and must end in
// reportAndExit); the parent reads the child's line and returns it. A child that dies without a word is
// tried again; one that says nothing for kChildTimeoutMs is killed, not waited for, and tried again;
// then it counts as a failure. The process forking runs one thread only (see ForkCopy.h): otherwise no
// copy is made and the search stops with the reason.
bool inForkedCopy = false;

template <class InChild>
std::optional<std::string> forkTry(GameApp& app, InChild&& inChild) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::cout.flush();
        std::cerr.flush();
        int fds[2];
        if (::pipe(fds) != 0) return std::string("fail");
        std::string why;
        const pid_t pid = forkCopy(&why);
        if (pid < 0) {
            ::close(fds[0]);
            ::close(fds[1]);
            if (!inForkedCopy) app.log().error("auto-player: " + why);
            throw std::runtime_error("the auto-player cannot copy the game: " + why);
        }
        if (pid == 0) {
            inForkedCopy = true;
            ::close(fds[0]);
            inChild(fds[1]);
            return std::nullopt;  // the child goes on
        }
        ::close(fds[1]);
        std::string out;
        char buf[512];
        bool timedOut = false;
        for (;;) {
            pollfd p{fds[0], POLLIN, 0};
            int r = ::poll(&p, 1, kChildTimeoutMs);
            if (r == 0) {
                timedOut = true;
                break;
            }
            if (r < 0) {
                if (errno == EINTR) continue;
                break;
            }
            ssize_t n = ::read(fds[0], buf, sizeof buf);
            if (n <= 0) break;
            out.append(buf, size_t(n));
        }
        ::close(fds[0]);
        if (timedOut) ::kill(pid, SIGKILL);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        if (!timedOut && !out.empty() && out.back() == '\n') {
            out.pop_back();
            return out;
        }
    }
    return std::string("fail");
}

// Runs a loop that forked tries go on in too: whatever escapes it in a try (a content error, the
// search refusing to fork) is that try's failure, reported up; a try never returns into its parent's
// code (it would run the parent's destructors and write its buffers a second time).
template <class Loop>
void guardTries(Loop&& loop);

std::string joinWaits(const std::vector<int>& w) {
    std::ostringstream o;
    for (int x : w) o << ' ' << x;
    return o.str();
}

std::vector<int> parseWaits(const std::string& s) {
    std::istringstream in(s);
    std::vector<int> w;
    for (int x; in >> x;) w.push_back(x);
    return w;
}

// What this process is to the search. The root is the game being played (or proved); every try is a
// forked copy that plays one wait from a rest and reports how it went. The driver calls in at every
// frame (watch) and at every rest with its plan used up (decide), so a wait starts on exactly the frame
// it would start on in a live game.
struct SearchNode {
    enum class Mode { Root, Search, OneMove, Blind } mode = Mode::Root;
    int fd = -1;              // where a try reports
    std::vector<int> prefix;  // waits of this level so far (a search try)
    RunState last;
    float progressAtRest = 0;
    int level = 0;
    int framesSinceRest = 0;
    int depth = 0;
    int moves = 0;  // moves tried below this node
    // Blind tapping
    std::mt19937 rng;
    int nextTap = 0;
    // The root's wishes
    bool measuring = false;
    std::vector<int> plan;  // measuring: the plan to follow
    size_t rest = 0;        // measuring: rests passed
    std::vector<double> shares;
    int tightest = -1;
    int blindTries = 0, blindClears = 0;
};
SearchNode node;

[[noreturn]] void report(const std::string& line) { reportAndExit(node.fd, line); }
bool isRoot() { return node.mode == SearchNode::Mode::Root; }

template <class Loop>
void guardTries(Loop&& loop) {
    try {
        loop();
    } catch (...) {
        if (!isRoot()) report("fail");
        throw;
    }
}

// Every frame, before the driver: a try judges the frame that has just run.
void watchFrame(GameApp& app) {
    if (node.mode == SearchNode::Mode::Root) return;
    RunState s = readRunState(app.engine());
    const bool good = node.mode == SearchNode::Mode::OneMove;
    if (node.mode == SearchNode::Mode::Blind) {
        if (s.lost) report("0");
        if (s.completed || s.levelIndex != node.level) report("1");
        if (++node.framesSinceRest > 60 * 120) report("0");
        const Vec2 centre{Screen::width() * 0.5f, Screen::height() * 0.4f};
        if (--node.nextTap == 0) app.input().queue().queuePress(centre.x, centre.y);
        if (node.nextTap < 0) {
            app.input().queue().queueRelease(centre.x, centre.y);
            node.nextTap = std::uniform_int_distribution<int>(72, 150)(node.rng);  // 1.2-2.5 s at 60 frames
        }
        return;
    }
    if (s.lost) report(good ? "0" : "fail");
    if (s.completed || s.levelIndex != node.level) report(good ? "1" : "ok" + joinWaits(node.prefix) + " | 0");
    if (s.progress < node.last.progress || (node.last.ballNumber && s.ballNumber < node.last.ballNumber))
        report(good ? "0" : "fail");
    if (++node.framesSinceRest > kMoveLimit) report(good ? "0" : "fail");
    node.last = s;
}

using Decision = std::optional<std::optional<std::vector<int>>>;

Decision carryOn(int w) { return std::optional<std::vector<int>>(std::vector<int>{w}); }

// In a fresh try: what it is, from here.
void becomeTry(GameApp& app, int fd, SearchNode::Mode mode, int w) {
    node.mode = mode;
    node.fd = fd;
    node.prefix.push_back(w);
    node.last = readRunState(app.engine());
    node.progressAtRest = node.last.progress;
    node.framesSinceRest = 0;
    node.moves = 0;
    ++node.depth;
}

// Depth-first over the grid of waits, each a try forked at this rest. In the root it returns the plan
// found (or that there is none); a try reports upwards instead and never returns.
Decision searchAtRest(GameApp& app) {
    if (node.depth >= kMaxMoves) {
        if (node.mode == SearchNode::Mode::Root) return std::optional<std::vector<int>>();
        report("fail");
    }
    for (int w = 0; w <= kMaxWait; w += kWaitStep) {
        ++node.moves;
        auto line = forkTry(app, [&](int fd) { becomeTry(app, fd, SearchNode::Mode::Search, w); });
        if (!line) return carryOn(w);  // the try itself: play this wait
        // "ok <waits> | <moves>" or "fail [<moves>]"
        auto bar = line->find('|');
        if (bar != std::string::npos) node.moves += int(std::strtol(line->c_str() + bar + 1, nullptr, 10));
        else if (line->rfind("fail ", 0) == 0) node.moves += int(std::strtol(line->c_str() + 5, nullptr, 10));
        if (line->rfind("ok", 0) == 0) {
            std::vector<int> plan = parseWaits(line->substr(2, bar == std::string::npos ? std::string::npos : bar - 2));
            if (node.mode != SearchNode::Mode::Root)
                report("ok" + joinWaits(plan) + " | " + std::to_string(node.moves));
            return std::optional<std::vector<int>>(plan);
        }
    }
    if (node.mode != SearchNode::Mode::Root) report("fail " + std::to_string(node.moves));
    return std::optional<std::vector<int>>();
}

// The root measuring a solved level: at every rest, the grid of waits (one move each), and at the first
// also the blind tapper; then it goes on with its plan.
Decision measureAtRest(GameApp& app) {
    if (node.rest == 0) {
        for (int t = 0; t < node.blindTries; ++t) {
            auto line = forkTry(app, [&](int fd) {
                becomeTry(app, fd, SearchNode::Mode::Blind, 0);
                node.rng.seed(uint32_t(node.level * 1000 + t));
                node.nextTap = std::uniform_int_distribution<int>(72, 150)(node.rng);
            });
            if (!line) return std::optional<std::vector<int>>();  // the blind tapper: no plan, it taps itself
            node.blindClears += *line == "1";
        }
    }
    int surviving = 0, total = 0, run = 0, widest = 0;
    for (int w = 0; w <= kMaxWait; w += kWaitStep) {
        ++total;
        auto line = forkTry(app, [&](int fd) { becomeTry(app, fd, SearchNode::Mode::OneMove, w); });
        if (!line) return carryOn(w);
        if (*line == "1") {
            ++surviving;
            widest = std::max(widest, ++run);
        } else {
            run = 0;
        }
    }
    node.shares.push_back(double(surviving) / total);
    node.tightest = node.tightest < 0 ? widest * kWaitStep : std::min(node.tightest, widest * kWaitStep);
    if (node.rest >= node.plan.size()) return std::optional<std::vector<int>>();
    return carryOn(node.plan[node.rest++]);
}

// Called by the driver at a rest with the plan used up.
Decision decideAtRest(GameApp& app) {
    switch (node.mode) {
        case SearchNode::Mode::OneMove:
            report("1");  // came to rest further on, unhurt
        case SearchNode::Mode::Search:
            if (node.last.progress <= node.progressAtRest) report("fail");
            node.progressAtRest = node.last.progress;
            node.framesSinceRest = 0;
            return searchAtRest(app);
        case SearchNode::Mode::Root:
            node.last = readRunState(app.engine());
            node.level = node.last.levelIndex;
            node.progressAtRest = node.last.progress;
            node.framesSinceRest = 0;
            node.prefix.clear();
            node.depth = 0;
            node.moves = 0;
            return node.measuring ? measureAtRest(app) : searchAtRest(app);
        case SearchNode::Mode::Blind:
            break;
    }
    return std::optional<std::vector<int>>();
}

// A driver that works every level out itself, at its first rest.
void makeSearching(PlanDriver& driver) {
    driver.setFrameWatch(watchFrame);
    driver.setPlanSource(decideAtRest);
}

}  // namespace

// ---- the driver --------------------------------------------------------------------------------------

void PlanDriver::appendWait(int w) {
    while (plans_.size() <= level_) plans_.emplace_back();
    plans_[level_].push_back(w);
}

const std::vector<int>& PlanDriver::currentPlan() const {
    static const std::vector<int> none;
    return level_ < plans_.size() ? plans_[level_] : none;
}

bool PlanDriver::beforeFrame(GameApp& app) {
    if (watch_) watch_(app);
    if (done()) return true;
    RunState s = readRunState(app.engine());
    if (startLevel_ < 0) startLevel_ = s.levelIndex;
    if (s.levelIndex != startLevel_) {  // the level was completed and the next one built
        ++level_;
        move_ = 0;
        phase_ = Phase::Settling;
        settleFrames_ = 0;
        startLevel_ = s.levelIndex;
        return true;
    }
    const Vec2 centre{Screen::width() * 0.5f, Screen::height() * 0.4f};
    if (phase_ == Phase::Settling || phase_ == Phase::Finishing) {
        // The ball is free again (or the run has not started): a few frames after the last release.
        if (phase_ == Phase::Settling && (++settleFrames_ < 3 || (s.ballLocked && s.playing))) return true;
        if (move_ >= currentPlan().size()) {
            if (source_ && !s.completed) {
                auto plan = source_(app);
                if (!plan) return false;  // not worked out yet: hold the game still
                if (!*plan) {
                    stopped_ = true;
                    return true;
                }
                for (int w : **plan) appendWait(w);
            }
            if (move_ >= currentPlan().size()) {
                phase_ = Phase::Finishing;
                return true;
            }
        }
        wait_ = currentPlan()[move_];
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
            break;
    }
    return true;
}

// ---- solving and measuring a level --------------------------------------------------------------------

AutoPlayer::AutoPlayer(AppOptions base, int level) : base_(std::move(base)), level_(level) {
    base_.headless = true;
    base_.render = false;
    base_.screenshot.clear();
    base_.inputScript.clear();
    base_.dumpState.clear();
    base_.echoLog = false;
    base_.autoPlayerCopy = true;
    base_.startLevel = 0;  // the data folder holds the level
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

AutoPlayer::Result AutoPlayer::solve() {
    AppOptions o = base_;
    const ScratchDir scratch;
    o.dataDir = scratch.path();
    prepareDataDir(scratch, level_);
    Result r;
    {
        GameApp app(o);
        app.boot();
        app.keepSettingsInMemory();
        node = SearchNode{};
        PlanDriver driver(std::vector<std::vector<int>>{});
        makeSearching(driver);
        // The search runs at the first rest; then this game plays the plan found, which must finish it.
        bool searched = false;
        // The tries forked from this loop go on in it too, until they report (they never leave it).
        guardTries([&] {
            for (int f = 0; !isRoot() || f < kMoveLimit * (kMaxMoves + 2); ++f) {
                driver.beforeFrame(app);
                if (!isRoot()) {
                    app.step();
                    continue;
                }
                if (!searched && !driver.currentPlan().empty()) {
                    searched = true;
                    r.waits = driver.currentPlan();
                }
                if (driver.done()) break;
                app.step();
                RunState s = readRunState(app.engine());
                if (s.lost) break;
                if (s.completed) {
                    r.completed = true;
                    break;
                }
            }
        });
        r.replays = node.moves;
        if (!searched) r.note = "no timing of the releases leads to the finish without a hit";
        else if (!r.completed) r.note = "the plan found did not replay (the game is not deterministic)";
    }
    return r;
}

AutoPlayer::Difficulty AutoPlayer::measure(const std::vector<int>& plan, int blindTries) {
    AppOptions o = base_;
    const ScratchDir scratch;
    o.dataDir = scratch.path();
    prepareDataDir(scratch, level_);
    Difficulty d;
    {
        GameApp app(o);
        app.boot();
        app.keepSettingsInMemory();
        node = SearchNode{};
        node.measuring = true;
        node.plan = plan;
        node.blindTries = blindTries;
        PlanDriver driver(std::vector<std::vector<int>>{});
        makeSearching(driver);
        guardTries([&] {
            for (int f = 0; !isRoot() || f < kMoveLimit * (int(plan.size()) + 2); ++f) {
                driver.beforeFrame(app);
                if (!isRoot()) {
                    app.step();
                    continue;
                }
                if (driver.done()) break;
                app.step();
                RunState s = readRunState(app.engine());
                if (s.lost || s.completed) break;
            }
        });
        d.survivingShare = node.shares;
        double sum = 0;
        for (double x : d.survivingShare) sum += x;
        d.meanSurvivingShare = d.survivingShare.empty() ? 0 : sum / double(d.survivingShare.size());
        d.tightestWindowFrames = std::max(0, node.tightest);
        d.blindClears = node.blindClears;
        d.blindTries = blindTries;
        d.ringCount = int(plan.size());
    }
    return d;
}

int proveLevels(const AppOptions& options, int levels, const std::string& difficultyFile) {
    int count = levels;
    if (count <= 0) {
        AppOptions o = options;
        o.headless = true;
        o.render = false;
        o.echoLog = false;
        o.autoPlayerCopy = true;
        const ScratchDir scratch;
        o.dataDir = scratch.path();
        prepareDataDir(scratch, 1);
        GameApp probe(o);
        probe.boot();
        count = levelTemplateCount(probe.engine());
    }
    int failures = 0;
    nlohmann::ordered_json table = nlohmann::ordered_json::array();
    for (int level = 1; level <= count; ++level) {
        AutoPlayer player(options, level);
        AutoPlayer::Result r = player.solve();
        std::cout << "level " << level << ": ";
        if (r.completed) {
            std::cout << "completed with " << r.waits.size() << " releases, waits (frames):";
            for (int w : r.waits) std::cout << " " << w;
            std::cout << " [" << r.replays << " moves tried]\n";
        } else {
            ++failures;
            std::cout << "NOT completed: " << r.note << " [" << r.replays << " moves tried]\n";
        }
        std::cout.flush();
        if (!difficultyFile.empty() && r.completed) {
            AutoPlayer::Difficulty d = player.measure(r.waits, 40);
            nlohmann::ordered_json row;
            row["level"] = level;
            row["releases"] = r.waits.size();
            row["plan"] = r.waits;
            row["surviving"] = std::round(d.meanSurvivingShare * 1000) / 1000;
            std::vector<double> per;
            for (double s : d.survivingShare) per.push_back(std::round(s * 100) / 100);
            row["survivingPerRest"] = per;
            row["tightestWindowFrames"] = d.tightestWindowFrames;
            row["blindClears"] = d.blindClears;
            row["blindTries"] = d.blindTries;
            table.push_back(row);
            std::cout << "  difficulty: surviving " << d.meanSurvivingShare << ", tightest window "
                      << d.tightestWindowFrames << " frames, blind clears " << d.blindClears << "/" << d.blindTries
                      << "\n";
        }
    }
    std::cout << (count - failures) << " of " << count << " levels completed by the auto-player\n";
    if (!difficultyFile.empty()) {
        if (std::string err = replaceFileDurably(difficultyFile, table.dump(1) + "\n"); !err.empty()) {
            std::cerr << "could not write the difficulty figures: " << err << "\n";
            return 1;
        }
    }
    return failures == 0 ? 0 : 1;
}

// ---- live auto-play -------------------------------------------------------------------------------

namespace {
// Reads a line from the live game ("start <level>"): the twin learns where the game starts from the game
// itself and never opens the player's settings (two loads of one folder at once, each finishing an
// interrupted save or moving a damaged file aside, undo each other). Empty when the game has ended.
std::string readLine(int fd) {
    std::string line;
    char c;
    while (line.size() < 64) {
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return {};
        if (c == '\n') return line;
        line += c;
    }
    return {};
}

// The twin: plays the same game headless from the same start, searching every level when it gets there
// and sending each plan down the pipe, one line per level. It stays at most a few levels ahead.
[[noreturn]] void runTwin(AppOptions o, int planFd, int pacingFd) {
    o.headless = true;
    o.render = false;
    o.screenshot.clear();
    o.contactSheet.clear();
    o.inputScript.clear();
    o.dumpState.clear();
    o.echoLog = false;
    o.autoPlayerCopy = true;
    o.frames = -1;
    ::signal(SIGPIPE, SIG_IGN);
    const std::string hello = readLine(pacingFd);
    int start = 0;
    if (hello.rfind("start ", 0) == 0) start = int(std::strtol(hello.c_str() + 6, nullptr, 10));
    if (start <= 0) ::_exit(0);  // the live game ended before its first rest
    int sent = 0, started = 0;
    try {
        // Killed with the live game, the twin leaves its folder to the next ScratchDir's clean-up.
        const ScratchDir scratch("numberball-twin");
        o.dataDir = scratch.path();
        prepareDataDir(scratch, start);
        o.startLevel = 0;
        GameApp app(o);
        app.boot();
        app.keepSettingsInMemory();
        node = SearchNode{};
        PlanDriver driver(std::vector<std::vector<int>>{});
        driver.setFrameWatch(watchFrame);
        driver.setPlanSource([&](GameApp& a) -> Decision {
            if (node.mode != SearchNode::Mode::Root) return decideAtRest(a);  // a try of the search
            // Keep at most three levels ahead of the live game: it says when it starts each level.
            while (sent - started >= 3) {
                char c;
                if (::read(pacingFd, &c, 1) <= 0) ::_exit(0);  // the live game has ended
                ++started;
            }
            Decision plan = decideAtRest(a);
            if (!isRoot()) return plan;  // a try forked by the search just now: it plays its wait
            const bool found = plan && *plan;
            writeAll(planFd, found ? "ok" + joinWaits(**plan) + "\n" : "fail\n");
            ++sent;
            if (!found) ::_exit(0);
            return plan;
        });
        guardTries([&] {
            for (;;) {
                driver.beforeFrame(app);
                app.step();
            }
        });
    } catch (const std::exception& e) {
        // Never back into the code of the live game this was forked from: the reason goes to the game.
        std::string why = e.what();
        std::replace(why.begin(), why.end(), '\n', ' ');
        writeAll(planFd, "error " + why + "\n");
    }
    ::_exit(0);
}

// A level's plan may take the twin a while; one that sends nothing for this long is taken for hung.
constexpr int kTwinTimeoutMs = 5 * 60 * 1000;

class LivePlans {
public:
    LivePlans(int planFd, int pacingFd, pid_t twin) : planFd_(planFd), pacingFd_(pacingFd), twin_(twin) {}
    ~LivePlans() {
        ::close(planFd_);
        ::close(pacingFd_);
        stopTwin();
    }
    // The next level's plan, if the twin has sent it; "no plan will come" once the twin gave up.
    std::optional<std::optional<std::vector<int>>> next(GameApp& app) {
        if (twin_ < 0) return std::optional<std::vector<int>>();
        if (!started_) {
            // The level the game is at, from the game: the twin starts there.
            writeAll(pacingFd_, "start " + std::to_string(readRunState(app.engine()).levelIndex) + "\n");
            started_ = true;
        }
        if (!askedForThisLevel_) {
            writeAll(pacingFd_, "s");
            askedForThisLevel_ = true;
            asked_ = std::chrono::steady_clock::now();
        }
        for (;;) {
            auto nl = buffer_.find('\n');
            if (nl != std::string::npos) {
                std::string line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                askedForThisLevel_ = false;
                if (line.rfind("error ", 0) == 0) app.log().error("auto-player: " + line.substr(6));
                if (line.rfind("ok", 0) != 0) return std::optional<std::vector<int>>();
                return std::optional<std::vector<int>>(parseWaits(line.substr(2)));
            }
            pollfd p{planFd_, POLLIN, 0};
            if (::poll(&p, 1, 0) <= 0) {
                if (std::chrono::steady_clock::now() - asked_ < std::chrono::milliseconds(kTwinTimeoutMs))
                    return std::nullopt;
                app.log().error("auto-player: no plan came for " + std::to_string(kTwinTimeoutMs / 1000) +
                                " s; it stops, the game goes on");
                stopTwin();
                return std::optional<std::vector<int>>();
            }
            char buf[256];
            ssize_t n = ::read(planFd_, buf, sizeof buf);
            if (n <= 0) return std::optional<std::vector<int>>();
            buffer_.append(buf, size_t(n));
        }
    }

private:
    // Killed, not asked: the twin and its tries are one process group, and a try may be stuck.
    void stopTwin() {
        if (twin_ < 0) return;
        ::kill(-twin_, SIGKILL);
        ::kill(twin_, SIGKILL);
        while (::waitpid(twin_, nullptr, 0) < 0 && errno == EINTR) {}
        twin_ = -1;
    }
    int planFd_, pacingFd_;
    pid_t twin_;
    std::string buffer_;
    bool started_ = false;
    bool askedForThisLevel_ = false;
    std::chrono::steady_clock::time_point asked_{};
};
}  // namespace

std::unique_ptr<PlanDriver> makeLiveAutoPlayer(const AppOptions& options) {
    int plans[2], pacing[2];
    if (::pipe2(plans, O_CLOEXEC) != 0) return nullptr;
    if (::pipe2(pacing, O_CLOEXEC) != 0) {
        ::close(plans[0]);
        ::close(plans[1]);
        return nullptr;
    }
    std::cout.flush();
    std::cerr.flush();
    std::string why;
    const pid_t pid = forkCopy(&why);
    if (pid < 0) {
        std::cerr << "auto-player: " << why << "\n";
        for (int fd : {plans[0], plans[1], pacing[0], pacing[1]}) ::close(fd);
        return nullptr;
    }
    if (pid == 0) {
        ::setpgid(0, 0);  // the twin and its tries: one group, killed together
        ::close(plans[0]);
        ::close(pacing[1]);
        runTwin(options, plans[1], pacing[0]);
    }
    ::setpgid(pid, pid);
    ::close(plans[1]);
    ::close(pacing[0]);
    ::signal(SIGPIPE, SIG_IGN);
    auto live = std::make_shared<LivePlans>(plans[0], pacing[1], pid);
    auto driver = std::make_unique<PlanDriver>(std::vector<std::vector<int>>{});
    driver->setPlanSource([live](GameApp& app) { return live->next(app); });
    return driver;
}

}  // namespace nb
