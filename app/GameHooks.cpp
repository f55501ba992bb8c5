#include "app/GameHooks.h"

#include "audio/Register.h"
#include "audio/SoundManager.h"
#include "ball/KV_PD_PlayerController.h"
#include "ball/Register.h"
#include "camera/Register.h"
#include "director/Player.h"
#include "director/Register.h"
#include "feedback/FloatingText.h"
#include "feedback/FramesPerSecond.h"
#include "feedback/Register.h"
#include "pieces/Register.h"
#include "platform/anim/Register.h"
#include "platform/audio/Register.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/input/Register.h"
#include "platform/physics/Register.h"
#include "platform/render/Register.h"
#include "platform/ui/Register.h"
#include "platform/ui/Text.h"

namespace nb {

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
    registerSoundComponents(r);
    registerFeedbackComponents(r);
}

void resetGameClassState() {
    Player::resetClassState();
    SoundManager::resetClassState();
    FloatingText::resetClassState();
}

void setFrameRateReadoutShown(Engine& engine, bool shown) {
    engine.forEachObject([shown](GameObject& o) {
        if (o.getComponent<FramesPerSecond>()) o.setActive(shown);
    });
}

namespace {

KV_PD_PlayerController* findBall(Engine& engine) { return engine.findObjectOfType<KV_PD_PlayerController>(); }
Player* findDirector(Engine& engine) { return engine.findObjectOfType<Player>(); }

std::string pathOf(const GameObject& o) {
    std::string p = o.name;
    for (const Transform* t = o.transform().parent(); t; t = t->parent()) p = t->gameObject().name + "/" + p;
    return p;
}

nlohmann::json vec(Vec3 v) { return nlohmann::json::array({v.x, v.y, v.z}); }

nlohmann::json shown(const Handle<GameObject>& h) {
    if (GameObject* o = h.get())
        return {{"name", o->name}, {"shown", o->activeInHierarchy()}, {"activeSelf", o->activeSelf()}};
    return nullptr;
}

}  // namespace

nlohmann::json dumpGameState(Engine& engine) {
    using nlohmann::json;
    json j;
    json d;
    d["m_IS_GAME_PLAYING"] = Player::m_IS_GAME_PLAYING;
    d["m_IS_LEVEL_COMPLETE"] = Player::m_IS_LEVEL_COMPLETE;
    d["m_LEVEL_COMPLETED"] = Player::m_LEVEL_COMPLETED;
    d["isDestroyFlag"] = Player::isDestroyFlag;
    d["m_PlayerDestroyActivated"] = Player::m_PlayerDestroyActivated;
    d["m_CurrentLevelProgress"] = Player::m_CurrentLevelProgress;
    d["m_CurrentLevelLength"] = Player::m_CurrentLevelLength;
    d["m_ProgressPercentage"] = Player::m_ProgressPercentage;
    d["m_LEVEL_INDEX"] = Player::m_LEVEL_INDEX;
    d["m_CoinScoreValue"] = Player::m_CoinScoreValue;
    d["m_IsMouseDown"] = Player::m_IsMouseDown;
    d["_Player_SIZE"] = Player::_Player_SIZE;
    d["m_StartPosition"] = vec(Player::m_StartPosition);
    d["is_DestroyEffectActivated"] = Player::is_DestroyEffectActivated;
    d["destroyEffectPosition"] = vec(Player::destroyEffectPosition);
    d["m_IsEndStarted"] = Player::m_IsEndStarted;
    if (Player* p = findDirector(engine)) {
        d["isDestroyingOrLevelCompletingGame"] = p->isDestroyingOrLevelCompletingGame;
        d["m_LevelLength"] = p->m_LevelLength;
        d["m_LastPlayedLevelLength"] = p->m_LastPlayedLevelLength;
        d["isDayOnceStatus"] = p->isDayOnceStatus;
        d["retryBossLevelCount"] = p->retryBossLevelCount;
        j["panels"] = {{"m_MainMenuPanel", shown(p->m_MainMenuPanel)},
                       {"m_InGamePanel", shown(p->m_InGamePanel)},
                       {"m_DestroyPanel", shown(p->m_DestroyPanel)},
                       {"m_RetryButton", shown(p->m_RetryButton)}};
    }
    j["director"] = d;

    json labels = json::array();
    engine.forEachObject([&](GameObject& o) {
        if (auto* t = o.getComponent<Text>())
            labels.push_back({{"path", pathOf(o)}, {"text", t->text}, {"shown", o.activeInHierarchy()}});
    });
    std::sort(labels.begin(), labels.end(), [](const json& a, const json& b) { return a["path"] < b["path"]; });
    j["labels"] = labels;

    if (KV_PD_PlayerController* b = findBall(engine)) {
        j["ball"] = {{"number", b->m_PLAYER_2048_VALUE},
                     {"pathCounter", b->m_PositionCounter},
                     {"locked", b->m_IsShifting},
                     {"position", vec(b->transform().position())}};
    } else {
        j["ball"] = nullptr;
    }
    j["soundOn"] = SoundManager::isSoundOn;
    return j;
}

std::string describeGameState(Engine& engine) {
    if (!findDirector(engine)) return "no game director in this scene";
    std::string s = "level " + std::to_string(Player::m_LEVEL_INDEX);
    s += Player::m_IS_GAME_PLAYING ? ", playing" : ", not playing";
    s += ", progress " + std::to_string(int(Player::m_CurrentLevelProgress)) + "/" +
         std::to_string(int(Player::m_CurrentLevelLength));
    if (KV_PD_PlayerController* b = findBall(engine)) s += ", ball " + std::to_string(b->m_PLAYER_2048_VALUE);
    return s;
}

RunState readRunState(Engine& engine) {
    RunState r;
    r.playing = Player::m_IS_GAME_PLAYING;
    r.lost = Player::isDestroyFlag || Player::m_PlayerDestroyActivated;
    r.completed = Player::m_LEVEL_COMPLETED || Player::m_IS_LEVEL_COMPLETE;
    r.progress = Player::m_CurrentLevelProgress;
    r.length = Player::m_CurrentLevelLength;
    r.levelIndex = Player::m_LEVEL_INDEX;
    if (KV_PD_PlayerController* b = findBall(engine)) {
        r.ballLocked = b->m_IsShifting;
        r.ballNumber = b->m_PLAYER_2048_VALUE;
    }
    return r;
}

int levelTemplateCount(Engine& engine) {
    Player* p = findDirector(engine);
    return p ? int(p->m_LevelsObjects.size()) : 0;
}

}  // namespace nb
