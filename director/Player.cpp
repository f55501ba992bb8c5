/*
 * Runs the game from one scene object: it builds a level with its ball, watches for taps, ends the
 * run on a win or a loss and keeps progress in the settings store. The stored LEVEL_INDEX decides
 * which level comes next; updateMenuText copies it into m_LEVEL_INDEX, from which initialiseLevel
 * picks the template and colours, so the first must run before the second. During play, update
 * reacts to one-shot class-wide flags and schedules the rest by name: destroyGame after a loss,
 * LevelCompleteCall and then levelComplete after a win.
 */
#include "director/Player.h"

#include <charconv>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "audio/SoundManager.h"
#include "ball/KV_PD_PlayerController.h"
#include "camera/CameraFollow.h"
#include "feedback/FloatingText.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/ContentError.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/Renderer.h"
#include "platform/services/Analytics.h"
#include "platform/services/LocalDate.h"
#include "platform/services/Log.h"
#include "platform/services/Version.h"
#include "platform/storage/Settings.h"
#include "platform/time/ProcessClock.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace nb {

namespace {
// The level number grows without limit, but it is a 32-bit integer in the store: it stops at the
// largest value rather than overflow.
int32_t nextLevelNumber(int32_t n) { return n < INT32_MAX ? n + 1 : n; }
}  // namespace

NB_DEFINE_COMPONENT(Player)

void Player::reflect(TypeBuilder<Player>& t) {
    // The strings are the names by which content and invoke() find members at run time.
    // "destroyGame", "LevelCompleteCall" and "levelComplete" are scheduled that way, so a rename
    // here must be repeated in those calls.
    t.field("m_LevelsObjects", &Player::m_LevelsObjects)
        .field("m_MainPlayerMeshPrefab", &Player::m_MainPlayerMeshPrefab)
        .field("m_MainCamera", &Player::m_MainCamera)
        .field("m_ALL_OBJECT_SET", &Player::m_ALL_OBJECT_SET)
        .field("m_DestroyPanel", &Player::m_DestroyPanel)
        .field("m_MainMenuPanel", &Player::m_MainMenuPanel)
        .field("m_InGamePanel", &Player::m_InGamePanel)
        .field("m_RetryButton", &Player::m_RetryButton)
        .field("m_LevelText", &Player::m_LevelText)
        .field("m_PercentText", &Player::m_PercentText)
        .field("m_BestScoreText", &Player::m_BestScoreText)
        .field("m_TapToPlayText", &Player::m_TapToPlayText)
        .field("m_DynamicInstrObj", &Player::m_DynamicInstrObj)
        .field("m_InGameLevelScoreText", &Player::m_InGameLevelScoreText)
        .field("m_InGameLevelStartIndexText", &Player::m_InGameLevelStartIndexText)
        .field("m_InGameLevelCompleteIndexText", &Player::m_InGameLevelCompleteIndexText)
        .field("m_InGameLevelProgressBarImage", &Player::m_InGameLevelProgressBarImage)
        .field("m_Material_1", &Player::m_Material_1)
        .field("m_Material_2", &Player::m_Material_2)
        .field("m_Material_3", &Player::m_Material_3)
        .field("m_Material_4", &Player::m_Material_4)
        .field("m_Material_5", &Player::m_Material_5)
        .field("m_Material_6", &Player::m_Material_6)
        .field("m_Material_1_Color", &Player::m_Material_1_Color)
        .field("m_Material_2_Color", &Player::m_Material_2_Color)
        .field("m_Material_3_Color", &Player::m_Material_3_Color)
        .field("m_Material_4_Color", &Player::m_Material_4_Color)
        .field("m_Material_5_Color", &Player::m_Material_5_Color)
        .field("m_Material_6_Color", &Player::m_Material_6_Color)
        .field("m_LevelCompleteFx1", &Player::m_LevelCompleteFx1)
        .field("m_LevelCompleteFx2", &Player::m_LevelCompleteFx2)
        .field("m_LevelCompleteFx3", &Player::m_LevelCompleteFx3)
        .method("saveGameDate", &Player::saveGameDate)
        .method("initialiseLevel", &Player::initialiseLevel)
        .method("playGame", &Player::playGame)
        .method("LevelCompleteCall", &Player::LevelCompleteCall)
        .method("destroyGame", &Player::destroyGame)
        .method("levelComplete", &Player::levelComplete)
        .method("retryGame", &Player::retryGame)
        .method("updateMenuText", &Player::updateMenuText)
        .method("updateLevelProgressBar", &Player::updateLevelProgressBar);
}

namespace {

// dayCheck writes and compares dates as text in this one pattern; a date stored under another
// pattern would not match today's text.
constexpr const char* kDatePattern = "MM/dd/yyyy";

// An absent store is an error, because the level number and coins live there. Analytics, input and
// the renderer are optional instead, and the code using them tests for null.
Settings& store() {
    Settings* s = engine().services().settings;
    if (!s) throw ContentError("the director needs the settings store");
    return *s;
}

std::string decimal(int32_t v) { return std::to_string(v); }

std::string keyFor(const char* prefix, int32_t n) { return prefix + decimal(n); }

// The shortest text that reads back as the same float ("0.0123", "2.5", "1e-05").
std::string floatText(float v) {
    // The shortest form of a float needs far fewer than 32 characters, so the conversion cannot
    // run out of room and its error code is not examined.
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Turns an unset material into an error that names the field, instead of a null dereference during
// level set-up.
Material& material(const std::shared_ptr<Material>& m, const char* field) {
    if (!m) throw ContentError(std::string("Player: ") + field + " is not set");
    return *m;
}

// Checks the theme index against the list that content supplied. With 3 colours and theme 4 it
// throws, and the message asks for at least 5.
const Color& themeColor(const std::vector<Color>& colors, size_t t, const char* field) {
    if (t >= colors.size())
        throw ContentError(std::string("Player: ") + field + " has " + std::to_string(colors.size()) +
                           " colours; colour theme " + std::to_string(t) + " needs at least " + std::to_string(t + 1));
    return colors[t];
}

void setText(const Handle<Text>& label, std::string_view s) { label->setText(s); }

}  // namespace

// Static fields outlive any one Player, so a flag left raised by an earlier scene would still be
// there for the next director. m_LEVEL_INDEX stays 0 until updateMenuText loads the real number.
// Fields of the object itself are not touched.
void Player::resetClassState() {
    m_IS_GAME_PLAYING = false;
    m_IS_LEVEL_COMPLETE = false;
    m_LEVEL_COMPLETED = false;
    isDestroyFlag = false;
    m_PlayerDestroyActivated = false;
    m_CurrentLevelProgress = 0.f;
    m_CurrentLevelLength = 0.f;
    m_ProgressPercentage = 0.f;
    m_LEVEL_INDEX = 0;
    m_CoinScoreValue = 0;
    m_IsMouseDown = false;
    _Player_SIZE = 0.f;
    m_StartPosition = Vec3{0.f};
    is_DestroyEffectActivated = false;
    destroyEffectPosition = Vec3{0.f};
    m_IsEndStarted = false;
}

// ---- start-up -------------------------------------------------------------------------------------

void Player::awake() { startTime = float(secondsSinceProcessStart()); }

void Player::start() {
    Engine& e = engine();
    // Events sent before this are kept by the client; a client the application already started
    // ignores a second initialisation.
    if (Analytics* a = e.services().analytics; a && !a->initialized() && e.services().settings)
        a->initialize(e.services().settings->file().parent_path(), std::string(appVersion()));

    // Time between awake and this point: both readings count from process start.
    e.log().info("Duration: " + floatText(float(secondsSinceProcessStart()) - startTime));

    // The pose must be taken before initialiseLevel runs, which puts the camera back to it for
    // every new level and retry.
    Transform& cam = m_MainCamera->transform();
    m_CameraStartPos = cam.position();
    m_CameraStartRot = cam.rotation();

    dayCheck();

    if (Input* in = e.services().input) in->setMultiTouchEnabled(false);
    e.time().setTargetFrameRate(60);

    m_PlayerStartPosition = transform().position();
    m_MainCameraStartPosition = m_MainCamera->transform().position();
    // Fetched before the first initialiseLevel, which uses it without a check.
    _CameraFollow = m_MainCamera->gameObject().getComponent<CameraFollow>();

    // This order matters: updateMenuText loads m_LEVEL_INDEX from the store, and initialiseLevel
    // chooses the template and theme from it.
    updateMenuText();
    initialiseLevel();

    m_MainMenuPanel->setActive(false);
    m_InGamePanel->setActive(true);
    m_RetryButton->setActive(false);
    stopLevelCompleteFx();
}

// Sets isDayOnceStatus on the first start of a new day. A very first start on Monday finds no
// stored text, so it stores Tuesday's date and sets the flag. A second start on Monday compares
// Tuesday with Monday and changes nothing; a start on Tuesday matches and moves the stored date on
// to Wednesday.
void Player::dayCheck() {
    Settings& s = store();
    // Declared ahead of the reference below, which may bind to it and needs it alive until the
    // function ends.
    LocalClock systemClock;
    const LocalClock& clock = engine().services().clock ? *engine().services().clock : systemClock;
    const auto now = clock.now();
    const std::string stored = s.getString("CURRENT_DATE", "");
    const std::string today = formatDate(now, kDatePattern);

    // Equality of the two texts, not an order of dates: the stored text is the day the next new day
    // begins, and a start on any other day leaves it as it is.
    const bool newDay = stored.empty() || stored == today;
    if (newDay) {
        s.setString("CURRENT_DATE", formatDate(addDays(now, 1), kDatePattern));
        isDayOnceStatus = true;
    }
}

// Adds the run's coins to the stored total and records how far the run got under the current
// level's own keys. With 120 stored and 15 collected it writes 135; for level 7 the progress goes
// to LAST_PLAYED_LEVEL_LENGTH_7. It leaves m_CoinScoreValue as it is, so a second call for the
// same run would add the coins again.
void Player::saveGameDate() {
    Settings& s = store();
    const int32_t n = m_LEVEL_INDEX;
    const int32_t coins = s.getInt("COIN_SCORE", 0) + m_CoinScoreValue;
    s.setInt("COIN_SCORE", coins);
    coinTotal_ = coins;
    s.setFloat(keyFor("LAST_PLAYED_LEVEL_LENGTH_", n), m_CurrentLevelProgress);
    s.setFloat(keyFor("LEVEL_LENGTH_", n), m_CurrentLevelLength);
}

// ---- level set-up ---------------------------------------------------------------------------------

void Player::initialiseLevel() {
    // Builds the ball and level for m_LEVEL_INDEX but does not start play; that waits for
    // playGame. Callers that replace a level must empty m_ALL_OBJECT_SET first, as levelComplete
    // and retryGame do, or the old ball and level would remain beside the new ones.
    Engine& e = engine();
    const int32_t n = m_LEVEL_INDEX;

    m_PlayerDestroyActivated = false;
    m_DestroyPanel->setActive(false);
    m_DynamicInstrObj->gameObject().setActive(n == 1);

    GameObject* ballObj = e.instantiate(*m_MainPlayerMeshPrefab);
    m_MainPlayerMeshObj = ballObj;
    auto* ball = ballObj->getComponent<KV_PD_PlayerController>();
    if (!ball)
        throw ContentError("Player: the ball template \"" + m_MainPlayerMeshPrefab->name +
                           "\" has no KV_PD_PlayerController");
    // Each set-up creates a new ball, so the follow camera needs its target again, and the ball
    // needs the camera in turn.
    _CameraFollow->m_SecondObjectToFollow = ball->m_PlayerCameraBack;
    _CameraFollow->setEnabled(true);
    ball->_CameraFollow = _CameraFollow;

    Transform& set = m_ALL_OBJECT_SET->transform();
    ballObj->transform().setParent(&set, true);

    // From here touchAndMove accepts a tap again; while this flag is set, a press cannot start a
    // run.
    isDestroyingOrLevelCompletingGame = false;
    m_CoinScoreValue = 0;
    m_IsMouseDown = false;
    m_CurrentLevelProgress = 0.f;

    m_MainCamera->transform().setPositionAndRotation(m_CameraStartPos, m_CameraStartRot);

    const int32_t count = int32_t(m_LevelsObjects.size());
    if (count == 0) throw ContentError("Player: m_LevelsObjects holds no level templates");
    // With 10 templates, level 1 gives r = 1 and index 0, level 10 gives 0, raised to 10, and
    // index 9, and level 11 is back at index 0. The list must not be empty, since the remainder by
    // zero is undefined; hence the check above.
    int32_t r = n % count;
    if (r <= 0) r += count;  // levels 1..L in list order, then the list again
    GameObject& levelTemplate = *m_LevelsObjects[size_t(r - 1)];
    GameObject* level = e.instantiate(levelTemplate);

    Transform& levelT = level->transform();
    if (levelT.childCount() < 2)
        throw ContentError("Player: level template \"" + levelTemplate.name +
                           "\" needs an end object (child 0) and a path holder (child 1)");
    Transform& path = levelT.child(1);
    const size_t k = path.childCount();
    // The ball gets the path points in child order with the end object last: 3 points fill slots 0
    // to 2 and the end object takes slot 3. assign also drops whatever the template held in this
    // list.
    ball->m_Positions.assign(k + 1, Handle<Transform>{});
    for (size_t i = 0; i < k; ++i) ball->m_Positions[i] = &path.child(i);
    ball->m_Positions[k] = &levelT.child(0);

    levelT.setParent(&set, true);

    // The end object is not counted: 12 path points give a length of 12, although the ball
    // receives 13 positions.
    m_CurrentLevelLength = float(k);
    ball->m_MaxLevelLength = m_CurrentLevelLength;

    // Five colour themes repeat: level 1 gives 0, level 4 gives 3, level 5 gives 4 and level 6
    // gives 0 again. For levels from 1 up, both branches agree on multiples of 5; the first also
    // keeps level 0 from turning -1 into a huge unsigned index.
    const size_t t = n % 5 == 0 ? 4 : size_t((n - 1) % 5);
    if (t == 2) material(m_Material_1, "m_Material_1").color = themeColor(m_Material_1_Color, 2, "m_Material_1_Color");
    Material& m2 = material(m_Material_2, "m_Material_2");
    const Color& sky = themeColor(m_Material_2_Color, t, "m_Material_2_Color");
    // One colour goes into both material slots and the fog, so the three stay equal. The materials
    // are shared, so whatever else uses them changes too.
    m2.setColor(Material::kColor1, sky);
    m2.setColor(Material::kColor2, sky);
    if (Renderer* r = e.services().renderer) r->settings().setFogColor(sky);  // none in a headless run
    material(m_Material_3, "m_Material_3").color = themeColor(m_Material_3_Color, t, "m_Material_3_Color");
    material(m_Material_4, "m_Material_4").color = themeColor(m_Material_4_Color, t, "m_Material_4_Color");
    material(m_Material_5, "m_Material_5").color = themeColor(m_Material_5_Color, t, "m_Material_5_Color");
    material(m_Material_6, "m_Material_6").color = themeColor(m_Material_6_Color, t, "m_Material_6_Color");

    // Empties the progress bar and refreshes the labels for the new level. retryGame has no call
    // of its own and relies on this one.
    updateMenuText();
}

// ---- play loop --------------------------------------------------------------------------------------

void Player::update() {
    // Must come before the early return, since a tap is what starts a run. If it does, the rest of
    // this update already runs as play.
    touchAndMove();
    if (!m_IS_GAME_PLAYING) return;

    updateLevelProgressBar();
    // The stored total changes only when this director saves, so the label is rebuilt only then.
    if (coinTotal_ != shownCoinScore_) {
        m_InGameLevelScoreText->setNumber(coinTotal_);
        shownCoinScore_ = coinTotal_;
    }

    // Clearing the flag makes the loss count once. The run stops now, but destroyGame follows a
    // second later; until then isDestroyingOrLevelCompletingGame keeps a tap from starting another
    // run.
    if (isDestroyFlag) {
        SoundManager::playDestroyObjectCollectClip();
        m_DestroyPanel->setActive(true);
        isDestroyFlag = false;
        isDestroyingOrLevelCompletingGame = true;
        m_IS_GAME_PLAYING = false;
        invoke("destroyGame", 1.f);
        FloatingText::instance->InitializeScriptableText(2, transform().position(), "FAILED!");
    }
    // A win takes two timed steps: 4 seconds of effects until LevelCompleteCall, then 1 more
    // second until levelComplete, so the next level appears after about 5. m_IS_LEVEL_COMPLETE
    // stays set until then.
    if (m_LEVEL_COMPLETED) {
        m_LEVEL_COMPLETED = false;
        isDestroyingOrLevelCompletingGame = true;
        m_IS_LEVEL_COMPLETE = true;
        m_IS_GAME_PLAYING = false;
        m_LevelCompleteFx1->play();
        m_LevelCompleteFx2->play();
        m_LevelCompleteFx3->play();
        SoundManager::playLevelCompleteClip();
        invoke("LevelCompleteCall", 4.f);
    }
}

void Player::touchAndMove() {
    Input* in = engine().services().input;
    if (!in) return;
    // Any press counts, also one on a button of the in-game panel, so the raw pointer is read.
    if (in->rawMouseButtonDown(0) && (m_InGamePanel->activeInHierarchy() || m_IS_GAME_PLAYING)) {
        // Tested before playGame can run, so the press that starts a run does not also set
        // m_IsMouseDown; the player has to press again for that.
        if (m_IS_GAME_PLAYING && !m_IS_LEVEL_COMPLETE) m_IsMouseDown = true;
        if (m_InGamePanel->activeInHierarchy() && !isDestroyingOrLevelCompletingGame && !m_IS_GAME_PLAYING) {
            m_TapToPlayText->gameObject().setActive(false);
            playGame();
        }
    }
    // A release after the run has ended is ignored, which can leave m_IsMouseDown set;
    // initialiseLevel clears it for the next run.
    if (in->rawMouseButtonUp(0) && m_IS_GAME_PLAYING && !m_IS_LEVEL_COMPLETE) m_IsMouseDown = false;
}

void Player::playGame() {
    stopLevelCompleteFx();
    isDestroyingOrLevelCompletingGame = false;
    // A loss report still raised from before would end the new run at once, because update goes on
    // to test this flag in the same frame.
    isDestroyFlag = false;
    m_MainMenuPanel->setActive(false);
    m_InGamePanel->setActive(true);
    setText(m_BestScoreText, "");
    m_IS_GAME_PLAYING = true;
    if (Analytics* a = engine().services().analytics)
        a->progressionEvent(ProgressionStatus::Start, levelLabel(), std::nullopt, 0);
}

// Middle step of a win, between the effects and the switch to the next level, which levelComplete
// makes.
void Player::LevelCompleteCall() {
    stopLevelCompleteFx();
    invoke("levelComplete", 1.f);
    FloatingText::instance->InitializeScriptableText(7, transform().position(), "CLEAR!");
}

Routine Player::shiftPlayerPosition() {
    // Uses the positions recorded in start, so it is meaningful only after that. Unlike
    // initialiseLevel it leaves the camera's rotation alone.
    transform().setPosition(m_PlayerStartPosition);
    m_MainCamera->transform().setPosition(m_MainCameraStartPosition);
    co_await nextFrame();
}

// ---- level outcome ------------------------------------------------------------------------------------

void Player::destroyGame() {
    SoundManager::m_SoundFX_AS->stop();
    m_IS_GAME_PLAYING = false;
    m_LevelCompleteFx2->stop();
    m_LevelCompleteFx3->stop();
    // Saved before the menu is refreshed, because updateMenuText works out the percentage and coin
    // total from the stored values. m_CoinScoreValue keeps its value for the event below;
    // initialiseLevel zeroes it on a retry.
    saveGameDate();
    updateMenuText();
    m_MainMenuPanel->setActive(true);
    m_InGamePanel->setActive(false);
    m_RetryButton->setActive(true);
    if (Analytics* a = engine().services().analytics)
        a->progressionEvent(ProgressionStatus::Fail, appVersion(), levelLabel(), m_CoinScoreValue);
}

void Player::levelComplete() {
    SoundManager::m_SoundFX_AS->stop();
    m_TapToPlayText->gameObject().setActive(true);
    retryBossLevelCount = 0;
    m_IS_LEVEL_COMPLETE = false;
    m_IS_GAME_PLAYING = false;
    // The finished ball and level have to go before initialiseLevel puts new ones under the same
    // parent.
    destroyAllObjectSetChildren();
    // The order from here to initialiseLevel is essential. After level 4, progress is saved under
    // m_LEVEL_INDEX 4 and the event reads LEVEL_4 from the store; then 5 is stored, updateMenuText
    // loads it and initialiseLevel builds it. Raising the number earlier would label the event
    // with the wrong level.
    saveGameDate();
    Settings& s = store();
    if (Analytics* a = engine().services().analytics)
        a->progressionEvent(ProgressionStatus::Complete, appVersion(), levelLabel(),
                            s.getInt(keyFor("LEVEL_SCORE_", m_LEVEL_INDEX), 0));
    s.setInt("LEVEL_INDEX", nextLevelNumber(s.getInt("LEVEL_INDEX", 1)));
    m_CoinScoreValue = 0;
    updateMenuText();
    initialiseLevel();
    m_MainMenuPanel->setActive(false);
    m_InGamePanel->setActive(true);
    m_RetryButton->setActive(false);
}

// Rebuilds the same level, since LEVEL_INDEX has not changed, and leaves the game waiting for a
// tap.
void Player::retryGame() {
    m_TapToPlayText->gameObject().setActive(true);
    isDestroyFlag = false;
    isDestroyingOrLevelCompletingGame = false;
    // Counts retries since the last completed level; levelComplete sets it back to 0.
    ++retryBossLevelCount;
    stopLevelCompleteFx();
    destroyAllObjectSetChildren();
    m_CoinScoreValue = 0;
    m_MainMenuPanel->setActive(false);
    m_InGamePanel->setActive(true);
    setText(m_BestScoreText, "");
    initialiseLevel();
    if (Analytics* a = engine().services().analytics)
        a->progressionEvent(ProgressionStatus::Start, appVersion(), levelLabel(), 0);
}

// ---- menu and in-game display -----------------------------------------------------------------------

void Player::updateMenuText() {
    // Brings the labels and the cached level number and coin total in line with the store. Whoever
    // changes LEVEL_INDEX has to call this before m_LEVEL_INDEX is used again.
    Settings& s = store();
    int32_t n = s.getInt("LEVEL_INDEX", 1);
    if (n < 1) {
        // Level numbers start at 1 and only grow; anything else is a damaged value, repaired here so the
        // level list, the themes and the next increment stay in range.
        engine().log().warn("LEVEL_INDEX " + decimal(n) + " is below 1; starting again from level 1");
        n = 1;
        s.setInt("LEVEL_INDEX", n);
    }
    m_LEVEL_INDEX = n;
    m_LastPlayedLevelLength = s.getFloat(keyFor("LAST_PLAYED_LEVEL_LENGTH_", n), 0.f);
    m_LevelLength = s.getFloat(keyFor("LEVEL_LENGTH_", n), 0.f);

    setText(m_LevelText, "Level " + decimal(n));

    // A length of 0 is also what a level without saved progress yields, and it must not be divided
    // by. Progress 7 of 12 gives 58.33 and shows 58. Values of 100 or more show 99, and with both
    // ends handled first, the integer conversion sees only numbers from 1 up to below 100.
    if (m_LevelLength > 0.f) {
        const float fraction = m_LastPlayedLevelLength / m_LevelLength;
        const float percent = fraction * 100.f;
        if (!(percent >= 1.f)) setText(m_PercentText, "0 % Completed ");  // also a damaged (NaN) progress
        else if (percent >= 100.f) setText(m_PercentText, "99 % Completed");
        else setText(m_PercentText, decimal(int32_t(percent)) + " % Completed ");
    } else {
        setText(m_PercentText, "0 % Completed ");
    }

    coinTotal_ = s.getInt("COIN_SCORE", 0);
    setText(m_InGameLevelScoreText, decimal(coinTotal_));
    // Marks the label as current, so update does not write the same number again on the next play
    // frame.
    shownCoinScore_ = coinTotal_;
    setText(m_InGameLevelStartIndexText, decimal(n));
    setText(m_InGameLevelCompleteIndexText, decimal(nextLevelNumber(n)));
    m_InGameLevelProgressBarImage->fillAmount = 0.f;
}

void Player::updateLevelProgressBar() {
    // A level without path points has nothing to fill; its bar stays empty rather than NaN.
    m_ProgressPercentage = m_CurrentLevelLength != 0.f ? m_CurrentLevelProgress / m_CurrentLevelLength : 0.f;
    // The bar takes a fraction, not a percentage: progress 3 of 12 fills 0.25.
    m_InGameLevelProgressBarImage->fillAmount = m_ProgressPercentage;
}

// ---- helpers --------------------------------------------------------------------------------------------

void Player::stopLevelCompleteFx() {
    m_LevelCompleteFx1->stop();
    m_LevelCompleteFx2->stop();
    m_LevelCompleteFx3->stop();
}

// Removes everything under the set, not just the ball and level, so nothing meant to survive a
// level change may be placed there.
void Player::destroyAllObjectSetChildren() {
    Engine& e = engine();
    for (Transform* child : m_ALL_OBJECT_SET->transform().children()) e.destroy(&child->gameObject());
}

// Reads the store rather than m_LEVEL_INDEX, so the label moves on as soon as levelComplete writes
// the next number.
std::string Player::levelLabel() const { return "LEVEL_" + decimal(store().getInt("LEVEL_INDEX", 1)); }

}  // namespace nb
