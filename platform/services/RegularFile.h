#pragma once
// Reading a whole file that someone else may have put there: only a regular file is opened (a FIFO
// or a device would block or never end), and a file larger than the caller's limit is refused before
// it is read, so a hostile or damaged file costs neither a hang nor the memory of the machine.
//
// Writing a file the game keeps (settings, caches, records, outputs): the bytes go to a temporary file
// created exclusively and never through a link (a leftover or a planted symlink at its name is removed,
// not written through), forced to the disk, then renamed over the file, so a reader sees the old file
// or the new one whole, whenever the writer is stopped.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace nb {

struct FileRead {
    enum class Status {
        Ok,
        Missing,     // nothing at the path
        NotRegular,  // a directory, FIFO, device or socket
        TooLarge,    // larger than the limit; nothing was read
        Failed       // permission or I/O error
    };
    Status status = Status::Missing;
    std::string text;   // the bytes, when Ok
    std::string error;  // why not, for a message: "it is a directory", "Permission denied", ...
    explicit operator bool() const { return status == Status::Ok; }
};

FileRead readRegularFile(const std::filesystem::path& path, std::size_t maxBytes);

// Creates `path` with `bytes` and syncs it: O_CREAT | O_EXCL | O_NOFOLLOW, after removing whatever was
// at that name. Empty on success, else what failed with the system's reason ("cannot write x: No space
// left on device"); a file left half-written is removed.
std::string writeNewFileDurably(const std::filesystem::path& path, std::string_view bytes);

// Replaces `path` whole: the bytes are written to `temp` as above, renamed over `path`, and the folder
// is synced. Empty on success, else what failed (the old file is then as it was).
std::string replaceFileDurably(const std::filesystem::path& path, std::string_view bytes,
                               const std::filesystem::path& temp);
// The same, with the temporary file beside it named <file>.tmp.
std::string replaceFileDurably(const std::filesystem::path& path, std::string_view bytes);

// Makes the renames in a folder durable. False where the file system refuses (which only weakens
// durability after a power cut).
bool syncDirectory(const std::filesystem::path& dir);

}  // namespace nb
