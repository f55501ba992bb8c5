#pragma once
#include <cstdint>

namespace nb {

// What a drawing backend keeps for an asset (buffers, a texture). The asset owns it; the backend that
// made it tags it with its id, so a later backend (a new window and context) makes its own.
struct GpuResource {
    virtual ~GpuResource() = default;
    uint32_t backendId = 0;
    uint64_t version = 0;  // the asset version uploaded
};

}  // namespace nb
