#pragma once
// The settings store: a persistent key-value store of ints, floats and strings in one JSON file.
//
// The file keeps each value with its type, and a checksum of the values:
//   {"format":1,"values":{"COINS":{"i":30},"VOLUME":{"f":0.5},"DAY":{"s":"12/23/2026"}},"checksum":"…"}
// Saving is an atomic replace (temporary file, fsync, rename, fsync of the directory), and the file it
// replaces is kept as <file>.bak. A file found damaged on load (bad JSON, wrong shape, checksum mismatch,
// too large) is never used: it is moved aside to <file>.corrupt-<UTC time> (the last few are kept) and the
// store falls back to the backup, else to defaults, and says which in the log. A value read as another
// type than it holds is damage too: it is logged by key, and that file never becomes the backup. A file
// that exists but cannot be read (permission, I/O error, a directory in its place) is left alone: the
// store runs in memory and saves nothing over it. Nothing is written until the game changes something.
//
// Main thread only.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace nb {

class Log;

class Settings {
public:
    enum class LoadResult {
        Fresh,                      // no file yet
        Loaded,                     // the file (or a save that was interrupted just before its rename)
        RecoveredFromBackup,        // the file was damaged or missing; the last good copy was used
        CorruptFellBackToDefaults,  // the file was damaged and there was no good copy
        Unreadable                  // the file is there but cannot be read: kept, the store runs in memory
    };
    // Larger files are damage: the real file is a few KB, and a few MB hold many thousands of levels.
    static constexpr std::size_t kMaxFileBytes = 8u << 20;
    // How many damaged files are kept aside; older ones are removed.
    static constexpr int kKeepCorrupt = 3;

    // Loads at once. `log` is optional (stderr without it) and must outlive the store.
    explicit Settings(std::filesystem::path file, Log* log = nullptr);
    // One store per file: two copies saving in turn would undo each other's changes.
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;
    Settings(Settings&&) = default;
    Settings& operator=(Settings&&) = default;

    // A key holding another type than the one asked for reads as the default: there is no conversion.
    // When that value came from the file, the file is damaged: it is logged once per key.
    int getInt(std::string_view key, int def = 0) const;
    float getFloat(std::string_view key, float def = 0) const;
    std::string getString(std::string_view key, std::string_view def = "") const;

    void setInt(std::string_view key, int v);
    void setFloat(std::string_view key, float v);
    void setString(std::string_view key, std::string_view v);

    bool hasKey(std::string_view key) const;
    void deleteKey(std::string_view key);
    void deleteAll();

    // Whether something changed since the last successful write.
    bool dirty() const { return dirty_; }
    // Writes if dirty. On failure logs (once per kind of failure), keeps the values in memory, stays dirty
    // and returns false. Saves nothing while the file on disk cannot be read.
    bool flush();
    // The end-of-frame save: like flush(), but after a failure the next attempt waits, longer each time
    // (up to kMaxRetryDelay), so a full disk is not hammered every frame.
    bool flushIfDue();
    bool flushIfDue(std::chrono::steady_clock::time_point now);
    static constexpr std::chrono::milliseconds kFirstRetryDelay{500};
    static constexpr std::chrono::milliseconds kMaxRetryDelay{30000};
    // Attempts to write since the store was opened (for tests and diagnostics).
    std::uint64_t saveAttempts() const { return saveAttempts_; }

    const std::filesystem::path& file() const { return file_; }
    LoadResult loadResult() const { return loadResult_; }
    static std::string_view toString(LoadResult result);

    std::filesystem::path backupFile() const;
    std::filesystem::path tempFile() const;
    // The damaged files kept aside, oldest first.
    std::vector<std::filesystem::path> corruptFiles() const;

private:
    using Value = std::variant<std::int32_t, float, std::string>;
    using Values = std::map<std::string, Value, std::less<>>;
    static_assert(sizeof(int) == sizeof(std::int32_t), "settings store ints as 32-bit");

    void load();
    void set(std::string_view key, Value v);
    const Value* find(std::string_view key) const;
    // The value of `key` if it holds T; a value of another type loaded from the file is reported as damage.
    template <class T>
    const T* typed(std::string_view key, const char* typeName) const;
    bool moveAside(const std::filesystem::path& damaged);
    bool carriesDamage() const;
    bool reportFailure(const std::string& why);
    void warn(const std::string& message) const;
    void error(const std::string& message) const;
    void info(const std::string& message) const;

    std::filesystem::path file_;
    Log* log_;
    Values values_;
    LoadResult loadResult_ = LoadResult::Fresh;
    bool dirty_ = false;
    // Whether the file now on disk is one we know to be good, and so may become the backup on the next save.
    bool fileIsGood_ = false;
    // Keys read as another type than the file holds for them. While one of them still holds its loaded
    // value, what is on disk carries damage and must not become the backup.
    mutable std::set<std::string, std::less<>> damagedKeys_;
    std::set<std::string, std::less<>> changedKeys_;  // set or deleted since loading
    bool damagedFileKept_ = false;
    bool unreadable_ = false;
    std::string lastFailure_;  // the kind of failure last logged; empty after a success
    int failures_ = 0;         // in a row
    std::chrono::steady_clock::time_point nextAttempt_{};
    std::uint64_t saveAttempts_ = 0;
    bool dirSyncWarned_ = false;
};

}  // namespace nb
