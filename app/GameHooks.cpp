/*
 * Joins the application to the game's own classes: it registers their components, clears the state
 * they keep per class, and reads the running game back as JSON, a line of text or a RunState.
 * Director values are read by reflected name, so the strings here must match the reflected fields.
 * The JSON dump and the text line share directorJson, while readRunState reads its fields one by
 * one from GameDirector::state(). The ball and the director are searched for on each call, and a
 * scene without them still gets an answer.
 */
#include "app/GameHooks.h"

#include <stdexcept>
#include <string>

#include "audio/Register.h"
#include "audio/SoundManager.h"
#include "ball/NumberBall.h"
#include "ball/Register.h"
#include "camera/Register.h"
#include "director/GameDirector.h"
#include "director/Register.h"
#include "feedback/BallFeel.h"
#include "feedback/FloatingText.h"
#include "feedback/FramesPerSecond.h"
#include "feedback/Register.h"
#include "pieces/Register.h"
#include "platform/anim/Register.h"
#include "platform/audio/Register.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/Engine.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Reflect.h"
#include "platform/core/TypeInfo.h"
#include "platform/input/Register.h"
#include "platform/physics/Register.h"
#include "platform/render/Register.h"
#include "platform/ui/Register.h"
#include "platform/ui/Text.h"
#include "prototypes/AudioManager.h"
#include "prototypes/Register.h"
#include "sky/Register.h"

namespace nb {

// Fills the one shared registry. GameApp::boot runs this before it loads the scene; a further
// family of components needs its own call here.
void registerAllComponents() {
    ComponentRegistry& r = ComponentRegistry::instance();
    registerPhysicsComponents(r);
    registerRenderComponents(r);
    registerAnimComponents(r);
    registerUiComponents(r);
    registerInputComponents(r);
    registerAudioComponents(r);
    registerDirectorComponents(r);
    registerBallComponents(r);
    registerPiecesComponents(r);
    registerCameraComponents(r);
    registerSkyComponents(r);
    registerSoundComponents(r);
    registerFeedbackComponents(r);
    registerPrototypeComponents(r);
}

// This state belongs to the classes and outlives their objects, so GameApp clears it before
// loading a scene, at boot and again on a reload once the old objects are destroyed.
void resetGameClassState() {
    GameDirector::resetClassState();
    SoundManager::resetClassState();
    FloatingText::resetClassState();
    AudioManager::resetClassState();
}

void setFrameRateReadoutShown(Engine& engine, bool shown) {
    engine.forEachObject([shown](GameObject& o) {
        if (o.getComponent<FramesPerSecond>()) o.setActive(shown);
    });
}

namespace {

NumberBall* findBall(Engine& engine) { return engine.findObjectOfType<NumberBall>(); }
GameDirector* findDirector(Engine& engine) { return engine.findObjectOfType<GameDirector>(); }

// Walks up the parents and puts each name in front, so Label under Panel under Canvas gives
// Canvas/Panel/Label. Siblings with the same name share one path.
std::string pathOf(const GameObject& o) {
    std::string p = o.name;
    for (const Transform* t = o.transform().parent(); t; t = t->parent()) p = t->gameObject().name + "/" + p;
    return p;
}

nlohmann::json vec(Vec3 v) { return nlohmann::json::array({v.x, v.y, v.z}); }

// An empty handle gives JSON null. An object switched on beneath a hidden parent reads shown
// false, activeSelf true.
nlohmann::json shown(const Handle<GameObject>& h) {
    if (GameObject* o = h.get())
        return {{"name", o->name}, {"shown", o->activeInHierarchy()}, {"activeSelf", o->activeSelf()}};
    return nullptr;
}

}  // namespace

namespace {

// A field of a reflected struct read by its reflected name, the name the state dump shows. Looked up
// once, when first used, so readers that run every frame do no look-up by name.
template <class S, class V>
class ReflectedField {
public:
    // Throws for a name the struct does not reflect, so info_ is never null when a value is read.
    explicit ReflectedField(const char* name) : info_(typeInfoOf<S>().field(name)) {
        if (!info_) throw std::logic_error(std::string("no reflected field ") + name);
    }
    // The value passes through JSON, so V must be a type that its JSON form converts to; asking
    // for a bool where the field is written as a number throws.
    V operator()(const S& s) const { return writeField(*info_, &s).template get<V>(); }

private:
    const FieldInfo* info_;
};

// The director state and the director's own run fields, under their reflected names.
nlohmann::json directorJson(Engine& engine) {
    nlohmann::json d = writeStruct(typeInfoOf<DirectorState>(), &GameDirector::state());
    if (GameDirector* p = findDirector(engine)) {
        const nlohmann::json session = writeStruct(typeInfoOf<DirectorSession>(), &p->session);
        // Session fields land in the same flat object as the class state; under an equal name the
        // session's value wins.
        for (auto& [key, value] : session.items()) d[key] = value;
    }
    return d;
}

}  // namespace

// What is absent shows in different ways: without a director the panels key is left out, without a
// ball its entry is null, and without texts labels is an empty array.
nlohmann::json dumpGameState(Engine& engine) {
    using nlohmann::json;
    json j;
    j["director"] = directorJson(engine);
    if (GameDirector* p = findDirector(engine)) {
        j["panels"] = {{"m_MainMenuPanel", shown(p->menuPanel)},
                       {"m_InGamePanel", shown(p->inGamePanel)},
                       {"m_DestroyPanel", shown(p->lostPanel)},
                       {"m_RetryButton", shown(p->retryButton)}};
    }

    json labels = json::array();
    engine.forEachObject([&](GameObject& o) {
        if (auto* t = o.getComponent<Text>())
            labels.push_back({{"path", pathOf(o)}, {"text", t->text}, {"shown", o.activeInHierarchy()}});
    });
    // Makes the dump independent of the order in which objects are visited, except among labels
    // that share a path.
    std::sort(labels.begin(), labels.end(), [](const json& a, const json& b) { return a["path"] < b["path"]; });
    j["labels"] = labels;

    if (NumberBall* b = findBall(engine)) {
        j["ball"] = {{"number", b->number},
                     {"pathCounter", b->pathIndex},
                     {"locked", b->inputLocked},
                     {"position", vec(b->transform().position())},
                     {"label", std::string(b->labelText())}};
        if (auto* feel = b->gameObject().getComponent<BallFeel>()) {
            const BallFeel::Counts& c = feel->counts();
            j["ball"]["feel"] = {{"merges", c.merges},
                                 {"knocks", c.knocks},
                                 {"hits", c.hits},
                                 {"refused", c.refused},
                                 {"ready", feel->readyShown()}};
        }
    } else {
        j["ball"] = nullptr;
    }
    static const ReflectedField<SoundState, bool> soundOn("isSoundOn");
    j["soundOn"] = soundOn(SoundManager::state());
    return j;
}

std::string describeGameState(Engine& engine) {
    if (!findDirector(engine)) return "no game director in this scene";
    // On a const json, operator[] requires the key to exist, so the names read below must stay
    // among the reflected fields.
    const nlohmann::json d = directorJson(engine);
    std::string s = "level " + std::to_string(d["m_LEVEL_INDEX"].get<int>());
    s += d["m_IS_GAME_PLAYING"].get<bool>() ? ", playing" : ", not playing";
    // The casts drop the fraction: a progress of 12.9 out of 40 reads as 12/40.
    s += ", progress " + std::to_string(int(d["m_CurrentLevelProgress"].get<float>())) + "/" +
         std::to_string(int(d["m_CurrentLevelLength"].get<float>()));
    if (NumberBall* b = findBall(engine)) s += ", ball " + std::to_string(b->number);
    return s;
}

RunState readRunState(Engine& engine) {
    using Field = ReflectedField<DirectorState, bool>;
    using Number = ReflectedField<DirectorState, float>;
    static const Field playing("m_IS_GAME_PLAYING"), lostReport("isDestroyFlag"), ballLost("m_PlayerDestroyActivated"),
        finishReport("m_LEVEL_COMPLETED"), celebrating("m_IS_LEVEL_COMPLETE");
    static const Number progress("m_CurrentLevelProgress"), length("m_CurrentLevelLength");
    static const ReflectedField<DirectorState, int> level("m_LEVEL_INDEX");

    // Held by the class, so these values can be read even when the scene has no director.
    const DirectorState& d = GameDirector::state();
    RunState r;
    r.playing = playing(d);
    // Either flag is enough, here and for completed: with isDestroyFlag false and
    // m_PlayerDestroyActivated true the run already counts as lost.
    r.lost = lostReport(d) || ballLost(d);
    r.completed = finishReport(d) || celebrating(d);
    r.progress = progress(d);
    r.length = length(d);
    r.levelIndex = level(d);
    // Without a ball, ballLocked and ballNumber keep the values RunState starts with.
    if (NumberBall* b = findBall(engine)) {
        r.ballLocked = b->inputLocked;
        r.ballNumber = b->number;
    }
    return r;
}

// A result of 0 means either no director in the scene or a director with an empty list.
int levelTemplateCount(Engine& engine) {
    GameDirector* p = findDirector(engine);
    return p ? int(p->levelTemplates.size()) : 0;
}

}  // namespace nb
