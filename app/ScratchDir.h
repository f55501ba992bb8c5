#pragma once
#include <filesystem>
#include <string>

namespace nb {

// A private folder in the temporary directory for one process's scratch data (the auto-player's replay
// data folders). Its name is unique and unguessable (mkdtemp), it is readable by its owner only, and it
// is removed when this object goes. Folders left behind by a process that was killed are removed the next
// time one is made: the name carries the owner's process id, so a folder of a live process is left alone.
class ScratchDir {
public:
    explicit ScratchDir(std::string prefix = "numberball-autoplay");
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Empties the folder, keeping it.
    void clear() const;

    // Removes "<prefix>-<pid>-*" folders in `parent` whose process is gone. Returns how many.
    static int removeStale(const std::filesystem::path& parent, const std::string& prefix);

private:
    std::filesystem::path path_;
};

}  // namespace nb
