#include "platform/storage/Settings.h"

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>
#include <unistd.h>

#include "platform/services/Log.h"
#include "platform/storage/SaveHook.h"

namespace nb {
namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

constexpr int kFormat = 1;

using StoredValue = std::variant<std::int32_t, float, std::string>;
using StoredValues = std::map<std::string, StoredValue, std::less<>>;

std::filesystem::path withSuffix(const fs::path& file, const char* suffix) {
    fs::path p = file;
    p += suffix;
    return p;
}

// FNV-1a, 64-bit: catches torn writes and hand edits; it is not meant to stop tampering.
std::string checksumOf(const json& values) {
    const std::string text = values.dump(-1, ' ', false, json::error_handler_t::replace);
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (unsigned char c : text) {
        h ^= c;
        h *= 0x100000001b3ULL;
    }
    char buf[20];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

// JSON has no NaN or infinity; they are kept as text so that every float survives a reload.
json floatToJson(float v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    return static_cast<double>(v);
}

struct ReadResult {
    enum class State { Missing, Good, Bad } state = State::Missing;
    StoredValues values;
    std::string reason;  // why it is bad
};

ReadResult bad(std::string reason) {
    ReadResult r;
    r.state = ReadResult::State::Bad;
    r.reason = std::move(reason);
    return r;
}

ReadResult readStore(const fs::path& path) {
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        if (ec) return bad("cannot check it: " + ec.message());
        return {};
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return bad(std::string("cannot open it: ") + std::strerror(errno));
    std::ostringstream buf;
    buf << in.rdbuf();
    if (in.bad()) return bad("cannot read it");
    const std::string text = buf.str();

    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::parse_error& e) {
        return bad(text.empty() ? std::string("it is empty") : std::string("not valid JSON: ") + e.what());
    }
    if (!doc.is_object()) return bad("the top level is not an object");
    const auto format = doc.find("format");
    if (format == doc.end() || !format->is_number_integer()) return bad("\"format\" is missing");
    if (format->get<long long>() != kFormat)
        return bad("unknown \"format\" " + format->dump() + " (this build reads " + std::to_string(kFormat) + ")");
    const auto values = doc.find("values");
    if (values == doc.end() || !values->is_object()) return bad("\"values\" is missing or not an object");
    const auto checksum = doc.find("checksum");
    if (checksum == doc.end() || !checksum->is_string()) return bad("\"checksum\" is missing");
    if (checksum->get<std::string>() != checksumOf(*values)) return bad("checksum mismatch");

    ReadResult r;
    r.state = ReadResult::State::Good;
    for (const auto& [key, entry] : values->items()) {
        const std::string where = "values." + key;
        if (!entry.is_object() || entry.size() != 1) return bad(where + ": expected one of {\"i\"|\"f\"|\"s\": value}");
        const std::string tag = entry.begin().key();
        const json& v = entry.begin().value();
        if (tag == "i") {
            if (!v.is_number_integer()) return bad(where + ".i: not an integer");
            const long long n = v.get<long long>();
            if (v.is_number_unsigned() && v.get<unsigned long long>() > static_cast<unsigned long long>(INT32_MAX))
                return bad(where + ".i: out of the 32-bit range");
            if (n < INT32_MIN || n > INT32_MAX) return bad(where + ".i: out of the 32-bit range");
            r.values.emplace(key, static_cast<std::int32_t>(n));
        } else if (tag == "f") {
            if (v.is_number()) {
                r.values.emplace(key, static_cast<float>(v.get<double>()));
            } else if (v == "nan") {
                r.values.emplace(key, std::numeric_limits<float>::quiet_NaN());
            } else if (v == "inf" || v == "-inf") {
                const float inf = std::numeric_limits<float>::infinity();
                r.values.emplace(key, v == "inf" ? inf : -inf);
            } else {
                return bad(where + ".f: not a number");
            }
        } else if (tag == "s") {
            if (!v.is_string()) return bad(where + ".s: not a string");
            r.values.emplace(key, v.get<std::string>());
        } else {
            return bad(where + ": unknown type \"" + tag + "\"");
        }
    }
    return r;
}

std::string serialise(const StoredValues& values) {
    json vals = json::object();
    for (const auto& [key, v] : values) {
        if (const auto* i = std::get_if<std::int32_t>(&v)) vals[key] = {{"i", *i}};
        else if (const auto* f = std::get_if<float>(&v)) vals[key] = {{"f", floatToJson(*f)}};
        else vals[key] = {{"s", std::get<std::string>(v)}};
    }
    json doc = json::object();
    doc["format"] = kFormat;
    doc["checksum"] = checksumOf(vals);
    doc["values"] = std::move(vals);
    return doc.dump(1, '\t', false, json::error_handler_t::replace) + "\n";
}

std::string errnoText(const char* what, const fs::path& path) {
    return std::string(what) + " " + path.string() + ": " + std::strerror(errno);
}

// Writes the whole text and forces it to the disk. Empty on success, else what failed.
std::string writeDurably(const fs::path& path, const std::string& text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return errnoText("cannot create", path);
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            std::string err = errnoText("cannot write", path);
            ::close(fd);
            return err;
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) {
        std::string err = errnoText("cannot sync", path);
        ::close(fd);
        return err;
    }
    if (::close(fd) != 0) return errnoText("cannot close", path);
    return {};
}

// Makes the renames in a directory durable. Some file systems refuse to sync a directory; that only
// weakens durability after a power cut, so it is reported but does not fail the save.
bool syncDirectory(const fs::path& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

fs::path directoryOf(const fs::path& file) { return file.has_parent_path() ? file.parent_path() : fs::path("."); }

}  // namespace

Settings::Settings(std::filesystem::path file, Log* log) : file_(std::move(file)), log_(log) { load(); }

fs::path Settings::backupFile() const { return withSuffix(file_, ".bak"); }
fs::path Settings::corruptFile() const { return withSuffix(file_, ".corrupt"); }
fs::path Settings::tempFile() const { return withSuffix(file_, ".tmp"); }

std::string_view Settings::toString(LoadResult result) {
    switch (result) {
        case LoadResult::Fresh:
            return "fresh";
        case LoadResult::Loaded:
            return "loaded";
        case LoadResult::RecoveredFromBackup:
            return "recovered from backup";
        case LoadResult::CorruptFellBackToDefaults:
            return "corrupt, fell back to defaults";
    }
    return "?";
}

void Settings::load() {
    using State = ReadResult::State;
    ReadResult main = readStore(file_);
    if (main.state == State::Good) {
        values_ = std::move(main.values);
        loadResult_ = LoadResult::Loaded;
        fileIsGood_ = true;
        return;
    }

    std::error_code ec;
    if (main.state == State::Missing) {
        // A save stopped between moving the old file to the backup and renaming the new one into place:
        // the temporary file is complete (its checksum says so) and newer than the backup. Finish that save.
        ReadResult temp = readStore(tempFile());
        if (temp.state == State::Good) {
            values_ = std::move(temp.values);
            loadResult_ = LoadResult::Loaded;
            fs::rename(tempFile(), file_, ec);
            if (ec) {
                warn("settings: could not finish the interrupted save of " + file_.string() + ": " + ec.message());
            } else {
                syncDirectory(directoryOf(file_));
                fileIsGood_ = true;
                info("settings: finished an interrupted save of " + file_.string());
            }
            return;
        }
    } else {
        warn("settings: " + file_.string() + " is damaged (" + main.reason + ")");
        fs::rename(file_, corruptFile(), ec);
        if (ec) {
            error("settings: could not move the damaged file aside to " + corruptFile().string() + ": " + ec.message());
        } else {
            warn("settings: the damaged file is kept as " + corruptFile().string());
        }
    }

    ReadResult backup = readStore(backupFile());
    if (backup.state == State::Good) {
        values_ = std::move(backup.values);
        loadResult_ = LoadResult::RecoveredFromBackup;
        warn("settings: using the last good copy " + backupFile().string());
        return;
    }
    if (main.state == State::Missing && backup.state == State::Missing) {
        loadResult_ = LoadResult::Fresh;
        return;
    }
    loadResult_ = LoadResult::CorruptFellBackToDefaults;
    warn("settings: no good copy to fall back to (" + backupFile().string() + ": " +
         (backup.state == State::Missing ? std::string("missing") : backup.reason) + "); using defaults");
}

const Settings::Value* Settings::find(std::string_view key) const {
    const auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

int Settings::getInt(std::string_view key, int def) const {
    const Value* v = find(key);
    const auto* i = v ? std::get_if<std::int32_t>(v) : nullptr;
    return i ? *i : def;
}

float Settings::getFloat(std::string_view key, float def) const {
    const Value* v = find(key);
    const auto* f = v ? std::get_if<float>(v) : nullptr;
    return f ? *f : def;
}

std::string Settings::getString(std::string_view key, std::string_view def) const {
    const Value* v = find(key);
    const auto* s = v ? std::get_if<std::string>(v) : nullptr;
    return s ? *s : std::string(def);
}

bool Settings::hasKey(std::string_view key) const { return find(key) != nullptr; }

namespace {
// A float's bit pattern (std::bit_cast is missing from the browser build's standard library).
uint32_t floatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}
}  // namespace

void Settings::set(std::string_view key, Value v) {
    const auto it = values_.find(key);
    if (it == values_.end()) {
        values_.emplace(std::string(key), std::move(v));
        dirty_ = true;
        return;
    }
    // Setting the value already held is no change, so a frame that rewrites the same value costs no save.
    // Floats compare by bits: NaN equals itself, 0 and -0 differ.
    const auto* a = std::get_if<float>(&it->second);
    const auto* b = std::get_if<float>(&v);
    const bool same = (a && b) ? floatBits(*a) == floatBits(*b) : it->second == v;
    if (same) return;
    it->second = std::move(v);
    dirty_ = true;
}

void Settings::setInt(std::string_view key, int v) { set(key, Value(std::in_place_type<std::int32_t>, v)); }
void Settings::setFloat(std::string_view key, float v) { set(key, Value(std::in_place_type<float>, v)); }
void Settings::setString(std::string_view key, std::string_view v) {
    set(key, Value(std::in_place_type<std::string>, v));
}

void Settings::deleteKey(std::string_view key) {
    const auto it = values_.find(key);
    if (it == values_.end()) return;
    values_.erase(it);
    dirty_ = true;
}

void Settings::deleteAll() {
    if (values_.empty()) return;
    values_.clear();
    dirty_ = true;
}

bool Settings::flush() {
    if (!dirty_) return true;
    const fs::path dir = directoryOf(file_);
    auto fail = [&](const std::string& why) {
        // Once until a save succeeds: the engine retries every frame while the store stays dirty.
        if (!failureLogged_) error("settings: could not save (" + why + "); the values stay in memory");
        failureLogged_ = true;
        return false;
    };

    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return fail("cannot create " + dir.string() + ": " + ec.message());

    if (const std::string err = writeDurably(tempFile(), serialise(values_)); !err.empty()) {
        ::unlink(tempFile().c_str());
        return fail(err);
    }
    // The file being replaced becomes the last good copy. A file we do not know to be good (one that could
    // not be moved aside on load) must never take the place of a good backup.
    if (fileIsGood_) {
        fs::rename(file_, backupFile(), ec);
        // Gone since we loaded it (removed by hand): nothing to keep, the save itself can go on.
        if (ec && ec != std::errc::no_such_file_or_directory)
            return fail("cannot keep the backup " + backupFile().string() + ": " + ec.message());
        fileIsGood_ = false;
    }
    fs::rename(tempFile(), file_, ec);
    if (ec) return fail("cannot replace " + file_.string() + ": " + ec.message());
    fileIsGood_ = true;
    if (!syncDirectory(dir) && !dirSyncWarned_) {
        dirSyncWarned_ = true;
        warn("settings: could not sync the directory " + dir.string() + ": " + std::strerror(errno));
    }
    dirty_ = false;
    failureLogged_ = false;
    settingsSaved();
    return true;
}

void Settings::info(const std::string& message) const {
    if (log_) log_->info(message);
    else std::fprintf(stderr, "[info] %s\n", message.c_str());
}

void Settings::warn(const std::string& message) const {
    if (log_) log_->warn(message);
    else std::fprintf(stderr, "[warn] %s\n", message.c_str());
}

void Settings::error(const std::string& message) const {
    if (log_) log_->error(message);
    else std::fprintf(stderr, "[error] %s\n", message.c_str());
}

}  // namespace nb
