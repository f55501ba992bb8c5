// A counting global operator new for measuring heap allocations per frame, with an optional record of
// where they come from. An executable that links CountingNew.cpp (CMake: nb_count_allocations) has its
// global operator new and delete replaced by counting ones; this header reads the counts.
//
// Only the calling thread's allocations are counted (see t_count).
//
// Finding the call sites: set NB_ALLOC_SITES=1 in the environment. Then every allocation made inside a
// frame that is kept (see FrameAllocations) has its call stack remembered, and printSites() prints each
// distinct stack once, with how often it allocated and the first frame it did (file and line when the
// build has debug info and the toolchain's libbacktrace is linked, else symbols and addresses for
// addr2line).
#pragma once
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <new>
#include <string>
#include <utility>
#include <vector>
// The toolchain's libbacktrace: its header sits in the compiler's own folder (not every tool sees it).
#if defined(NB_HAVE_LIBBACKTRACE) && __has_include(<backtrace.h>)
#include <backtrace.h>
#define NB_ALLOC_BACKTRACE 1
#else
#define NB_ALLOC_BACKTRACE 0
#endif

namespace nb::alloc {

// Counted per thread: a frame's allocations are those of the thread that runs it, not those of a
// service's writer thread (the analytics log) that happens to run at the same time.
inline thread_local uint64_t t_count = 0;
inline thread_local bool t_runsFrames = false;  // set by beginFrame: sites are recorded on this thread

struct Site {
    static constexpr int kDepth = 28;
    std::array<void*, kDepth> pcs{};
    int depth = 0;
    uint64_t count = 0;
    int64_t firstFrame = -1;
    size_t firstSize = 0;
};

// Fixed storage: recording must not allocate itself (and operator new may run on any thread).
struct SiteTable {
    static constexpr int kSites = 2048;
    std::array<Site, kSites> sites;
    int used = 0;
    uint64_t dropped = 0;
    void add(const Site& s, uint64_t n, int64_t frame) {
        for (int i = 0; i < used; ++i)
            if (sites[i].depth == s.depth &&
                std::memcmp(sites[i].pcs.data(), s.pcs.data(), sizeof(void*) * s.depth) == 0) {
                sites[i].count += n;
                return;
            }
        if (used == kSites) {
            dropped += n;
            return;
        }
        sites[used] = s;
        sites[used].count = n;
        sites[used].firstFrame = frame;
        ++used;
    }
};

inline bool g_tracing = false;  // NB_ALLOC_SITES, read once
inline bool g_inFrame = false;  // between beginFrame and endFrame
inline std::atomic_flag g_lock = ATOMIC_FLAG_INIT;
inline thread_local bool t_inside = false;
inline SiteTable g_frameSites;  // this frame's, kept or dropped at its end
inline SiteTable g_keptSites;

inline bool tracing() { return g_tracing; }

// Allocations made so far by the calling thread.
inline uint64_t count() { return t_count; }

inline void startTracingFromEnvironment() {
    const char* v = std::getenv("NB_ALLOC_SITES");
    g_tracing = v && *v && std::strcmp(v, "0") != 0;
    if (g_tracing) {
        void* warm[2];
        backtrace(warm, 2);  // the first call loads the unwinder; not inside a frame
    }
}

inline void recordSite(size_t size) {
    if (t_inside || !t_runsFrames) return;
    t_inside = true;
    Site s;
    s.depth = backtrace(s.pcs.data(), Site::kDepth);
    s.firstSize = size;
    while (g_lock.test_and_set(std::memory_order_acquire)) {}
    if (g_inFrame) g_frameSites.add(s, 1, -1);
    g_lock.clear(std::memory_order_release);
    t_inside = false;
}

// Brackets one frame: only the allocations of frames that end with keep=true are remembered.
inline void beginFrame() {
    if (!g_tracing) return;
    t_runsFrames = true;
    g_frameSites.used = 0;
    g_inFrame = true;
}
inline void endFrame(bool keep, int64_t frame) {
    if (!g_tracing) return;
    while (g_lock.test_and_set(std::memory_order_acquire)) {}
    g_inFrame = false;
    g_lock.clear(std::memory_order_release);
    if (!keep) return;
    for (int i = 0; i < g_frameSites.used; ++i)
        g_keptSites.add(g_frameSites.sites[i], g_frameSites.sites[i].count, frame);
}

// One line per code location: function and file:line where the debug info has them, else the module
// and the symbol the dynamic linker knows (a driver's frames, say).
struct Where {
    char text[320];    // the innermost frame at this address (inlined calls included)
    char caller[320];  // the innermost of them in this source tree (bench/ excluded), if any
};
inline void describeInto(char* out, size_t size, const char* function, const char* file, int line) {
    int status = 0;
    char* plain = function ? abi::__cxa_demangle(function, nullptr, nullptr, &status) : nullptr;
    std::snprintf(out, size, "%.200s  %s:%d", plain ? plain : function ? function : "?", file ? file : "?", line);
    std::free(plain);
}
#if NB_ALLOC_BACKTRACE
// Called for every inlined frame at an address, innermost first.
inline int takeFrame(void* out, uintptr_t, const char* file, int line, const char* function) {
    auto* w = static_cast<Where*>(out);
    if (!function && !file) return 0;
    if (!w->text[0]) describeInto(w->text, sizeof w->text, function, file, line);
    const char* root = NB_ALLOC_SOURCE_DIR;
    const size_t n = std::strlen(root);
    if (!w->caller[0] && file && std::strncmp(file, root, n) == 0 && std::strncmp(file + n, "/bench/", 7) != 0)
        describeInto(w->caller, sizeof w->caller, function, file, line);
    return 0;
}
inline void ignoreError(void*, const char*, int) {}
#endif

inline Where describe(void* pc, void* state) {
    Where w;
    w.text[0] = w.caller[0] = 0;
#if NB_ALLOC_BACKTRACE
    // A return address points after the call; one byte back is inside it.
    backtrace_pcinfo(static_cast<backtrace_state*>(state), uintptr_t(pc) - 1, takeFrame, ignoreError, &w);
#else
    (void)state;
#endif
    if (!w.text[0]) {
        Dl_info info{};
        if (dladdr(pc, &info) && info.dli_fname) {
            int status = 0;
            char* plain = info.dli_sname ? abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status) : nullptr;
            std::snprintf(w.text, sizeof w.text, "%s+0x%zx  %.200s", info.dli_fname,
                          size_t(uintptr_t(pc) - uintptr_t(info.dli_fbase)),
                          plain            ? plain
                          : info.dli_sname ? info.dli_sname
                                           : "");
            std::free(plain);
        } else {
            std::snprintf(w.text, sizeof w.text, "%p", pc);
        }
    }
    return w;
}

// First a summary by the innermost frame in this source tree (where the game or engine asked), then
// every distinct call stack, most frequent first. Prints nothing when NB_ALLOC_SITES is not set.
inline void printSites(FILE* out, const char* title) {
    if (!g_tracing) return;
    SiteTable& t = g_keptSites;
    void* state = nullptr;
#if NB_ALLOC_BACKTRACE
    state = backtrace_create_state(nullptr, 0, ignoreError, nullptr);
#endif
    // Frame 0 is recordSite, 1 is operator new.
    constexpr int kFirst = 2;
    std::vector<std::pair<std::string, uint64_t>> byCaller;
    uint64_t total = 0;
    for (int i = 0; i < t.used; ++i) {
        const Site& s = t.sites[i];
        total += s.count;
        std::string caller = "(no frame in the source tree)";
        for (int d = kFirst; d < s.depth; ++d)
            if (Where w = describe(s.pcs[d], state); w.caller[0]) {
                caller = w.caller;
                break;
            }
        auto it = std::find_if(byCaller.begin(), byCaller.end(), [&](auto& e) { return e.first == caller; });
        if (it == byCaller.end()) byCaller.emplace_back(caller, s.count);
        else it->second += s.count;
    }
    std::sort(byCaller.begin(), byCaller.end(), [](auto& a, auto& b) { return a.second > b.second; });
    std::fprintf(out, "== heap allocations in kept frames, %s: %llu in %d call stacks ==\n", title,
                 (unsigned long long)total, t.used);
    for (auto& [caller, n] : byCaller) std::fprintf(out, "  %6llu  %s\n", (unsigned long long)n, caller.c_str());
    std::array<int, SiteTable::kSites> order{};
    for (int i = 0; i < t.used; ++i) order[i] = i;
    std::sort(order.begin(), order.begin() + t.used, [&](int a, int b) { return t.sites[a].count > t.sites[b].count; });
    for (int k = 0; k < t.used; ++k) {
        const Site& s = t.sites[order[k]];
        std::fprintf(out, "  -- %llu allocations, first in frame %lld (%zu bytes):\n", (unsigned long long)s.count,
                     (long long)s.firstFrame, s.firstSize);
        for (int d = kFirst; d < s.depth; ++d) std::fprintf(out, "      %s\n", describe(s.pcs[d], state).text);
    }
    if (t.dropped)
        std::fprintf(out, "  (%llu more allocations in stacks beyond the table)\n", (unsigned long long)t.dropped);
    t.used = 0;
    t.dropped = 0;
}

}  // namespace nb::alloc
