/*
 * Turns the registered components and the main camera into one frame description and hands it to
 * the GL backend. Components sit in one list per type and remember their own index, so leaving a
 * list takes constant time. render() steps the particles, then buildFrame() culls meshes against
 * the view frustum, sorts the remaining draw items into instanced batches, and expands lines and
 * particles into one shared vertex array. The camera values must be written before the gather
 * steps, which use them for culling, level of detail and facing the viewer. Without a GL backend,
 * registration, particle simulation and the particle count still work.
 */
#include "platform/render/Renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>

#include "platform/core/Screen.h"
#include "platform/render/Camera.h"
#include "platform/render/GlBackend.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/PixelImage.h"
#include "platform/render/SkinnedMeshRenderer.h"

namespace nb {

namespace {

// glm stores the matrix column by column in one block, so model[12] to model[14] hold the
// translation.
Renderer::Instance makeInstance(const Mat4& model) {
    Renderer::Instance in;
    const float* m = &model[0][0];
    std::copy(m, m + 16, in.model);
    // Normals go through the inverse transpose, so squashed objects still light correctly.
    const glm::mat3 a(model);
    // Scaling x by 2 gives a normal matrix that scales x by 0.5. An object flattened to zero
    // thickness has determinant 0 and no inverse, so its normals pass through unchanged instead of
    // becoming infinite.
    const float det = glm::determinant(a);
    const glm::mat3 n = std::abs(det) > 1e-20f ? glm::transpose(glm::inverse(a)) : glm::mat3(1.f);
    // Column c starts at float c * 4: column 2 fills 8 to 10, and its pad is 11.
    for (int c = 0; c < 3; ++c) {
        in.normal[c * 4 + 0] = n[c][0];
        in.normal[c * 4 + 1] = n[c][1];
        in.normal[c * 4 + 2] = n[c][2];
        in.normal[c * 4 + 3] = 0.f;
    }
    return in;
}

// Being static, it has an address that stays valid for the draw items that point to it.
const Renderer::Instance& identityInstance() {
    static const Renderer::Instance id = makeInstance(Mat4(1.f));
    return id;
}

// Planes (nx, ny, nz, d) with the inside where dot(n, p) + d >= 0, from a view-projection matrix.
std::array<Vec4, 6> frustumPlanes(const Mat4& vp) {
    // glm indexes columns, so after the transpose t[i] is row i of vp. A clip-space point is
    // inside when -w <= x <= w, and likewise for y and z, so t[3] + t[0] is the left plane and
    // t[3] - t[0] the right.
    const glm::mat4 t = glm::transpose(vp);
    std::array<Vec4, 6> p{t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[3] + t[2], t[3] - t[2]};
    // With unit normals, dot(n, p) + d is a distance in world units, which sphereVisible compares
    // with a radius.
    for (Vec4& q : p) q /= glm::length(Vec3(q));
    return p;
}

// Rejects a sphere that lies wholly behind one plane: with radius 2, a distance of -1.5 stays and
// -2.5 is culled. A sphere just outside a corner can still pass, which costs a draw but loses
// nothing visible.
bool sphereVisible(const std::array<Vec4, 6>& planes, Vec4 s) {
    for (const Vec4& p : planes)
        if (glm::dot(Vec3(p), Vec3(s)) + p.w < -s.w) return false;
    return true;
}

// The radius grows by the longest axis, so a scale of (1, 3, 2) multiplies it by 3 and the sphere
// still encloses the stretched box.
Vec4 worldSphere(const Aabb& b, const Mat4& m) {
    const Vec3 c = Vec3(m * Vec4(b.center(), 1.f));
    const float s = std::max({glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2]))});
    return Vec4(c, glm::length(b.extents()) * s);
}

Vec4 colorVec(Color c) { return {c.r, c.g, c.b, c.a}; }

}  // namespace

// gl_ stays null for the Null backend, and later code tests gl_ rather than backend_. Publishing
// comes last, so if GlBackend throws, the services never point at a half-built renderer.
Renderer::Renderer(Engine& engine, RenderBackend backend) : engine_(engine), backend_(backend) {
    if (backend_ == RenderBackend::OpenGL) gl_ = std::make_unique<GlBackend>();
    meshes_.reserve(256);
    items_.reserve(256);
    frame_.instances.reserve(256);
    frame_.batches.reserve(128);  // a batch per material, mesh and level of detail
    // Particles and lines, drawn only with a GL backend: six vertices a particle, room for a
    // celebration's worth.
    frame_.dynVertices.reserve(gl_ ? 6 * 1024 : 0);
    frame_.dynBatches.reserve(64);
    engine_.services().renderer = this;
}

// Clears the back pointers directly instead of calling remove(), which would reorder the lists
// while they are being walked.
Renderer::~Renderer() {
    // Components outlive us in some shutdown orders: let them forget us.
    for (auto& s : meshes_) s.renderer->renderer_ = nullptr, s.renderer->slot_ = -1;
    for (auto* c : skinned_) c->renderer_ = nullptr, c->slot_ = -1;
    for (auto* c : lines_) c->renderer_ = nullptr, c->slot_ = -1;
    for (auto* c : particles_) c->renderer_ = nullptr, c->slot_ = -1;
    for (auto* c : lights_) c->renderer_ = nullptr, c->slot_ = -1;
    engine_.removeSystem(this);
    // Another renderer may have published itself since; its entry must survive.
    if (engine_.services().renderer == this) engine_.services().renderer = nullptr;
}

bool Renderer::isGles() const { return gl_ && gl_->gles(); }

// ---- registration ------------------------------------------------------------------------------------

template <class T>
void Renderer::addTo(std::vector<T*>& list, T& c) {
    // A component has room for one renderer and one index, so it must leave its old renderer
    // before slot_ is overwritten.
    if (c.renderer_ == this) return;
    if (c.renderer_) c.renderer_->remove(c);
    c.renderer_ = this;
    c.slot_ = int(list.size());
    list.push_back(&c);
}

// Fills the gap with the last entry: removing B from A, B, C, D leaves A, D, C, and D's slot_
// becomes 1. Order is therefore not kept. When c is itself the last entry, the slot_ write lands
// on c, so c must be reset after it.
template <class T>
void Renderer::removeFrom(std::vector<T*>& list, T& c) {
    if (c.renderer_ != this || c.slot_ < 0) return;
    const size_t i = size_t(c.slot_);
    list[i] = list.back();
    list[i]->slot_ = int(i);
    list.pop_back();
    c.renderer_ = nullptr;
    c.slot_ = -1;
}

// Does the work of addTo for a list of slots rather than pointers. The new slot's mesh is null,
// which matches no drawable mesh, so the first gatherMeshes() that can draw it fills the cache.
void Renderer::add(MeshRenderer& r) {
    if (r.renderer_ == this) return;
    if (r.renderer_) r.renderer_->remove(r);
    r.renderer_ = this;
    r.slot_ = int(meshes_.size());
    MeshSlot slot;
    slot.renderer = &r;
    meshes_.push_back(slot);
}

// The last slot moves with its cached matrices, so the moved renderer needs no rebuild.
void Renderer::remove(MeshRenderer& r) {
    if (r.renderer_ != this || r.slot_ < 0) return;
    const size_t i = size_t(r.slot_);
    meshes_[i] = meshes_.back();
    meshes_[i].renderer->slot_ = int(i);
    meshes_.pop_back();
    r.renderer_ = nullptr;
    r.slot_ = -1;
}

void Renderer::add(SkinnedMeshRenderer& r) { addTo(skinned_, r); }
void Renderer::remove(SkinnedMeshRenderer& r) { removeFrom(skinned_, r); }
void Renderer::add(LineRenderer& r) { addTo(lines_, r); }
void Renderer::remove(LineRenderer& r) { removeFrom(lines_, r); }
void Renderer::add(ParticleSystem& p) { addTo(particles_, p); }
void Renderer::remove(ParticleSystem& p) { removeFrom(particles_, p); }
void Renderer::add(Light& l) { addTo(lights_, l); }
void Renderer::remove(Light& l) { removeFrom(lights_, l); }

// The longest-registered light leads until it is removed; then the last in the list takes its
// place. With A, B, C, removing A makes C the main light.
Light* Renderer::mainLight() const { return lights_.empty() ? nullptr : lights_.front(); }

// ---- the frame ---------------------------------------------------------------------------------------

void Renderer::simulateParticles() {
    // Once per engine frame, even if render() is called again (a screenshot re-render).
    const uint64_t f = engine_.time().frameCount();
    // lastSimulatedFrame_ starts at the largest uint64_t, so frame 0 is not mistaken for one
    // already simulated.
    if (f == lastSimulatedFrame_) return;
    lastSimulatedFrame_ = f;
    const float dt = engine_.time().deltaTime();
    // An index and a fresh size() stay valid if simulate() makes the list grow, where an iterator
    // could dangle.
    for (size_t i = 0; i < particles_.size(); ++i) particles_[i]->simulate(dt);
}

// With no main camera the backend still gets a frame, with empty lists and hasCamera false.
void Renderer::render() {
    simulateParticles();
    stats_ = {};
    for (ParticleSystem* p : particles_) stats_.particles += int(p->particleCount());
    if (!gl_) return;
    Camera* cam = Camera::main();
    frame_.hasCamera = cam != nullptr;
    frame_.width = Screen::width();
    frame_.height = Screen::height();
    const Color fog = settings_.fogColor();
    frame_.fogColor = {fog.r, fog.g, fog.b};
    // clear() keeps the capacity, so a scene of steady size allocates nothing here.
    frame_.instances.clear();
    frame_.batches.clear();
    frame_.dynVertices.clear();
    frame_.dynBatches.clear();
    warmUpBatches_ = 0;
    if (cam) {
        const auto t0 = std::chrono::steady_clock::now();
        buildFrame(*cam);
        stats_.buildMs = std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - t0).count();
        // Runs after buildFrame() because its triangles are placed with the camera position and
        // direction set there, and after the timer so that buildMs leaves it out.
        warmUpDynamicTextures();
    }
    stats_.vertices = gl_->draw(frame_);
    // Warm-up triangles are not counted: 10 mesh batches and 5 dynamic ones, 2 of them warm-up,
    // report 13.
    stats_.drawCalls = int(frame_.batches.size() + frame_.dynBatches.size() - warmUpBatches_);
}

void Renderer::buildFrame(const Camera& cam) {
    const Mat4 proj = cam.projectionMatrix();
    frame_.viewProj = proj * cam.viewMatrix();
    // Pixels covered by one world unit at depth 1. A 60 degree vertical field of view has
    // proj[1][1] of about 1.732, so a height of 800 gives about 693.
    pixelsPerUnitAtUnitDepth_ = proj[1][1] * 0.5f * float(frame_.height);
    frame_.cameraPos = cam.transform().position();
    frame_.cameraForward = cam.transform().forward();
    const Color amb = settings_.ambientColor();
    frame_.ambient = {amb.r, amb.g, amb.b};
    frame_.fog = settings_.fog();
    frame_.fogStart = settings_.fogStartDistance();
    frame_.fogEnd = settings_.fogEndDistance();
    // frame_ lives on between frames, so without this reset a removed light would keep shining.
    frame_.lightColor = Vec3(0.f);
    if (Light* l = mainLight()) {
        frame_.toLight = -l->direction();
        frame_.lightColor = Vec3(l->color.r, l->color.g, l->color.b) * l->intensity;
    }
    const auto planes = frustumPlanes(frame_.viewProj);
    // Items point into meshes_, so that list must not change until flushItems() has copied the
    // instances.
    items_.clear();
    gatherMeshes(planes);
    gatherSkinned(planes);
    flushItems();
    gatherLines(cam);
    gatherParticles(cam);
}

// Caches each renderer's instance data and bounding sphere in its slot, so a still object costs a
// few comparisons and a cull test.
void Renderer::gatherMeshes(const std::array<Vec4, 6>& planes) {
    for (MeshSlot& s : meshes_) {
        MeshRenderer& r = *s.renderer;
        const Mesh* mesh = r.mesh.get();
        if (!mesh || r.materials.empty() || mesh->indices().empty()) continue;
        const Transform& t = r.transform();
        // Rebuild the cached matrices only when the transform (or the mesh) changed.
        if (s.stamp != t.changeStamp() || s.mesh != mesh || s.meshVersion != mesh->version()) {
            const Mat4& m = t.localToWorld();
            s.stamp = t.changeStamp();
            s.mesh = mesh;
            s.meshVersion = mesh->version();
            s.instance = makeInstance(m);
            // The bounds come from the full mesh, so culling and the level choice do not depend on
            // which level was drawn last.
            s.sphere = worldSphere(mesh->bounds(), m);
        }
        if (!sphereVisible(planes, s.sphere)) {
            ++stats_.culled;
            continue;
        }
        ++stats_.visible;
        // The level is chosen after culling, so hidden objects skip that work.
        const Mesh* drawn = mesh->lods().empty() ? mesh : &mesh->forScreenRadius(screenRadius(s.sphere));
        const auto& subs = drawn->subMeshes();
        for (uint32_t k = 0; k < subs.size(); ++k) {
            // With fewer materials than submeshes the last one repeats: three submeshes and two
            // materials use 0, 1, 1.
            const Material* mat = r.materials[std::min<size_t>(k, r.materials.size() - 1)].get();
            if (!mat || subs[k].count == 0) continue;
            items_.push_back(DrawItem{mat, drawn, mesh, k, &s.instance, mat->transparent});
        }
    }
}

float Renderer::screenRadius(Vec4 sphere) const {
    const float depth = glm::dot(Vec3(sphere) - frame_.cameraPos, frame_.cameraForward);
    // Also keeps the division below away from zero and negative depths.
    if (depth <= sphere.w) return INFINITY;  // around the camera or behind it: as large as it gets
    // Radius 1 at depth 10, with 693 pixels per unit, gives about 69 pixels.
    return sphere.w * pixelsPerUnitAtUnitDepth_ / depth;
}

// Bakes before culling, because the bounds that decide visibility come from the posed mesh.
// Renderers outside the view therefore pay for the bake too.
void Renderer::gatherSkinned(const std::array<Vec4, 6>& planes) {
    for (SkinnedMeshRenderer* r : skinned_) {
        if (!r->mesh || r->materials.empty() || r->mesh->indices().empty()) continue;
        if (!r->baked_) r->baked_ = std::make_unique<Mesh>("skinned " + r->gameObject().name);
        r->bakeMesh(*r->baked_);
        const Mesh* mesh = r->baked_.get();
        const Aabb& b = mesh->bounds();
        // The baked vertices are already in world space, so the sphere needs no transform and the
        // item below uses the identity instance.
        if (!sphereVisible(planes, Vec4(b.center(), glm::length(b.extents())))) {
            ++stats_.culled;
            continue;
        }
        ++stats_.visible;
        const auto& subs = mesh->subMeshes();
        for (uint32_t k = 0; k < subs.size(); ++k) {
            const Material* mat = r->materials[std::min<size_t>(k, r->materials.size() - 1)].get();
            if (!mat || subs[k].count == 0) continue;
            items_.push_back(DrawItem{mat, mesh, mesh, k, &identityInstance(), mat->transparent});
        }
    }
}

void Renderer::flushItems() {
    // Opaque before transparent; within each, runs of one shader, material and mesh become one draw.
    std::sort(items_.begin(), items_.end(), [](const DrawItem& a, const DrawItem& b) {
        // Must stay a strict ordering for std::sort. Materials and meshes compare by address,
        // which is enough to bring equal ones together but can differ from one run of the program
        // to the next.
        if (a.transparent != b.transparent) return !a.transparent;
        if (a.material->shader != b.material->shader) return a.material->shader < b.material->shader;
        if (a.material != b.material) return a.material < b.material;
        if (a.mesh != b.mesh) return a.mesh < b.mesh;
        return a.subMesh < b.subMesh;
    });
    // Instances are written in sorted order, one per item, so a batch covers the range from
    // firstInstance through instanceCount entries.
    frame_.instances.resize(items_.size());
    for (size_t i = 0; i < items_.size(); ++i) {
        const DrawItem& it = items_[i];
        frame_.instances[i] = *it.instance;
        Batch* last = frame_.batches.empty() ? nullptr : &frame_.batches.back();
        // Items (M, A), (M, A), (M, B) become two batches: first 0 with count 2, then first 2 with
        // count 1. The mesh compared is the chosen level of detail, so two levels of one mesh are
        // drawn separately.
        if (last && last->material == it.material && last->mesh == it.mesh && last->subMesh == it.subMesh) {
            ++last->instanceCount;
        } else {
            frame_.batches.push_back(Batch{it.mesh, it.source, it.material, it.subMesh, uint32_t(i), 1});
        }
    }
}

// Builds a ribbon that faces the camera: every point is widened sideways into a left and a right
// vertex, and neighbouring pairs are joined by two triangles.
void Renderer::gatherLines(const Camera& cam) {
    const Vec3 eye = cam.transform().position();
    for (LineRenderer* lr : lines_) {
        const auto& src = lr->positions;
        if (src.size() < 2) continue;
        // World-space points, the loop closed by repeating the first.
        scratchPoints_.clear();
        const Mat4& m = lr->transform().localToWorld();
        for (const Vec3& p : src) scratchPoints_.push_back(lr->useWorldSpace ? p : Vec3(m * Vec4(p, 1.f)));
        // Four points become five, giving four segments.
        if (lr->loop) scratchPoints_.push_back(scratchPoints_.front());
        const auto& pts = scratchPoints_;
        const size_t n = pts.size();
        float total = 0.f;
        for (size_t i = 1; i < n; ++i) total += glm::length(pts[i] - pts[i - 1]);
        // total is the divisor for f below, so a line whose points all coincide is skipped.
        if (total <= 0.f) continue;

        const uint32_t first = uint32_t(frame_.dynVertices.size());
        Vec3 prevL{0.f}, prevR{0.f};
        Vec4 prevC{0.f};
        float prevU = 0.f, along = 0.f;
        for (size_t i = 0; i < n; ++i) {
            if (i > 0) along += glm::length(pts[i] - pts[i - 1]);
            // Progress is measured by length, not by point count: points at 0, 1 and 4 along the
            // line get 0, 0.25 and 1. Width, colour and the u coordinate all follow it.
            const float f = along / total;
            // Inner points use the direction between their two neighbours, which smooths the
            // corners; the clamped indices leave the ends with their single segment.
            Vec3 tangent = pts[std::min(i + 1, n - 1)] - pts[i > 0 ? i - 1 : 0];
            // The first and last points of a loop are the same place, so both take the same
            // tangent and the seam meets without a gap.
            if (lr->loop && (i == 0 || i == n - 1)) tangent = pts[1] - pts[n - 2];
            Vec3 side = glm::cross(tangent, eye - pts[i]);
            const float sl = glm::length(side);
            // The cross product vanishes when the line points straight at the eye or the tangent
            // is zero; a fixed direction avoids dividing by zero.
            side = sl > 1e-9f ? side / sl : Vec3(0.f, 1.f, 0.f);
            const float half = 0.5f * math::lerp(lr->startWidth, lr->endWidth, f);
            const Vec3 l = pts[i] - side * half, r = pts[i] + side * half;
            const Vec4 c = colorVec(Color::lerp(lr->startColor, lr->endColor, f));
            if (i > 0) {
                auto& v = frame_.dynVertices;
                // The two triangles share the diagonal from prevL to r. There is no index buffer,
                // so its ends are pushed twice.
                v.push_back({prevL, {prevU, 0.f}, prevC});
                v.push_back({prevR, {prevU, 1.f}, prevC});
                v.push_back({r, {f, 1.f}, c});
                v.push_back({prevL, {prevU, 0.f}, prevC});
                v.push_back({r, {f, 1.f}, c});
                v.push_back({l, {f, 0.f}, c});
                ++stats_.lineSegments;
            }
            prevL = l;
            prevR = r;
            prevC = c;
            prevU = f;
        }
        const Material* mat = lr->material.get();
        frame_.dynBatches.push_back(DynBatch{mat ? mat->texture.get() : nullptr, mat ? colorVec(mat->color) : Vec4(1.f),
                                             first, uint32_t(frame_.dynVertices.size()) - first});
    }
}

// Expands the particles into squares spanned by the camera's right and up axes, so they face the
// view whatever its rotation.
void Renderer::gatherParticles(const Camera& cam) {
    const Quat q = cam.transform().rotation();
    const Vec3 right = q * math::kRight, up = q * math::kUp;
    for (ParticleSystem* ps : particles_) {
        const auto& parts = ps->particles();
        if (parts.empty()) continue;
        const uint32_t first = uint32_t(frame_.dynVertices.size());
        for (const auto& p : parts) {
            const float half = 0.5f * ps->currentSize(p);
            if (half <= 0.f) continue;
            // rotation is in degrees. Since c and s already include the half size, ax and ay are
            // half edges: at 90 degrees and size 2, ax is up and ay is minus right, a quarter
            // turn.
            const float a = glm::radians(p.rotation);
            const float c = std::cos(a) * half, s = std::sin(a) * half;
            const Vec3 ax = right * c + up * s, ay = up * c - right * s;
            const Vec4 col = colorVec(ps->currentColor(p));
            const Vec3 p00 = p.position - ax - ay, p10 = p.position + ax - ay;
            const Vec3 p11 = p.position + ax + ay, p01 = p.position - ax + ay;
            auto& v = frame_.dynVertices;
            v.push_back({p00, {0.f, 0.f}, col});
            v.push_back({p10, {1.f, 0.f}, col});
            v.push_back({p11, {1.f, 1.f}, col});
            v.push_back({p00, {0.f, 0.f}, col});
            v.push_back({p11, {1.f, 1.f}, col});
            v.push_back({p01, {0.f, 1.f}, col});
        }
        const Material* mat = ps->material.get();
        frame_.dynBatches.push_back(DynBatch{mat ? mat->texture.get() : nullptr, mat ? colorVec(mat->color) : Vec4(1.f),
                                             first, uint32_t(frame_.dynVertices.size()) - first});
    }
}

// A software driver compiles a shader variant, and uploads a texture, the first time a draw uses it:
// thousands of allocations and milliseconds inside a play frame (the first trail, the first merge's
// particles, the celebration). So when content arrives (more objects than before), every particle
// system's and line's texture, inactive ones included, is drawn once as an empty triangle in the
// frame that loads it, with the same state the dynamic pass draws with.
void Renderer::warmUpDynamicTextures() {
    const size_t objects = engine_.objectCount();
    // The count is stored even when it falls, so going from 100 to 80 and then 90 objects scans
    // again at 90.
    const bool grew = objects > warmedObjectCount_;
    warmedObjectCount_ = objects;
    if (!grew) return;
    auto warm = [&](const Material* mat) {
        const Texture* t = mat ? mat->texture.get() : nullptr;
        // A null texture is an entry like any other, so untextured materials are warmed once
        // between them.
        if (std::find(warmedTextures_.begin(), warmedTextures_.end(), t) != warmedTextures_.end()) return;
        warmedTextures_.push_back(t);
        const uint32_t first = uint32_t(frame_.dynVertices.size());
        // Three equal vertices make a triangle without area, which reaches the driver but fills no
        // pixels.
        const DynVertex none{frame_.cameraPos + frame_.cameraForward, {0.f, 0.f}, Vec4(0.f)};  // in view, no area
        for (int i = 0; i < 3; ++i) frame_.dynVertices.push_back(none);
        frame_.dynBatches.push_back(DynBatch{t, Vec4(0.f), first, 3});
        ++warmUpBatches_;
    };
    engine_.forEachObject([&](GameObject& o) {
        for (const auto& c : o.components()) {
            if (auto* ps = dynamic_cast<const ParticleSystem*>(c.get())) warm(ps->material.get());
            else if (auto* lr = dynamic_cast<const LineRenderer*>(c.get())) warm(lr->material.get());
        }
    });
}

// ---- read-back ---------------------------------------------------------------------------------------

bool Renderer::readPixels(std::vector<uint8_t>& rgba, int& width, int& height) {
    if (!gl_) return false;
    return gl_->readPixels(rgba, width, height);
}

// The file is written from what readPixels() returns, so call it after render() and before the
// swap.
bool Renderer::saveScreenshot(const std::string& pngFile, std::string* error) {
    const std::filesystem::path png(pngFile);
    PixelImage im;
    if (!readPixels(im.rgba, im.width, im.height)) {
        if (error) *error = "no pixels to read: the renderer has no OpenGL backend";
        return false;
    }
    return writePng(png, im, error);
}

}  // namespace nb
