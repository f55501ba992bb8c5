/*
 * Reports file changes under a folder through inotify, with stubs where that is absent. A
 * successful start() opens a non-blocking descriptor and has watchTree() register the root and its
 * subfolders, filling dirs_ with pairs of watch descriptor and relative folder. changes() drains
 * the queued events and uses dirs_ to turn each event's descriptor and bare name back into a path.
 */
#include "platform/services/FileWatch.h"

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#define NB_HAS_INOTIFY 1
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/inotify.h>
#include <unistd.h>
#endif

namespace nb {

#ifdef NB_HAS_INOTIFY

namespace {
constexpr uint32_t kFileEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE;
}

FileWatch::~FileWatch() {
    if (fd_ >= 0) ::close(fd_);
}

bool FileWatch::available() { return true; }

bool FileWatch::start(const std::string& root, std::string* error) {
    // A second start() replaces the first: closing the descriptor drops its watches, and dirs_
    // must go too, since its numbers belong to that descriptor.
    if (fd_ >= 0) ::close(fd_);
    dirs_.clear();
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) {
        if (error) *error = std::string("inotify: ") + std::strerror(errno);
        return false;
    }
    root_ = root;
    std::error_code ec;
    if (!std::filesystem::is_directory(root, ec)) {
        if (error) *error = "not a folder: " + root;
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    watchTree(root, "");
    // Empty only when the root itself was refused, because watchTree() skips folders it cannot
    // watch further down.
    if (dirs_.empty()) {
        if (error) *error = std::string("cannot watch ") + root + ": " + std::strerror(errno);
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    return true;
}

void FileWatch::watchTree(const std::string& dir, const std::string& relative) {
    const int wd = ::inotify_add_watch(fd_, dir.c_str(), kFileEvents | IN_ONLYDIR);
    if (wd < 0) return;
    dirs_.emplace_back(wd, relative);
    std::error_code ec;
    // Symbolic links are not followed: a link out of the folder would watch what the game never reads.
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_directory(ec) && !it->is_symlink(ec))
            watchTree(it->path().string(), relative + it->path().filename().string() + "/");
    }
}

bool FileWatch::changes(std::vector<std::string>& out) {
    if (fd_ < 0) return false;
    bool any = false;
    alignas(inotify_event) char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n <= 0) break;  // EAGAIN: nothing more for now
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            // len counts the name's padding bytes, so this lands exactly on the next event.
            at += ssize_t(sizeof(inotify_event) + e->len);
            if (e->mask & IN_Q_OVERFLOW) {
                out.emplace_back();  // too many at once: something changed, not known what
                any = true;
                continue;
            }
            // Events about the watched folder itself carry no name.
            if (e->len == 0) continue;
            std::string folder;
            // No break: a folder moved within the root keeps its descriptor and gains a second
            // entry, and the later one holds its current path.
            for (const auto& [wd, rel] : dirs_)
                if (wd == e->wd) folder = rel;
            // For example "ui/" and "a.png" give "ui/a.png"; in the root, folder is empty.
            std::string path = folder + e->name;
            if ((e->mask & IN_ISDIR) && (e->mask & (IN_CREATE | IN_MOVED_TO)))
                watchTree(root_ + "/" + path, path + "/");
            out.push_back(std::move(path));
            any = true;
        }
    }
    return any;
}

#else

// Without inotify fd_ stays -1, so watching() is false as well.
FileWatch::~FileWatch() = default;
bool FileWatch::available() { return false; }
bool FileWatch::start(const std::string&, std::string* error) {
    if (error) *error = "watching files is not available on this platform";
    return false;
}
void FileWatch::watchTree(const std::string&, const std::string&) {}
bool FileWatch::changes(std::vector<std::string>&) { return false; }

#endif

}  // namespace nb
