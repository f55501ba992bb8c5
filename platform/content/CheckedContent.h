#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace nb {

// A disk record of a start-up that loaded its scene without an error: the hash of every content file it
// read, and the templates it could have left for later. While every one of those files still hashes the
// same, the same program loads them exactly as it did, so a later start-up may build those templates
// when they are first used (a level when it is first played) and decode sounds when they first play,
// and still meet no content error it would have reported. The record is keyed by the program (its
// version and its executable) and the content folder; a missing, damaged or foreign record reads empty,
// and the next start-up, loading everything, writes a fresh one (a temporary file renamed over it).
class CheckedContent {
public:
    CheckedContent(std::filesystem::path file, std::string programKey, std::string contentRoot);

    // Reads the record; anything unexpected leaves it empty.
    void load();
    bool empty() const { return files_.empty(); }
    const std::map<std::string, uint64_t, std::less<>>& files() const { return files_; }
    // The root object's name of a template that may wait, or null.
    const std::string* templateName(std::string_view path) const;
    // A number an asset learnt when it loaded in full (a sound's length in frames), or -1.
    int64_t measure(std::string_view assetPath) const;

    using Files = std::map<std::string, uint64_t, std::less<>>;
    using Templates = std::map<std::string, std::string, std::less<>>;
    using Measures = std::map<std::string, int64_t, std::less<>>;
    // Replaces the record (kept in memory until save).
    void set(Files files, Templates templates, Measures measures);
    // Writes the record. False (with the reason) when it could not.
    bool save(std::string* error) const;
    const std::filesystem::path& file() const { return file_; }

    // This program's key: its version, and the path, size and time of its executable where they can be read.
    static std::string thisProgramKey();
    // A 64-bit hash of the bytes, never kMissing (which stands for a file that cannot be read).
    static uint64_t hashBytes(std::string_view bytes);
    static constexpr uint64_t kMissing = 0;

private:
    std::filesystem::path file_;
    std::string programKey_;
    std::string contentRoot_;
    std::map<std::string, uint64_t, std::less<>> files_;
    std::map<std::string, std::string, std::less<>> templates_;  // path -> root object's name
    Measures measures_;
};

}  // namespace nb
