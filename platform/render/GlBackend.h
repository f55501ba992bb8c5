#pragma once
// The OpenGL (3.3 core / ES 3.0 / WebGL 2 subset) side of the renderer. Internal to platform/render.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/render/Renderer.h"

namespace nb {

class GlBackend {
public:
    // Needs a current context; throws std::runtime_error if it is too old or a shader fails.
    GlBackend();
    ~GlBackend();
    GlBackend(const GlBackend&) = delete;
    GlBackend& operator=(const GlBackend&) = delete;

    bool gles() const { return gles_; }
    // Draws the frame; returns the vertices handed to the mesh draws (indices times instances).
    int64_t draw(const Renderer::FrameData& f);
    bool readPixels(std::vector<uint8_t>& rgba, int& w, int& h);

    struct Program {
        unsigned id = 0;
        int viewProj = -1, cameraPos = -1, cameraFwd = -1, fogParams = -1, fogColor = -1;
        int lightDir = -1, lightColor = -1, ambient = -1;
        int color = -1, color1 = -1, color2 = -1, emission = -1, gradient = -1, tex = -1;
    };

private:
    struct MeshGpu;
    struct TextureGpu;
    MeshGpu& meshGpu(const Mesh& m);
    unsigned texture(const Texture* t);
    void useProgram(const Program& p, const Renderer::FrameData& f);

    uint32_t id_;
    std::shared_ptr<int> alive_;  // resources check it before freeing GL objects
    bool gles_ = false;
    Program programs_[3];  // by ShaderKind
    Program dynamic_;
    unsigned instanceVbo_ = 0;
    size_t instanceCapacity_ = 0;
    unsigned dynVao_ = 0, dynVbo_ = 0;
    size_t dynCapacity_ = 0;
    unsigned white_ = 0;
    std::vector<uint8_t> flipRow_;
    int lastWidth_ = 0, lastHeight_ = 0;  // the drawable size of the last frame
};

}  // namespace nb
