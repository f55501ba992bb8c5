// What the engine layer calls on Linux that a wasm module has no use for.
#include <link.h>

// A wasm module has no shared libraries: nothing to list (the window pins the loaded GL driver this way).
extern "C" int dl_iterate_phdr(int (*)(struct dl_phdr_info*, size_t, void*), void*) { return 0; }
