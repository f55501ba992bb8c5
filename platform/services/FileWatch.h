#pragma once
#include <string>
#include <vector>

namespace nb {

// Tells which files under a folder changed, from the system's file notification (inotify on Linux): a
// read that does not block, and costs a system call, when asked. Elsewhere (the web build included) it is
// unavailable and says so. Folders made under the root after start are watched too.
class FileWatch {
public:
    FileWatch() = default;
    ~FileWatch();
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

    static bool available();
    // Watches the folder and every folder under it. False with the reason when it cannot.
    bool start(const std::string& root, std::string* error);
    bool watching() const { return fd_ >= 0; }
    // Appends the root-relative paths ('/'-separated) of files written, made, moved or removed since the
    // last call; false when nothing changed. Nothing is allocated when nothing changed.
    bool changes(std::vector<std::string>& out);

private:
    void watchTree(const std::string& dir, const std::string& relative);
    int fd_ = -1;
    std::string root_;
    std::vector<std::pair<int, std::string>> dirs_;  // watch descriptor -> folder relative to the root
};

}  // namespace nb
