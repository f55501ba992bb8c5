#pragma once
// The UI service: lays out canvases, takes UI presses from the input before the game sees them, and
// draws world-space texts and then canvases after the 3D pass, in the same GL context.
//
// Frame: beginFrame (after the input's) hit-tests a new press against the live raycast targets, top
// canvas and top-most element first; a hit consumes the pointer (Input::consumePointer) so the game's
// getMouseButton* do not see the press or its release, and a hit inside a Button arms it. A release
// inside the armed button clicks it. render() draws TextMeshes (depth-tested) and then the canvases.
//
// Changes are found by comparing what each element was last built from, so a frame where nothing
// changed re-lays out nothing, builds no vertices and uploads nothing. Activation and enabling changes
// reach the UI through the components' onEnable/onDisable; objects added to, moved within, reordered
// in or taken out of a canvas's subtree are noticed by cheap checks on every object of the subtree.
// markHierarchyChanged() forces a rebuild all the same.

#include <memory>
#include <optional>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/math/Math.h"
#include "platform/ui/UiTypes.h"

namespace nb {

class Canvas;
class Graphic;
class Button;
class TextMesh;
class Sprite;
class Font;
class UiMeshBuilder;
class RectTransform;
struct CanvasState;
class UiGlBackend;

enum class UiBackend { Null, OpenGL };

class UiSystem final : public EngineSystem {
public:
    // Publishes itself in engine.services().ui; the application adds it to the frame after the input and the
    // renderer (it hit-tests what the input polled and draws over the 3D pass).
    // The GL backend starts at the first render(), in the context that
    // is current then (desktop GL 3.3 core or GLES 3.0 / WebGL 2); the null backend lays out and takes
    // presses but draws nothing.
    UiSystem(Engine& engine, UiBackend backend);
    ~UiSystem() override;
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    UiBackend backend() const { return backend_; }

    // Brings every canvas's layout up to date now (RectTransform::rect() calls this).
    void updateLayout();
    void markHierarchyChanged();

    // The top-most live raycast target under a screen point (pixels, bottom-left), or null.
    Graphic* raycast(Vec2 screenPoint);
    // Whether a press there would go to the UI (a raycast target or a button).
    bool isPointerOverUi(Vec2 screenPoint);

    // The world-space view-projection for TextMeshes. Unset (the default), the main camera's is used.
    void setWorldViewProjection(std::optional<Mat4> viewProjection) { worldViewProjection_ = viewProjection; }

    struct Stats {
        int drawCalls = 0;          // last render
        int canvasesDrawn = 0;      // last render
        int quads = 0;              // last render
        uint64_t meshRebuilds = 0;  // canvases and the world-text batch, since start
        uint64_t structureRebuilds = 0;
        uint64_t uploads = 0;
    };
    const Stats& stats() const { return stats_; }

    // EngineSystem
    void beginFrame() override;
    void render() override;

    // Called by the UI components.
    void registerCanvas(Canvas& c);
    void unregisterCanvas(Canvas& c);
    void registerTextMesh(TextMesh& t);
    void unregisterTextMesh(TextMesh& t);
    void elementChanged() { structureDirty_ = true; }

private:
    struct Hit {
        Graphic* graphic = nullptr;
        Button* button = nullptr;
        bool any = false;
    };
    Hit hitTest(Vec2 screenPoint);
    void layoutCanvas(CanvasState& s);
    void rebuildStructure(CanvasState& s);
    bool hierarchyMoved(const CanvasState& s) const;
    void sortCanvases();
    void syncCanvasGraphics(CanvasState& s);
    void syncTextMeshes();
    std::optional<Mat4> worldViewProjection() const;
    void draw();

    Engine& engine_;
    UiBackend backend_;
    std::unique_ptr<UiGlBackend> gl_;
    bool glFailed_ = false;
    std::vector<std::unique_ptr<CanvasState>> canvases_;  // registration order
    std::vector<CanvasState*> order_;                     // draw order
    std::vector<TextMesh*> textMeshes_;
    std::vector<Graphic*> foundGraphics_;  // rebuildStructure's scratch, kept
    // Sprite and font pairs drawn once when content loads; see warmUpTextures.
    void warmUpTextures();
    size_t warmedObjectCount_ = 0;
    std::vector<std::pair<const Sprite*, Font*>> warmedPairs_;
    std::vector<const Sprite*> warmSprites_;
    std::vector<Font*> warmFonts_;
    std::unique_ptr<UiMeshBuilder> warmMesh_;
    std::unique_ptr<struct WorldTextState> worldText_;
    bool structureDirty_ = true;
    bool orderDirty_ = true;
    bool worldTextDirty_ = true;
    std::optional<Mat4> worldViewProjection_;
    Handle<Button> pressed_;
    Stats stats_;
};

}  // namespace nb
