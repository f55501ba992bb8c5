/*
 * Draws batches of UI quads with one shader program and one shared index buffer. A mesh's vertices
 * go in through upload, and draw then runs between begin and end, which save and restore the
 * surrounding GL state. Textures for sprites and font atlases are created the first time a batch
 * needs them and are remembered in the asset itself, tagged with the generation of the backend
 * that made them. That tag, together with the file-level list of texture names, tells whether a
 * stored name still belongs to the live backend. Everything here needs the GL context to be
 * current.
 */
#include "platform/ui/UiGlBackend.h"

#include <algorithm>
#include <cstddef>
#include <epoxy/gl.h>
#include <glm/gtc/type_ptr.hpp>
#include <stdexcept>
#include <string>

#include "platform/render/GlShader.h"
#include "platform/ui/Font.h"
#include "platform/ui/Sprite.h"

namespace nb {

namespace {

uint64_t gLiveGeneration = 0;  // the backend whose context owns the asset textures; 0 = none
uint64_t gNextGeneration = 0;
std::vector<unsigned> gAssetTextures;  // made by the live backend for sprites and font atlases

// Each name is recorded so the backend's destructor can delete textures whose assets outlive it.
unsigned newAssetTexture() {
    GLuint id = 0;
    glGenTextures(1, &id);
    gAssetTextures.push_back(id);
    return id;
}

const char* kVertexBody = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aOutline;
layout(location = 4) in vec2 aParams;
uniform mat4 uMvp;
out vec2 vUv;
out vec4 vColor;
out vec4 vOutline;
out vec2 vParams;
void main() {
    vUv = aUv;
    vColor = aColor;
    vOutline = aOutline;
    vParams = aParams;
    gl_Position = uMvp * vec4(aPos, 1.0);
}
)";

// vParams.x selects an image (below 0.5) or distance-field text, and vParams.y is the distance at
// which the outline begins. fwidth scales the soft edge to the screen, so text stays smooth at
// different sizes. When the threshold lies below uEdge, the colour blends from outline to fill at
// the glyph edge while alpha follows the outer threshold; otherwise only the fill is drawn. Empty
// fragments are discarded.
const char* kFragmentBody = R"(
uniform sampler2D uImage;
uniform sampler2D uFont;
uniform float uEdge;
in vec2 vUv;
in vec4 vColor;
in vec4 vOutline;
in vec2 vParams;
out vec4 fragColor;
void main() {
    vec4 c;
    if (vParams.x < 0.5) {
        c = texture(uImage, vUv) * vColor;
    } else {
        float d = texture(uFont, vUv).r;
        float aa = max(fwidth(d) * 0.75, 1.0 / 255.0);
        float fill = smoothstep(uEdge - aa, uEdge + aa, d);
        float t = vParams.y;
        if (t < uEdge - 0.001) {
            float o = smoothstep(t - aa, t + aa, d);
            c = mix(vOutline, vColor, fill);
            c.a *= o;
        } else {
            c = vec4(vColor.rgb, vColor.a * fill);
        }
    }
    if (c.a <= 0.0) discard;
    fragColor = c;
}
)";

}  // namespace

namespace uigl {
void releaseTexture(GpuTexture& t) {
    // A name from an earlier backend may since have been handed out again for another texture, so
    // only names of the live generation are deleted. The record is cleared either way.
    if (t.id && t.context != 0 && t.context == gLiveGeneration) {
        GLuint id = t.id;
        glDeleteTextures(1, &id);
        gAssetTextures.erase(std::remove(gAssetTextures.begin(), gAssetTextures.end(), id), gAssetTextures.end());
    }
    t = {};
}
}  // namespace uigl

UiGlBackend::UiGlBackend() {
    gles_ = !epoxy_is_desktop_gl();
    const std::string header = gles_ ? "#version 300 es\nprecision highp float;\n" : "#version 330 core\n";
    // GLSL ES has no default float precision in fragment shaders, so the header must declare one.
    const std::string fragHeader = gles_ ? "#version 300 es\nprecision mediump float;\n" : "#version 330 core\n";
    program_ = gl::linkProgram(header + kVertexBody, fragHeader + kFragmentBody, "UI");
    mvpLoc_ = glGetUniformLocation(program_, "uMvp");
    edgeLoc_ = glGetUniformLocation(program_, "uEdge");
    // The samplers are tied to their units once, image on 0 and font on 1, matching the units draw
    // activates. Setting uniforms needs the program in use, so the caller's program is put back
    // afterwards.
    GLint prev = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &prev);
    glUseProgram(program_);
    glUniform1i(glGetUniformLocation(program_, "uImage"), 0);
    glUniform1i(glGetUniformLocation(program_, "uFont"), 1);
    glUniform1f(edgeLoc_, Font::edgeValue());
    glUseProgram(GLuint(prev));

    glGenBuffers(1, &ibo_);
    // A batch without a sprite samples this single white pixel, which leaves the vertex colour
    // unchanged and spares the shader an untextured case.
    const unsigned char white[4] = {255, 255, 255, 255};
    glGenTextures(1, &whiteTexture_);
    glBindTexture(GL_TEXTURE_2D, whiteTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);

    // Numbers start at 1, so a zero context in an asset's record never matches a backend.
    generation_ = ++gNextGeneration;
    gLiveGeneration = generation_;
}

UiGlBackend::~UiGlBackend() {
    glDeleteProgram(program_);
    glDeleteBuffers(1, &ibo_);
    glDeleteTextures(1, &whiteTexture_);
    // The assets' textures go with the backend; assets that live on make new ones in the next.
    if (gLiveGeneration == generation_) {
        if (!gAssetTextures.empty()) glDeleteTextures(GLsizei(gAssetTextures.size()), gAssetTextures.data());
        gAssetTextures.clear();
        gLiveGeneration = 0;
    }
}

void UiGlBackend::ensureIndices(size_t quads) {
    if (quads <= indexQuads_) return;
    // Capacity doubles from 256 to keep rebuilds rare: a request for 600 quads gives 1024. The
    // indices depend only on the quad number, so one buffer serves every mesh.
    size_t n = indexQuads_ ? indexQuads_ : 256;
    while (n < quads) n *= 2;
    std::vector<uint32_t> idx(n * 6);
    for (uint32_t q = 0; q < n; ++q) {
        const uint32_t b = q * 4;
        uint32_t* o = &idx[size_t(q) * 6];
        // Two triangles share the diagonal from corner 0 to corner 2, so a quad's four vertices
        // must be stored in order around its outline. Quad 1 gives 4, 5, 6 and 4, 6, 7.
        o[0] = b, o[1] = b + 1, o[2] = b + 2, o[3] = b, o[4] = b + 2, o[5] = b + 3;
    }
    GLint vao = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
    glBindVertexArray(0);  // the element binding is VAO state: do not disturb a bound one
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * sizeof(uint32_t)), idx.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindVertexArray(GLuint(vao));
    indexQuads_ = n;
}

void UiGlBackend::upload(Mesh& m, const std::vector<UiVertex>& vertices) {
    if (!m.vao) {
        glGenVertexArrays(1, &m.vao);
        glGenBuffers(1, &m.vbo);
        glBindVertexArray(m.vao);
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        // The vertex array remembers this buffer by name. ensureIndices refills the same buffer
        // when it grows, so vertex arrays made earlier remain valid.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
        const GLsizei stride = sizeof(UiVertex);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, x)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, u)));
        glEnableVertexAttribArray(2);
        // Colours are packed as four bytes and normalised, so the shader reads them as 0 to 1.
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              reinterpret_cast<void*>(offsetof(UiVertex, color)));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              reinterpret_cast<void*>(offsetof(UiVertex, outline)));
        glEnableVertexAttribArray(4);
        glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, mode)));
        glBindVertexArray(0);
    }
    const size_t bytes = vertices.size() * sizeof(UiVertex);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    // Storage only grows, doubling from 4096 bytes; 10000 bytes of vertices allocate 16384.
    // Smaller uploads reuse it and overwrite the front.
    if (bytes > m.capacity) {
        size_t cap = m.capacity ? m.capacity : 4096;
        while (cap < bytes) cap *= 2;
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(cap), nullptr, GL_DYNAMIC_DRAW);
        m.capacity = cap;
    }
    if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), vertices.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Four vertices make a quad. draw checks batches against this count, and the index buffer must
    // cover it before drawing.
    m.quads = vertices.size() / 4;
    ensureIndices(m.quads);
}

void UiGlBackend::destroy(Mesh& m) {
    if (m.vbo) glDeleteBuffers(1, &m.vbo);
    if (m.vao) glDeleteVertexArrays(1, &m.vao);
    // Clearing the names lets the same mesh be uploaded again, which builds new objects.
    m = {};
}

unsigned UiGlBackend::spriteTexture(const Sprite* s) {
    if (!s) return whiteTexture_;
    uigl::GpuTexture& t = s->gpuTexture();
    // A texture left from an earlier backend fails the generation test and is made anew from the
    // sprite's pixels.
    if (t.id && t.context == generation_) return t.id;
    const GLuint id = newAssetTexture();
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, s->width(), s->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, s->pixels().data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    t = {id, generation_, 1};
    return id;
}

// Three outcomes: the stored texture is current, it belongs to another backend and is created from
// scratch, or only the atlas version has moved on and the pixels are replaced in place. The last
// keeps the texture name and its storage.
unsigned UiGlBackend::fontTexture(Font* f) {
    if (!f) return whiteTexture_;
    uigl::GpuTexture& t = f->gpuTexture();
    if (t.id && t.context == generation_ && t.version == f->atlasVersion()) return t.id;
    // The atlas has one byte per pixel, so rows are read as tightly packed instead of padded to
    // GL's default of four bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (!t.id || t.context != generation_) {
        const GLuint id = newAssetTexture();
        glBindTexture(GL_TEXTURE_2D, id);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, Font::kAtlasSize, Font::kAtlasSize, 0, GL_RED, GL_UNSIGNED_BYTE,
                     f->atlasPixels());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        t = {id, generation_, f->atlasVersion()};
        return id;
    }
    glBindTexture(GL_TEXTURE_2D, t.id);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, Font::kAtlasSize, Font::kAtlasSize, GL_RED, GL_UNSIGNED_BYTE,
                    f->atlasPixels());
    t.version = f->atlasVersion();
    return t.id;
}

// Must be paired with end, and pairs cannot be nested, as there is one set of saved values.
void UiGlBackend::begin(int w, int h) {
    savedBlend_ = glIsEnabled(GL_BLEND);
    savedDepthTest_ = glIsEnabled(GL_DEPTH_TEST);
    savedCullFace_ = glIsEnabled(GL_CULL_FACE);
    savedScissorTest_ = glIsEnabled(GL_SCISSOR_TEST);
    GLboolean mask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    savedDepthMask_ = mask;
    glGetIntegerv(GL_CURRENT_PROGRAM, &savedProgram_);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &savedVertexArray_);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &savedActiveTexture_);
    glGetIntegerv(GL_VIEWPORT, savedViewport_);

    glViewport(0, 0, w, h);
    glEnable(GL_BLEND);
    // Colour uses ordinary alpha blending, while alpha adds up as coverage: 0.5 drawn over 0.5
    // gives 0.5 + 0.5 * 0.5 = 0.75. Using the source alpha factor for both would give 0.5.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    // Depth writes are off for all UI drawing, so overlapping quads blend in the order they are
    // drawn even when they are tested against the scene.
    glDepthMask(GL_FALSE);
    glUseProgram(program_);
}

int UiGlBackend::draw(const Mesh& m, const std::vector<UiBatch>& batches, const Mat4& mvp, bool depthTest) {
    if (!m.vao || m.quads == 0) return 0;
    if (depthTest) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glUniformMatrix4fv(mvpLoc_, 1, GL_FALSE, glm::value_ptr(mvp));
    glBindVertexArray(m.vao);
    int calls = 0;
    for (const UiBatch& b : batches) {
        // A batch that reaches past the uploaded quads is skipped and not counted, so the draw
        // never reads beyond the mesh's vertices.
        if (b.quadCount == 0 || b.firstQuad + b.quadCount > m.quads) continue;
        // The unit is made active before the texture is fetched, because fetching may create or
        // update a texture and binds it to the active unit. In this order the font's upload cannot
        // displace the sprite on unit 0.
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, fontTexture(b.font));
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, spriteTexture(b.sprite));
        glDrawElements(GL_TRIANGLES, GLsizei(b.quadCount * 6), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(size_t(b.firstQuad) * 6 * sizeof(uint32_t)));
        ++calls;
    }
    return calls;
}

void UiGlBackend::end() {
    glBindVertexArray(GLuint(savedVertexArray_));
    glUseProgram(GLuint(savedProgram_));
    glActiveTexture(GLenum(savedActiveTexture_));
    glDepthMask(savedDepthMask_ ? GL_TRUE : GL_FALSE);
    savedBlend_ ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
    savedDepthTest_ ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
    savedCullFace_ ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
    savedScissorTest_ ? glEnable(GL_SCISSOR_TEST) : glDisable(GL_SCISSOR_TEST);
    glViewport(savedViewport_[0], savedViewport_[1], savedViewport_[2], savedViewport_[3]);
}

}  // namespace nb
