#include "platform/services/Log.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <system_error>

namespace nb {
namespace {

// Local wall-clock time with milliseconds, e.g. "2026-12-23 18:04:05.123".
std::string timestamp() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t secs = system_clock::to_time_t(now);
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    localtime_r(&secs, &tm);
    char buf[96];  // room for any int the format could meet
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
    return buf;
}

}  // namespace

Log::Log(std::size_t keepLines) : keep_(std::max<std::size_t>(keepLines, 1)) {}

std::string_view Log::levelName(Level level) {
    switch (level) {
        case Level::Info:
            return "info";
        case Level::Warn:
            return "warn";
        case Level::Error:
            return "error";
    }
    return "?";
}

void Log::write(Level level, std::string_view message) {
    std::string line;
    line.reserve(message.size() + 8);
    line += '[';
    line += levelName(level);
    line += "] ";
    line += message;

    std::lock_guard lock(mutex_);
    if (echo_) {
        std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
    }
    if (file_.is_open()) {
        file_ << timestamp() << ' ' << line << '\n';
        file_.flush();
    }
    entries_.push_back({level, std::move(line)});
    while (entries_.size() > keep_) entries_.pop_front();
}

bool Log::openFile(const std::filesystem::path& path) {
    std::error_code ec;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    {
        std::lock_guard lock(mutex_);
        if (file_.is_open()) file_.close();
        file_.clear();
        file_.open(path, std::ios::out | std::ios::app);
        if (file_.is_open()) return true;
    }
    error("cannot open log file " + path.string() + (ec ? ": " + ec.message() : std::string()));
    return false;
}

void Log::closeFile() {
    std::lock_guard lock(mutex_);
    if (file_.is_open()) file_.close();
}

void Log::setEcho(bool echo) {
    std::lock_guard lock(mutex_);
    echo_ = echo;
}

std::vector<std::string> Log::lines() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const Entry& e : entries_) out.push_back(e.line);
    return out;
}

bool Log::contains(std::string_view fragment) const {
    std::lock_guard lock(mutex_);
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const Entry& e) { return e.line.find(fragment) != std::string::npos; });
}

std::size_t Log::count(Level level) const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(
        std::count_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.level == level; }));
}

void Log::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

}  // namespace nb
