#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <limits>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/content/CheckedContent.h"
#include "platform/services/Log.h"
#include "platform/services/Random.h"
#include "platform/storage/Settings.h"
#include "platform/ui/Font.h"
#include "tests/platform/services/TempDir.h"

namespace nb {
namespace {

namespace fs = std::filesystem;
using LoadResult = Settings::LoadResult;

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

class SettingsTest : public ::testing::Test {
protected:
    SettingsTest() { log.setEcho(false); }

    // The directory does not exist yet: the store creates it on its first save.
    fs::path file() const { return dir / "save/settings.json"; }
    Settings open() { return Settings(file(), &log); }

    test::TempDir dir;
    Log log;
};

TEST_F(SettingsTest, EachTypeSurvivesAReloadAsItsOwnType) {
    {
        Settings s = open();
        EXPECT_EQ(s.loadResult(), LoadResult::Fresh);
        s.setInt("LEVEL_INDEX", 12);
        s.setInt("MIN", std::numeric_limits<int>::min());
        s.setInt("MAX", std::numeric_limits<int>::max());
        s.setFloat("WHOLE", 3.0f);
        s.setFloat("TENTH", 0.1f);
        s.setFloat("NAN", std::numeric_limits<float>::quiet_NaN());
        s.setFloat("NEG_INF", -std::numeric_limits<float>::infinity());
        s.setString("DATE", "12/23/2026");
        s.setString("EMPTY", "");
        s.setString("ODD", "quote \" backslash \\ newline \n tab \t ünïcødé");
        EXPECT_TRUE(s.dirty());
        ASSERT_TRUE(s.flush());
        EXPECT_FALSE(s.dirty());
    }
    const Settings s = open();
    EXPECT_EQ(s.loadResult(), LoadResult::Loaded);
    EXPECT_EQ(s.getInt("LEVEL_INDEX"), 12);
    EXPECT_EQ(s.getInt("MIN"), std::numeric_limits<int>::min());
    EXPECT_EQ(s.getInt("MAX"), std::numeric_limits<int>::max());
    EXPECT_EQ(s.getFloat("WHOLE"), 3.0f);
    EXPECT_EQ(s.getFloat("TENTH"), 0.1f);
    EXPECT_TRUE(std::isnan(s.getFloat("NAN")));
    EXPECT_EQ(s.getFloat("NEG_INF"), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(s.getString("DATE"), "12/23/2026");
    EXPECT_TRUE(s.hasKey("EMPTY"));
    EXPECT_EQ(s.getString("EMPTY", "def"), "");
    EXPECT_EQ(s.getString("ODD"), "quote \" backslash \\ newline \n tab \t ünïcødé");
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(s.getInt("WHOLE", -1), -1);  // 3.0 stays a float
}

TEST_F(SettingsTest, ReadingAsAnotherTypeGivesTheDefault) {
    Settings s = open();
    s.setInt("I", 7);
    s.setFloat("F", 7.0f);
    s.setString("S", "7");
    EXPECT_EQ(s.getFloat("I", -1.0f), -1.0f);
    EXPECT_EQ(s.getString("I", "def"), "def");
    EXPECT_EQ(s.getInt("F", -1), -1);
    EXPECT_EQ(s.getInt("S", -1), -1);
    EXPECT_EQ(s.getFloat("S", -1.0f), -1.0f);
    EXPECT_EQ(s.getInt("MISSING", 42), 42);
    // A key can change type; the old value is gone.
    s.setString("I", "seven");
    EXPECT_EQ(s.getInt("I", -1), -1);
    EXPECT_EQ(s.getString("I"), "seven");
}

TEST_F(SettingsTest, DeletesPersist) {
    {
        Settings s = open();
        s.setInt("A", 1);
        s.setInt("B", 2);
        s.setString("C", "3");
        ASSERT_TRUE(s.flush());
        s.deleteKey("B");
        s.deleteKey("NEVER_SET");
        EXPECT_TRUE(s.dirty());
        ASSERT_TRUE(s.flush());
    }
    {
        Settings s = open();
        EXPECT_TRUE(s.hasKey("A"));
        EXPECT_FALSE(s.hasKey("B"));
        EXPECT_EQ(s.getInt("B", -1), -1);
        s.deleteAll();
        EXPECT_FALSE(s.hasKey("A"));
        ASSERT_TRUE(s.flush());
    }
    const Settings s = open();
    EXPECT_EQ(s.loadResult(), LoadResult::Loaded);
    EXPECT_FALSE(s.hasKey("A"));
    EXPECT_FALSE(s.hasKey("C"));
}

TEST_F(SettingsTest, NothingIsWrittenUntilSomethingChanges) {
    Settings s = open();
    EXPECT_EQ(s.getInt("A", 5), 5);
    EXPECT_FALSE(s.hasKey("A"));
    s.deleteKey("A");
    s.deleteAll();
    EXPECT_FALSE(s.dirty());
    EXPECT_TRUE(s.flush());
    EXPECT_FALSE(fs::exists(file().parent_path()));

    s.setInt("A", 1);
    ASSERT_TRUE(s.flush());
    const std::string before = readFile(file());
    s.setInt("A", 1);  // the same value again is no change
    s.setFloat("NAN", std::nanf(""));
    ASSERT_TRUE(s.flush());
    s.setFloat("NAN", std::nanf(""));
    EXPECT_FALSE(s.dirty());
    EXPECT_NE(readFile(file()), before);  // the NaN was saved once
}

// ---- Damaged files --------------------------------------------------------------------------------

struct Damage {
    const char* name;
    std::string (*apply)(const std::string& good);
};

const Damage kDamages[] = {
    {"Garbage", [](const std::string&) { return std::string("\x01\xff not json at all"); }},
    {"Truncated", [](const std::string& good) { return good.substr(0, good.size() / 2); }},
    {"Empty", [](const std::string&) { return std::string(); }},
    {"HandEdited",  // still valid JSON, but the values no longer match the checksum
     [](const std::string& good) {
         std::string s = good;
         const auto at = s.find("\"s\": \"");
         return at == std::string::npos ? std::string("marker missing") : s.insert(at + 6, "edited ");
     }},
    {"WrongShape", [](const std::string&) { return std::string(R"({"format":1,"values":[1,2,3]})"); }},
    {"NewerFormat", [](const std::string&) { return std::string(R"({"format":7,"values":{},"checksum":"0"})"); }},
    // The parser's range error, not only its syntax errors.
    {"NumberBeyondADouble",
     [](const std::string&) { return std::string(R"({"format":1,"values":{"A":{"f":4e999}},"checksum":"0"})"); }},
    {"DeepNesting", [](const std::string&) { return std::string(100000, '['); }},
    {"LargerThanAnyRealFile", [](const std::string&) { return std::string(Settings::kMaxFileBytes + 1, '['); }},
};

class SettingsDamage : public SettingsTest, public ::testing::WithParamInterface<std::tuple<Damage, bool>> {};

TEST_P(SettingsDamage, FallsBackMovesTheFileAsideAndKeepsTheBackup) {
    const auto [damage, withBackup] = GetParam();
    {
        Settings s = open();
        s.setInt("A", 1);
        s.setString("NAME", "first");
        ASSERT_TRUE(s.flush());
        if (withBackup) {
            s.setInt("A", 2);
            s.setString("NAME", "second");
            ASSERT_TRUE(s.flush());
        }
    }
    const std::string damaged = damage.apply(readFile(file()));
    writeFile(file(), damaged);
    const std::string backupBefore = withBackup ? readFile(file().string() + ".bak") : std::string();

    {
        Settings s = open();
        if (withBackup) {
            EXPECT_EQ(s.loadResult(), LoadResult::RecoveredFromBackup);
            EXPECT_EQ(s.getInt("A"), 1);
            EXPECT_EQ(s.getString("NAME"), "first");
            EXPECT_TRUE(log.contains("last good copy"));
        } else {
            EXPECT_EQ(s.loadResult(), LoadResult::CorruptFellBackToDefaults);
            EXPECT_EQ(s.getInt("A", -1), -1);
            EXPECT_TRUE(log.contains("using defaults"));
        }
        EXPECT_TRUE(log.contains("settings.json is damaged"));
        EXPECT_FALSE(s.dirty());
        const auto aside = s.corruptFiles();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(readFile(aside[0]), damaged);  // nothing silently lost
    }
    // Loading again, with nothing changed, neither writes defaults nor touches the backup.
    {
        Settings s = open();
        EXPECT_EQ(s.getInt("A", -1), withBackup ? 1 : -1);
        EXPECT_TRUE(s.flush());
        EXPECT_FALSE(fs::exists(file()));
        if (withBackup) {
            EXPECT_EQ(readFile(file().string() + ".bak"), backupBefore);
        }
        // Once the game changes something, it is saved, and the old good copy is still kept.
        s.setInt("A", 3);
        ASSERT_TRUE(s.flush());
        if (withBackup) {
            EXPECT_EQ(readFile(file().string() + ".bak"), backupBefore);
        }
    }
    EXPECT_EQ(open().getInt("A"), 3);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SettingsDamage, ::testing::Combine(::testing::ValuesIn(kDamages), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_WithBackup" : "_NoBackup");
                         });

TEST_F(SettingsTest, ASaveInterruptedBeforeItsRenameIsFinishedOnLoad) {
    {
        Settings s = open();
        s.setInt("A", 1);
        ASSERT_TRUE(s.flush());
        s.setInt("A", 2);
        ASSERT_TRUE(s.flush());
    }
    // The state a crash leaves between "old file to backup" and "temporary file into place".
    fs::rename(file(), file().string() + ".tmp");
    {
        const Settings s = open();
        EXPECT_EQ(s.loadResult(), LoadResult::Loaded);
        EXPECT_EQ(s.getInt("A"), 2);
        EXPECT_TRUE(fs::exists(file()));
    }
    // A torn temporary file beside a good file is ignored.
    writeFile(file().string() + ".tmp", "{\"format\":1,\"val");
    const Settings s = open();
    EXPECT_EQ(s.loadResult(), LoadResult::Loaded);
    EXPECT_EQ(s.getInt("A"), 2);
}

TEST_F(SettingsTest, AFailedSaveKeepsTheValuesAndRetries) {
    // A regular file where the directory should be: no one, not even root, can create the store there.
    const fs::path blocker = dir / "blocker";
    writeFile(blocker, "x");
    Settings s(blocker / "sub/settings.json", &log);
    s.setInt("COINS", 30);
    s.setString("DATE", "12/23/2026");
    EXPECT_FALSE(s.flush());
    EXPECT_FALSE(s.flush());
    EXPECT_TRUE(s.dirty());
    EXPECT_EQ(s.getInt("COINS"), 30);
    EXPECT_EQ(s.getString("DATE"), "12/23/2026");
    EXPECT_EQ(log.count(Log::Level::Error), 1u) << "one report, not one per frame";
    EXPECT_TRUE(log.contains("could not save"));

    fs::remove(blocker);
    EXPECT_TRUE(s.flush());
    EXPECT_FALSE(s.dirty());
    EXPECT_EQ(Settings(blocker / "sub/settings.json", &log).getInt("COINS"), 30);
}

// ---- Hostile files and failing disks -----------------------------------------------------------------

// A valid file in which a key holds another type than the game reads it as: the game sees the default,
// the key is named in the log, and the good backup is never pushed out by that file.
TEST_F(SettingsTest, AWrongTypedValueIsDamageThatNeverBecomesTheBackup) {
    {
        Settings s = open();
        s.setInt("LEVEL_INDEX", 7);
        ASSERT_TRUE(s.flush());
        s.setString("LEVEL_INDEX", "8");  // what a hand edit or another program might leave
        ASSERT_TRUE(s.flush());
    }
    const std::string goodBackup = readFile(file().string() + ".bak");
    const std::string damaged = readFile(file());
    {
        Settings s = open();
        EXPECT_EQ(s.loadResult(), LoadResult::Loaded);
        EXPECT_EQ(s.getInt("LEVEL_INDEX", 1), 1);
        EXPECT_EQ(s.getInt("LEVEL_INDEX", 1), 1);
        EXPECT_EQ(log.count(Log::Level::Warn), 1u) << "once per key";
        EXPECT_TRUE(log.contains("\"LEVEL_INDEX\" holds a string where an integer is read"));
        s.setInt("COIN_SCORE", 5);
        ASSERT_TRUE(s.flush());
        s.setInt("COIN_SCORE", 6);
        ASSERT_TRUE(s.flush());
        EXPECT_EQ(readFile(file().string() + ".bak"), goodBackup);
        const auto aside = s.corruptFiles();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(readFile(aside[0]), damaged);
        // Once the game writes the key itself, the file is sound again and rotates as usual.
        s.setInt("LEVEL_INDEX", 1);
        ASSERT_TRUE(s.flush());
        s.setInt("COIN_SCORE", 7);
        ASSERT_TRUE(s.flush());
        EXPECT_NE(readFile(file().string() + ".bak"), goodBackup);
    }
    // A key the game itself set as another type is not damage.
    log.clear();
    Settings s = open();
    s.setString("NAME", "x");
    EXPECT_EQ(s.getInt("NAME", -1), -1);
    EXPECT_EQ(log.count(Log::Level::Warn), 0u);
}

// What cannot be read is not damage: it is left exactly as it is, nothing older is played over it, and
// nothing is saved over it.
TEST_F(SettingsTest, AFileThatCannotBeReadIsKeptAndNotSavedOver) {
    {
        Settings s = open();
        s.setInt("LEVEL_INDEX", 3);
        ASSERT_TRUE(s.flush());
        s.setInt("LEVEL_INDEX", 4);
        ASSERT_TRUE(s.flush());
    }
    const std::string before = readFile(file()), backup = readFile(file().string() + ".bak");
    ::chmod(file().c_str(), 0);
    // Root reads anything: drop to an unprivileged user in a child to meet the permission error.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(90);
        Log quiet;
        quiet.setEcho(false);
        Settings s(file(), &quiet);
        int code = 0;
        if (s.loadResult() != LoadResult::Unreadable) code |= 1;
        if (s.getInt("LEVEL_INDEX", 1) != 1) code |= 2;
        s.setInt("LEVEL_INDEX", 2);
        if (s.flush() || s.flushIfDue()) code |= 4;
        if (!quiet.contains("Permission denied") || !quiet.contains("left as it is")) code |= 8;
        ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ::chmod(file().c_str(), 0644);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 90) GTEST_SKIP() << "cannot drop privileges here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // (The test directory must be reachable by that user for the open to reach the file's own mode.)
    EXPECT_EQ(readFile(file()), before);
    EXPECT_EQ(readFile(file().string() + ".bak"), backup);
    EXPECT_TRUE(open().corruptFiles().empty());
}

TEST_F(SettingsTest, ADirectoryInPlaceOfTheFileIsNamedAndLeftAlone) {
    fs::create_directories(file() / "inside");
    Settings s = open();
    EXPECT_EQ(s.loadResult(), LoadResult::Unreadable);
    EXPECT_TRUE(log.contains("it is a directory, not a file"));
    EXPECT_FALSE(log.contains("empty"));
    s.setInt("A", 1);
    EXPECT_FALSE(s.flush());
    EXPECT_EQ(s.getInt("A"), 1);
    EXPECT_TRUE(fs::is_directory(file() / "inside"));
    EXPECT_EQ(log.count(Log::Level::Error), 1u);
}

TEST_F(SettingsTest, TheLastFewDamagedFilesAreKept) {
    fs::create_directories(file().parent_path());
    for (int i = 0; i < Settings::kKeepCorrupt + 3; ++i) {
        writeFile(file(), "damaged " + std::to_string(i));
        EXPECT_EQ(open().loadResult(), LoadResult::CorruptFellBackToDefaults);
    }
    const auto kept = open().corruptFiles();
    ASSERT_EQ(kept.size(), size_t(Settings::kKeepCorrupt));
    for (int i = 0; i < Settings::kKeepCorrupt; ++i)
        EXPECT_EQ(readFile(kept[size_t(i)]), "damaged " + std::to_string(i + 3)) << "oldest removed first";
}

// Links planted where the store writes its temporary file are replaced, never written through.
TEST_F(SettingsTest, APlantedLinkAtTheTemporaryFileIsNotFollowed) {
    fs::create_directories(file().parent_path());
    const fs::path victim = dir / "victim.txt";
    writeFile(victim, "precious");
    fs::create_symlink(victim, file().string() + ".tmp");
    Settings s = open();
    s.setInt("A", 1);
    ASSERT_TRUE(s.flush());
    EXPECT_EQ(readFile(victim), "precious");
    EXPECT_FALSE(fs::is_symlink(file()));
    EXPECT_EQ(open().getInt("A"), 1);
}

// The end-of-frame save backs off after a failure and says so once, not once per frame.
TEST_F(SettingsTest, FailedEndOfFrameSavesBackOff) {
    const fs::path blocker = dir / "blocker";
    writeFile(blocker, "x");
    Settings s(blocker / "sub/settings.json", &log);
    s.setInt("COINS", 30);
    auto t = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    for (int frame = 0; frame < 3000; ++frame, t += std::chrono::microseconds(16667)) EXPECT_FALSE(s.flushIfDue(t));
    EXPECT_LE(s.saveAttempts(), 12u) << "50 s of frames on a failing disk";
    EXPECT_GE(s.saveAttempts(), 4u) << "it still retries";
    EXPECT_EQ(log.count(Log::Level::Error), 1u);
    fs::remove(blocker);
    t += Settings::kMaxRetryDelay;
    EXPECT_TRUE(s.flushIfDue(t));
    EXPECT_TRUE(log.contains("saved again"));
}

// Runs `saveForever(fd)` in a child process, which saves in a loop and writes a byte to `fd` after each
// save it completed, and kills it with SIGKILL at a random moment after its first one; then `check(round)`
// looks at what the kill left. Whatever moment the kill lands on, what is on disk must be one whole save.
template <class Save, class Check>
void killWhileSaving(int rounds, uint32_t seed, Save saveForever, Check check) {
    Random rng(seed);
    for (int round = 0; round < rounds; ++round) {
        int saved[2];
        ASSERT_EQ(::pipe(saved), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::close(saved[0]);
            ::fcntl(saved[1], F_SETFL, O_NONBLOCK);  // never wait on the parent
            saveForever(saved[1]);
            ::_exit(1);
        }
        ::close(saved[1]);
        // Kill at a random moment after the child's first complete save, so every round tests a live saver
        // however busy the machine is.
        pollfd first{saved[0], POLLIN, 0};
        ASSERT_EQ(::poll(&first, 1, 20000), 1) << "the child never saved, round " << round;
        ::usleep(static_cast<useconds_t>(rng.range(0, 20000)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ::close(saved[0]);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child died by itself, round " << round;
        check(round);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

void saved(int fd) { [[maybe_unused]] const ssize_t ignored = ::write(fd, "s", 1); }

// The next load sees one whole save: all keys from the same round, never older than before.
TEST_F(SettingsTest, SurvivesBeingKilledWhileSaving) {
    int last = 0;
    killWhileSaving(
        30, 20261223,
        [&](int fd) {
            Log quiet;
            quiet.setEcho(false);
            Settings s(file(), &quiet);
            for (int n = s.getInt("A");;) {
                ++n;
                s.setInt("A", n);
                s.setString("S", std::to_string(n));
                s.setFloat("F", static_cast<float>(n) * 0.5f);
                s.setInt("B", n);
                if (s.flush()) saved(fd);
            }
        },
        [&](int round) {
            log.clear();
            const Settings s = open();
            ASSERT_EQ(s.loadResult(), LoadResult::Loaded)
                << "round " << round << ": " << Settings::toString(s.loadResult());
            const int a = s.getInt("A");
            ASSERT_EQ(s.getInt("B"), a) << "round " << round;
            ASSERT_EQ(s.getString("S"), std::to_string(a)) << "round " << round;
            ASSERT_EQ(s.getFloat("F"), static_cast<float>(a) * 0.5f) << "round " << round;
            ASSERT_GT(a, last) << "round " << round << ": a completed save was lost";
            last = a;
        });
}

// The caches are written the store's way: a kill while the record of checked content is written leaves
// the last whole record, never a mix of two.
TEST_F(SettingsTest, TheContentRecordSurvivesBeingKilledWhileSaving) {
    const fs::path record = dir / "cache/content-record";
    uint64_t last = 0;
    killWhileSaving(
        20, 20261231,
        [&](int fd) {
            CheckedContent r(record, "program", "content");
            r.load();
            for (uint64_t n = r.empty() ? 1 : r.files().begin()->second + 1;; ++n) {
                CheckedContent::Files files;
                CheckedContent::Measures measures;
                for (int f = 0; f < 400; ++f) {
                    files.emplace("levels/level" + std::to_string(f) + ".json", n);
                    measures.emplace("sounds/s" + std::to_string(f) + ".wav", int64_t(n));
                }
                r.set(std::move(files), {}, std::move(measures));
                if (r.save(nullptr)) saved(fd);
            }
        },
        [&](int round) {
            CheckedContent r(record, "program", "content");
            r.load();
            ASSERT_FALSE(r.empty()) << "round " << round << ": the last whole record is gone";
            const uint64_t n = r.files().begin()->second;
            for (const auto& [path, hash] : r.files()) ASSERT_EQ(hash, n) << "round " << round << ": " << path;
            ASSERT_EQ(r.measure("sounds/s399.wav"), int64_t(n)) << "round " << round;
            ASSERT_GT(n, last) << "round " << round << ": a completed save was lost";
            last = n;
        });
}

// ... and a kill while the glyph cache is written leaves one that is used whole (and right) or ignored.
TEST_F(SettingsTest, TheGlyphCacheSurvivesBeingKilledWhileSaving) {
    const std::string text = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    struct Reset {
        ~Reset() { Font::setFieldCache({}, {}); }
    } reset;
    auto atlasOf = [&](Font& font) {
        for (char c : text) font.glyph(char32_t(c));
        return std::vector<unsigned char>(font.atlasPixels(), font.atlasPixels() + Font::kAtlasSize * Font::kAtlasSize);
    };
    Font::setFieldCache({}, {});
    const std::vector<unsigned char> reference = atlasOf(*Font::fromSystem("DejaVuSans"));
    Font::setFieldCache(dir / "cache", "program");
    fs::create_directories(dir / "cache");
    const fs::path cache = Font::fromSystem("DejaVuSans")->fieldCacheFile();
    int used = 0;
    killWhileSaving(
        20, 20261230,
        [&](int fd) {
            // Each pass adds a glyph to the cache (read, then written again whole), and starts over when
            // the cache holds them all.
            for (size_t n = 1;; n = n % text.size() + 1) {
                if (n == 1) fs::remove(cache);
                auto font = Font::fromSystem("DejaVuSans");
                for (size_t i = 0; i < n; ++i) font->glyph(char32_t(text[i]));
                font->atlasPixels();
                font->flushFieldCache();
                saved(fd);
            }
        },
        [&](int round) {
            auto font = Font::fromSystem("DejaVuSans");
            ASSERT_EQ(atlasOf(*font), reference) << "round " << round << ": a torn cache was used";
            used += font->fieldsComputed() < text.size();
        });
    EXPECT_GT(used, 0) << "no round found a cache to use";
}

}  // namespace
}  // namespace nb
