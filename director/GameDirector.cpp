/*
 * Drives the run cycle from update: a press starts a run through playGame, the ball reports the
 * end through one-shot flags in the shared state, and update answers by scheduling the next step
 * by its reflected name. A lost run leads to showLostMenu, which saves and waits for retryGame. A
 * finished one passes through showLevelClear to completeLevel, which saves, advances the stored
 * level and builds the next. updateMenuText copies the stored level number into the shared state,
 * so it must have run before initialiseLevel, which reads the number there.
 */
#include "director/GameDirector.h"

#include <charconv>
#include <chrono>
#include <optional>
#include <string>
#include <tuple>

#include "audio/SoundManager.h"
#include "ball/NumberBall.h"
#include "camera/CameraFollow.h"
#include "director/GameSettings.h"
#include "feedback/FloatingText.h"
#include "pieces/GroupedPiece.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/ContentError.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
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
#include "platform/ui/Text.h"
#include "platform/ui/UiImage.h"

namespace nb {

namespace {
// The level number grows without limit, but it is a 32-bit integer in the store: it stops at the
// largest value rather than overflow.
int32_t nextLevelNumber(int32_t n) { return n < INT32_MAX ? n + 1 : n; }
}  // namespace

NB_DEFINE_COMPONENT(GameDirector)

namespace {
// The content name of theme material i (0-based): "m_Material_1" ...
std::string themeMaterialName(size_t i) { return "m_Material_" + std::to_string(i + 1); }
}  // namespace

void GameDirector::reflect(TypeBuilder<GameDirector>& t) {
    t.field("m_LevelsObjects", &GameDirector::levelTemplates)
        .builtWhenUsed()
        .field("m_MainPlayerMeshPrefab", &GameDirector::ballTemplate)
        .field("m_MainCamera", &GameDirector::mainCamera)
        .field("m_ALL_OBJECT_SET", &GameDirector::playfield)
        .field("m_DestroyPanel", &GameDirector::lostPanel)
        .field("m_MainMenuPanel", &GameDirector::menuPanel)
        .field("m_InGamePanel", &GameDirector::inGamePanel)
        .field("m_RetryButton", &GameDirector::retryButton)
        .field("m_LevelText", &GameDirector::menuLevelLabel)
        .field("m_PercentText", &GameDirector::menuProgressLabel)
        .field("m_BestScoreText", &GameDirector::bestScoreLabel)
        .field("m_TapToPlayText", &GameDirector::tapToPlayLabel)
        .field("m_DynamicInstrObj", &GameDirector::firstLevelHint)
        .field("m_InGameLevelScoreText", &GameDirector::coinTotalLabel)
        .field("m_InGameLevelStartIndexText", &GameDirector::barLevelLabel)
        .field("m_InGameLevelCompleteIndexText", &GameDirector::barNextLevelLabel)
        .field("m_InGameLevelProgressBarImage", &GameDirector::progressBar);
    // Content numbers these from 1: m_Material_1 .. m_Material_6, m_Material_1_Color .., m_LevelCompleteFx1 ..
    for (size_t i = 0; i < kThemeMaterialCount; ++i) t.element(themeMaterialName(i), &GameDirector::themeMaterials, i);
    // Uses the same numbering as the materials, so index i pairs a material with its own list of
    // colours.
    for (size_t i = 0; i < kThemeMaterialCount; ++i)
        t.element(themeMaterialName(i) + "_Color", &GameDirector::themeColors, i);
    for (size_t i = 0; i < std::tuple_size_v<decltype(celebrationFx)>; ++i)
        t.element("m_LevelCompleteFx" + std::to_string(i + 1), &GameDirector::celebrationFx, i);
    // The invoke calls in update and showLevelClear name their targets by these strings, so a
    // string changed here must change there too.
    t.method("saveGameDate", &GameDirector::saveProgress)
        .method("initialiseLevel", &GameDirector::initialiseLevel)
        .method("playGame", &GameDirector::playGame)
        .method("LevelCompleteCall", &GameDirector::showLevelClear)
        .method("destroyGame", &GameDirector::showLostMenu)
        .method("levelComplete", &GameDirector::completeLevel)
        .method("retryGame", &GameDirector::retryGame)
        .method("updateMenuText", &GameDirector::updateMenuText)
        .method("updateLevelProgressBar", &GameDirector::updateLevelProgressBar);
}

namespace {

// Stored dates are compared as text, so after a change of pattern a date saved earlier could fail
// to match its own day.
constexpr const char* kDatePattern = "MM/dd/yyyy";

Settings& store() { return gameSettings("the director"); }

std::string decimal(int32_t v) { return std::to_string(v); }

// keyFor("LEVEL_LENGTH_", 7) gives "LEVEL_LENGTH_7", so each level has its own entry in the store.
std::string keyFor(const char* prefix, int32_t n) { return prefix + decimal(n); }

// The shortest text that reads back as the same float ("0.0123", "2.5", "1e-05").
std::string floatText(float v) {
    // The shortest form of a float fits well within 32 characters, so to_chars cannot run out of
    // room. It writes no terminating zero, which is why the string is cut at r.ptr.
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

Material& themeMaterial(const GameDirector& d, size_t i) {
    if (!d.themeMaterials[i]) throw ContentError("Player: " + themeMaterialName(i) + " is not set");
    return *d.themeMaterials[i];
}

// Each colour list has its own length in the content, so the index is checked before use: with 3
// colours and theme 4, the message asks for at least 5.
const Color& themeColor(const GameDirector& d, size_t i, size_t theme) {
    const std::vector<Color>& colors = d.themeColors[i];
    if (theme >= colors.size())
        throw ContentError("Player: " + themeMaterialName(i) + "_Color has " + std::to_string(colors.size()) +
                           " colours; colour theme " + std::to_string(theme) + " needs at least " +
                           std::to_string(theme + 1));
    return colors[theme];
}

void setText(const Handle<Text>& label, std::string_view s) { label->setText(s); }

}  // namespace

DirectorState& GameDirector::state() {
    // Built on the first call and kept until the program exits, so a reference to it can be held
    // across scenes.
    static DirectorState theState;
    return theState;
}

// Assigns over the one object instead of replacing it, so references taken earlier stay valid and
// see the start values.
void GameDirector::resetClassState() { state() = DirectorState{}; }

size_t GameDirector::themeForLevel(int32_t levelNumber) {
    // Level 5 divides evenly and takes theme 4; level 6 gives 5 % 5 and starts again at theme 0.
    // The number must be at least 1, which updateMenuText ensures: a negative remainder would turn
    // into a huge index.
    return levelNumber % int32_t(kThemeCount) == 0 ? kThemeCount - 1 : size_t((levelNumber - 1) % int32_t(kThemeCount));
}

// Writes into shared material objects, so a colour stays until something overwrites it: once level
// 3 (theme 2) has coloured the first material, later themes do not set it back.
void GameDirector::applyTheme(size_t theme) {
    Engine& e = engine();
    // The first material changes only in theme 2, and then to that theme's colour.
    if (theme == 2) themeMaterial(*this, 0).color = themeColor(*this, 0, 2);
    // The second is the sky: both of its colours, and the fog with them.
    Material& sky = themeMaterial(*this, 1);
    const Color& skyColor = themeColor(*this, 1, theme);
    sky.setColor(Material::kColor1, skyColor);
    sky.setColor(Material::kColor2, skyColor);
    if (Renderer* r = e.services().renderer) r->settings().setFogColor(skyColor);  // none in a headless run
    // Starts at 2 because the first two materials follow their own rules above.
    for (size_t i = 2; i < kThemeMaterialCount; ++i) themeMaterial(*this, i).color = themeColor(*this, i, theme);
}

// ---- start-up -------------------------------------------------------------------------------------

void GameDirector::awake() { createdAtRealtime = float(secondsSinceProcessStart()); }

void GameDirector::start() {
    Engine& e = engine();
    // Events sent before this are kept by the client; a client the application already started
    // ignores a second initialisation.
    if (Analytics* a = e.services().analytics; a && !a->initialized() && e.services().settings)
        a->initialize(e.services().settings->file().parent_path(), std::string(appVersion()));

    // Logs the time from awake to this point, the analytics set-up included.
    e.log().info("Duration: " + floatText(float(secondsSinceProcessStart()) - createdAtRealtime));

    Transform& cam = mainCamera->transform();
    // Taken before any level is set up, because initialiseLevel returns the camera to this pose
    // for every new ball.
    cameraStartPosition = cam.position();
    cameraStartRotation = cam.rotation();

    dayCheck();

    if (Input* in = e.services().input) in->setMultiTouchEnabled(false);
    e.time().setTargetFrameRate(60);

    directorHomePosition = transform().position();
    cameraHomePosition = mainCamera->transform().position();
    // Must be found before initialiseLevel below, which hands the ball's anchor to this component.
    cameraFollow = mainCamera->gameObject().getComponent<CameraFollow>();

    updateMenuText();
    initialiseLevel();

    // The game opens on the in-game panel rather than the menu, so handlePointer can take the
    // first tap as the start of a run.
    menuPanel->setActive(false);
    inGamePanel->setActive(true);
    retryButton->setActive(false);
    stopCelebration();
}

void GameDirector::dayCheck() {
    Settings& s = store();
    LocalClock systemClock;
    // Both objects live until the method returns, so the reference stays valid whichever clock is
    // chosen.
    const LocalClock& clock = engine().services().clock ? *engine().services().clock : systemClock;
    // One reading serves both dates, so midnight passing in between cannot make them disagree.
    const auto now = clock.now();
    const std::string stored = s.getString("CURRENT_DATE", "");
    const std::string today = formatDate(now, kDatePattern);

    // Equality of the two texts, not an order of dates: the stored text is the day the next new day
    // begins, and a start on any other day leaves it as it is.
    const bool newDay = stored.empty() || stored == today;
    // A first start on a Monday stores Tuesday's date. Another start that Monday is not a new day;
    // one on Tuesday is, and stores Wednesday's date.
    if (newDay) {
        s.setString("CURRENT_DATE", formatDate(addDays(now, 1), kDatePattern));
        session.newDayStarted = true;
    }
}

void GameDirector::saveProgress() {
    Settings& s = store();
    const int32_t n = state().levelNumber;
    // With 120 coins stored and 15 earned this becomes 135. Saving twice without zeroing runCoins
    // would count the same coins twice; completeLevel, retryGame and initialiseLevel zero it.
    const int32_t coins = s.getInt("COIN_SCORE", 0) + state().runCoins;
    s.setInt("COIN_SCORE", coins);
    coinTotal_ = coins;
    // The number must still be that of the level just played, so completeLevel saves before it
    // advances LEVEL_INDEX.
    s.setFloat(keyFor("LAST_PLAYED_LEVEL_LENGTH_", n), state().levelProgress);
    s.setFloat(keyFor("LEVEL_LENGTH_", n), state().levelLength);
}

// ---- level set-up ---------------------------------------------------------------------------------

void GameDirector::initialiseLevel() {
    // Adds a new ball and level to whatever the playfield already holds, which is why
    // completeLevel and retryGame call clearPlayfield first.
    Engine& e = engine();
    const int32_t n = state().levelNumber;

    state().ballLost = false;
    lostPanel->setActive(false);
    firstLevelHint->gameObject().setActive(n == 1);

    GameObject* ballObj = e.instantiate(*ballTemplate);
    ballObject = ballObj;
    auto* ball = ballObj->getComponent<NumberBall>();
    if (!ball)
        throw ContentError("Player: the ball template \"" + ballTemplate->name + "\" has no KV_PD_PlayerController");
    // Every ball instance brings its own anchor, so the camera has to be pointed at the new one
    // each time.
    cameraFollow->target = ball->cameraAnchor;
    cameraFollow->setEnabled(true);
    ball->cameraFollow = cameraFollow;

    Transform& set = playfield->transform();
    ballObj->transform().setParent(&set, true);

    // From here a tap may start a run again, since handlePointer refuses one while this is set.
    session.runEnding = false;
    state().runCoins = 0;
    state().pointerHeld = false;
    state().levelProgress = 0.f;

    mainCamera->transform().setPositionAndRotation(cameraStartPosition, cameraStartRotation);

    const int32_t count = int32_t(levelTemplates.size());
    if (count == 0) throw ContentError("Player: m_LevelsObjects holds no level templates");
    // With 10 templates, level 10 leaves remainder 0, is raised to 10 and takes index 9; level 11
    // leaves 1 and takes index 0.
    int32_t r = n % count;
    if (r <= 0) r += count;  // levels 1..L in list order, then the list again
    GameObject& levelTemplate = *levelTemplates[size_t(r - 1)];
    GameObject* level = e.instantiate(levelTemplate);

    Transform& levelT = level->transform();
    if (levelT.childCount() < 2)
        throw ContentError("Player: level template \"" + levelTemplate.name +
                           "\" needs an end object (child 0) and a path holder (child 1)");
    Transform& path = levelT.child(1);
    const size_t k = path.childCount();
    // One entry more than the holder has children, because the end object goes last. With 12 path
    // points the list has 13 entries, and the finish is at progress 12.
    ball->pathPoints.assign(k + 1, Handle<Transform>{});
    for (size_t i = 0; i < k; ++i) ball->pathPoints[i] = &path.child(i);
    ball->pathPoints[k] = &levelT.child(0);

    levelT.setParent(&set, true);
    reserveForPlay(*level);

    state().levelLength = float(k);
    ball->finishProgress = state().levelLength;

    applyTheme(themeForLevel(n));

    // On a retry this is the call that empties the progress bar, which still shows where the lost
    // run ended.
    updateMenuText();
}

// Every piece of a level may be set loose, and then it gets a body: the room for that is taken now, so
// that merges and knock-aways in play do not allocate.
void GameDirector::reserveForPlay(GameObject& level) {
    std::vector<GroupedPiece*> pieces;
    level.getComponentsInChildren<GroupedPiece>(pieces, true);
    for (GroupedPiece* p : pieces) p->gameObject().reserveComponents(1);
    if (Physics* physics = engine().services().physics) physics->reserveBodies(pieces.size());
}

// ---- play loop --------------------------------------------------------------------------------------

void GameDirector::update() {
    // Comes first, so a tap that starts a run lets the rest of this update already work for that
    // run.
    handlePointer();
    if (!state().runInProgress) return;

    // Done before the reports are read, so the bar shows the final progress: once a run has ended,
    // later updates return above.
    updateLevelProgressBar();
    // The stored total changes only when this director saves, so the label is rebuilt only then.
    if (coinTotal_ != shownCoinScore_) {
        coinTotalLabel->setNumber(coinTotal_);
        shownCoinScore_ = coinTotal_;
    }

    if (state().runLostReport) {
        SoundManager::playDestroyObjectCollectClip();
        lostPanel->setActive(true);
        state().runLostReport = false;
        // Covers the gap until showLostMenu runs: the in-game panel is still up and runInProgress
        // is about to be false, so without this a tap would start a run on the lost level.
        session.runEnding = true;
        state().runInProgress = false;
        invoke("destroyGame", 1.f);
        FloatingText::instance->show(FloatingTextStyle::Failed, transform().position(), "FAILED!");
    }
    if (state().finishReachedReport) {
        state().finishReachedReport = false;
        session.runEnding = true;
        // Stays set until completeLevel clears it.
        state().celebrating = true;
        state().runInProgress = false;
        for (const Handle<ParticleSystem>& fx : celebrationFx) fx->play();
        SoundManager::playLevelCompleteClip();
        // This is showLevelClear, which schedules completeLevel with a further delay of 1, so the
        // next level is built after a total delay of 5.
        invoke("LevelCompleteCall", 4.f);
    }
}

void GameDirector::handlePointer() {
    Input* in = engine().services().input;
    if (!in) return;
    // A press that an interface button took belongs to that button: it neither starts a run nor holds
    // the ball (a tap on the sound switch only switches sound; a one-frame click on retry, which acts
    // on release, is not also read as this frame's starting tap).
    if (in->getMouseButtonDown(0) && (inGamePanel->activeInHierarchy() || state().runInProgress)) {
        // Tested before playGame can run below, so the tap that starts a run does not also count
        // as holding the ball; that takes another press.
        if (state().runInProgress && !state().celebrating) state().pointerHeld = true;
        if (inGamePanel->activeInHierarchy() && !session.runEnding && !state().runInProgress) {
            tapToPlayLabel->gameObject().setActive(false);
            playGame();
        }
    }
    // A release after the run has ended is not recorded, so pointerHeld can stay true until
    // initialiseLevel clears it.
    if (in->getMouseButtonUp(0) && state().runInProgress && !state().celebrating) state().pointerHeld = false;
}

void GameDirector::playGame() {
    stopCelebration();
    session.runEnding = false;
    // A report left over from earlier would end the new run in the same update that started it,
    // because update reads the reports right after handlePointer.
    state().runLostReport = false;
    menuPanel->setActive(false);
    inGamePanel->setActive(true);
    setText(bestScoreLabel, "");
    state().runInProgress = true;
    if (Analytics* a = engine().services().analytics)
        a->progressionEvent(ProgressionStatus::Start, levelLabel(), std::nullopt, 0);
}

void GameDirector::showLevelClear() {
    stopCelebration();
    invoke("levelComplete", 1.f);
    FloatingText::instance->show(FloatingTextStyle::Clear, transform().position(), "CLEAR!");
}

// Restores positions only; the camera's rotation is left alone, whereas initialiseLevel restores
// both.
Routine GameDirector::returnToStartPositions() {
    transform().setPosition(directorHomePosition);
    mainCamera->transform().setPosition(cameraHomePosition);
    co_await nextFrame();
}

// ---- level outcome ------------------------------------------------------------------------------------

void GameDirector::showLostMenu() {
    SoundManager::state().effectsSource->stop();
    state().runInProgress = false;
    // The first effect plays on; the menu covers it.
    celebrationFx[1]->stop();
    celebrationFx[2]->stop();
    // Must precede updateMenuText, which reads the progress and length back from the store to show
    // the percentage of this run.
    saveProgress();
    updateMenuText();
    menuPanel->setActive(true);
    // While this panel is hidden handlePointer starts no run, so the way on is retryGame.
    inGamePanel->setActive(false);
    retryButton->setActive(true);
    if (Analytics* a = engine().services().analytics)
        a->progressionEvent(ProgressionStatus::Fail, appVersion(), levelLabel(), state().runCoins);
}

void GameDirector::completeLevel() {
    SoundManager::state().effectsSource->stop();
    tapToPlayLabel->gameObject().setActive(true);
    session.retriesSinceLastClear = 0;
    state().celebrating = false;
    state().runInProgress = false;
    // Removes the finished ball and level before initialiseLevel adds the next ones.
    clearPlayfield();
    saveProgress();
    Settings& s = store();
    // levelLabel reads LEVEL_INDEX, so the event is sent before the increment below; afterwards it
    // would name the next level.
    if (Analytics* a = engine().services().analytics)
        a->progressionEvent(ProgressionStatus::Complete, appVersion(), levelLabel(),
                            s.getInt(keyFor("LEVEL_SCORE_", state().levelNumber), 0));
    // Finishing level 7 stores 8, and updateMenuText below then brings the 8 into the shared
    // state.
    s.setInt("LEVEL_INDEX", nextLevelNumber(s.getInt("LEVEL_INDEX", 1)));
    state().runCoins = 0;
    updateMenuText();
    initialiseLevel();
    menuPanel->setActive(false);
    inGamePanel->setActive(true);
    retryButton->setActive(false);
}

void GameDirector::retryGame() {
    tapToPlayLabel->gameObject().setActive(true);
    state().runLostReport = false;
    session.runEnding = false;
    ++session.retriesSinceLastClear;
    stopCelebration();
    clearPlayfield();
    // These coins are already in the stored total, because showLostMenu saved them when the run
    // was lost.
    state().runCoins = 0;
    menuPanel->setActive(false);
    inGamePanel->setActive(true);
    setText(bestScoreLabel, "");
    // The level number has not changed since the loss, so the same template and theme are chosen
    // again.
    initialiseLevel();
    if (Analytics* a = engine().services().analytics)
        a->progressionEvent(ProgressionStatus::Start, appVersion(), levelLabel(), 0);
}

// ---- menu and in-game display -----------------------------------------------------------------------

void GameDirector::updateMenuText() {
    Settings& s = store();
    // A store without this key counts as level 1.
    int32_t n = s.getInt("LEVEL_INDEX", 1);
    if (n < 1) {
        // Level numbers start at 1 and only grow; anything else is a damaged value, repaired here so the
        // level list, the themes and the next increment stay in range.
        engine().log().warn("LEVEL_INDEX " + decimal(n) + " is below 1; starting again from level 1");
        n = 1;
        s.setInt("LEVEL_INDEX", n);
    }
    state().levelNumber = n;
    session.storedLevelProgress = s.getFloat(keyFor("LAST_PLAYED_LEVEL_LENGTH_", n), 0.f);
    session.storedLevelLength = s.getFloat(keyFor("LEVEL_LENGTH_", n), 0.f);

    setText(menuLevelLabel, "Level " + decimal(n));

    // A level that was never saved has length 0; this keeps it out of the division.
    if (session.storedLevelLength > 0.f) {
        const float fraction = session.storedLevelProgress / session.storedLevelLength;
        const float percent = fraction * 100.f;
        // Progress 30 of 80 gives 37.5 and shows 37; 80 of 80 shows 99, so the label never reads
        // 100. The negated test matters: NaN fails every comparison, so it is caught here and
        // never reaches the integer cast, where it would be undefined.
        if (!(percent >= 1.f)) setText(menuProgressLabel, "0 % Completed ");  // also a damaged (NaN) progress
        else if (percent >= 100.f) setText(menuProgressLabel, "99 % Completed");
        else setText(menuProgressLabel, decimal(int32_t(percent)) + " % Completed ");
    } else {
        setText(menuProgressLabel, "0 % Completed ");
    }

    coinTotal_ = s.getInt("COIN_SCORE", 0);
    setText(coinTotalLabel, decimal(coinTotal_));
    // Marks the label as current, so update does not rebuild it in the first frame of play.
    shownCoinScore_ = coinTotal_;
    setText(barLevelLabel, decimal(n));
    setText(barNextLevelLabel, decimal(nextLevelNumber(n)));
    // The bar shows the run in play, not the stored progress used for the percentage, so it starts
    // empty.
    progressBar->fillAmount = 0.f;
}

void GameDirector::updateLevelProgressBar() {
    // A level without path points has nothing to fill; its bar stays empty rather than NaN.
    state().progressFraction = state().levelLength != 0.f ? state().levelProgress / state().levelLength : 0.f;
    // Progress 3 on a level of length 12 fills a quarter of the bar.
    progressBar->fillAmount = state().progressFraction;
}

// ---- helpers --------------------------------------------------------------------------------------------

void GameDirector::stopCelebration() {
    for (const Handle<ParticleSystem>& fx : celebrationFx) fx->stop();
}

void GameDirector::clearPlayfield() {
    Engine& e = engine();
    // Everything under the playfield goes, ball and level alike, so an object that must outlast a
    // run cannot be parented there.
    for (Transform* child : playfield->transform().children()) e.destroy(&child->gameObject());
}

// Reads the store rather than state().levelNumber; the two differ in completeLevel between the
// increment and updateMenuText.
std::string GameDirector::levelLabel() const { return "LEVEL_" + decimal(store().getInt("LEVEL_INDEX", 1)); }

}  // namespace nb
