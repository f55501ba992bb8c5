#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/math/Math.h"
#include "platform/render/RenderSettings.h"

namespace nb {

class Camera;
class Light;
class LineRenderer;
class Material;
class Mesh;
class MeshRenderer;
class ParticleSystem;
class SkinnedMeshRenderer;
class Texture;
class GlBackend;

enum class RenderBackend {
    OpenGL,  // needs a current GL context (a Window)
    Null,    // keeps the bookkeeping (components register, particles simulate), draws nothing
};

struct RenderStats {
    int drawCalls = 0;
    int visible = 0;  // mesh instances drawn
    int culled = 0;   // outside the view
    int particles = 0;
    int lineSegments = 0;
    int64_t vertices = 0;  // vertices the mesh draws hand to the vertex shader (indices times instances)
    float buildMs = 0.f;   // CPU time of culling, batching and vertex building (not the GL calls)
};

// The 3D pass: clears to the fog colour, then draws what the main camera sees: meshes (batched by
// mesh and material into instanced draws), skinned meshes, lines and particles. Other systems (the UI)
// draw after it in the same context; when render() returns, depth test and face culling are off, alpha
// blending is on (src alpha, one minus src alpha), no program, vertex array or texture is bound and the
// viewport covers the screen.
//
// Publishes itself in engine.services().renderer. Destroy it before the window that owns its context.
class Renderer : public EngineSystem {
public:
    // Throws std::runtime_error when the OpenGL backend cannot start (no current context, shaders fail).
    Renderer(Engine& engine, RenderBackend backend);
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    RenderBackend backend() const { return backend_; }
    bool isGles() const;  // the OpenGL backend runs on OpenGL ES 3
    Engine& engine() const { return engine_; }
    RenderSettings& settings() { return settings_; }
    const RenderSettings& settings() const { return settings_; }

    // EngineSystem: steps particles and draws the frame (the engine calls it after the frame's logic).
    void render() override;

    // The current contents of the drawable (call after render(), before the window's swap), top row first.
    bool readPixels(std::vector<uint8_t>& rgba, int& width, int& height);
    bool saveScreenshot(const std::string& png, std::string* error = nullptr);

    const RenderStats& stats() const { return stats_; }
    Light* mainLight() const;

    // Registration, called by the components while they are live.
    void add(MeshRenderer& r);
    void remove(MeshRenderer& r);
    void add(SkinnedMeshRenderer& r);
    void remove(SkinnedMeshRenderer& r);
    void add(LineRenderer& r);
    void remove(LineRenderer& r);
    void add(ParticleSystem& p);
    void remove(ParticleSystem& p);
    void add(Light& l);
    void remove(Light& l);

    // What one frame hands to the drawing backend; rebuilt each frame in place (no allocation once the
    // vectors have grown to the scene's size).
    struct Instance {
        float model[16];
        float normal[12];  // three columns, padded to four floats
    };
    struct Batch {
        const Mesh* mesh;    // what is drawn: the renderers' mesh or one of its levels of detail
        const Mesh* source;  // the renderers' mesh
        const Material* material;
        uint32_t subMesh;
        uint32_t firstInstance;
        uint32_t instanceCount;
    };
    struct DynVertex {
        Vec3 position;
        Vec2 uv;
        Vec4 color;
    };
    struct DynBatch {
        const Texture* texture;  // null: white
        Vec4 tint;
        uint32_t firstVertex;
        uint32_t vertexCount;  // triangles
    };
    struct FrameData {
        int width = 0, height = 0;
        Mat4 viewProj{1.f};
        Vec3 cameraPos{0.f}, cameraForward{0.f, 0.f, 1.f};
        Vec3 toLight{0.f, 1.f, 0.f};
        Vec3 lightColor{0.f};
        Vec3 ambient{0.f};
        Vec3 fogColor{0.f};
        float fogStart = 0.f, fogEnd = 1.f;
        bool fog = false;
        bool hasCamera = false;
        std::vector<Instance> instances;
        std::vector<Batch> batches;  // opaque first, then transparent
        std::vector<DynVertex> dynVertices;
        std::vector<DynBatch> dynBatches;
    };

private:
    struct MeshSlot {
        MeshRenderer* renderer = nullptr;
        uint32_t stamp = 0;  // transform stamp the cache was built at (0: never)
        Instance instance;
        Vec4 sphere{0.f};  // world bounding sphere
        const Mesh* mesh = nullptr;
        uint64_t meshVersion = 0;
    };
    struct DrawItem {
        const Material* material;
        const Mesh* mesh;
        const Mesh* source;
        uint32_t subMesh;
        const Instance* instance;
        bool transparent;
    };
    template <class T>
    void addTo(std::vector<T*>& list, T& c);
    template <class T>
    void removeFrom(std::vector<T*>& list, T& c);

    void simulateParticles();
    void buildFrame(const Camera& cam);
    void gatherMeshes(const std::array<Vec4, 6>& planes);
    // The on-screen radius in pixels of a world-space bounding sphere (x, y, z, radius), which picks a
    // mesh's level of detail.
    float screenRadius(Vec4 sphere) const;
    void gatherSkinned(const std::array<Vec4, 6>& planes);
    void gatherLines(const Camera& cam);
    void gatherParticles(const Camera& cam);
    void flushItems();

    Engine& engine_;
    RenderBackend backend_;
    RenderSettings settings_;
    std::unique_ptr<GlBackend> gl_;
    std::vector<MeshSlot> meshes_;
    std::vector<SkinnedMeshRenderer*> skinned_;
    std::vector<LineRenderer*> lines_;
    std::vector<ParticleSystem*> particles_;
    std::vector<Light*> lights_;
    std::vector<DrawItem> items_;
    std::vector<Vec3> scratchPoints_;
    // Textures the dynamic pass has drawn with once; see warmUpDynamicTextures.
    void warmUpDynamicTextures();
    std::vector<const Texture*> warmedTextures_;
    size_t warmedObjectCount_ = 0;
    uint32_t warmUpBatches_ = 0;
    FrameData frame_;
    RenderStats stats_;
    float pixelsPerUnitAtUnitDepth_ = 0.f;
    uint64_t lastSimulatedFrame_ = ~uint64_t(0);
};

}  // namespace nb
