#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/services/Log.h"
#include "tests/platform/services/TempDir.h"

namespace nb {
namespace {

TEST(Log, KeepsTheLastLinesWithTheirLevel) {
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
    const auto path = dir / "logs/numberball.log";
    {
        Log log;
        log.setEcho(false);
        ASSERT_TRUE(log.openFile(path));
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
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
    EXPECT_EQ(lines, 800);
}

TEST(Log, AnUnopenableFileIsReportedAndLoggingGoesOn) {
    test::TempDir dir;
    Log log;
    log.setEcho(false);
    EXPECT_FALSE(log.openFile(dir.path()));  // a directory cannot be opened as the log file
    log.info("still here");
    EXPECT_TRUE(log.contains("cannot open log file"));
    EXPECT_TRUE(log.contains("still here"));
}

}  // namespace
}  // namespace nb
