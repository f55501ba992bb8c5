#pragma once
// The auto-player copies the running game with fork(): a copy starts from exactly the state it is copied
// from. A copy has only the thread that forked, so any lock another thread held at that moment stays
// held in it for good, and it shares every open file with the game. So a copy is only made of a process
// that runs one thread, and it is cut off from the game: its standard streams go to /dev/null, it dies
// with the process that made it, and it opens none of the player's files (AppOptions::autoPlayerCopy).
#include <string>
#include <sys/types.h>

namespace nb {

// Threads of this process, or -1 where that cannot be read.
int threadCount();

// fork(), refused (returning -1 with the reason in `why`) while another thread runs. In the child (0
// returned) stdin, stdout and stderr are /dev/null and the child is killed when its parent ends.
pid_t forkCopy(std::string* why);

}  // namespace nb
