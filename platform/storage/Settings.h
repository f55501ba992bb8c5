#pragma once
// The settings store: a persistent key-value store of ints, floats and strings in one JSON file.
//
// The file keeps each value with its type, and a checksum of the values:
//   {"format":1,"values":{"COINS":{"i":30},"VOLUME":{"f":0.5},"DAY":{"s":"12/23/2026"}},"checksum":"…"}
// Saving is an atomic replace (temporary file, fsync, rename, fsync of the directory), and the file it
// replaces is kept as <file>.bak. A file found damaged on load (bad JSON, wrong shape, checksum mismatch)
// is never used: it is moved aside to <file>.corrupt and the store falls back to the backup, else to
// defaults, and says which in the log. Nothing is written until the game changes something.
//
// Main thread only.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace nb {

class Log;

class Settings {
public:
    enum class LoadResult {
        Fresh,                     // no file yet
        Loaded,                    // the file (or a save that was interrupted just before its rename)
        RecoveredFromBackup,       // the file was damaged or missing; the last good copy was used
        CorruptFellBackToDefaults  // the file was damaged and there was no good copy
    };

    // Loads at once. `log` is optional (stderr without it) and must outlive the store.
    explicit Settings(std::filesystem::path file, Log* log = nullptr);
    // One store per file: two copies saving in turn would undo each other's changes.
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;
    Settings(Settings&&) = default;
    Settings& operator=(Settings&&) = default;

    // A key holding another type than the one asked for reads as the default: there is no conversion.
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
    // Writes if dirty. On failure logs, keeps the values in memory, stays dirty and returns false.
    bool flush();

    const std::filesystem::path& file() const { return file_; }
    LoadResult loadResult() const { return loadResult_; }
    static std::string_view toString(LoadResult result);

    std::filesystem::path backupFile() const;
    std::filesystem::path corruptFile() const;
    std::filesystem::path tempFile() const;

private:
    using Value = std::variant<std::int32_t, float, std::string>;
    using Values = std::map<std::string, Value, std::less<>>;
    static_assert(sizeof(int) == sizeof(std::int32_t), "settings store ints as 32-bit");

    void load();
    void set(std::string_view key, Value v);
    const Value* find(std::string_view key) const;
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
    bool failureLogged_ = false;
    bool dirSyncWarned_ = false;
};

}  // namespace nb
