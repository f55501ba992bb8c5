/*
 * Shows short animated texts from pools built once at start, one pool per style of the list that
 * fits the screen. A style's position in that list is also its pool's index and the number callers
 * pass to show. Showing a text takes the first inactive object of the pool, or adds one, and hands
 * it to its component, which animates it and deactivates it at the end. That deactivation is what
 * returns the slot, so no separate free list exists. Until start has run there are no pools, and
 * show throws.
 */
#include "feedback/FloatingText.h"

#include <string>

#include "feedback/FloatingTextComponent.h"
#include "feedback/TextStyle.h"
#include "platform/core/ContentError.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/core/Screen.h"
#include "platform/render/Camera.h"
#include "platform/services/Log.h"
#include "platform/services/Random.h"
#include "platform/ui/RectTransform.h"

namespace nb {

NB_DEFINE_COMPONENT(FloatingText)

void FloatingText::reflect(TypeBuilder<FloatingText>& t) {
    t.field("targetCamera", &FloatingText::targetCamera)
        .field("poolSize", &FloatingText::poolSize)
        .range(0, 1000)  // each pooled text is a whole object tree
        .field("objectToPool", &FloatingText::textTemplate)
        .field("m_textTypeListArray", &FloatingText::stylesPerScreenClass)
        .method("DisableAll", &FloatingText::hideAll);
}

// A service claims the instance at start only while it is empty, so clearing it lets the next one
// to start take the place.
void FloatingText::resetClassState() { instance.reset(); }

// Sizes must match exactly, width first: 1242 x 2688 gives 0, while 2688 x 1242 or 1080 x 1920
// gives 3.
int FloatingText::screenClass(int w, int h, std::string_view* logLine) {
    struct Size {
        int w, h, list;
    };
    static constexpr Size kSizes[] = {
        {1242, 2688, 0}, {1125, 2436, 0}, {828, 1792, 0},                                    // iPhone X class
        {1536, 2048, 1}, {1668, 2224, 1}, {2048, 2732, 1}, {768, 1024, 1}, {1200, 1600, 1},  // iPad class
        {1242, 2208, 2},                                                                     // iPhone 7 Plus
    };
    static constexpr std::string_view kLines[] = {"iPhoneX", "iPad", "iPhone7"};
    for (const Size& s : kSizes)
        if (s.w == w && s.h == h) {
            if (logLine) *logLine = kLines[s.list];
            return s.list;
        }
    // Cleared so that a caller's earlier text is not taken for a log line.
    if (logLine) *logLine = {};
    return 3;
}

void FloatingText::start() {
    if (!instance) instance = this;

    std::string_view line;
    const int list = screenClass(Screen::width(), Screen::height(), &line);
    if (!line.empty()) engine().log().info(line);
    if (size_t(list) >= stylesPerScreenClass.size() || !stylesPerScreenClass[size_t(list)])
        throw ContentError("FloatingText on \"" + gameObject().name + "\": m_textTypeListArray has no style list " +
                           std::to_string(list) + " for a " + std::to_string(Screen::width()) + " x " +
                           std::to_string(Screen::height()) + " screen (it needs four lists)");
    activeStyles = stylesPerScreenClass[size_t(list)];

    const int styles = activeStyles->styleCount();
    pools.clear();
    pools.reserve(size_t(styles));
    for (int i = 0; i < styles; ++i) {
        GameObject* holder = engine().createObject(activeStyles->nameAt(i) + "Parent", &transform());
        // Texts are placed from the lower-left corner of this holder's rectangle, so it needs a
        // rectangle of its own.
        holder->addComponent<RectTransform>()->stretch();
        TextPool pool;
        pool.holder = &holder->transform();
        pools.push_back(std::move(pool));
    }
    for (size_t i = 0; i < pools.size(); ++i) {
        TextPool& pool = pools[i];
        // A negative poolSize would turn into a huge size_t here; it counts as 0, and the pool
        // then fills on demand.
        pool.objects.reserve(size_t(std::max(poolSize, 0)));
        pool.texts.reserve(size_t(std::max(poolSize, 0)));
        for (int n = 0; n < poolSize; ++n) addToPool(pool).reserveFor(activeStyles->entries[i]);
    }
}

// The object and its component are appended together because show uses one index for both lists.
// The new text is left inactive, that is, free; a caller that wants it at once must activate it.
FloatingTextComponent& FloatingText::addToPool(TextPool& pool) {
    GameObject* text = engine().instantiate(*textTemplate, &*pool.holder, false);
    text->setActive(false);
    auto* component = text->getComponent<FloatingTextComponent>();
    if (!component) component = text->addComponent<FloatingTextComponent>();
    pool.objects.push_back(text);
    pool.texts.push_back(component);
    return *component;
}

void FloatingText::show(int listPosition, Vec3 pos, std::string_view msg) {
    if (listPosition < 0 || size_t(listPosition) >= pools.size())
        throw ContentError("FloatingText: no text style " + std::to_string(listPosition) + " (the style list holds " +
                           std::to_string(pools.size()) + ")");
    TextPool& pool = pools[size_t(listPosition)];

    FloatingTextComponent* taken = nullptr;
    for (size_t i = 0; i < pool.objects.size(); ++i) {
        GameObject* o = pool.objects[i].get();
        if (o && !o->activeInHierarchy()) {
            o->setActive(true);
            taken = pool.texts[i].get();
            break;
        }
    }
    if (!taken) {
        // Every text of this style is showing: the pool grows for good.
        taken = &addToPool(pool);
        taken->gameObject().setActive(true);
    }

    // The same position indexes both pools and entries, which holds because start made one pool
    // per style.
    const TextStyle& style = activeStyles->entries[size_t(listPosition)];
    // Static, so that without a random service the sequence carries on between calls instead of
    // starting over.
    static Random fallback(1);
    Random& rng = engine().services().random ? *engine().services().random : fallback;
    Vec3 p = pos + Vec3(style.offset.x, style.offset.y, 0.f);
    // The scatter comes on top of the style's offset: an offset of 1 with limits -0.5 and 0.5
    // lands 0.5 to 1.5 from pos. A style with onScreen set ignores this point, as play then uses
    // the style's own screen position.
    p.x += rng.range(style.min.x, style.max.x);
    p.y += rng.range(style.min.y, style.max.y);
    try {
        taken->play(style, p, msg, targetCamera);
    } catch (...) {
        taken->gameObject().setActive(false);  // a text that cannot show must not hold its slot
        throw;
    }
}

// Pools keep the size they have grown to; only the showing ends, and the slots can be taken again.
void FloatingText::hideAll() {
    for (TextPool& pool : pools)
        for (auto& o : pool.objects)
            if (GameObject* g = o.get()) g->setActive(false);
}

}  // namespace nb
