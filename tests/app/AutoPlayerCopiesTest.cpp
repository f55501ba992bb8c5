// The auto-player's copies of the game (the live auto-play's twin and the tries it forks) share no
// lock, thread or file with the game, never touch the player's settings, and end with it.
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/ForkCopy.h"
#include "app/ScratchDir.h"
#include "platform/services/Log.h"
#include "platform/storage/Settings.h"

extern char** environ;

namespace nb {
namespace {

namespace fs = std::filesystem;

TEST(ForkCopy, IsMadeOnlyOfAProcessRunningOneThreadAndIsCutOffFromItsStreams) {
    std::mutex m;
    std::condition_variable cv;
    bool go = false;
    std::thread other([&] {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return go; });
    });
    std::string why;
    EXPECT_EQ(forkCopy(&why), -1);
    EXPECT_NE(why.find("2 threads are running"), std::string::npos) << why;
    {
        std::lock_guard lock(m);
        go = true;
    }
    cv.notify_all();
    other.join();
    for (int i = 0; i < 100 && threadCount() > 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const pid_t pid = forkCopy(&why);
    ASSERT_GE(pid, 0) << why;
    if (pid == 0) {
        struct stat out {
        }, null{};
        const bool toNull = ::fstat(1, &out) == 0 && ::stat("/dev/null", &null) == 0 && out.st_rdev == null.st_rdev &&
                            S_ISCHR(out.st_mode) && ::fstat(2, &out) == 0 && out.st_rdev == null.st_rdev;
        ::_exit(toNull ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the copy's stdout and stderr are /dev/null";
}

struct GameRun {
    int exitCode = -1;
    bool timedOut = false;
    std::string out;
    int leftBehind = 0;  // processes of the run still alive after it ended
};

// Runs the game with its output in a pipe, to the end of that output, and then looks for anything of it
// still running: this process adopts the run's orphans, so a copy that outlived the game shows here.
GameRun runGame(const std::vector<std::string>& args, const std::vector<std::string>& env, int seconds) {
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    int out[2];
    EXPECT_EQ(::pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);  // its own group, so a hung run can be stopped
    std::vector<std::string> argv = {NB_NUMBERBALL_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    std::vector<std::string> envs = env;
    for (char** e = environ; *e; ++e) envs.emplace_back(*e);
    std::vector<char*> cenv;
    for (auto& e : envs) cenv.push_back(e.data());
    cenv.push_back(nullptr);
    pid_t pid = -1;
    GameRun r;
    EXPECT_EQ(::posix_spawn(&pid, NB_NUMBERBALL_EXE, &actions, &attr, cargv.data(), cenv.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(out[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            r.timedOut = true;
            break;
        }
        pollfd p{out[0], POLLIN, 0};
        if (::poll(&p, 1, int(left.count())) <= 0) continue;
        char buf[4096];
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        r.out.append(buf, size_t(n));
    }
    ::close(out[0]);
    if (r.timedOut) ::kill(-pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // What is left: adopted orphans, given a moment to go (a copy dies with its maker).
    for (int i = 0; i < 200; ++i) {
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {}
        r.leftBehind = 0;
        for (const auto& e : fs::directory_iterator("/proc")) {
            std::ifstream stat(e.path() / "stat");
            std::string line;
            if (!std::getline(stat, line)) continue;
            const size_t close = line.rfind(')');
            if (close == std::string::npos) continue;
            char state = 0;
            int ppid = 0;
            std::istringstream fields(line.substr(close + 1));  // after the name: state, parent, ...
            if (fields >> state >> ppid && ppid == ::getpid() && state != 'Z') ++r.leftBehind;
        }
        if (r.leftBehind == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return r;
}

void saveLevel(const fs::path& file, int level) {
    Log quiet;
    quiet.setEcho(false);
    Settings s(file, &quiet);
    s.setInt("LEVEL_INDEX", level);
    s.flush();
}

// The twin learns where the game starts from the game: only the game opens the player's settings, so
// a folder left mid-save is finished once, by the game, and progress never goes back.
TEST(LiveAutoPlay, OnlyTheGameOpensThePlayersSettings) {
    const ScratchDir scratch("nb-autoplay-test");
    const fs::path data = scratch.path() / "data";
    // An interrupted save: the new file complete under its temporary name, the old one as the backup.
    saveLevel(scratch.path() / "new/settings.json", 4);
    saveLevel(data / "settings.json", 2);
    fs::rename(data / "settings.json", data / "settings.json.bak");
    fs::copy_file(scratch.path() / "new/settings.json", data / "settings.json.tmp");

    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, data.c_str(), IN_OPEN), 0);
    const GameRun r = runGame({"--headless", "--autoplay", "--frames", "1500", "--data-dir", data.string()},
                              {"SDL_AUDIODRIVER=dummy", "SDL_VIDEODRIVER=offscreen"}, 300);
    EXPECT_FALSE(r.timedOut) << r.out;
    EXPECT_EQ(r.exitCode, 0) << r.out;
    int opened = 0;
    alignas(inotify_event) char buf[8192];
    for (ssize_t n; (n = ::read(watch, buf, sizeof buf)) > 0;)
        for (char* p = buf; p < buf + n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(p);
            if (e->len && std::string(e->name) == "settings.json") ++opened;
            p += sizeof(inotify_event) + e->len;
        }
    ::close(watch);
    EXPECT_EQ(opened, 0) << "the file was missing at start; nothing opened it by that name before the game's save";
    Log quiet;
    quiet.setEcho(false);
    const Settings after(data / "settings.json", &quiet);
    EXPECT_GT(after.getInt("LEVEL_INDEX"), 4) << "the game started from the interrupted save and played on\n" << r.out;
    EXPECT_TRUE(after.corruptFiles().empty());

    // A second run on the saved folder: the game's own load is the one open.
    const int watch2 = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(::inotify_add_watch(watch2, data.c_str(), IN_OPEN), 0);
    const GameRun again = runGame({"--headless", "--autoplay", "--frames", "600", "--data-dir", data.string()},
                                  {"SDL_AUDIODRIVER=dummy", "SDL_VIDEODRIVER=offscreen"}, 300);
    EXPECT_EQ(again.exitCode, 0) << again.out;
    opened = 0;
    for (ssize_t n; (n = ::read(watch2, buf, sizeof buf)) > 0;)
        for (char* p = buf; p < buf + n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(p);
            if (e->len && std::string(e->name) == "settings.json") ++opened;
            p += sizeof(inotify_event) + e->len;
        }
    ::close(watch2);
    EXPECT_EQ(opened, 1) << "the twin opened the player's settings";
}

// With the audio device on, the game has a mixer thread: the copies are made without it (they have no
// device) and end with the game, leaving nothing running and no one holding its output.
TEST(LiveAutoPlay, WithTheAudioDeviceItEndsAndLeavesNothingRunning) {
    const ScratchDir scratch("nb-autoplay-test");
    const GameRun r = runGame(
        {"--headless", "--audio", "--autoplay", "--frames", "900", "--data-dir", (scratch.path() / "data").string()},
        {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIODELAY=0", "SDL_DISKAUDIOFILE=" + (scratch.path() / "audio.raw").string(),
         "SDL_VIDEODRIVER=offscreen"},
        300);
    EXPECT_FALSE(r.timedOut) << "the run hung:\n" << r.out;
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("completed 1"), std::string::npos) << "the auto-player played:\n" << r.out;
    EXPECT_EQ(r.leftBehind, 0) << "copies of the game outlived it";
}

}  // namespace
}  // namespace nb
