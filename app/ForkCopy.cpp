/*
 * Forks the single-threaded game: the entries of /proc/self/task are counted first, then the child
 * ties its life to the parent and points its standard streams at /dev/null before it returns to
 * the caller.
 */
#include "app/ForkCopy.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/prctl.h>
#endif

namespace nb {

int threadCount() {
    DIR* dir = ::opendir("/proc/self/task");
    if (!dir) return -1;
    int n = 0;
    while (const dirent* e = ::readdir(dir))
        if (e->d_name[0] != '.') ++n;
    ::closedir(dir);
    return n;
}

pid_t forkCopy(std::string* why) {
    if (const int threads = threadCount(); threads > 1) {
        if (why)
            *why = std::to_string(threads) +
                   " threads are running; a copy of the game would inherit the locks they hold, so none is made";
        return -1;
    }
    // Taken before the fork, so the child can tell its real parent from whichever process adopts
    // it.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        if (why) *why = std::string("fork: ") + std::strerror(errno);
        return -1;
    }
    if (pid > 0) return pid;
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(0);  // the parent ended before the line above
#else
    (void)parent;
#endif
    if (const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC); null >= 0) {
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        // If a standard stream was closed beforehand, open may return 0, 1 or 2, and that
        // descriptor must stay open as the stream.
        if (null > 2) ::close(null);
    }
    return 0;
}

}  // namespace nb
