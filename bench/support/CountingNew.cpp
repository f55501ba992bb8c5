// The replaced global operator new and delete (see CountingNew.h).
#include "bench/support/CountingNew.h"

#include <cstdlib>
#include <new>

// GCC sees malloc behind this operator new and would warn at every delete of the file's own code.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
    ++nb::alloc::t_count;
    if (nb::alloc::g_tracing) nb::alloc::recordSite(n);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, std::align_val_t a) {
    ++nb::alloc::t_count;
    if (nb::alloc::g_tracing) nb::alloc::recordSite(n);
    const size_t align = size_t(a) < sizeof(void*) ? sizeof(void*) : size_t(a);
    if (void* p = std::aligned_alloc(align, (n + align - 1) / align * align)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
