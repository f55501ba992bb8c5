/*
 * Makes, empties and removes a temporary folder, and sweeps up those of dead processes. The
 * constructor writes the process id into the name, and removeStale reads it back, so the two must
 * agree on the form.
 */
#include "app/ScratchDir.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <signal.h>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace nb {

namespace fs = std::filesystem;

ScratchDir::ScratchDir(std::string prefix) {
    const fs::path parent = fs::temp_directory_path();
    static std::once_flag cleaned;
    std::call_once(cleaned, [&] { removeStale(parent, prefix); });
    std::string name = (parent / (prefix + "-" + std::to_string(::getpid()) + "-XXXXXX")).string();
    // mkdtemp overwrites the X's in place, so it needs a writable buffer ending in a null.
    std::vector<char> buf(name.begin(), name.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data()))
        throw std::runtime_error("cannot create a scratch folder in " + parent.string() + ": " + std::strerror(errno));
    path_ = buf.data();
}

ScratchDir::~ScratchDir() {
    // With an error code nothing throws from the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

void ScratchDir::clear() const {
    std::error_code ec;
    for (fs::directory_iterator it(path_, ec), end; !ec && it != end; it.increment(ec)) fs::remove_all(it->path(), ec);
}

int ScratchDir::removeStale(const fs::path& parent, const std::string& prefix) {
    int removed = 0;
    const std::string start = prefix + "-";
    std::error_code ec;
    for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(start)) continue;
        char* rest = nullptr;
        // "numberball-sheet-4711-ab" with prefix "numberball-sheet" gives 4711 and stops at "-ab".
        // With prefix "numberball" no digits follow, so the result is 0 and the folder is skipped.
        const long pid = std::strtol(name.c_str() + start.size(), &rest, 10);
        if (pid <= 0 || !rest || *rest != '-') continue;
        // Only our own folders: a folder (or a link) someone else put there is not ours to remove.
        std::error_code sec;
        if (!fs::is_directory(fs::symlink_status(it->path(), sec))) continue;
        // Signal 0 only tests for the process. Just ESRCH means it is gone; a refusal means it
        // exists.
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;  // still running
        std::error_code rec;
        fs::remove_all(it->path(), rec);
        if (!rec) ++removed;
    }
    return removed;
}

}  // namespace nb
