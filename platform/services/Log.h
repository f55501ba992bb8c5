#pragma once
// The engine's log: stderr, an optional log file with timestamps, and the last lines kept in memory so
// tests (and a debug overlay) can read what was said. Thread-safe: the analytics writer logs from its thread.
// Messages may quote bytes of damaged files: what is not valid UTF-8, and control characters, are written
// as \xNN escapes, so the log stays readable text.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace nb {

class Log {
public:
    enum class Level { Info, Warn, Error };

    explicit Log(std::size_t keepLines = 256);
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    void info(std::string_view message) { write(Level::Info, message); }
    void warn(std::string_view message) { write(Level::Warn, message); }
    void error(std::string_view message) { write(Level::Error, message); }
    void write(Level level, std::string_view message);

    // Appends to `path` from now on, creating its directory. Returns false (and says why on stderr and in
    // memory) if the file cannot be opened; logging goes on without it. A symbolic link at `path` is
    // refused, never appended through. A file removed while the game runs (its folder deleted) is made
    // again at the next line, and the new file and the kept lines say so.
    bool openFile(const std::string& path);
    void closeFile();

    // Whether lines also go to stderr (on by default; tests switch it off).
    void setEcho(bool echo);

    // The last kept lines, oldest first, each as "[info] text", "[warn] text" or "[error] text".
    std::vector<std::string> lines() const;
    // Whether any kept line contains `fragment`.
    bool contains(std::string_view fragment) const;
    // Number of kept lines of one level.
    std::size_t count(Level level) const;
    void clear();

    static std::string_view levelName(Level level);
    // `text` with invalid UTF-8 and control characters (other than tab) as \xNN.
    static std::string escaped(std::string_view text);

private:
    // The kept lines and the file, behind the lock (Log.cpp): most of the game logs through this header
    // and needs none of what they are made of.
public:
    struct State;

private:
    State* state_;
};

}  // namespace nb
