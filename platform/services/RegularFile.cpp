#include "platform/services/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nb {
namespace {

std::string kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "it is a directory, not a file";
    if (S_ISFIFO(mode)) return "it is a FIFO, not a file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a file";
    if (S_ISSOCK(mode)) return "it is a socket, not a file";
    return "it is not a regular file";
}

FileRead failed(FileRead::Status status, std::string error) {
    FileRead r;
    r.status = status;
    r.error = std::move(error);
    return r;
}

}  // namespace

FileRead readRegularFile(const std::filesystem::path& path, std::size_t maxBytes) {
    // Non-blocking, so that opening a FIFO returns at once; fstat then tells what was opened.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int err = errno;
        // A file where a directory of the path should be means the path cannot exist either.
        if (err == ENOENT || err == ENOTDIR) return failed(FileRead::Status::Missing, "it does not exist");
        return failed(FileRead::Status::Failed, std::strerror(err));
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return failed(FileRead::Status::Failed, std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return failed(FileRead::Status::NotRegular, kindOf(st.st_mode));
    if (static_cast<unsigned long long>(st.st_size) > maxBytes)
        return failed(FileRead::Status::TooLarge, "it is " + std::to_string(st.st_size) + " bytes, more than the " +
                                                      std::to_string(maxBytes) + " allowed");
    FileRead r;
    r.text.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    for (;;) {
        // Read past the size fstat gave: a file still growing must not slip past the limit.
        if (done == r.text.size()) {
            if (done >= maxBytes + 1) break;
            r.text.resize(std::min(maxBytes + 1, done + 4096));
        }
        const ssize_t n = ::read(fd, r.text.data() + done, r.text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return failed(FileRead::Status::Failed, std::strerror(errno));
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    if (done > maxBytes)
        return failed(FileRead::Status::TooLarge,
                      "it is larger than the " + std::to_string(maxBytes) + " bytes allowed");
    r.text.resize(done);
    r.status = FileRead::Status::Ok;
    return r;
}

}  // namespace nb
