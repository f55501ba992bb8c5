#pragma once
// Progression analytics: one JSON line per event appended to <data dir>/analytics.jsonl by a background
// thread, so sending an event never blocks a frame and a failing disk never fails the game.
//
// Each line: {"time":"2026-12-23T18:04:05.123Z","session":"…","version":"0.1.0","status":"Start",
//             "labels":["LEVEL_3"],"score":0}
// Events sent before initialize() are kept and written, with the session and version, once it is called
// (a client destroyed without ever being initialised has nowhere to write them).

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace nb {

class Log;
class LocalClock;

enum class ProgressionStatus { Start, Fail, Complete };
std::string_view toString(ProgressionStatus status);

class Analytics {
public:
    struct Event {
        std::chrono::system_clock::time_point time;
        ProgressionStatus status = ProgressionStatus::Start;
        std::vector<std::string> labels;  // one or two
        int score = 0;
    };

    // Both pointers are optional and must outlive this client: the log for write failures (else stderr),
    // the clock for the events' times (else the system clock).
    explicit Analytics(Log* log = nullptr, const LocalClock* clock = nullptr);
    ~Analytics();  // writes everything sent so far, then stops the writer
    Analytics(const Analytics&) = delete;
    Analytics& operator=(const Analytics&) = delete;

    // Starts writing to <dataDir>/analytics.jsonl. An empty session id draws a random one.
    // Later calls are ignored: a session has one file, one id and one version.
    void initialize(const std::filesystem::path& dataDir, std::string version, std::string sessionId = {});
    bool initialized() const;
    // From now on events are only counted and kept in the sink: no writer thread is started and nothing
    // is written (a process that is copied with fork() must not run one; see the auto-player).
    void keepInMemory();

    void progressionEvent(ProgressionStatus status, std::string_view label1, std::optional<std::string_view> label2,
                          int score);

    // Blocks until every event sent so far has been written (or its write has failed). Returns at once
    // before initialize(), when nothing can be written yet.
    void flush();

    // The last kSinkLimit events sent, in order, as recorded on the caller's thread (for tests and debug
    // displays). Bounded: a long session must not grow without limit.
    static constexpr std::size_t kSinkLimit = 1024;
    const std::deque<Event>& sink() const { return sink_; }
    // Events of one status sent since this client was made.
    std::uint64_t count(ProgressionStatus status) const { return counts_[static_cast<int>(status)]; }
    const std::string& sessionId() const { return sessionId_; }
    const std::string& version() const { return version_; }
    std::filesystem::path file() const;

    // The JSON line written for an event, without its newline.
    static std::string formatLine(const Event& event, std::string_view sessionId, std::string_view version);

private:
    void run();
    void writeBatch(const std::vector<Event>& batch);
    void reportFailure(const std::string& what);

    Log* log_;
    const LocalClock* clock_;
    std::deque<Event> sink_;
    std::uint64_t counts_[3] = {};

    // Set once by initialize(), before the writer starts; read-only afterwards.
    std::filesystem::path file_;
    std::string sessionId_;
    std::string version_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;     // writer: work or stop
    std::condition_variable written_;  // flush(): progress
    std::vector<Event> queue_;
    std::uint64_t sent_ = 0;  // events handed to the queue
    std::uint64_t done_ = 0;  // events written or given up on
    bool initialized_ = false;
    bool stopping_ = false;
    bool failureReported_ = false;
    bool inMemory_ = false;
    std::thread writer_;
};

}  // namespace nb
