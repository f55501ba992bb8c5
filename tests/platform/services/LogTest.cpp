#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/services/Log.h"
#include "tests/platform/services/TempDir.h"

namespace nb {
namespace {

TEST(Log, KeepsTheLastLinesWithTheirLevel) {
    // Room for three lines, so the fourth message pushes out "one".
    Log log(3);
    log.setEcho(false);
    log.info("one");
    log.warn("two");
    log.error("three");
    log.info("four");
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"[warn] two", "[error] three", "[info] four"}));
    EXPECT_TRUE(log.contains("thr"));
    EXPECT_FALSE(log.contains("one"));
    EXPECT_EQ(log.count(Log::Level::Error), 1u);
}

TEST(Log, FileGetsEveryLineWholeFromManyThreads) {
    test::TempDir dir;
    // The "logs" directory does not exist yet, so openFile() has to create it.
    const auto path = dir / "logs/numberball.log";
    {
        Log log;
        log.setEcho(false);
        ASSERT_TRUE(log.openFile(path));
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            // `t` is captured by value because the loop changes it while threads run. `log` can be
            // a reference since the threads are joined before it is destroyed.
            threads.emplace_back([&log, t] {
                for (int i = 0; i < 200; ++i) log.info("thread " + std::to_string(t) + " line " + std::to_string(i));
            });
        }
        for (auto& th : threads) th.join();
    }
    // Each line must be exactly "yyyy-MM-dd HH:mm:ss.mmm [info] thread T line I", matched whole, so an
    // interleaved or torn line cannot pass.
    const std::regex wholeLine(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} \[info\] thread [0-3] line (0|[1-9]\d*))");
    std::ifstream in(path);
    int lines = 0;
    for (std::string line; std::getline(in, line); ++lines) ASSERT_TRUE(std::regex_match(line, wholeLine)) << line;
    // 4 threads times 200 lines; a lost line fails here even if the rest are whole.
    EXPECT_EQ(lines, 800);
}

TEST(Log, AnUnopenableFileIsReportedAndLoggingGoesOn) {
    test::TempDir dir;
    Log log;
    log.setEcho(false);
    EXPECT_FALSE(log.openFile(dir.path()));  // a directory cannot be opened as the log file
    log.info("still here");
    EXPECT_TRUE(log.contains("cannot open log file"));
    // The system's own text for the error, expected beside the log's message.
    EXPECT_TRUE(log.contains("Is a directory")) << "the reason";
    EXPECT_TRUE(log.contains("still here"));
}

TEST(Log, ALinkAtTheLogFileIsNotAppendedThrough) {
    test::TempDir dir;
    const auto victim = dir / "victim.txt";
    std::ofstream(victim) << "precious";
    std::filesystem::create_symlink(victim, dir / "numberball.log");
    Log log;
    log.setEcho(false);
    // Appending would follow the link and alter the victim, so the open is refused; messages still
    // go to memory.
    EXPECT_FALSE(log.openFile(dir / "numberball.log"));
    log.info("hello");
    EXPECT_TRUE(log.contains("it is a symbolic link"));
    std::ifstream in(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "precious");
}

// The data folder deleted while the game runs: the log is made again and says what happened, rather
// than going on into a file no one can read.
TEST(Log, AFileRemovedWhileLoggingIsMadeAgain) {
    test::TempDir dir;
    const auto file = dir / "data/numberball.log";
    Log log;
    log.setEcho(false);
    ASSERT_TRUE(log.openFile(file));
    log.info("before");
    std::filesystem::remove_all(dir / "data");
    log.info("after");
    std::ifstream in(file);
    const std::string text(std::istreambuf_iterator<char>(in), {});
    EXPECT_NE(text.find("was removed while the game ran"), std::string::npos) << text;
    EXPECT_NE(text.find("after"), std::string::npos) << text;
    EXPECT_TRUE(log.contains("was removed while the game ran"));
}

// Damaged files get quoted in messages; the log itself stays valid UTF-8 text, one line per message.
TEST(Log, BytesThatAreNotTextAreEscaped) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"plain ünïcødé €", "plain ünïcødé €"},
        {"tab\tkept", "tab\tkept"},
        {std::string("bad \xff\xfe end"), "bad \\xFF\\xFE end"},
        {std::string("cut \xe2\x82"), "cut \\xE2\\x82"},
        {std::string("overlong \xc0\xaf"), "overlong \\xC0\\xAF"},
        {std::string("surrogate \xed\xa0\x80"), "surrogate \\xED\\xA0\\x80"},
        {std::string("line\nbreak\r\0nul", 15), "line\\x0Abreak\\x0D\\x00nul"},
    };
    // Broken UTF-8 is escaped byte by byte: "\xe2\x82" is a three-byte character cut short. Line
    // breaks and NUL are escaped too, so one message stays one line, while tabs pass. The NUL case
    // gives its length of 15, as the literal would otherwise end at the NUL.
    for (const auto& c : cases) EXPECT_EQ(Log::escaped(c.in), c.out);
    Log log;
    log.setEcho(false);
    // Shows that the logging calls apply the same escaping themselves.
    log.warn(std::string("settings: \xff"));
    EXPECT_EQ(log.lines().back(), "[warn] settings: \\xFF");
}

}  // namespace
}  // namespace nb
