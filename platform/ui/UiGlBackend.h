#pragma once
// The UI's GL drawing: one shader for images and distance-field text, a vertex buffer per canvas (and
// one for the world-space texts), a shared quad index buffer, textures made on demand for sprites and
// font atlases. Works on desktop GL 3.3 core and GLES 3.0 / WebGL 2.

#include <cstddef>
#include <vector>

#include "platform/math/Math.h"
#include "platform/ui/UiMesh.h"

namespace nb {

class UiGlBackend {
public:
    struct Mesh {
        unsigned vao = 0, vbo = 0;
        size_t capacity = 0;  // bytes
        size_t quads = 0;
    };

    // Needs a current context; throws std::runtime_error if the shader cannot be built.
    UiGlBackend();
    ~UiGlBackend();
    UiGlBackend(const UiGlBackend&) = delete;
    UiGlBackend& operator=(const UiGlBackend&) = delete;

    bool isGles() const { return gles_; }

    void upload(Mesh& m, const std::vector<UiVertex>& vertices);
    void destroy(Mesh& m);

    // Sets up blending for the UI and remembers the state it changes; end() puts it back.
    void begin(int viewportWidth, int viewportHeight);
    // Returns the number of draw calls.
    int draw(const Mesh& m, const std::vector<UiBatch>& batches, const Mat4& mvp, bool depthTest);
    void end();

private:
    unsigned spriteTexture(const Sprite* s);
    unsigned fontTexture(Font* f);
    void ensureIndices(size_t quads);

    bool gles_ = false;
    uint64_t generation_ = 0;
    unsigned program_ = 0, ibo_ = 0, whiteTexture_ = 0;
    int mvpLoc_ = -1, edgeLoc_ = -1;
    size_t indexQuads_ = 0;
    // The GL state begin() changes, put back by end()
    bool savedBlend_ = false, savedDepthTest_ = false, savedCullFace_ = false, savedScissorTest_ = false;
    unsigned char savedDepthMask_ = 1;
    int savedProgram_ = 0, savedVertexArray_ = 0, savedActiveTexture_ = 0;
    int savedViewport_[4] = {0, 0, 0, 0};
};

}  // namespace nb
