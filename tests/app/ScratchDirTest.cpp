/*
 * Tests how ScratchDir makes its folders, empties and removes them, and how removeStale clears
 * those left by dead processes. The first test relies on scope: the folders exist until the block
 * ends. The second builds a parent folder of its own, so the count from removeStale covers just
 * what the test put there.
 */
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/ScratchDir.h"

namespace nb {
namespace {

namespace fs = std::filesystem;

TEST(ScratchDir, UniquePrivateAndRemovedAfterUse) {
    fs::path kept;
    {
        ScratchDir a("nb-scratch-test"), b("nb-scratch-test");
        EXPECT_NE(a.path(), b.path());
        EXPECT_TRUE(fs::is_directory(a.path()));
        struct stat st {};
        ASSERT_EQ(::stat(a.path().c_str(), &st), 0);
        // The mask drops the file type bits, leaving owner-only access.
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        // Not guessable from the process id alone.
        EXPECT_NE(a.path().filename().string(), "nb-scratch-test-" + std::to_string(::getpid()));
        std::ofstream(a.path() / "settings.json") << "x";
        a.clear();
        EXPECT_TRUE(fs::is_empty(a.path()));
        kept = a.path();
    }
    EXPECT_FALSE(fs::exists(kept));
}

// What a killed auto-player left is removed at the next start; a live one's folder and anything that is
// not such a folder stay.
TEST(ScratchDir, FoldersOfDeadProcessesAreRemoved) {
    const fs::path parent = fs::temp_directory_path() / ("nb-scratch-parent-" + std::to_string(::getpid()));
    fs::remove_all(parent);
    fs::create_directories(parent);
    // The child exits at once and is reaped, which yields the id of a process that no longer runs.
    // _exit keeps the child from running the test program's exit handlers.
    const pid_t dead = ::fork();
    if (dead == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);
    const fs::path stale = parent / ("numberball-autoplay-" + std::to_string(dead) + "-abc123");
    const fs::path live = parent / ("numberball-autoplay-" + std::to_string(::getpid()) + "-def456");
    const fs::path other = parent / "numberball-autoplay-notes.txt";
    fs::create_directories(stale / "data");
    fs::create_directories(live);
    std::ofstream(other) << "x";
    EXPECT_EQ(ScratchDir::removeStale(parent, "numberball-autoplay"), 1);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(live));
    EXPECT_TRUE(fs::exists(other));
    fs::remove_all(parent);
}

}  // namespace
}  // namespace nb
