#include <fstream>
#include <gtest/gtest.h>

#include "platform/services/Log.h"
#include "platform/storage/SaveHook.h"
#include "platform/storage/Settings.h"
#include "tests/platform/services/TempDir.h"

namespace nb {
namespace {

int g_saves = 0;
void countSave() { ++g_saves; }

// The browser copies the data folder to IndexedDB when this hook fires: it must fire after every save
// that reached the file, and never for one that failed (the copy would then be of the old file only).
TEST(SaveHook, FiresOncePerSaveThatReachedTheFile) {
    test::TempDir dir;
    Log log;
    log.setEcho(false);
    g_saves = 0;
    setSettingsSavedHook(countSave);

    const std::filesystem::path blocker = dir / "blocker";
    std::ofstream(blocker) << "x";  // a file where the directory should be: the save fails
    Settings s(blocker / "sub/settings.json", &log);
    EXPECT_TRUE(s.flush());
    EXPECT_EQ(g_saves, 0) << "nothing changed, nothing saved";
    s.setInt("LEVEL_INDEX", 2);
    EXPECT_FALSE(s.flush());
    EXPECT_EQ(g_saves, 0) << "a failed save";
    std::filesystem::remove(blocker);
    EXPECT_TRUE(s.flush());
    EXPECT_EQ(g_saves, 1);
    s.setInt("LEVEL_INDEX", 2);
    EXPECT_TRUE(s.flush());
    EXPECT_EQ(g_saves, 1) << "the same value again is no change";
    s.setInt("SOUND_ON", 1);
    EXPECT_TRUE(s.flush());
    EXPECT_EQ(g_saves, 2);

    setSettingsSavedHook(nullptr);
    s.setInt("SOUND_ON", 0);
    EXPECT_TRUE(s.flush());
    EXPECT_EQ(g_saves, 2) << "no hook, nothing called";
}

}  // namespace
}  // namespace nb
