#include "platform/services/Analytics.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <random>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "platform/services/LocalDate.h"
#include "platform/services/Log.h"

// The browser build has no threads: there, events are written on the caller's thread.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define NB_ANALYTICS_NO_THREAD 1
#endif

namespace nb {
namespace {

using namespace std::chrono;

// UTC with milliseconds, e.g. "2026-12-23T18:04:05.123Z".
std::string isoTime(system_clock::time_point t) {
    const auto whole = floor<seconds>(t);
    const std::time_t secs = system_clock::to_time_t(whole);
    const auto ms = duration_cast<milliseconds>(t - whole).count();
    std::tm tm{};
    gmtime_r(&secs, &tm);
    char buf[96];  // room for any int the format could meet
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
    return buf;
}

// A version-4 UUID: unique enough to tell sessions apart in a merged log.
std::string randomSessionId() {
    std::random_device device;
    std::uint32_t w[4] = {device(), device(), device(), device()};
    w[1] = (w[1] & 0xFFFF0FFFu) | 0x00004000u;  // version 4
    w[2] = (w[2] & 0x3FFFFFFFu) | 0x80000000u;  // RFC 4122 variant
    char buf[40];
    std::snprintf(buf, sizeof buf, "%08x-%04x-%04x-%04x-%04x%08x", w[0], w[1] >> 16, w[1] & 0xFFFFu, w[2] >> 16,
                  w[2] & 0xFFFFu, w[3]);
    return buf;
}

}  // namespace

std::string_view toString(ProgressionStatus status) {
    switch (status) {
        case ProgressionStatus::Start:
            return "Start";
        case ProgressionStatus::Fail:
            return "Fail";
        case ProgressionStatus::Complete:
            return "Complete";
    }
    return "?";
}

Analytics::Analytics(Log* log, const LocalClock* clock) : log_(log), clock_(clock) {}

Analytics::~Analytics() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (writer_.joinable()) writer_.join();
}

void Analytics::initialize(const std::filesystem::path& dataDir, std::string version, std::string sessionId) {
    std::lock_guard lock(mutex_);
    if (initialized_) return;
    file_ = dataDir / "analytics.jsonl";
    version_ = std::move(version);
    sessionId_ = sessionId.empty() ? randomSessionId() : std::move(sessionId);
    initialized_ = true;
#ifndef NB_ANALYTICS_NO_THREAD
    if (!inMemory_) writer_ = std::thread([this] { run(); });
#endif
}

void Analytics::keepInMemory() {
    std::lock_guard lock(mutex_);
    inMemory_ = true;
}

bool Analytics::initialized() const {
    std::lock_guard lock(mutex_);
    return initialized_;
}

std::filesystem::path Analytics::file() const {
    std::lock_guard lock(mutex_);
    return file_;
}

void Analytics::progressionEvent(ProgressionStatus status, std::string_view label1,
                                 std::optional<std::string_view> label2, int score) {
    Event event;
    event.time = clock_ ? clock_->now() : system_clock::now();
    event.status = status;
    event.labels.emplace_back(label1);
    if (label2) event.labels.emplace_back(*label2);
    event.score = score;
    sink_.push_back(event);
    if (sink_.size() > kSinkLimit) sink_.pop_front();
    ++counts_[static_cast<int>(status)];
    {
        std::lock_guard lock(mutex_);
        if (inMemory_) return;
        queue_.push_back(std::move(event));
        ++sent_;
    }
#ifdef NB_ANALYTICS_NO_THREAD
    // No writer thread: events are rare, so they are written at once.
    if (initialized_) {
        std::vector<Event> batch;
        batch.swap(queue_);
        writeBatch(batch);
        done_ += batch.size();
    }
#endif
    wake_.notify_one();
}

void Analytics::flush() {
    std::unique_lock lock(mutex_);
    if (!initialized_) return;
    const std::uint64_t target = sent_;
    written_.wait(lock, [&] { return done_ >= target; });
}

std::string Analytics::formatLine(const Event& event, std::string_view sessionId, std::string_view version) {
    nlohmann::ordered_json line;
    line["time"] = isoTime(event.time);
    line["session"] = sessionId;
    line["version"] = version;
    line["status"] = toString(event.status);
    line["labels"] = event.labels;
    line["score"] = event.score;
    // Replace, not throw, on a label that is not valid UTF-8: a bad label must not lose the event.
    return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void Analytics::run() {
    std::vector<Event> batch;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;  // stopping, and everything is written
            batch.swap(queue_);
        }
        writeBatch(batch);
        {
            std::lock_guard lock(mutex_);
            done_ += batch.size();
        }
        written_.notify_all();
        batch.clear();
    }
}

void Analytics::writeBatch(const std::vector<Event>& batch) {
    // Opened per batch: events are rare, and a file removed or a disk remounted meanwhile still works.
    try {
        std::error_code ec;
        std::filesystem::create_directories(file_.parent_path(), ec);
        // Appended through no link: a planted link must not make the game write to its target.
        // Read too: the last byte tells whether a line was left torn.
        const int fd = ::open(file_.c_str(), O_RDWR | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            const int err = errno;
            reportFailure("cannot open " + file_.string() + ": " +
                          (err == ELOOP ? std::string("it is a symbolic link") : std::strerror(err)));
        } else {
            std::string text;
            // A line torn earlier (the game killed mid-write) is ended first, so it cannot swallow an event.
            struct stat st {};
            const bool known = ::fstat(fd, &st) == 0;
            char last = '\n';
            if (known && st.st_size > 0 && ::pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n') text += '\n';
            for (const Event& e : batch) {
                text += formatLine(e, sessionId_, version_);
                text += '\n';
            }
            std::string_view rest = text;
            while (!rest.empty()) {
                const ssize_t n = ::write(fd, rest.data(), rest.size());
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) {
                    const int err = n < 0 ? errno : EIO;
                    // A full disk took part of the batch: the part written is taken back, so the file holds
                    // whole lines only (unless another writer appended since: its lines are kept).
                    struct stat now {};
                    const off_t wrote = off_t(text.size() - rest.size());
                    const bool alone = known && ::fstat(fd, &now) == 0 && now.st_size == st.st_size + wrote;
                    if (alone) {
                        const int cut = ::ftruncate(fd, st.st_size);  // failing too: the next batch ends the line
                        (void)cut;
                    }
                    reportFailure("cannot write " + file_.string() + ": " + std::strerror(err));
                    break;
                }
                rest.remove_prefix(static_cast<std::size_t>(n));
            }
            ::close(fd);
        }
    } catch (const std::exception& e) {
        reportFailure(std::string("writing ") + file_.string() + ": " + e.what());
    }
}

void Analytics::reportFailure(const std::string& what) {
    // Once per session: a full or read-only disk would otherwise repeat this on every event.
    if (failureReported_) return;
    failureReported_ = true;
    const std::string message = "analytics: " + what + "; events are not written while this lasts";
    if (log_) {
        log_->warn(message);
    } else {
        std::fprintf(stderr, "[warn] %s\n", message.c_str());
    }
}

}  // namespace nb
