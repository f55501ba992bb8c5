#pragma once
// Reading a whole file that someone else may have put there: only a regular file is opened (a FIFO
// or a device would block or never end), and a file larger than the caller's limit is refused before
// it is read, so a hostile or damaged file costs neither a hang nor the memory of the machine.

#include <cstddef>
#include <filesystem>
#include <string>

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

}  // namespace nb
