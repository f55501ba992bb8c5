/*
 * Keeps the start-up record as a text file of one fact per line and turns it back into maps. load
 * reads the lines into local maps and moves them over only after the closing line. set swaps in
 * new maps and save writes them in the form load accepts, so a change to a line's layout has to be
 * made in both. hashBytes and thisProgramKey give the values by which a record is compared with
 * the present files and program.
 */
#include "platform/content/CheckedContent.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "platform/services/RegularFile.h"
#include "platform/services/Version.h"

namespace nb {

namespace {
// Plain lines, read fast at every start-up:
//   numberball content record 1
//   program <key>
//   content <folder>
//   file <hash as hex> <content-relative path>
//   template <content-relative path>\t<root object's name>
//   measure <decimal number> <content-relative path>
//   end
constexpr std::string_view kHeader = "numberball content record 1";
constexpr size_t kMaxRecordBytes = 4u << 20;
constexpr size_t kMaxRecordFiles = 20000;  // the shipped game reads a few hundred

// Takes the prefix off only when it matches; otherwise the line is untouched, which lets load try
// one prefix after another on it.
bool cut(std::string_view& line, std::string_view prefix) {
    if (line.substr(0, prefix.size()) != prefix) return false;
    line.remove_prefix(prefix.size());
    return true;
}

// A path the game itself would have written: relative to the content folder and inside it. Anything else
// (absolute, "..", empty parts, a NUL) comes from a forged or damaged record, which is not used: its files
// are never opened.
bool insideContent(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\0') != std::string_view::npos ||
        path.find('\\') != std::string_view::npos)
        return false;
    // The bound is <= so that a trailing slash is caught: for "a/" the second round starts at 2,
    // the size, and finds an empty part. For "a/b" the last round leaves start at 4, past the size
    // of 3, and the loop ends.
    for (size_t start = 0; start <= path.size();) {
        const size_t slash = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = slash + 1;
    }
    return true;
}

// Accepts 1 to 16 lower-case digits, as many as 64 bits hold, so the shift cannot push a digit
// out; "1f" gives 1 * 16 + 15 = 31. On failure out is left alone.
bool parseHex(std::string_view s, uint64_t& out) {
    if (s.empty() || s.size() > 16) return false;
    uint64_t v = 0;
    for (char c : s) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else return false;
        v = v << 4 | uint64_t(d);
    }
    out = v;
    return true;
}
}  // namespace

CheckedContent::CheckedContent(std::filesystem::path file, std::string programKey, std::string contentRoot)
    : file_(std::move(file)), programKey_(std::move(programKey)), contentRoot_(std::move(contentRoot)) {}

// The length goes into the starting value because the tail is padded with zeros: without it "a"
// and "a" followed by a zero byte would hash alike. Words are read in the machine's byte order, so
// hashes compare only between machines of the same order.
uint64_t CheckedContent::hashBytes(std::string_view bytes) {
    // Eight bytes at a time with a strong final mix: files change rarely, but they are hashed at every
    // start-up.
    uint64_t h = 0x9e3779b97f4a7c15ull ^ bytes.size();
    size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        uint64_t w;
        std::memcpy(&w, bytes.data() + i, 8);
        h = (h ^ w) * 0xff51afd7ed558ccdull;
        h ^= h >> 32;
    }
    uint64_t tail = 0;
    if (i < bytes.size()) std::memcpy(&tail, bytes.data() + i, bytes.size() - i);
    h = (h ^ tail) * 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 29;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 32;
    return h == kMissing ? 1 : h;
}

// A step that fails returns the version alone, which is then all that tells programs apart. A
// rebuild at the same path normally changes the size or the time, and with it the key.
std::string CheckedContent::thisProgramKey() {
    std::string key(appVersion());
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return key;
    const auto size = std::filesystem::file_size(exe, ec);
    if (ec) return key;
    const auto time = std::filesystem::last_write_time(exe, ec);
    if (ec) return key;
    return key + " " + exe.string() + " " + std::to_string(size) + " " +
           std::to_string(static_cast<long long>(time.time_since_epoch().count()));
}

void CheckedContent::load() {
    files_.clear();
    templates_.clear();
    const FileRead read = readRegularFile(file_, kMaxRecordBytes);
    if (!read) return;
    // Filled first and moved over at the end, so that each early return below drops what was read
    // so far.
    std::map<std::string, uint64_t, std::less<>> files;
    std::map<std::string, std::string, std::less<>> templates;
    Measures measures;
    std::string_view text = read.text;
    int lineNo = 0;
    bool ended = false;
    while (!text.empty() && !ended) {
        const size_t nl = text.find('\n');
        if (nl == std::string_view::npos) return;  // cut short
        std::string_view line = text.substr(0, nl);
        text.remove_prefix(nl + 1);
        switch (lineNo++) {
            case 0:
                if (line != kHeader) return;
                continue;
            case 1:
                if (!cut(line, "program ") || line != programKey_) return;
                continue;
            case 2:
                if (!cut(line, "content ") || line != contentRoot_) return;
                continue;
            default:
                break;
        }
        if (cut(line, "file ")) {
            const size_t sp = line.find(' ');
            uint64_t h = 0;
            if (sp == std::string_view::npos || !parseHex(line.substr(0, sp), h) || sp + 1 >= line.size()) return;
            if (!insideContent(line.substr(sp + 1)) || files.size() >= kMaxRecordFiles) return;
            files.emplace(std::string(line.substr(sp + 1)), h);
        } else if (cut(line, "template ")) {
            const size_t tab = line.find('\t');
            if (tab == std::string_view::npos || tab == 0) return;
            templates.emplace(std::string(line.substr(0, tab)), std::string(line.substr(tab + 1)));
        } else if (cut(line, "measure ")) {
            const size_t sp = line.find(' ');
            // At most 18 digits, so the largest value, 10^18 - 1, fits an int64_t and the sum
            // below cannot overflow.
            if (sp == std::string_view::npos || sp == 0 || sp > 18 || sp + 1 >= line.size()) return;
            int64_t v = 0;
            for (char c : line.substr(0, sp)) {
                if (c < '0' || c > '9') return;
                v = v * 10 + (c - '0');
            }
            measures.emplace(std::string(line.substr(sp + 1)), v);
        } else if (line == "end") {
            ended = true;
        } else {
            return;
        }
    }
    // The end line has to be there and be the last, and at least one file has to be named, since
    // empty() looks at the files alone.
    if (!ended || !text.empty() || files.empty()) return;
    files_ = std::move(files);
    templates_ = std::move(templates);
    measures_ = std::move(measures);
}

int64_t CheckedContent::measure(std::string_view assetPath) const {
    const auto it = measures_.find(assetPath);
    return it == measures_.end() ? -1 : it->second;
}

const std::string* CheckedContent::templateName(std::string_view path) const {
    const auto it = templates_.find(path);
    return it == templates_.end() ? nullptr : &it->second;
}

void CheckedContent::set(Files files, Templates templates, Measures measures) {
    files_ = std::move(files);
    templates_ = std::move(templates);
    measures_ = std::move(measures);
}

bool CheckedContent::save(std::string* error) const {
    // A file cannot just be left out as templates and measures are below: its changes would then
    // go unnoticed. So one unwritable path refuses the whole record before anything is written.
    for (const auto& [path, hash] : files_)
        if (path.find('\n') != std::string::npos) {
            if (error) *error = "a content path holds a line break";
            return false;
        }
    std::string out;
    out.reserve(64 * (files_.size() + templates_.size()) + 256);
    out.append(kHeader).append("\nprogram ").append(programKey_).append("\ncontent ").append(contentRoot_).append("\n");
    char hex[17];
    for (const auto& [path, hash] : files_) {
        std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(hash));
        out.append("file ").append(hex).append(" ").append(path).append("\n");
    }
    // Leaving out an entry that would break the line format costs only time: that template is then
    // loaded in full.
    for (const auto& [path, name] : templates_) {
        if (path.find_first_of("\t\n") != std::string::npos || name.find('\n') != std::string::npos) continue;
        out.append("template ").append(path).append("\t").append(name).append("\n");
    }
    // Negative values are skipped because load takes digits only; an asset without a line reads as
    // -1.
    for (const auto& [path, value] : measures_) {
        if (path.find('\n') != std::string::npos || value < 0) continue;
        out.append("measure ").append(std::to_string(value)).append(" ").append(path).append("\n");
    }
    out.append("end\n");

    std::error_code ec;
    std::filesystem::create_directories(file_.parent_path(), ec);
    // Through the settings store's safe write: a link planted at the temporary name is not followed, and
    // a reader (or a start-up after a kill) sees the old record or the new one whole.
    if (std::string err = replaceFileDurably(file_, out); !err.empty()) {
        if (error) *error = std::move(err);
        return false;
    }
    return true;
}

}  // namespace nb
