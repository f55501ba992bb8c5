/*
 * Reads whole files under a size limit and writes files so that their bytes reach the disk. The
 * reader opens first and judges the open descriptor, so the checks and the bytes concern the same
 * file even if the path changes meanwhile. Replacing a file chains the other functions in a fixed
 * order: write and sync a temporary file, rename it over the target, sync the folder. Read
 * failures come back as a status with text; write failures come back as a non-empty string.
 */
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

// Leaves the text empty, so a failed read never hands out partial bytes.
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
    // Closes the descriptor on every return below, including when a string allocation throws.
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
    // The reported size is only a first guess. With size 0 the loop grows the buffer before
    // reading, since a zero-length read would look like the end of the file.
    r.text.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    for (;;) {
        // Read past the size fstat gave: a file still growing must not slip past the limit.
        if (done == r.text.size()) {
            // The buffer may hold one byte over the limit, which is how growth is noticed. With
            // maxBytes 10 and a 10-byte file, it grows to 11: a read of 0 then means the file
            // fits, while one more byte makes done 11 and the result TooLarge.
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
    // Cuts off the unused tail, also when the file shrank after fstat.
    r.text.resize(done);
    r.status = FileRead::Status::Ok;
    return r;
}

namespace {
std::string errnoText(const char* what, const std::filesystem::path& path, int err) {
    return std::string(what) + " " + path.string() + ": " + std::strerror(err);
}
}  // namespace

std::string writeNewFileDurably(const std::filesystem::path& path, std::string_view bytes) {
    constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::open(path.c_str(), kFlags, 0644);
    if (fd < 0 && errno == EEXIST) {
        // A leftover of a stopped write, or something planted: removed, never written through. A
        // directory in its place is not removed: that is the player's, and the write fails.
        if (::unlink(path.c_str()) != 0) return errnoText("cannot remove the old", path, errno);
        // Still exclusive: if the name is taken again in between, this fails rather than opening
        // that file.
        fd = ::open(path.c_str(), kFlags, 0644);
    }
    if (fd < 0) return errnoText("cannot create", path, errno);
    // Saves errno first, because close and unlink may overwrite the reason being reported.
    auto failWith = [&](const char* what) {
        const int err = errno;
        ::close(fd);
        ::unlink(path.c_str());
        return errnoText(what, path, err);
    };
    std::size_t done = 0;
    // A write may take only part of the bytes, so each pass continues from done. Empty input skips
    // the loop and leaves an empty file.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return failWith("cannot write");
        }
        if (n == 0) {
            // A write of 0 sets no errno, so one is supplied for the message; retrying could loop
            // forever.
            errno = EIO;
            return failWith("cannot write");
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) return failWith("cannot sync");
    // failWith is not used here because it would close the descriptor a second time.
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(path.c_str());
        return errnoText("cannot close", path, err);
    }
    return {};
}

bool syncDirectory(const std::filesystem::path& dir) {
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

std::string replaceFileDurably(const std::filesystem::path& path, std::string_view bytes,
                               const std::filesystem::path& temp) {
    // The sync inside must come before the rename, or a power cut could leave the new name on
    // incomplete data.
    if (std::string err = writeNewFileDurably(temp, bytes); !err.empty()) return err;
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int err = errno;  // before unlink can change it
        ::unlink(temp.c_str());
        return errnoText("cannot replace", path, err);
    }
    // The result is ignored because the new file is already in place.
    syncDirectory(path.has_parent_path() ? path.parent_path() : std::filesystem::path("."));
    return {};
}

std::string replaceFileDurably(const std::filesystem::path& path, std::string_view bytes) {
    std::filesystem::path temp = path;
    // Appends to the whole name, so save/a.json gives save/a.json.tmp, in the same folder; rename
    // cannot cross file systems.
    temp += ".tmp";
    return replaceFileDurably(path, bytes, temp);
}

}  // namespace nb
