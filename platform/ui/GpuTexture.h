#pragma once
// A GL texture made by the UI's GL backend for an asset (a sprite or a font atlas). It remembers the
// context it was made in; the backend deletes the textures it made when it goes, and an asset that
// outlives it (a test's context, or one lost on a phone's pause) just forgets the id and gets a new
// texture in the next context. No GL types here, so asset headers stay free of GL.

#include <cstdint>

namespace nb::uigl {

struct GpuTexture {
    unsigned id = 0;
    uint64_t context = 0;  // the backend generation that made it; 0 = none
    uint32_t version = 0;  // the asset's pixel version it holds
};

// Deletes the texture if it belongs to the live context; forgets it otherwise.
void releaseTexture(GpuTexture& t);

}  // namespace nb::uigl
