/*
 * Draws a prepared frame with OpenGL or OpenGL ES: first the instanced mesh batches, then the
 * dynamic triangles, in the order the frame lists them. The constructor needs a current context
 * and builds the programs and shared buffers. Meshes and textures are uploaded on first use, and
 * the result is stored on the asset itself, tagged with this backend's id and the asset's version
 * so that draw can tell when to upload again. A shared token tells those stored objects whether
 * the backend still exists. The size of the last drawn frame is kept for reading the pixels back.
 */
#include "platform/render/GlBackend.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <epoxy/gl.h>
#include <stdexcept>
#include <string>

#include "platform/render/GlShader.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/Texture.h"

namespace nb {

namespace {

// Each backend takes its own number, so GPU data left on a mesh or texture by an earlier backend
// is recognised as foreign and rebuilt.
std::atomic<uint32_t> g_nextBackendId{1};

// The locations must match the attribute setup in meshGpu and draw. A mat4 attribute fills four
// locations, so iModel takes 4 to 7 and the normal matrix follows at 8. Fog depth is measured
// along the camera's forward axis, not as distance, so turning the camera changes it. vGrad uses
// the untransformed height, so a gradient stays fixed to the mesh when the object turns.
const char* kMeshVs = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 4) in mat4 iModel;
layout(location = 8) in vec4 iNormal0;
layout(location = 9) in vec4 iNormal1;
layout(location = 10) in vec4 iNormal2;
uniform mat4 uViewProj;
uniform vec3 uCameraPos;
uniform vec3 uCameraFwd;
uniform vec3 uFogParams;  // start, 1 / (end - start), on
uniform vec2 uGradient;   // mesh bottom, 1 / height
out vec3 vNormal;
out vec3 vWorld;
out vec2 vUv;
out float vFog;
out float vGrad;
void main() {
    vec4 world = iModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = mat3(iNormal0.xyz, iNormal1.xyz, iNormal2.xyz) * aNormal;
    vUv = aUv;
    float depth = dot(world.xyz - uCameraPos, uCameraFwd);
    vFog = uFogParams.z * clamp((depth - uFogParams.x) * uFogParams.y, 0.0, 1.0);
    vGrad = clamp((aPosition.y - uGradient.x) * uGradient.y, 0.0, 1.0);
    gl_Position = uViewProj * world;
}
)";

// One source serves three programs through the LIT and GRADIENT defines. The normal is normalised
// again because interpolation shortens it. The highlight is cut where the surface faces away from
// the light, as the half vector alone could still give a shine there. Fog is mixed in last, so it
// also covers highlight and emission, and it leaves alpha alone.
const char* kMeshFs = R"(
in vec3 vNormal;
in vec3 vWorld;
in vec2 vUv;
in float vFog;
in float vGrad;
uniform vec4 uColor;
uniform vec4 uColor1;
uniform vec4 uColor2;
uniform vec3 uEmission;
uniform sampler2D uTex;
uniform vec3 uLightDir;    // towards the light
uniform vec3 uLightColor;  // colour times intensity
uniform vec3 uAmbient;
uniform vec3 uFogColor;
uniform vec3 uCameraPos;
out vec4 oColor;
void main() {
    vec4 base = uColor * texture(uTex, vUv);
#ifdef GRADIENT
    base *= mix(uColor1, uColor2, vGrad);
#endif
    vec3 c = base.rgb;
#ifdef LIT
    vec3 n = normalize(vNormal);
    float ndl = max(dot(n, uLightDir), 0.0);
    vec3 v = normalize(uCameraPos - vWorld);
    vec3 h = normalize(uLightDir + v);
    float shine = ndl > 0.0 ? 0.25 * pow(max(dot(n, h), 0.0), 32.0) : 0.0;
    c = base.rgb * (uAmbient + uLightColor * ndl) + uLightColor * shine + uEmission;
#endif
    oColor = vec4(mix(c, uFogColor, vFog), base.a);
}
)";

// These vertices are already in world space, so there is no model matrix. Locations 0 and 2 mean
// the same as in the mesh shader, and 3 carries the vertex colour.
const char* kDynVs = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform mat4 uViewProj;
uniform vec3 uCameraPos;
uniform vec3 uCameraFwd;
uniform vec3 uFogParams;
out vec2 vUv;
out vec4 vColor;
out float vFog;
void main() {
    vUv = aUv;
    vColor = aColor;
    float depth = dot(aPosition - uCameraPos, uCameraFwd);
    vFog = uFogParams.z * clamp((depth - uFogParams.x) * uFogParams.y, 0.0, 1.0);
    gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

const char* kDynFs = R"(
in vec2 vUv;
in vec4 vColor;
in float vFog;
uniform vec4 uColor;
uniform sampler2D uTex;
uniform vec3 uFogColor;
out vec4 oColor;
void main() {
    vec4 c = vColor * uColor * texture(uTex, vUv);
    oColor = vec4(mix(c.rgb, uFogColor, vFog), c.a);
}
)";

// The version line must come first in a GLSL source, so the defines go between it and the shader
// text; the texts themselves must not contain a version line.
GlBackend::Program link(bool gles, const char* defines, const char* vs, const char* fs) {
    const std::string head =
        gles ? "#version 300 es\nprecision highp float;\nprecision highp int;\n" : "#version 330 core\n";
    GlBackend::Program p;
    p.id = gl::linkProgram(head + defines + vs, head + defines + fs, "renderer");
    // A uniform that the program does not use gives -1. glUniform calls ignore that location, so
    // one Program layout fits all four programs.
    auto u = [&](const char* n) { return glGetUniformLocation(p.id, n); };
    p.viewProj = u("uViewProj");
    p.cameraPos = u("uCameraPos");
    p.cameraFwd = u("uCameraFwd");
    p.fogParams = u("uFogParams");
    p.fogColor = u("uFogColor");
    p.lightDir = u("uLightDir");
    p.lightColor = u("uLightColor");
    p.ambient = u("uAmbient");
    p.color = u("uColor");
    p.color1 = u("uColor1");
    p.color2 = u("uColor2");
    p.emission = u("uEmission");
    p.gradient = u("uGradient");
    p.tex = u("uTex");
    glUseProgram(p.id);
    // A sampler's unit is stored in the program, so setting it once is enough as long as draw
    // binds its textures on unit 0.
    glUniform1i(p.tex, 0);
    glUseProgram(0);
    return p;
}

// Expects a non-empty image with width * height * 4 bytes; texture() filters out the empty ones.
// The new texture stays bound on return, so callers must bind what they need next.
GLuint makeTexture(const PixelImage& im, TextureFilter filter, TextureWrap wrap, bool mips) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    // Image rows come top first; GL's first row is v = 0, the bottom.
    std::vector<uint8_t> flipped(im.rgba.size());
    const size_t row = size_t(im.width) * 4;
    for (int y = 0; y < im.height; ++y)
        std::memcpy(&flipped[size_t(im.height - 1 - y) * row], &im.rgba[size_t(y) * row], row);
    // The rows are tightly packed; setting this explicitly makes the upload independent of what
    // other GL code left behind.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, im.width, im.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
    const GLint wr = wrap == TextureWrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wr);
    const bool lin = filter == TextureFilter::Linear;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, lin ? GL_LINEAR : GL_NEAREST);
    if (mips) {
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                        lin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST);
    } else {
        // Without mip levels the filter must be set to one that does not use them: GL's default
        // does, and the texture would then count as incomplete and not sample properly.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, lin ? GL_LINEAR : GL_NEAREST);
    }
    return t;
}

constexpr GLsizei kInstanceStride = sizeof(Renderer::Instance);
constexpr GLsizei kDynStride = sizeof(Renderer::DynVertex);

}  // namespace

// GPU copy of one mesh, owned by the mesh and able to outlive the backend. `layout` is the mesh
// layout the buffers were sized for, and `staging` keeps its memory so that a mesh changing often
// does not allocate at each update.
struct GlBackend::MeshGpu : GpuResource {
    std::weak_ptr<int> alive;
    GLuint vao = 0, vbo = 0, ibo = 0;
    uint64_t layout = 0;
    std::vector<float> staging;
    ~MeshGpu() override {
        if (alive.expired()) return;  // the context went with its backend
        glDeleteVertexArrays(1, &vao);
        glDeleteBuffers(1, &vbo);
        glDeleteBuffers(1, &ibo);
    }
};

// The token check follows the same rule as for meshes: once the backend is gone, the name means
// nothing and could belong to another context.
struct GlBackend::TextureGpu : GpuResource {
    std::weak_ptr<int> alive;
    GLuint tex = 0;
    ~TextureGpu() override {
        if (!alive.expired()) glDeleteTextures(1, &tex);
    }
};

GlBackend::GlBackend() : id_(g_nextBackendId++), alive_(std::make_shared<int>(0)) {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // glGetString returns null when no context is current, so this catches a backend made too
    // early, before other GL calls.
    if (!version) throw std::runtime_error("no current OpenGL context");
    gles_ = !epoxy_is_desktop_gl();
    if (epoxy_gl_version() < 30) throw std::runtime_error(std::string("OpenGL 3.3 or ES 3.0 needed, found ") + version);
    // The array is indexed by ShaderKind, both here and in draw. A new kind needs its own entry
    // here and in the destructor's list.
    programs_[int(ShaderKind::Lit)] = link(gles_, "#define LIT 1\n", kMeshVs, kMeshFs);
    programs_[int(ShaderKind::Unlit)] = link(gles_, "", kMeshVs, kMeshFs);
    programs_[int(ShaderKind::Gradient)] = link(gles_, "#define GRADIENT 1\n", kMeshVs, kMeshFs);
    dynamic_ = link(gles_, "", kDynVs, kDynFs);

    glGenBuffers(1, &instanceVbo_);
    glGenVertexArrays(1, &dynVao_);
    glGenBuffers(1, &dynVbo_);
    // The vertex array records the buffer and layout of DynVertex once, so draw only binds it. The
    // buffer has no storage yet; draw sizes it.
    glBindVertexArray(dynVao_);
    glBindBuffer(GL_ARRAY_BUFFER, dynVbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kDynStride,
                          reinterpret_cast<void*>(offsetof(Renderer::DynVertex, position)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, kDynStride,
                          reinterpret_cast<void*>(offsetof(Renderer::DynVertex, uv)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, kDynStride,
                          reinterpret_cast<void*>(offsetof(Renderer::DynVertex, color)));
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    // Stands in where there is no texture: sampling it multiplies the colour by 1, so the shaders
    // need no untextured variant.
    PixelImage w;
    w.width = w.height = 1;
    w.rgba = {255, 255, 255, 255};
    white_ = makeTexture(w, TextureFilter::Nearest, TextureWrap::Repeat, false);
    glBindTexture(GL_TEXTURE_2D, 0);
}

// Needs the context to be current still. Mesh and texture objects are not deleted here; the token
// expires with the members after this body, and their destructors then skip the GL calls.
GlBackend::~GlBackend() {
    for (Program* p : {&programs_[0], &programs_[1], &programs_[2], &dynamic_}) glDeleteProgram(p->id);
    glDeleteBuffers(1, &instanceVbo_);
    glDeleteBuffers(1, &dynVbo_);
    glDeleteVertexArrays(1, &dynVao_);
    glDeleteTextures(1, &white_);
}

// Returns the mesh's GPU copy, brought up to date. Creation sets up the vertex array once; a
// changed version rewrites the vertices; a changed layout version also resizes the buffers and
// sends the indices. An upload leaves no vertex array and no array buffer bound, so a caller must
// bind the returned one afterwards.
GlBackend::MeshGpu& GlBackend::meshGpu(const Mesh& m) {
    auto* g = dynamic_cast<MeshGpu*>(m.gpu.get());
    const bool fresh = !g || g->backendId != id_;
    if (fresh) {
        auto made = std::make_unique<MeshGpu>();
        made->backendId = id_;
        made->alive = alive_;
        glGenVertexArrays(1, &made->vao);
        glGenBuffers(1, &made->vbo);
        glGenBuffers(1, &made->ibo);
        glBindVertexArray(made->vao);
        glBindBuffer(GL_ARRAY_BUFFER, made->vbo);
        // Eight floats per vertex: position at 0, normal at 3, uv at 6. The fill loop below writes
        // the same order.
        const GLsizei stride = 8 * sizeof(float);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
        // The index buffer binding belongs to the bound vertex array, so binding that array later
        // brings the indices along.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, made->ibo);
        // Seven per-instance attributes, four for the model matrix and three for the normal
        // matrix. The divisor makes them advance once per instance. Their pointers are set in
        // draw, because each batch starts elsewhere in the instance buffer.
        for (GLuint a = 4; a <= 10; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribDivisor(a, 1);
        }
        glBindVertexArray(0);
        g = made.get();
        m.gpu = std::move(made);
    }
    if (g->version != m.version()) {
        // Interleave position, normal and uv; the staging buffer stays for the next update.
        const size_t n = m.vertexCount();
        g->staging.resize(n * 8);
        const auto& p = m.positions();
        const auto& nr = m.normals();
        const auto& uv = m.uvs();
        for (size_t i = 0; i < n; ++i) {
            float* d = &g->staging[i * 8];
            d[0] = p[i].x, d[1] = p[i].y, d[2] = p[i].z;
            // Normals and uvs may be shorter than the positions: the missing ones become straight
            // up and (0, 0).
            const Vec3 nn = i < nr.size() ? nr[i] : Vec3(0.f, 1.f, 0.f);
            d[3] = nn.x, d[4] = nn.y, d[5] = nn.z;
            const Vec2 t = i < uv.size() ? uv[i] : Vec2(0.f);
            d[6] = t.x, d[7] = t.y;
        }
        // With a mesh's vertex array still bound, the index buffer calls below would change the
        // index buffer recorded in it.
        glBindVertexArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, g->vbo);
        const GLsizeiptr vbytes = GLsizeiptr(g->staging.size() * sizeof(float));
        // The cheaper branch writes into the existing storage, so the mesh must change its layout
        // version whenever its vertex count or its indices change; a new version alone means new
        // values in the same arrangement.
        if (g->layout != m.layoutVersion()) {
            glBufferData(GL_ARRAY_BUFFER, vbytes, g->staging.data(), GL_STATIC_DRAW);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g->ibo);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(m.indices().size() * sizeof(uint32_t)), m.indices().data(),
                         GL_STATIC_DRAW);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
            g->layout = m.layoutVersion();
        } else {
            glBufferSubData(GL_ARRAY_BUFFER, 0, vbytes, g->staging.data());
        }
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        g->version = m.version();
    }
    // The coarser levels go up with the mesh, not in the frame that first shows one small.
    if (fresh)
        for (const Mesh::Lod& l : m.lods()) meshGpu(*l.mesh);
    return *g;
}

// A changed texture is not updated in place: a new GL object is made and takes the old one's slot.
// Filter, wrap and mipmap settings are read only at that moment, so changing them shows only after
// the version moves or another backend uploads the texture.
unsigned GlBackend::texture(const Texture* t) {
    if (!t || t->image().empty()) return white_;
    auto* g = dynamic_cast<TextureGpu*>(t->gpu.get());
    if (!g || g->backendId != id_ || g->version != t->version()) {
        auto fresh = std::make_unique<TextureGpu>();
        fresh->backendId = id_;
        fresh->alive = alive_;
        fresh->version = t->version();
        fresh->tex = makeTexture(t->image(), t->filter, t->wrap, t->mipmaps);
        g = fresh.get();
        t->gpu = std::move(fresh);
    }
    return g->tex;
}

// Uniform values belong to a program, not to the context, so the frame's values are sent at each
// switch. Fog is sent as the frame sets it; a material without fog overrides it afterwards in
// draw.
void GlBackend::useProgram(const Program& p, const Renderer::FrameData& f) {
    glUseProgram(p.id);
    glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, &f.viewProj[0][0]);
    glUniform3fv(p.cameraPos, 1, &f.cameraPos[0]);
    glUniform3fv(p.cameraFwd, 1, &f.cameraForward[0]);
    // With fog from 10 to 60 the factor is 1 / 50 = 0.02, so depth 35 gives 25 * 0.02 = 0.5. An
    // end at or before the start would divide by zero or reverse the fog; the floor turns it into
    // a sharp edge at the start.
    const float span = std::max(f.fogEnd - f.fogStart, 1e-4f);
    glUniform3f(p.fogParams, f.fogStart, 1.f / span, f.fog ? 1.f : 0.f);
    glUniform3fv(p.fogColor, 1, &f.fogColor[0]);
    // Programs without lighting have no such uniform, so the three light values are skipped.
    if (p.lightDir >= 0) {
        // A zero vector cannot be normalised and would put NaN into the shading, so the light then
        // comes from straight above.
        const Vec3 l = glm::length(f.toLight) > 0.f ? glm::normalize(f.toLight) : Vec3(0.f, 1.f, 0.f);
        glUniform3fv(p.lightDir, 1, &l[0]);
        glUniform3fv(p.lightColor, 1, &f.lightColor[0]);
        glUniform3fv(p.ambient, 1, &f.ambient[0]);
    }
}

// Returns the number of vertices submitted, counting instances: 36 indices drawn 10 times add 360.
// Without a camera the screen is only cleared and the result is 0.
int64_t GlBackend::draw(const Renderer::FrameData& f) {
    int64_t vertices = 0;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, f.width, f.height);
    lastWidth_ = f.width;
    lastHeight_ = f.height;
    // glClear obeys the depth mask, so a mask left off would keep the old depth values. It also
    // matches `blending = false` below.
    glDepthMask(GL_TRUE);
    // Clearing to the fog colour lets fully fogged objects merge into the background.
    glClearColor(f.fogColor.r, f.fogColor.g, f.fogColor.b, 1.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glActiveTexture(GL_TEXTURE0);

    if (f.hasCamera && !f.batches.empty()) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CW);  // meshes wind clockwise seen from the front
        glDisable(GL_BLEND);

        // One upload of every instance of the frame; each batch points its attributes at its range.
        const size_t bytes = f.instances.size() * sizeof(Renderer::Instance);
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
        if (bytes > instanceCapacity_) {
            // Growth at least doubles: from 1000 bytes, a need of 1200 gives 2000 and a need of
            // 5000 gives 5000. Slowly rising counts therefore seldom resize the buffer.
            instanceCapacity_ = std::max(bytes, instanceCapacity_ * 2);
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instanceCapacity_), nullptr, GL_STREAM_DRAW);
        } else {
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instanceCapacity_), nullptr, GL_STREAM_DRAW);  // orphan
        }
        glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), f.instances.data());

        // These mirror the GL state so that repeated settings are skipped. The starting values
        // match no batch, so the first one sends everything.
        int shader = -1;
        const Material* mat = nullptr;
        const Mesh* mesh = nullptr;
        bool blending = false;
        bool fogOff = false;  // the program's fog is switched off for the material drawn last
        for (const Renderer::Batch& b : f.batches) {
            if (b.material->transparent != blending) {
                blending = b.material->transparent;
                if (blending) {
                    glEnable(GL_BLEND);
                    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                    // Transparent surfaces are still tested against depth but do not write it, or
                    // they would hide what is drawn behind them later. Correct blending therefore
                    // relies on the order of the batches.
                    glDepthMask(GL_FALSE);
                } else {
                    glDisable(GL_BLEND);
                    glDepthMask(GL_TRUE);
                }
            }
            const Program& p = programs_[int(b.material->shader)];
            // useProgram has just restored the frame's fog, hence the reset of fogOff. Clearing
            // the material forces its colours to be sent again, as the new program has not
            // received them.
            if (int(b.material->shader) != shader) {
                shader = int(b.material->shader);
                useProgram(p, f);
                fogOff = false;
                mat = nullptr;
                mesh = nullptr;  // the new program needs the mesh's gradient range too
            }
            if (b.mesh != mesh) {
                mesh = b.mesh;
                if (b.source != mesh) meshGpu(*b.source);  // uploads its levels with it, the first time
                MeshGpu& g = meshGpu(*mesh);
                // Bound only after both meshGpu calls, since an upload in either one unbinds the
                // vertex array.
                glBindVertexArray(g.vao);
                if (p.gradient >= 0) {
                    const Aabb& bb = mesh->bounds();
                    // A mesh from y = -1 to y = 3 sends (-1, 0.25), so a vertex at y = 1 gets 0.5.
                    // A flat mesh sends 0 and takes uColor1 throughout.
                    const float h = bb.extents().y * 2.f;
                    glUniform2f(p.gradient, bb.center().y - bb.extents().y, h > 1e-6f ? 1.f / h : 0.f);
                }
            }
            if (b.material != mat) {
                mat = b.material;
                const Color c = mat->color, c1 = mat->slotColor(Material::kColor1),
                            c2 = mat->slotColor(Material::kColor2), e = mat->slotColor(Material::kEmission);
                glUniform4f(p.color, c.r, c.g, c.b, c.a);
                glUniform4f(p.color1, c1.r, c1.g, c1.b, c1.a);
                glUniform4f(p.color2, c2.r, c2.g, c2.b, c2.a);
                glUniform3f(p.emission, e.r, e.g, e.b);
                glBindTexture(GL_TEXTURE_2D, texture(mat->texture.get()));
                // Fogged materials in a row send nothing. A sky material sends 0 and sets fogOff;
                // the fogged one after it sends the frame's value again and clears the flag.
                if (!mat->fog || fogOff) {  // a material beyond the fog (the sky), or the one after it
                    fogOff = !mat->fog;
                    const float span = std::max(f.fogEnd - f.fogStart, 1e-4f);
                    glUniform3f(p.fogParams, f.fogStart, 1.f / span, f.fog && mat->fog ? 1.f : 0.f);
                }
            }
            // Attribute pointers capture the buffer bound at the time of the call, and meshGpu may
            // have unbound it, so it is bound again for each batch.
            glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
            // The draw call below always starts at instance 0, so the batch's first instance is
            // applied by shifting the pointers: firstInstance 10 starts 10 instances into the
            // buffer. Each step of 16 bytes is one column of four floats.
            const size_t base = size_t(b.firstInstance) * sizeof(Renderer::Instance);
            for (GLuint c = 0; c < 4; ++c)
                glVertexAttribPointer(4 + c, 4, GL_FLOAT, GL_FALSE, kInstanceStride,
                                      reinterpret_cast<void*>(base + offsetof(Renderer::Instance, model) + c * 16));
            for (GLuint c = 0; c < 3; ++c)
                glVertexAttribPointer(8 + c, 4, GL_FLOAT, GL_FALSE, kInstanceStride,
                                      reinterpret_cast<void*>(base + offsetof(Renderer::Instance, normal) + c * 16));
            const SubMesh& sm = mesh->subMeshes()[b.subMesh];
            // The start counts indices, but GL wants a byte offset: start 36 becomes 144.
            glDrawElementsInstanced(GL_TRIANGLES, GLsizei(sm.count), GL_UNSIGNED_INT,
                                    reinterpret_cast<void*>(size_t(sm.start) * sizeof(uint32_t)),
                                    GLsizei(b.instanceCount));
            vertices += int64_t(sm.count) * b.instanceCount;
        }
    }

    if (f.hasCamera && !f.dynBatches.empty()) {
        // Drawn after the meshes, so solid surfaces in front hide these triangles through the
        // depth test. They show from both sides and blend over the picture without writing depth.
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        useProgram(dynamic_, f);
        glBindVertexArray(dynVao_);
        glBindBuffer(GL_ARRAY_BUFFER, dynVbo_);
        const size_t bytes = f.dynVertices.size() * sizeof(Renderer::DynVertex);
        if (bytes > dynCapacity_) dynCapacity_ = std::max(bytes, dynCapacity_ * 2);
        // New storage is requested every frame, even at the same size, so the driver need not wait
        // for draws still reading last frame's vertices.
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(dynCapacity_), nullptr, GL_STREAM_DRAW);
        glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), f.dynVertices.data());
        for (const Renderer::DynBatch& b : f.dynBatches) {
            glUniform4f(dynamic_.color, b.tint.x, b.tint.y, b.tint.z, b.tint.w);
            glBindTexture(GL_TEXTURE_2D, texture(b.texture));
            glDrawArrays(GL_TRIANGLES, GLint(b.firstVertex), GLsizei(b.vertexCount));
            vertices += b.vertexCount;
        }
    }

    // The state the UI pass starts from.
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glUseProgram(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    // The last mesh batch may have been transparent and the dynamic pass turns writing off, so the
    // mask is restored whichever passes ran.
    glDepthMask(GL_TRUE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    return vertices;
}

// Reads the default framebuffer at the size of the last draw, as tightly packed RGBA with the top
// row first. Returns false when that size is not positive or GL reports an error; w and h are set
// even then.
bool GlBackend::readPixels(std::vector<uint8_t>& rgba, int& w, int& h) {
    w = lastWidth_;
    h = lastHeight_;
    if (w <= 0 || h <= 0) return false;
    // Errors left by earlier calls are drained first, so the check after the read reports only
    // this function's own.
    while (glGetError() != GL_NO_ERROR) {}
    rgba.resize(size_t(w) * size_t(h) * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    if (glGetError() != GL_NO_ERROR) return false;
    // GL's first row is the bottom; images (PNG) start at the top.
    const size_t row = size_t(w) * 4;
    flipRow_.resize(row);
    // Swaps rows in pairs from the outside in. With 5 rows it swaps 0 with 4 and 1 with 3, and row
    // 2 stays; running to h would swap everything back.
    for (int y = 0; y < h / 2; ++y) {
        uint8_t* a = &rgba[size_t(y) * row];
        uint8_t* b = &rgba[size_t(h - 1 - y) * row];
        std::memcpy(flipRow_.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, flipRow_.data(), row);
    }
    return true;
}

}  // namespace nb
