#include "feedback/FloatingText.h"

#include <string>

#include "feedback/FloatingTextComponent.h"
#include "feedback/ScriptableText.h"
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
        .field("objectToPool", &FloatingText::objectToPool)
        .field("m_textTypeListArray", &FloatingText::m_textTypeListArray)
        .method("DisableAll", &FloatingText::DisableAll);
}

void FloatingText::resetClassState() { instance.reset(); }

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
    if (logLine) *logLine = {};
    return 3;
}

void FloatingText::start() {
    if (!instance) instance = this;

    std::string_view line;
    const int list = screenClass(Screen::width(), Screen::height(), &line);
    if (!line.empty()) engine().log().info(line);
    if (size_t(list) >= m_textTypeListArray.size() || !m_textTypeListArray[size_t(list)])
        throw ContentError("FloatingText on \"" + gameObject().name + "\": m_textTypeListArray has no style list " +
                           std::to_string(list) + " for a " + std::to_string(Screen::width()) + " x " +
                           std::to_string(Screen::height()) + " screen (it needs four lists)");
    textTypeList = m_textTypeListArray[size_t(list)];

    const int styles = textTypeList->listSize();
    objectPool.clear();
    objectPool.reserve(size_t(styles));
    for (int i = 0; i < styles; ++i) {
        GameObject* holder = engine().createObject(textTypeList->GetName(i) + "Parent", &transform());
        holder->addComponent<RectTransform>()->stretch();
        ObjectPool pool;
        pool.poolHolder = &holder->transform();
        objectPool.push_back(std::move(pool));
    }
    for (ObjectPool& pool : objectPool) {
        pool.sceneObjects.reserve(size_t(std::max(poolSize, 0)));
        pool.component.reserve(size_t(std::max(poolSize, 0)));
        for (int n = 0; n < poolSize; ++n) addToPool(pool);
    }
}

FloatingTextComponent& FloatingText::addToPool(ObjectPool& pool) {
    GameObject* text = engine().instantiate(*objectToPool, &*pool.poolHolder, false);
    text->setActive(false);
    auto* component = text->getComponent<FloatingTextComponent>();
    if (!component) component = text->addComponent<FloatingTextComponent>();
    pool.sceneObjects.push_back(text);
    pool.component.push_back(component);
    return *component;
}

void FloatingText::InitializeScriptableText(int listPosition, Vec3 pos, std::string_view msg) {
    if (listPosition < 0 || size_t(listPosition) >= objectPool.size())
        throw ContentError("FloatingText: no text style " + std::to_string(listPosition) + " (the style list holds " +
                           std::to_string(objectPool.size()) + ")");
    ObjectPool& pool = objectPool[size_t(listPosition)];

    FloatingTextComponent* taken = nullptr;
    for (size_t i = 0; i < pool.sceneObjects.size(); ++i) {
        GameObject* o = pool.sceneObjects[i].get();
        if (o && !o->activeInHierarchy()) {
            o->setActive(true);
            taken = pool.component[i].get();
            break;
        }
    }
    if (!taken) {
        // Every text of this style is showing: the pool grows for good.
        taken = &addToPool(pool);
        taken->gameObject().setActive(true);
    }

    const ScriptableText& sct = textTypeList->scriptableText[size_t(listPosition)];
    static Random fallback(1);
    Random& rng = engine().services().random ? *engine().services().random : fallback;
    Vec3 p = pos + Vec3(sct.offset.x, sct.offset.y, 0.f);
    p.x += rng.range(sct.min.x, sct.max.x);
    p.y += rng.range(sct.min.y, sct.max.y);
    try {
        taken->Initialize(sct, p, msg, targetCamera);
    } catch (...) {
        taken->gameObject().setActive(false);  // a text that cannot show must not hold its slot
        throw;
    }
}

void FloatingText::DisableAll() {
    for (ObjectPool& pool : objectPool)
        for (auto& o : pool.sceneObjects)
            if (GameObject* g = o.get()) g->setActive(false);
}

}  // namespace nb
