#pragma once
// The floating-text service: shows short animated texts anchored to a world point (or a fixed screen
// place) in one of the authored styles, from one pool of reusable text objects per style. The first
// service to start in a scene becomes FloatingText::instance, through which every caller reaches it.
#include <memory>
#include <string_view>
#include <vector>

#include "feedback/FloatingTextStyle.h"
#include "platform/core/Behaviour.h"
#include "platform/core/ReflectFwd.h"
#include "platform/math/Math.h"

namespace nb {

class Camera;
class FloatingTextComponent;
struct TextStyleList;

class FloatingText : public Behaviour {
    NB_COMPONENT(FloatingText)
public:
    struct TextPool {
        Handle<Transform> holder;
        std::vector<Handle<GameObject>> objects;
        std::vector<Handle<FloatingTextComponent>> texts;  // same order as objects
    };

    static inline Handle<FloatingText> instance;
    static void resetClassState();

    // ---- designer-set ------------------------------------------------------------------------------
    Handle<Camera> targetCamera;
    int32_t poolSize = 0;
    Handle<GameObject> textTemplate;  // the text template: a label, an icon image, an outline
    // One style list per screen class: 0 iPhone X class, 1 iPad class, 2 iPhone 7 Plus class, 3 other.
    std::vector<std::shared_ptr<TextStyleList>> stylesPerScreenClass;

    // ---- run-time ----------------------------------------------------------------------------------
    std::shared_ptr<TextStyleList> activeStyles;  // chosen at start by the screen size
    std::vector<TextPool> pools;                  // one per style, same index

    void start() override;

    // Shows `msg` in style `listPosition` (its index in the style list) at world position `pos`.
    void show(int listPosition, Vec3 pos, std::string_view msg);
    void show(FloatingTextStyle style, Vec3 pos, std::string_view msg) { show(int(style), pos, msg); }
    // Frees every pooled text at once.
    void hideAll();

    // Which entry of stylesPerScreenClass a screen of w x h pixels uses, and the log line it writes
    // (empty for none).
    static int screenClass(int width, int height, std::string_view* logLine = nullptr);

private:
    FloatingTextComponent& addToPool(TextPool& pool);
};

}  // namespace nb
