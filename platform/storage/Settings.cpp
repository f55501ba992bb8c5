#include "platform/storage/Settings.h"

#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>
#include <unistd.h>

#include "platform/services/Log.h"
#include "platform/services/RegularFile.h"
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
    enum class State { Missing, Good, Bad, Unreadable } state = State::Missing;
    StoredValues values;
    std::string reason;  // why it is bad or cannot be read
};

ReadResult bad(std::string reason, ReadResult::State state = ReadResult::State::Bad) {
    ReadResult r;
    r.state = state;
    r.reason = std::move(reason);
    return r;
}

// The real file is three levels deep; anything much deeper is damage, refused before it costs memory.
constexpr int kMaxDepth = 16;
struct TooDeep {};

json parseBounded(const std::string& text) {
    return json::parse(text, [](int depth, json::parse_event_t, json&) {
        if (depth > kMaxDepth) throw TooDeep{};
        return true;
    });
}

ReadResult readStore(const fs::path& path) {
    const FileRead file = readRegularFile(path, Settings::kMaxFileBytes);
    switch (file.status) {
        case FileRead::Status::Ok:
            break;
        case FileRead::Status::Missing:
            return {};
        case FileRead::Status::TooLarge:
            return bad(file.error);
        case FileRead::Status::NotRegular:
        case FileRead::Status::Failed:
            return bad(file.error, ReadResult::State::Unreadable);
    }
    const std::string& text = file.text;

    json doc;
    try {
        doc = parseBounded(text);
    } catch (const TooDeep&) {
        return bad("nested deeper than " + std::to_string(kMaxDepth) + " levels");
    } catch (const json::exception& e) {
        // Every failure of the parser (syntax, a number out of range, ...) is damage, never a crash.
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
            if (v.is_number_unsigned() && v.get<unsigned long long>() > static_cast<unsigned long long>(INT32_MAX))
                return bad(where + ".i: out of the 32-bit range");
            const long long n = v.get<long long>();
            if (n < INT32_MIN || n > INT32_MAX) return bad(where + ".i: out of the 32-bit range");
            r.values.emplace(key, static_cast<std::int32_t>(n));
        } else if (tag == "f") {
            if (v.is_number()) {
                const double d = v.get<double>();
                // A finite double beyond the float range would silently become infinite.
                if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max())
                    return bad(where + ".f: out of the 32-bit float range");
                r.values.emplace(key, static_cast<float>(d));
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

fs::path directoryOf(const fs::path& file) { return file.has_parent_path() ? file.parent_path() : fs::path("."); }

}  // namespace

Settings::Settings(std::filesystem::path file, Log* log) : file_(std::move(file)), log_(log) { load(); }

fs::path Settings::backupFile() const { return withSuffix(file_, ".bak"); }
fs::path Settings::tempFile() const { return withSuffix(file_, ".tmp"); }

std::vector<fs::path> Settings::corruptFiles() const {
    std::vector<fs::path> out;
    const std::string prefix = file_.filename().string() + ".corrupt-";
    std::error_code ec;
    for (fs::directory_iterator it(directoryOf(file_), ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().starts_with(prefix)) out.push_back(it->path());
    // The names carry the UTC time and a sequence number, so their order is their age.
    std::sort(out.begin(), out.end());
    return out;
}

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
        case LoadResult::Unreadable:
            return "unreadable, running in memory";
    }
    return "?";
}

// Keeps a damaged file for whoever wants to look at it, under a name of its own, and the newest few only.
bool Settings::moveAside(const fs::path& damaged) {
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &tm);
    // Within one second, a sequence number after the highest already there keeps the names in age order.
    const std::string base = file_.filename().string() + ".corrupt-" + stamp + "-";
    int seq = 0;
    for (const fs::path& p : corruptFiles()) {
        const std::string name = p.filename().string();
        if (!name.starts_with(base)) continue;
        int n = 0;
        const char* digits = name.c_str() + base.size();
        if (std::from_chars(digits, name.c_str() + name.size(), n).ec == std::errc()) seq = std::max(seq, n + 1);
    }
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".corrupt-%s-%03d", stamp, seq);
    const fs::path target = withSuffix(file_, suffix);
    std::error_code ec;
    fs::rename(damaged, target, ec);
    if (ec) {
        error("settings: could not move the damaged file aside to " + target.string() + ": " + ec.message());
        return false;
    }
    warn("settings: the damaged file is kept as " + target.string());
    std::vector<fs::path> kept = corruptFiles();
    for (std::size_t i = 0; i + kKeepCorrupt < kept.size(); ++i) fs::remove(kept[i], ec);
    return true;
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
    if (main.state == State::Unreadable) {
        // Not damage: the file may be perfectly good and only out of reach now. Playing an older backup
        // and saving over it would set progress back, so nothing is touched.
        unreadable_ = true;
        loadResult_ = LoadResult::Unreadable;
        error("settings: " + file_.string() + " cannot be read (" + main.reason +
              "); it is left as it is, and this session runs on defaults in memory without saving");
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
        moveAside(file_);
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

template <class T>
const T* Settings::typed(std::string_view key, const char* typeName) const {
    const Value* v = find(key);
    if (!v) return nullptr;
    if (const T* t = std::get_if<T>(v)) return t;
    // The game reads each key as one type. A value the game set itself as another type is its own
    // business; one that came from the file means the file is not what this game wrote.
    if (!changedKeys_.contains(key) && damagedKeys_.emplace(key).second) {
        static constexpr const char* kNames[] = {"an integer", "a float", "a string"};
        warn("settings: \"" + std::string(key) + "\" holds " + kNames[v->index()] + " where " + typeName +
             " is read: the file is damaged; the default is used and the file will not become the backup");
    }
    return nullptr;
}

int Settings::getInt(std::string_view key, int def) const {
    const auto* i = typed<std::int32_t>(key, "an integer");
    return i ? *i : def;
}

float Settings::getFloat(std::string_view key, float def) const {
    const auto* f = typed<float>(key, "a float");
    return f ? *f : def;
}

std::string Settings::getString(std::string_view key, std::string_view def) const {
    const auto* s = typed<std::string>(key, "a string");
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
        changedKeys_.emplace(key);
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
    changedKeys_.emplace(key);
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
    changedKeys_.emplace(key);
    dirty_ = true;
}

void Settings::deleteAll() {
    if (values_.empty()) return;
    for (const auto& [key, v] : values_) changedKeys_.emplace(key);
    values_.clear();
    dirty_ = true;
}

bool Settings::carriesDamage() const {
    for (const std::string& key : damagedKeys_)
        if (!changedKeys_.contains(key)) return true;
    return false;
}

bool Settings::reportFailure(const std::string& why) {
    // Once per kind of failure: the end-of-frame save retries while the store stays dirty.
    if (why != lastFailure_) error("settings: could not save (" + why + "); the values stay in memory");
    lastFailure_ = why;
    ++failures_;
    return false;
}

bool Settings::flushIfDue() { return flushIfDue(std::chrono::steady_clock::now()); }

bool Settings::flushIfDue(std::chrono::steady_clock::time_point now) {
    if (!dirty_) return true;
    if (unreadable_ || (failures_ > 0 && now < nextAttempt_)) return false;
    if (flush()) return true;
    // 0.5 s, 1 s, 2 s, ... up to the maximum between attempts.
    auto delay = kFirstRetryDelay * (1LL << std::min(failures_ - 1, 16));
    nextAttempt_ = now + std::min<std::chrono::milliseconds>(delay, kMaxRetryDelay);
    return false;
}

bool Settings::flush() {
    if (!dirty_) return true;
    if (unreadable_) {
        // Said once, at load: the file that could not be read is never replaced.
        return false;
    }
    ++saveAttempts_;
    const fs::path dir = directoryOf(file_);

    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return reportFailure("cannot create " + dir.string() + ": " + ec.message());

    const std::string text = serialise(values_);
    if (text.size() > kMaxFileBytes)
        return reportFailure("the values take " + std::to_string(text.size()) + " bytes, more than the " +
                             std::to_string(kMaxFileBytes) + " a settings file may hold");
    if (const std::string err = writeNewFileDurably(tempFile(), text); !err.empty()) {
        ::unlink(tempFile().c_str());
        return reportFailure(err);
    }
    if (fileIsGood_ && carriesDamage()) {
        // A file with a wrong-typed value must not push the good backup out. The file as it was loaded
        // goes aside once; the saves after it still carry the bad value and simply replace each other.
        if (!damagedFileKept_) {
            if (!moveAside(file_)) return reportFailure("cannot move the damaged " + file_.string() + " aside");
            damagedFileKept_ = true;
        }
        fileIsGood_ = false;
    } else if (fileIsGood_) {
        // The file being replaced becomes the last good copy. A file we do not know to be good (one that
        // could not be moved aside on load) must never take the place of a good backup.
        fs::rename(file_, backupFile(), ec);
        // Gone since we loaded it (removed by hand): nothing to keep, the save itself can go on.
        if (ec && ec != std::errc::no_such_file_or_directory)
            return reportFailure("cannot keep the backup " + backupFile().string() + ": " + ec.message());
        fileIsGood_ = false;
    }
    fs::rename(tempFile(), file_, ec);
    if (ec) return reportFailure("cannot replace " + file_.string() + ": " + ec.message());
    fileIsGood_ = true;
    if (!syncDirectory(dir) && !dirSyncWarned_) {
        dirSyncWarned_ = true;
        warn("settings: could not sync the directory " + dir.string() + ": " + std::strerror(errno));
    }
    dirty_ = false;
    if (!lastFailure_.empty()) info("settings: saved again after " + std::to_string(failures_) + " failed attempts");
    lastFailure_.clear();
    failures_ = 0;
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
