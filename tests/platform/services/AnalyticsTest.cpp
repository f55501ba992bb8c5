/*
 * Drives the analytics client against a temporary directory and checks the two places an event
 * goes: a bounded list in memory, and analytics.jsonl with one JSON object per line. An event may
 * still be queued when progressionEvent returns, so a test must flush or destroy the client before
 * it reads the file. Events may also arrive before initialize, which supplies the directory,
 * version and session. Write problems do not reach the caller; they show up in the log that the
 * fixture shares with the client.
 */
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "platform/services/Analytics.h"
#include "platform/services/LocalDate.h"
#include "platform/services/Log.h"
#include "platform/services/Version.h"
#include "tests/platform/services/TempDir.h"

namespace nb {
namespace {

using namespace std::chrono;
using nlohmann::json;

// Returns one parsed value per line, in file order. A missing file gives an empty list, so callers
// check the size before indexing.
std::vector<json> readLines(const std::filesystem::path& file) {
    std::vector<json> out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) out.push_back(json::parse(line));  // throws on a torn line
    return out;
}

class AnalyticsTest : public ::testing::Test {
protected:
    // The clock is frozen so that the time stamp in a written line can be compared exactly, down
    // to the 123 milliseconds. Echo is off to keep expected warnings out of the test output.
    AnalyticsTest() {
        log.setEcho(false);
        clock.setFixed(sys_days{2026y / 12 / 23} + hours(18) + minutes(4) + seconds(5) + milliseconds(123));
    }

    // The client is given pointers to the log and clock, and its destructor may still write into
    // the directory. As fixture members these outlive a client declared in a test body.
    test::TempDir dir;
    Log log;
    LocalClock clock;
};

TEST_F(AnalyticsTest, WritesOneLinePerEventInOrder) {
    Analytics analytics(&log, &clock);
    analytics.initialize(dir.path(), std::string(appVersion()), "session-1");
    analytics.progressionEvent(ProgressionStatus::Start, "LEVEL_3", std::nullopt, 0);
    analytics.progressionEvent(ProgressionStatus::Fail, "LEVEL_3", "Boss", 17);
    analytics.progressionEvent(ProgressionStatus::Complete, "LEVEL_3", std::nullopt, -2);
    for (int i = 0; i < 200; ++i) analytics.progressionEvent(ProgressionStatus::Start, "LEVEL_4", std::nullopt, i);
    analytics.flush();

    const std::vector<json> lines = readLines(dir / "analytics.jsonl");
    ASSERT_EQ(lines.size(), 203u);
    // Both sides are compared as parsed JSON, so the order of keys in the line does not matter.
    // Without a second label, the labels array has just one entry.
    EXPECT_EQ(lines[0],
              json::parse(R"({"time":"2026-12-23T18:04:05.123Z","session":"session-1","version":")" +
                          std::string(appVersion()) + R"(","status":"Start","labels":["LEVEL_3"],"score":0})"));
    EXPECT_EQ(lines[1]["status"], "Fail");
    EXPECT_EQ(lines[1]["labels"], json::array({"LEVEL_3", "Boss"}));
    EXPECT_EQ(lines[1]["score"], 17);
    EXPECT_EQ(lines[2]["status"], "Complete");
    EXPECT_EQ(lines[2]["score"], -2);
    for (int i = 0; i < 200; ++i) ASSERT_EQ(lines[3 + static_cast<std::size_t>(i)]["score"], i);
    EXPECT_EQ(analytics.sink().size(), 203u);
    EXPECT_EQ(analytics.sink()[1].labels, (std::vector<std::string>{"LEVEL_3", "Boss"}));
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(AnalyticsTest, EventsBeforeInitialiseAreWrittenOnceItIsCalled) {
    Analytics analytics(&log, &clock);
    analytics.progressionEvent(ProgressionStatus::Start, "LEVEL_1", std::nullopt, 0);
    analytics.progressionEvent(ProgressionStatus::Fail, "LEVEL_1", std::nullopt, 0);
    analytics.flush();  // nothing can be written yet; must not block
    EXPECT_FALSE(std::filesystem::exists(dir / "analytics.jsonl"));
    EXPECT_EQ(analytics.sink().size(), 2u);

    analytics.initialize(dir.path(), "1.2.3");
    analytics.initialize(dir / "elsewhere", "9.9.9");  // a second call changes nothing
    analytics.progressionEvent(ProgressionStatus::Complete, "LEVEL_1", std::nullopt, 5);
    analytics.flush();
    const std::vector<json> lines = readLines(dir / "analytics.jsonl");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["status"], "Start");
    EXPECT_EQ(lines[1]["status"], "Fail");
    EXPECT_EQ(lines[2]["status"], "Complete");
    EXPECT_FALSE(analytics.sessionId().empty());  // drawn at random
    // Two of these events were queued before the client knew its version, yet they carry the same
    // session and version as the later one. The values from the ignored second initialize must not
    // appear.
    for (const json& line : lines) {
        EXPECT_EQ(line["session"], analytics.sessionId());
        EXPECT_EQ(line["version"], "1.2.3");
    }
    // This client has neither log nor clock and is given no session, so it draws its own id, which
    // must differ from the first client's.
    Analytics other;
    other.initialize(dir / "other", "1.2.3");
    EXPECT_NE(other.sessionId(), analytics.sessionId());
}

TEST_F(AnalyticsTest, DestroyingTheClientWritesWhatIsQueued) {
    {
        Analytics analytics(&log, &clock);
        // Neither new nor new/dir exists yet; the client has to create the whole path.
        analytics.initialize(dir / "new/dir", "1.0", "s");
        // There is no flush here on purpose: leaving the block runs the destructor, which must
        // write the 50 events before it returns.
        for (int i = 0; i < 50; ++i) analytics.progressionEvent(ProgressionStatus::Start, "LEVEL_1", std::nullopt, i);
    }
    EXPECT_EQ(readLines(dir / "new/dir/analytics.jsonl").size(), 50u);
}

TEST_F(AnalyticsTest, AWriteFailureIsLoggedOnceAndTheGameGoesOn) {
    // No directory can be created beneath a regular file, so each write attempt is bound to fail.
    std::ofstream(dir / "blocker") << "x";  // a file where the data directory should be
    Analytics analytics(&log, &clock);
    analytics.initialize(dir / "blocker/data", "1.0", "s");
    for (int i = 0; i < 3; ++i) {
        analytics.progressionEvent(ProgressionStatus::Start, "LEVEL_1", std::nullopt, i);
        // Flushing inside the loop makes each event a separate failed attempt. flush() must still
        // return, and three failures must leave only one line in the log.
        analytics.flush();
    }
    EXPECT_EQ(analytics.sink().size(), 3u);
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.contains("analytics"));
}

TEST_F(AnalyticsTest, ALinkAtTheEventFileIsNotAppendedThrough) {
    const auto victim = dir / "victim.txt";
    std::ofstream(victim) << "precious";
    std::filesystem::create_symlink(victim, dir / "analytics.jsonl");
    Analytics analytics(&log, &clock);
    analytics.initialize(dir.path(), "1.0", "s");
    analytics.progressionEvent(ProgressionStatus::Start, "LEVEL_1", std::nullopt, 0);
    analytics.flush();
    std::ifstream in(victim);
    // The link's target must keep its exact content, and the log must give the reason for the
    // refusal.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "precious");
    EXPECT_TRUE(log.contains("symbolic link"));
}

// Lines stay whole and apart whatever cut the last write short: a full disk (here a file-size limit,
// which fails a write the same way) or a kill that left a line without its end.
TEST_F(AnalyticsTest, AWriteCutShortNeverMergesTwoEvents) {
    const auto file = dir / "analytics.jsonl";
    // A kill mid-write left half a line.
    std::ofstream(file, std::ios::binary) << R"({"time":"2026-12-23T18:04:05.123Z","session":"old","sta)";
    {
        // The file now ends without a newline, so the client must end that line before it adds its
        // first event, or the two would merge.
        Analytics analytics(&log, &clock);
        analytics.initialize(dir.path(), "1.0", "s");
        analytics.progressionEvent(ProgressionStatus::Start, "LEVEL_1", std::nullopt, 1);
        analytics.flush();
        // The disk fills up inside the next event's line.
        const auto size = std::filesystem::file_size(file);
        // Caps the size of files this process may write for as long as the object lives. SIGXFSZ
        // is ignored because its default action ends the process; when it is ignored, the write
        // fails with an error instead.
        struct Limit {
            rlimit old{};
            explicit Limit(rlim_t bytes) {
                ::getrlimit(RLIMIT_FSIZE, &old);
                ::signal(SIGXFSZ, SIG_IGN);
                // Starting from the old values keeps the hard limit as it was, which lets the
                // destructor raise the soft limit again without special rights.
                rlimit l = old;
                l.rlim_cur = bytes;
                ::setrlimit(RLIMIT_FSIZE, &l);
            }
            // The limit is lifted before the signal's default action returns, so no write can meet
            // the limit while the signal would be fatal.
            ~Limit() {
                ::setrlimit(RLIMIT_FSIZE, &old);
                ::signal(SIGXFSZ, SIG_DFL);
            }
        };
        {
            // Twenty bytes is less than the time field alone takes, so the next event's line
            // cannot fit and is cut partway.
            Limit full(size + 20);
            analytics.progressionEvent(ProgressionStatus::Fail, "LEVEL_1", std::nullopt, 2);
            // The flush has to happen inside this block, so that the write is tried while the
            // limit is in force.
            analytics.flush();
        }
        EXPECT_TRUE(log.contains("cannot write")) << "the failure is said";
        analytics.progressionEvent(ProgressionStatus::Complete, "LEVEL_1", std::nullopt, 3);
        analytics.flush();
    }
    // Reads raw text because readLines would throw on the first line, which is meant to be broken.
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // The three lines are the old fragment, event 1 and event 3. The cut piece of event 2 must not
    // remain, either as a line of its own or in front of event 3.
    ASSERT_EQ(lines.size(), 3u) << testing::PrintToString(lines);
    EXPECT_FALSE(json::accept(lines[0])) << "the torn line is left as it was, alone";
    EXPECT_EQ(json::parse(lines[1])["score"], 1);
    EXPECT_EQ(json::parse(lines[2])["score"], 3) << "the event after the full disk stands on a line of its own";
}

// A long session keeps a bounded number of events in memory; the counts stay exact.
TEST_F(AnalyticsTest, TheInMemorySinkIsBounded) {
    // initialize is never called here, so the list and the counts must work without a file.
    Analytics analytics(&log, &clock);
    const int n = int(Analytics::kSinkLimit) * 3;
    for (int i = 0; i < n; ++i) analytics.progressionEvent(ProgressionStatus::Start, "LEVEL_1", std::nullopt, i);
    analytics.progressionEvent(ProgressionStatus::Complete, "LEVEL_1", std::nullopt, -1);
    // Of the 3 * kSinkLimit + 1 events, the list keeps kSinkLimit and drops older ones, so the
    // last event sent is at the back. The counts are kept apart from the list and still include
    // what was dropped.
    EXPECT_EQ(analytics.sink().size(), Analytics::kSinkLimit);
    EXPECT_EQ(analytics.sink().back().score, -1);
    EXPECT_EQ(analytics.count(ProgressionStatus::Start), std::uint64_t(n));
    EXPECT_EQ(analytics.count(ProgressionStatus::Complete), 1u);
    EXPECT_EQ(analytics.count(ProgressionStatus::Fail), 0u);
}

TEST(AnalyticsLine, LabelsThatAreNotUtf8StillGiveValidJson) {
    Analytics::Event e;
    // The byte 0xFF cannot occur in UTF-8, and the JSON library by default throws when asked to
    // write such a string. formatLine must replace the byte so that one bad label does not cost
    // the event.
    e.labels = {"LEVEL_\xff"};
    const json line = json::parse(Analytics::formatLine(e, "s", "v"));
    EXPECT_EQ(line["labels"][0], "LEVEL_\xEF\xBF\xBD");  // the replacement character
}

}  // namespace
}  // namespace nb
