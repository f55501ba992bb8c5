/*
 * Keeps a flat copy of each canvas's object tree and uses it for layout, press testing and
 * drawing. updateLayout rebuilds the copies when the tree changed, computes each box from its
 * parent's and puts the canvases in draw order. Press tests then search the boxes from the top
 * down, while render syncs the graphics against them, rebuilds the meshes that differ and passes
 * them to draw. The copies hold raw component pointers, so beginFrame, raycast, isPointerOverUi
 * and render all call updateLayout before using them.
 */
#include "platform/ui/UiSystem.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Screen.h"
#include "platform/core/StableSort.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/services/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextMesh.h"
#include "platform/ui/UiGlBackend.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiMesh.h"

namespace nb {

// One object of a canvas's subtree, in draw order (parents before children).
struct UiNode {
    Handle<Transform> transform;  // a handle: plain objects can be destroyed without telling the UI
    const Transform* parent;      // compared only, never followed
    uint32_t childSlot;           // its index among the parent's children when the structure was built
    uint32_t childCount;          // how many children it had then
    RectTransform* rect;          // null: fills its parent
    int parentNode;               // -1: the canvas
    uint32_t firstGraphic, graphicCount;
    Button* button;
    UiRect box;  // canvas units
};

struct HitEntry {
    uint32_t node;
    Graphic* graphic;  // null: the node's button
};

// The dirty flags form a chain: structureDirty leads to rebuildStructure, which sets meshDirty; a
// rebuilt mesh sets needsUpload, which draw clears. graphics and graphicNode run in parallel, so
// graphics[i] is laid out in the box of nodes[graphicNode[i]].
struct CanvasState {
    Canvas* canvas = nullptr;
    bool structureDirty = true;
    bool meshDirty = true;
    bool needsUpload = false;
    std::vector<UiNode> nodes;
    std::vector<Graphic*> graphics;
    std::vector<uint32_t> graphicNode;
    std::vector<HitEntry> hits;
    std::vector<int> orderPath;  // sibling indices from the scene root down to the canvas
    int sortOrder = 0;
    // Starting at zero makes the first nonzero scale count as a change in layoutCanvas.
    float scale = 0;
    Vec2 size{0.f};
    UiMeshBuilder mesh;
    UiGlBackend::Mesh gpu;
};

struct WorldTextState {
    UiMeshBuilder mesh;
    UiGlBackend::Mesh gpu;
    bool needsUpload = false;
};

namespace {

// Returns the first component of the type that is live, so a disabled one does not hide an enabled
// one after it. Null when there is none.
template <class T>
T* liveComponent(const GameObject& o) {
    for (auto& c : o.components())
        if (auto* t = dynamic_cast<T*>(c.get()); t && t->isLive()) return t;
    return nullptr;
}

}  // namespace

UiSystem::UiSystem(Engine& engine, UiBackend backend)
    : engine_(engine), backend_(backend), worldText_(std::make_unique<WorldTextState>()) {
    engine_.services().ui = this;
    // Pick up what went live before the UI existed.
    std::vector<Canvas*> canvases;
    std::vector<TextMesh*> texts;
    for (GameObject* root : engine_.rootObjects()) {
        root->getComponentsInChildren(canvases);
        root->getComponentsInChildren(texts);
    }
    for (Canvas* c : canvases)
        if (c->isLive()) registerCanvas(*c);
    for (TextMesh* t : texts)
        if (t->isLive()) registerTextMesh(*t);
}

// GPU meshes are released while gl_ still exists, and only then gl_ itself. Canvases and labels
// can outlive the UI, so state_ and listIndex_ go back to their unregistered values, which lets
// another UiSystem register them.
UiSystem::~UiSystem() {
    for (auto& s : canvases_) {
        if (gl_) gl_->destroy(s->gpu);
        s->canvas->state_ = nullptr;
    }
    for (TextMesh* t : textMeshes_) t->listIndex_ = -1;
    if (gl_) gl_->destroy(worldText_->gpu);
    gl_.reset();
    // Another UiSystem may have published itself since, and its pointer must stay.
    if (engine_.services().ui == this) engine_.services().ui = nullptr;
    engine_.removeSystem(this);
}

// ---- registration ------------------------------------------------------------------------------------

void UiSystem::registerCanvas(Canvas& c) {
    if (c.state_) return;
    auto s = std::make_unique<CanvasState>();
    s->canvas = &c;
    c.state_ = s.get();
    canvases_.push_back(std::move(s));
    structureDirty_ = true;
    orderDirty_ = true;
}

// order_ still holds the erased state's pointer after this. orderDirty_ makes the next
// sortCanvases refill the list, so nothing may walk order_ before updateLayout has run.
void UiSystem::unregisterCanvas(Canvas& c) {
    if (!c.state_) return;
    auto it = std::find_if(canvases_.begin(), canvases_.end(), [&](auto& p) { return p.get() == c.state_; });
    if (it != canvases_.end()) {
        if (gl_) gl_->destroy((*it)->gpu);
        canvases_.erase(it);
    }
    c.state_ = nullptr;
    structureDirty_ = true;
    orderDirty_ = true;
}

void UiSystem::registerTextMesh(TextMesh& t) {
    if (t.listIndex_ >= 0) return;
    t.listIndex_ = int(textMeshes_.size());
    textMeshes_.push_back(&t);
    worldTextDirty_ = true;
}

// Removes in constant time by moving the last label into the freed slot: with three labels,
// removing index 0 puts label 2 there. When t is itself the last, the move writes to t, so its
// index is set to -1 only at the end.
void UiSystem::unregisterTextMesh(TextMesh& t) {
    if (t.listIndex_ < 0) return;
    const size_t i = size_t(t.listIndex_);
    textMeshes_[i] = textMeshes_.back();
    textMeshes_[i]->listIndex_ = int(i);
    textMeshes_.pop_back();
    t.listIndex_ = -1;
    worldTextDirty_ = true;
}

void UiSystem::markHierarchyChanged() { structureDirty_ = true; }

// ---- layout ----------------------------------------------------------------------------------------------

void UiSystem::rebuildStructure(CanvasState& s) {
    ++stats_.structureRebuilds;
    s.nodes.clear();
    s.graphics.clear();
    s.graphicNode.clear();
    s.hits.clear();
    s.structureDirty = false;
    s.meshDirty = true;

    GameObject& root = s.canvas->gameObject();
    s.orderPath.clear();
    for (const Transform* t = &root.transform(); t; t = t->parent()) s.orderPath.push_back(t->siblingIndex());
    std::reverse(s.orderPath.begin(), s.orderPath.end());

    // Room for the whole subtree, the inactive parts too: an element switched on in play (a floating
    // text, a button) then fits in what is there.
    size_t objects = 0, components = 0;
    auto count = [&](auto&& self, const GameObject& o) -> void {
        ++objects;
        components += o.components().size();
        for (const Transform* c : o.transform().children()) self(self, c->gameObject());
    };
    count(count, root);
    s.nodes.reserve(objects);
    s.graphics.reserve(components);
    s.graphicNode.reserve(components);
    // Each graphic adds one hit and each object at most one more for its button, so this sum is an
    // upper bound.
    s.hits.reserve(components + objects);

    std::vector<Graphic*>& found = foundGraphics_;
    auto visit = [&](auto&& self, GameObject& o, int parentNode, uint32_t slot, bool isRoot) -> void {
        UiNode n{};
        Transform& t = o.transform();
        n.transform = &t;
        n.parent = t.parent();
        n.childSlot = slot;
        n.childCount = uint32_t(t.children().size());
        // The canvas object's own RectTransform is ignored: with a null rect the root takes the
        // whole canvas rectangle.
        n.rect = isRoot ? nullptr : liveComponent<RectTransform>(o);
        n.parentNode = parentNode;
        n.button = liveComponent<Button>(o);
        // One scratch list serves every level of the recursion. It is used up before the children
        // are visited, because their calls clear it.
        found.clear();
        o.getComponents(found);
        n.firstGraphic = uint32_t(s.graphics.size());
        const uint32_t index = uint32_t(s.nodes.size());
        for (Graphic* g : found)
            if (g->isLive()) {
                s.graphics.push_back(g);
                s.graphicNode.push_back(index);
                s.hits.push_back({index, g});
            }
        n.graphicCount = uint32_t(s.graphics.size()) - n.firstGraphic;
        if (n.button) {
            s.hits.push_back({index, nullptr});
            n.button->defaultTarget_ = liveComponent<UiImage>(o);
        }
        // The node goes in before its children, so index is its real position and each parent
        // precedes its children, which layoutCanvas relies on.
        s.nodes.push_back(n);
        const auto& children = t.children();
        // i also counts the children skipped below, so the slot is the position in the parent's
        // full child list, the one hierarchyMoved looks at.
        for (uint32_t i = 0; i < children.size(); ++i) {
            GameObject& child = children[i]->gameObject();
            if (!child.activeInHierarchy()) continue;
            if (liveComponent<Canvas>(child)) continue;  // a canvas of its own
            self(self, child, int(index), i, false);
        }
    };
    visit(visit, root, -1, 0u, true);
}

bool UiSystem::hierarchyMoved(const CanvasState& s) const {
    // Every object of the subtree is a node, so a child added, removed, moved or reordered anywhere
    // shows as a changed parent, slot or child count.
    for (size_t i = 0; i < s.nodes.size(); ++i) {
        // A destroyed object shows up as an empty handle. The stored pointers are compared before
        // anything is read through them.
        const UiNode& n = s.nodes[i];
        const Transform* t = n.transform.get();
        if (!t || t->parent() != n.parent || t->children().size() != n.childCount) return true;
        if (i == 0) continue;  // the canvas itself may sit anywhere among its siblings
        // n.parent has just matched the live object's current parent, so it can be followed here.
        const auto& siblings = n.parent->children();
        if (n.childSlot >= siblings.size() || siblings[n.childSlot] != t) return true;
    }
    return false;
}

// Runs on every updateLayout, even when the structure is unchanged, so new rectangle values or a
// new screen size take effect without a rebuild.
void UiSystem::layoutCanvas(CanvasState& s) {
    if (s.structureDirty) rebuildStructure(s);
    const int w = Screen::width(), h = Screen::height();
    const float scale = s.canvas->scaleFactorFor(w, h);
    if (scale != s.scale) s.meshDirty = true;
    s.scale = scale;
    // Canvas units are pixels divided by the scale: 1920 by 1080 at scale 2 gives 960 by 540.
    s.size = {float(w) / scale, float(h) / scale};
    const UiRect canvasRect{0, 0, s.size.x, s.size.y};
    for (UiNode& n : s.nodes) {
        // The parent's box is already up to date, since nodes holds parents before their children.
        const UiRect& parent = n.parentNode < 0 ? canvasRect : s.nodes[size_t(n.parentNode)].box;
        n.box = n.rect ? n.rect->computeRect(parent) : parent;
        if (n.rect) {
            n.rect->rect_ = n.box;
            n.rect->scale_ = scale;
        }
    }
}

// Refills order_ only when canvases came or went, the structure was rebuilt or a sortOrder differs
// from the copy kept in the state. That copy is what the comparison below reads.
void UiSystem::sortCanvases() {
    bool changed = orderDirty_ || order_.size() != canvases_.size();
    for (auto& s : canvases_)
        if (s->sortOrder != s->canvas->sortOrder) {
            s->sortOrder = s->canvas->sortOrder;
            changed = true;
        }
    if (!changed) return;
    orderDirty_ = false;
    order_.clear();
    for (auto& s : canvases_) order_.push_back(s.get());
    // Canvases are few and re-sorted in play (a text shown, an element moved): no temporary buffer.
    stableSortSmall(order_.begin(), order_.end(), [](const CanvasState* a, const CanvasState* b) {
        if (a->sortOrder != b->sortOrder) return a->sortOrder < b->sortOrder;
        // Paths compare number by number and a prefix comes first: {0, 2} sorts before {0, 2, 1},
        // and both before {0, 3}. With equal sortOrder a nested canvas therefore draws after the
        // one that contains it.
        return a->orderPath < b->orderPath;
    });
}

// A single moved object is enough to rebuild, so the checks stop at the first one found. Layout
// comes before sorting because rebuildStructure refreshes the orderPath that sortCanvases
// compares.
void UiSystem::updateLayout() {
    bool moved = structureDirty_;
    for (auto& s : canvases_)
        if (!moved && !s->structureDirty && hierarchyMoved(*s)) moved = true;
    if (moved) {
        // An element may have moved from one canvas to another: rebuild them all.
        for (auto& s : canvases_) s->structureDirty = true;
        orderDirty_ = true;
    }
    structureDirty_ = false;
    for (auto& s : canvases_) layoutCanvas(*s);
    sortCanvases();
}

// ---- presses -------------------------------------------------------------------------------------------

UiSystem::Hit UiSystem::hitTest(Vec2 p) {
    for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
        CanvasState& s = **it;
        // The boxes are in canvas units: a press at pixel 300 with scale 2 is tested at 150.
        const Vec2 local = p / s.scale;
        for (auto h = s.hits.rbegin(); h != s.hits.rend(); ++h) {
            if (h->graphic && !h->graphic->raycastTarget) continue;
            if (!s.nodes[h->node].box.contains(local)) continue;
            Hit hit;
            hit.any = true;
            hit.graphic = h->graphic;
            // Climbs from the hit object to the nearest button, so a press on a label inside a
            // button belongs to that button. The climb ends at the canvas root, so a button
            // outside a nested canvas is not found from within it.
            for (int n = int(h->node); n >= 0; n = s.nodes[size_t(n)].parentNode)
                if (Button* b = s.nodes[size_t(n)].button) {
                    hit.button = b;
                    break;
                }
            return hit;
        }
    }
    return {};
}

Graphic* UiSystem::raycast(Vec2 screenPoint) {
    updateLayout();
    return hitTest(screenPoint).graphic;
}

bool UiSystem::isPointerOverUi(Vec2 screenPoint) {
    updateLayout();
    return hitTest(screenPoint).any;
}

void UiSystem::beginFrame() {
    Input* input = engine_.services().input;
    if (!input) return;
    const bool down = input->rawMouseButtonDown(0), up = input->rawMouseButtonUp(0);
    // Layout is brought up to date only in frames with a press or a release; other frames leave
    // here.
    if (!down && !up) return;
    updateLayout();
    const Vec2 p = input->rawMousePosition();
    // The press is handled before the release, so a tap that starts and ends within one frame
    // still arms the button and clicks it.
    if (down) {
        if (Button* old = pressed_.get()) old->pressed_ = false;
        pressed_.reset();
        const Hit hit = hitTest(p);
        if (hit.any) {
            // Any hit consumes the pointer, including one on a plain graphic or on a button that
            // is not interactable. Only an interactable button is armed.
            input->consumePointer();
            if (hit.button && hit.button->interactable) {
                hit.button->pressed_ = true;
                pressed_ = hit.button;
            }
        }
    }
    if (up) {
        // The handle gives null if the button was destroyed while held, and the release then does
        // nothing.
        Button* b = pressed_.get();
        pressed_.reset();
        if (b) {
            b->pressed_ = false;
            // The release has to land on the same button, so sliding off cancels the click.
            // click() comes last, with pressed_ already reset, because its handler may destroy the
            // button or change the UI.
            if (b->isLive() && b->interactable && hitTest(p).button == b) b->click();
        }
    }
}

// ---- drawing ---------------------------------------------------------------------------------------------

void UiSystem::syncCanvasGraphics(CanvasState& s) {
    bool changed = s.meshDirty;
    for (size_t i = 0; i < s.graphics.size(); ++i)
        if (s.graphics[i]->sync(s.nodes[s.graphicNode[i]].box)) changed = true;
    if (!changed) return;
    s.meshDirty = false;
    // The null backend stops here: the graphics are synced and meshDirty is cleared, but no
    // vertices are built.
    if (backend_ != UiBackend::OpenGL) return;
    s.mesh.clear();
    for (Graphic* g : s.graphics) g->emit(s.mesh);
    s.needsUpload = true;
    ++stats_.meshRebuilds;
}

// All labels share one mesh, so a change in one refills it from the vertices each label keeps.
// worldTextDirty_ covers labels added or removed, which no remaining label's sync would report.
void UiSystem::syncTextMeshes() {
    bool changed = worldTextDirty_;
    // Without a drawing backend the world-space vertices of moving labels would be built for nothing.
    const bool drawn = backend_ == UiBackend::OpenGL;
    for (TextMesh* t : textMeshes_)
        if (t->sync(drawn)) changed = true;
    if (!changed) return;
    worldTextDirty_ = false;
    if (backend_ != UiBackend::OpenGL) return;
    WorldTextState& w = *worldText_;
    w.mesh.clear();
    for (TextMesh* t : textMeshes_) w.mesh.appendGlyphVertices(t->font_, t->world_);
    w.needsUpload = true;
    ++stats_.meshRebuilds;
}

// A matrix set from outside wins over the main camera. With neither there is no value, and draw
// skips the world texts.
std::optional<Mat4> UiSystem::worldViewProjection() const {
    if (worldViewProjection_) return worldViewProjection_;
    if (Camera* cam = Camera::main()) return cam->viewProjectionMatrix();
    return std::nullopt;
}

// The order matters: layout gives the boxes, tints are stored before any graphic is synced, and
// the meshes are finished before draw uploads them. Layout and syncing also run with the null
// backend.
void UiSystem::render() {
    updateLayout();
    // Button tints first: a target may sit in another canvas.
    for (auto& s : canvases_)
        for (const UiNode& n : s->nodes)
            if (n.button)
                if (UiImage* img = n.button->target()) img->tint_ = n.button->currentTint();
    for (CanvasState* s : order_) syncCanvasGraphics(*s);
    syncTextMeshes();

    // These three describe one render, so they are zeroed before the early return and read zero
    // when nothing is drawn. The other counters keep growing.
    stats_.drawCalls = stats_.canvasesDrawn = stats_.quads = 0;
    if (backend_ != UiBackend::OpenGL || glFailed_) return;
    if (!gl_) {
        try {
            gl_ = std::make_unique<UiGlBackend>();
        } catch (const std::exception& e) {
            // Creation is tried once: after a failure later frames return above, so the error is
            // logged a single time.
            glFailed_ = true;
            engine_.log().error(std::string("UI drawing is off: ") + e.what());
            return;
        }
        // Everything uploads again into the new context.
        for (auto& s : canvases_) s->needsUpload = !s->mesh.vertices.empty();
        worldText_->needsUpload = !worldText_->mesh.vertices.empty();
    }
    draw();
}

// A software driver compiles a shader variant, and uploads a texture, the first time a draw binds a
// new pair of sprite and font textures: thousands of allocations and milliseconds inside a play frame
// (a panel or a floating text shown for the first time). So when content arrives (more objects than
// before), every sprite and font of the scene's interface, inactive parts included, is drawn once as
// an empty quad in the frame that loads it.
void UiSystem::warmUpTextures() {
    const size_t objects = engine_.objectCount();
    const bool grew = objects > warmedObjectCount_;
    // The count is stored when it falls too: going from 100 objects to 40 and later to 60 counts
    // as growth at 60.
    warmedObjectCount_ = objects;
    if (!grew) return;
    warmSprites_.assign(1, nullptr);  // the white texture
    warmFonts_.assign(1, nullptr);    // images before any text bind no font
    auto addOnce = [](auto& list, auto* item) {
        if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
    };
    engine_.forEachObject([&](GameObject& o) {
        for (const auto& c : o.components()) {
            if (auto* img = dynamic_cast<UiImage*>(c.get())) addOnce(warmSprites_, img->sprite.get());
            else if (auto* text = dynamic_cast<Text*>(c.get())) addOnce(warmFonts_, text->resolvedFont());
        }
    });
    if (!warmMesh_) warmMesh_ = std::make_unique<UiMeshBuilder>();
    UiMeshBuilder& m = *warmMesh_;
    m.clear();
    // Takes every sprite with every font, as any such pair may meet in a batch: white plus three
    // sprites, and no font plus one, make 4 times 2, or 8 pairs. Pairs already in warmedPairs_ are
    // skipped.
    for (const Sprite* s : warmSprites_)
        for (Font* f : warmFonts_) {
            const std::pair<const Sprite*, Font*> pair{s, f};
            if (std::find(warmedPairs_.begin(), warmedPairs_.end(), pair) != warmedPairs_.end()) continue;
            warmedPairs_.push_back(pair);
            // Read before the four vertices go in, so it is the index of this pair's own quad.
            // Each pair needs a separate batch to be bound by itself.
            const uint32_t first = uint32_t(m.quadCount());
            const UiVertex none{};  // no area, no alpha
            for (int i = 0; i < 4; ++i) m.vertices.push_back(none);
            m.batches.push_back(UiBatch{s, f, first, 1});
        }
    if (m.vertices.empty()) return;
    UiGlBackend::Mesh gpu;
    gl_->upload(gpu, m.vertices);
    gl_->draw(gpu, m.batches, Mat4(1.f), false);
    // The pairs are remembered and not drawn again, so this mesh lives for one call only.
    gl_->destroy(gpu);
}

// Needs gl_ to exist, which render ensures. The warm-up sits between begin and end because it
// issues draws of its own, and world texts come before the canvases so that the interface covers
// them.
void UiSystem::draw() {
    gl_->begin(Screen::width(), Screen::height());
    warmUpTextures();
    WorldTextState& w = *worldText_;
    // A mesh that has just become empty still goes through one upload, so removed labels do not
    // stay in the GPU copy.
    if (!w.mesh.vertices.empty() || w.needsUpload) {
        // Without a view-projection needsUpload stays set, and the upload happens in the first
        // frame that has one.
        if (auto vp = worldViewProjection()) {
            if (w.needsUpload) {
                gl_->upload(w.gpu, w.mesh.vertices);
                w.needsUpload = false;
                ++stats_.uploads;
            }
            stats_.drawCalls += gl_->draw(w.gpu, w.mesh.batches, *vp, true);
            stats_.quads += int(w.gpu.quads);
        }
    }
    for (CanvasState* s : order_) {
        if (s->needsUpload) {
            gl_->upload(s->gpu, s->mesh.vertices);
            s->needsUpload = false;
            ++stats_.uploads;
        }
        if (s->gpu.quads == 0) continue;
        // Maps canvas units to clip space with the origin at the bottom left: on a 960 by 540
        // canvas, (480, 270) lands at the centre, (0, 0).
        const Mat4 mvp = glm::ortho(0.f, s->size.x, 0.f, s->size.y, -1.f, 1.f);
        stats_.drawCalls += gl_->draw(s->gpu, s->mesh.batches, mvp, false);
        stats_.quads += int(s->gpu.quads);
        ++stats_.canvasesDrawn;
    }
    gl_->end();
}

}  // namespace nb
