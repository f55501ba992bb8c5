/*
 * Turns each message into one escaped line and sends it to stderr, to an optional file and to a
 * bounded queue in memory. write() builds the line before taking the mutex, then does all the
 * output under it, so lines from different threads do not mix and keep one order everywhere. The
 * helpers that take a State expect that lock to be held already. The mutex is not recursive, so
 * code holding it must not call write() or its shortcuts.
 */
#include "platform/services/Log.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace nb {
namespace {

// Local wall-clock time with milliseconds, e.g. "2026-12-23 18:04:05.123".
std::string timestamp() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t secs = system_clock::to_time_t(now);
    // The part below one second: 1700000000123 ms since the epoch leaves 123.
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    localtime_r(&secs, &tm);
    char buf[96];  // room for any int the format could meet
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
    return buf;
}

// Length of the valid UTF-8 sequence at `s[i]` (shortest forms only, no surrogates), or 0.
std::size_t utf8Length(std::string_view s, std::size_t i) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    std::size_t n;
    // Smallest code point that needs n bytes; anything lower is an overlong form, such as E0 80
    // 80, which decodes to 0, below 0x800.
    unsigned min;
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF) n = 2, min = 0x80;
    else if (c >= 0xE0 && c <= 0xEF) n = 3, min = 0x800;
    else if (c >= 0xF0 && c <= 0xF4) n = 4, min = 0x10000;
    else return 0;
    // Cut off by the end of the text; checked before the loop reads the following bytes.
    if (i + n > s.size()) return 0;
    // Keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07 for four.
    // For C3 A9 that is 3, then (3 << 6) | 0x29 = 0xE9.
    unsigned cp = c & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

// One write() may take only part of the text, so the rest is offered again until nothing is left
// or an error stops it.
void writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // a log that cannot be written must not stop the game
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace

// The mutex guards the other fields, which several threads may reach at once.
struct Log::State {
    struct Entry {
        Level level;
        std::string line;
    };

    mutable std::mutex mutex;
    std::size_t keep;
    bool echo = true;
    std::deque<Entry> entries;
    // -1 while no file is open.
    int fd = -1;
    std::filesystem::path path;  // of the open file
};

namespace {

// With the lock held. A file unlinked under the game (the data folder deleted) loses what goes on being
// written there: start a new one, and say so there and in the kept lines.
void reopenIfRemoved(Log::State& s) {
    struct stat st {};
    // A link count of 0 means no name leads to the open file any more. If fstat fails, the
    // descriptor is kept as it is.
    if (::fstat(s.fd, &st) != 0 || st.st_nlink > 0) return;
    ::close(s.fd);
    std::error_code ec;
    if (s.path.has_parent_path()) std::filesystem::create_directories(s.path.parent_path(), ec);
    // On failure this leaves fd at -1, so write() skips the file from then on and does not try to
    // reopen it for each line.
    s.fd = ::open(s.path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0644);
    std::string notice;
    Log::Level level = Log::Level::Warn;
    if (s.fd >= 0) {
        notice = "[warn] the log file " + s.path.string() + " was removed while the game ran; this is a new one";
        writeAll(s.fd, timestamp() + ' ' + notice + '\n');
    } else {
        level = Log::Level::Error;
        notice = "[error] the log file " + s.path.string() +
                 " was removed and cannot be made again: " + std::strerror(errno) + "; the log goes on without a file";
    }
    if (s.echo) std::fprintf(stderr, "%s\n", notice.c_str());
    // Added directly, since write() would lock the mutex again. The queue may pass its limit here;
    // write() trims it afterwards.
    s.entries.push_back({level, std::move(notice)});
}

}  // namespace

// At least one line is kept, even when 0 is asked for.
Log::Log(std::size_t keepLines) : state_(new State) { state_->keep = std::max<std::size_t>(keepLines, 1); }

Log::~Log() {
    closeFile();
    delete state_;
}

std::string Log::escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const std::size_t n = utf8Length(text, i);
        if (n == 0 || (c < 0x20 && c != '\t') || c == 0x7F) {
            // Room for a backslash, x, two hex digits and the terminating zero.
            char buf[5];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
            // Only the one bad byte is skipped, so a good character after it survives: the bytes
            // C3 41 become \xC3A. A newline becomes \x0A, which keeps a message on a single line.
            ++i;
        } else {
            out.append(text.substr(i, n));
            i += n;
        }
    }
    return out;
}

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
    // 8 is the length of the longest prefix, "[error] ".
    line.reserve(message.size() + 8);
    line += '[';
    line += levelName(level);
    line += "] ";
    line += escaped(message);

    std::lock_guard lock(state_->mutex);
    if (state_->echo) {
        std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
    }
    if (state_->fd >= 0) {
        // May replace or lose the descriptor, hence the second check. Its notice goes out before
        // the line that found the file missing.
        reopenIfRemoved(*state_);
        if (state_->fd >= 0) writeAll(state_->fd, timestamp() + ' ' + line + '\n');
    }
    state_->entries.push_back({level, std::move(line)});
    while (state_->entries.size() > state_->keep) state_->entries.pop_front();
}

// Any file already open is closed first, so a failed call leaves the log with no file rather than
// the former one.
bool Log::openFile(const std::string& file) {
    const std::filesystem::path path(file);
    std::error_code ec;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    int err = 0;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->fd >= 0) ::close(state_->fd);
        // Appending never follows a link: a planted link must not make the game write to its target.
        state_->fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0644);
        state_->path = path;
        if (state_->fd >= 0) return true;
        // Saved at once, as later calls may overwrite errno.
        err = errno;
    }
    const std::string why = err == ELOOP ? std::string("it is a symbolic link") : std::strerror(err);
    // Outside the block above because error() takes the mutex itself. With fd at -1 the message
    // reaches only stderr, if echo is on, and the kept lines.
    error("cannot open log file " + path.string() + ": " + why);
    return false;
}

void Log::closeFile() {
    std::lock_guard lock(state_->mutex);
    if (state_->fd >= 0) ::close(state_->fd);
    // Marks the file as closed, so a repeated call, or the destructor after it, does not close the
    // number twice.
    state_->fd = -1;
}

void Log::setEcho(bool echo) {
    std::lock_guard lock(state_->mutex);
    state_->echo = echo;
}

// Returns copies, so the caller can read them without the lock while other threads go on logging.
std::vector<std::string> Log::lines() const {
    std::lock_guard lock(state_->mutex);
    std::vector<std::string> out;
    out.reserve(state_->entries.size());
    for (const State::Entry& e : state_->entries) out.push_back(e.line);
    return out;
}

// Searches the escaped line with its "[warn] " style prefix; timestamps are written only to the
// file and are not found here.
bool Log::contains(std::string_view fragment) const {
    std::lock_guard lock(state_->mutex);
    return std::any_of(state_->entries.begin(), state_->entries.end(),
                       [&](const State::Entry& e) { return e.line.find(fragment) != std::string::npos; });
}

// Lines already pushed out of the queue no longer count.
std::size_t Log::count(Level level) const {
    std::lock_guard lock(state_->mutex);
    return static_cast<std::size_t>(std::count_if(state_->entries.begin(), state_->entries.end(),
                                                  [&](const State::Entry& e) { return e.level == level; }));
}

// Empties the memory only; the file and its contents stay.
void Log::clear() {
    std::lock_guard lock(state_->mutex);
    state_->entries.clear();
}

}  // namespace nb
