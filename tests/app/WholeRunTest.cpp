// Whole runs of the shipped game, headless and scripted: what a player would do, checked through the
// files the game leaves behind (settings, analytics log, state dump) and the live scene.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <unistd.h>

#include "app/AutoPlayer.h"
#include "app/GameApp.h"
#include "app/GameHooks.h"
#include "audio/SoundManager.h"
#include "ball/NumberBall.h"
#include "director/GameDirector.h"
#include "feedback/BallFeel.h"
#include "feedback/FinishCoins.h"
#include "platform/core/AppFocus.h"
#include "platform/core/Engine.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Screen.h"
#include "platform/input/Input.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Renderer.h"
#include "platform/services/Analytics.h"
#include "platform/services/LocalDate.h"
#include "platform/storage/Settings.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"

namespace nb {
namespace {

using Json = nlohmann::json;
using Clock = std::chrono::system_clock;

// Noon, local time, on a fixed day: the day check's dates do not depend on when the test runs.
Clock::time_point fixedNoon() {
    std::tm tm{};
    // The tm fields count years from 1900 and months from 0, so 11 is the last month of the year.
    tm.tm_year = 2026 - 1900;
    tm.tm_mon = 11;
    tm.tm_mday = 22;
    tm.tm_hour = 12;
    // A negative value lets mktime work out whether daylight saving applies, so the result is noon
    // on the local clock either way.
    tm.tm_isdst = -1;
    return Clock::from_time_t(std::mktime(&tm));
}

// Tests that check the saved files give the app its own block and read them after it has closed,
// so they see what a finished run leaves behind. The seed and the clock are fixed, which makes the
// frame counts below repeatable.
class WholeRun : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps suites that run at the same time (other build folders) apart.
        dir = std::filesystem::temp_directory_path() /
              ("nb_run_" + std::to_string(::getpid()) + "_" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an aborted run with the same process id may have left, since old settings
        // would change the level the game opens with.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // With the default of 0 and an empty data folder the game opens level 1; the tests pass 20 or
    // 33 to begin at that level instead.
    AppOptions options(int level = 0) {
        AppOptions o;
        o.headless = true;
        o.render = false;
        o.echoLog = false;
        o.seed = 7;
        o.dataDir = dir / "data";
        o.fixedClock = fixedNoon();
        o.startLevel = level;
        return o;
    }
    // The stream is a temporary that closes at the end of its statement, so the file is complete
    // before its path is handed out. A second call in the same test would overwrite the first
    // script.
    std::filesystem::path script(const std::string& text) {
        auto p = dir / "input.txt";
        std::ofstream(p) << text;
        return p;
    }
    // Reads one JSON object per line. A file that does not exist gives an empty list, while a
    // broken line throws and so fails the test.
    std::vector<Json> analyticsLines() {
        std::vector<Json> out;
        std::ifstream in(dir / "data" / "analytics.jsonl");
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) out.push_back(Json::parse(line));
        return out;
    }
    // Returns the text of the first label whose path ends this way, shown or not. When there is
    // none, the text returned names the missing label, so the failed comparison explains itself.
    static std::string label(const Json& dump, const std::string& pathSuffix) {
        for (auto& l : dump["labels"])
            if (l["path"].get<std::string>().ends_with(pathSuffix)) return l["text"];
        return "<no label " + pathSuffix + ">";
    }
    // Unlike label(), this searches by text and counts only labels that are showing.
    static bool labelShown(const Json& dump, const std::string& text) {
        for (auto& l : dump["labels"])
            if (l["text"] == text && l["shown"].get<bool>()) return true;
        return false;
    }
    static void frames(GameApp& app, int n) {
        for (int i = 0; i < n; ++i) app.step();
    }
    // Runs until `done` holds (at most `limit` frames); returns the frames it took.
    template <class F>
    static int until(GameApp& app, F done, int limit = 1200) {
        // The condition is tested before the first step, so the result is 0 if it already holds.
        // Running into the limit is not reported apart from the count, so callers check the state
        // themselves afterwards.
        int n = 0;
        while (!done() && n < limit) app.step(), ++n;
        return n;
    }
    // Looks the ball up afresh on every call, so no test keeps a reference to it while a retry or
    // a finished level rebuilds the scene. The exception turns a missing ball into a failed test
    // instead of a null access.
    static NumberBall& ball(GameApp& app) {
        auto* b = app.engine().findObjectOfType<NumberBall>();
        if (!b) throw std::runtime_error("no ball");
        return *b;
    }
    // Takes two frames, the press in one and the release in the next. The release is what moves
    // the ball, and the first tap also starts the run.
    static void tap(GameApp& app) {
        app.input().queue().queuePress(Screen::width() * 0.5f, Screen::height() * 0.4f);
        app.step();
        app.input().queue().queueRelease(Screen::width() * 0.5f, Screen::height() * 0.4f);
        app.step();
    }
    // Presses the centre of the widget's rectangle on screen, so it works wherever the layout puts
    // it. The assertion leaves only this helper, not the test that called it.
    static void pressUi(GameApp& app, const Handle<GameObject>& widget) {
        auto* rt = widget->getComponent<RectTransform>();
        ASSERT_NE(rt, nullptr);
        UiRect r = rt->screenRect();
        Vec2 c{r.x + r.width / 2, r.y + r.height / 2};
        app.input().queue().queuePress(c.x, c.y);
        app.step();
        app.input().queue().queueRelease(c.x, c.y);
        app.step();
    }
    // The scratch folder of the test; the game's own files go into its "data" subfolder.
    std::filesystem::path dir;
};

TEST_F(WholeRun, FirstStartShowsLevelOneAndStoresTomorrow) {
    AppOptions o = options();
    o.frames = 5;
    o.dumpState = dir / "dump.json";
    {
        GameApp app(o);
        app.boot();
        frames(app, 5);
        // The dump goes through a file and is parsed again below, so the checks see the text a
        // tool would read.
        std::ofstream(o.dumpState) << app.dumpState().dump();
    }
    Json dump = Json::parse(std::ifstream(o.dumpState));
    EXPECT_EQ(dump["director"]["m_LEVEL_INDEX"], 1);
    EXPECT_EQ(dump["director"]["m_IS_GAME_PLAYING"], false);
    EXPECT_TRUE(labelShown(dump, "Level 1") || label(dump, "LevelText") == "Level 1");
    EXPECT_EQ(label(dump, "PercentText"), "0 % Completed ");
    EXPECT_EQ(dump["ball"]["number"], 2);
    EXPECT_EQ(dump["ball"]["pathCounter"], 0);
    EXPECT_EQ(dump["ball"]["label"], "2");
    // The dump's director keys are the director state's names; tools and saved dumps read them.
    std::vector<std::string> keys;
    // The JSON object iterates in the order of its sorted keys, so the expected list has to be in
    // that order too: an underscore sorts after capitals and before small letters. Adding,
    // renaming or dropping a key fails the comparison.
    for (auto& [key, value] : dump["director"].items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"_Player_SIZE",
                                              "destroyEffectPosition",
                                              "isDayOnceStatus",
                                              "isDestroyFlag",
                                              "isDestroyingOrLevelCompletingGame",
                                              "is_DestroyEffectActivated",
                                              "m_CoinScoreValue",
                                              "m_CurrentLevelLength",
                                              "m_CurrentLevelProgress",
                                              "m_IS_GAME_PLAYING",
                                              "m_IS_LEVEL_COMPLETE",
                                              "m_IsEndStarted",
                                              "m_IsMouseDown",
                                              "m_LEVEL_COMPLETED",
                                              "m_LEVEL_INDEX",
                                              "m_LastPlayedLevelLength",
                                              "m_LevelLength",
                                              "m_PlayerDestroyActivated",
                                              "m_ProgressPercentage",
                                              "m_StartPosition",
                                              "retryBossLevelCount"}));
    Settings saved(dir / "data" / "settings.json");
    // What is stored is the day after the run's fixed clock, not the day itself.
    EXPECT_EQ(saved.getString("CURRENT_DATE"), formatDate(addDays(fixedNoon(), 1), "MM/dd/yyyy"));
}

TEST_F(WholeRun, ScriptedTapsStartTheRunAndMoveOnePointPerRelease) {
    AppOptions o = options();
    o.inputScript = script("# start, then two more releases\n20 tap 195 500\n140 tap 195 500\n260 tap 195 500\n");
    std::vector<int> counterAfter;
    {
        GameApp app(o);
        app.boot();
        // Two frames short of the first scripted tap, so nothing may have started the run.
        frames(app, 18);
        EXPECT_FALSE(GameDirector::state().runInProgress);
        frames(app, 100);  // frame 118: the starting tap's release moved the ball to point 1
        EXPECT_TRUE(GameDirector::state().runInProgress);
        counterAfter.push_back(ball(app).pathIndex);
        // The taps are 120 frames apart and the samples fall at 118, 238 and 358, each 98 frames
        // after its tap: the ball has had time to arrive, and the next release is still to come.
        frames(app, 120);
        counterAfter.push_back(ball(app).pathIndex);
        frames(app, 120);
        counterAfter.push_back(ball(app).pathIndex);
    }
    EXPECT_EQ(counterAfter, (std::vector<int>{1, 2, 3}));
    auto events = analyticsLines();
    // Only the first tap sends an event. The later releases send none, and neither does closing
    // the app in the middle of a run.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["status"], "Start");
    EXPECT_EQ(events[0]["labels"], Json::array({"LEVEL_1"}));
    EXPECT_EQ(events[0]["score"], 0);
}

TEST_F(WholeRun, AMergeDoublesTheNumberAndRetagsTheGroup) {
    GameApp app(options());
    app.boot();
    frames(app, 3);
    // Level 1 opens with a full ring of 2s across the way, one group; the next ring holds eight 4s.
    std::vector<GameObject*> found;
    app.engine().findAllWithTag("2", found);
    // Handles are kept instead of plain pointers because the merge can destroy the struck ball: a
    // handle then tests false, where a pointer would dangle.
    std::vector<Handle<GameObject>> twos(found.begin(), found.end());
    ASSERT_GE(twos.size(), 2u);
    Transform* firstRing = twos.front()->transform().parent();
    for (auto& two : twos) ASSERT_EQ(two->transform().parent(), firstRing) << "the 2s form one group";

    tap(app);
    // Ends with the first change of the number, or after two seconds without one, in which case
    // the next check fails.
    until(
        app, [&] { return ball(app).number != 2; }, 120);
    EXPECT_EQ(ball(app).number, 4);
    frames(app, 1);
    EXPECT_EQ(app.dumpState()["ball"]["label"], "4") << "the label shows the new number";
    // The struck ball's whole group can no longer merge; other groups keep their numbers.
    for (auto& two : twos) {
        if (!two) continue;  // the struck one may be gone
        EXPECT_EQ(two->tag, "Untagged") << two->name;
    }
    found.clear();
    app.engine().findAllWithTag("4", found);
    // All eight are still tagged, so the retagging stayed within the struck group.
    EXPECT_EQ(found.size(), 8u);
}

TEST_F(WholeRun, LosingShowsFailedThenTheMenuSavesProgressAndRetryRebuilds) {
    // Level 20 punishes releases made without looking: a tap every 23 frames runs into its posts.
    bool sawHalving = false, sawFailed = false;
    // Starts at -1, a value the saved progress should not match by accident.
    float progressAtLoss = -1;
    {
        GameApp app(options(20));
        app.boot();
        int lastNumber = 2, lastCounter = 0, frame = 0;
        for (; frame < 1200 && !GameDirector::state().ballLost; ++frame) {
            // Taps in frames 10, 33, 56 and so on, with no regard to what is in the way.
            if (frame % 23 == 10) app.input().queue().queueTap(Screen::width() * 0.5f, Screen::height() * 0.4f);
            app.step();
            auto& b = ball(app);
            // Halved on the way to the next point, the ball goes back to the point it left.
            if (b.number < lastNumber && b.pathIndex == lastCounter) sawHalving = true;
            // Both values are kept from the frame before, because a halving is recognised by a
            // smaller number with an unchanged point.
            lastNumber = b.number;
            lastCounter = b.pathIndex;
        }
        ASSERT_TRUE(GameDirector::state().ballLost) << "the run was not lost";
        // Taken right at the loss, before the retry resets the run, to be compared with the saved
        // value at the end.
        progressAtLoss = GameDirector::state().levelProgress;
        frames(app, 3);
        sawFailed = labelShown(app.dumpState(), "FAILED!");
        frames(app, 70);  // showLostMenu runs 1 s (game time) later
        Json dump = app.dumpState();
        EXPECT_TRUE(dump["panels"]["m_MainMenuPanel"]["shown"].get<bool>());
        EXPECT_FALSE(dump["panels"]["m_InGamePanel"]["shown"].get<bool>());
        EXPECT_TRUE(dump["panels"]["m_RetryButton"]["shown"].get<bool>());
        tap(app);  // a tap on the menu outside the button does nothing
        EXPECT_FALSE(GameDirector::state().runInProgress);
        // Retry: the same level again, waiting for the first tap.
        GameDirector* director = app.engine().findObjectOfType<GameDirector>();
        ASSERT_NE(director, nullptr);
        // The press goes through the button's place on screen instead of calling the director, so
        // the input path is tested as well.
        pressUi(app, director->retryButton);
        frames(app, 3);
        EXPECT_EQ(GameDirector::state().levelNumber, 20);
        EXPECT_EQ(ball(app).pathIndex, 0);
        EXPECT_EQ(ball(app).number, 2);
        EXPECT_FALSE(GameDirector::state().runInProgress);
        // Only this tap starts the run; the retry by itself left the level waiting.
        tap(app);
        EXPECT_TRUE(GameDirector::state().runInProgress);
    }
    EXPECT_TRUE(sawHalving) << "an obstacle halves the number and sends the ball back before the loss";
    EXPECT_TRUE(sawFailed);
    Settings saved(dir / "data" / "settings.json");
    EXPECT_EQ(saved.getInt("LEVEL_INDEX", 1), 20);
    // The setting's key carries the level number, so each level keeps its own last progress.
    EXPECT_FLOAT_EQ(saved.getFloat("LAST_PLAYED_LEVEL_LENGTH_20", -1), progressAtLoss);
    EXPECT_GT(saved.getFloat("LEVEL_LENGTH_20", -1), 0.f);
    auto events = analyticsLines();
    std::vector<std::string> statuses;
    for (auto& e : events) statuses.push_back(e["status"]);
    // The retry sends its own Start (version and level), the next tap another (level only).
    EXPECT_EQ(statuses, (std::vector<std::string>{"Start", "Fail", "Start", "Start"}));
    // Stops here if an event is missing, since the checks that follow index the list directly.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[1]["labels"], Json::array({events[1]["version"], "LEVEL_20"}));
    EXPECT_EQ(events[2]["labels"], Json::array({events[2]["version"], "LEVEL_20"}));
    EXPECT_EQ(events[3]["labels"], Json::array({"LEVEL_20"}));
}

TEST_F(WholeRun, APressTakenByAButtonNeitherStartsARunNorMovesTheBall) {
    GameApp app(options());
    app.boot();
    frames(app, 3);
    SoundManager* sound = app.engine().findObjectOfType<SoundManager>();
    ASSERT_NE(sound, nullptr);
    const bool wasOn = SoundManager::state().soundOn;
    pressUi(app, Handle<GameObject>(&sound->soundButton->gameObject()));
    // A third of a second, so that a run started late or a ball set in motion by the press would
    // show.
    frames(app, 20);
    EXPECT_NE(SoundManager::state().soundOn, wasOn) << "the sound button switches";
    EXPECT_FALSE(GameDirector::state().runInProgress) << "the press on the sound button started the run";
    EXPECT_EQ(ball(app).pathIndex, 0);
    // No event at all has been sent, so not even a start was reported.
    EXPECT_TRUE(app.analytics().sink().empty());

    // During a run, a tap on the switch does not move the ball either.
    tap(app);
    // Lets the ball finish the move made by the starting tap, so the point stored next stays put
    // unless the button's press moves it.
    frames(app, 40);
    ASSERT_TRUE(GameDirector::state().runInProgress);
    const int at = ball(app).pathIndex;
    pressUi(app, Handle<GameObject>(&sound->soundButton->gameObject()));
    frames(app, 40);
    EXPECT_EQ(ball(app).pathIndex, at);
    // The second press switches the sound back, so the value is again the one the test began with.
    EXPECT_EQ(SoundManager::state().soundOn, wasOn);
}

TEST_F(WholeRun, AOneFrameClickOnRetrySendsOneStart) {
    GameApp app(options());
    app.boot();
    frames(app, 3);
    GameDirector* director = app.engine().findObjectOfType<GameDirector>();
    ASSERT_NE(director, nullptr);
    // Straight to the menu of a lost run.
    director->showLostMenu();
    frames(app, 2);
    auto* rt = director->retryButton->getComponent<RectTransform>();
    ASSERT_NE(rt, nullptr);
    const UiRect r = rt->screenRect();
    // Press and release are queued before the same step and so arrive in one frame, unlike in
    // pressUi(), which steps between them. The release must not be left over for the run that the
    // retry has just prepared.
    app.input().queue().queuePress(r.x + r.width / 2, r.y + r.height / 2);
    app.input().queue().queueRelease(r.x + r.width / 2, r.y + r.height / 2);
    frames(app, 3);
    EXPECT_FALSE(GameDirector::state().runInProgress) << "the click that retried also started the run";
    std::vector<ProgressionStatus> statuses;
    for (auto& e : app.analytics().sink()) statuses.push_back(e.status);
    // The Fail comes from opening the lost menu and the Start from the retry. A second Start would
    // mean that the click had also begun the run.
    EXPECT_EQ(statuses, (std::vector<ProgressionStatus>{ProgressionStatus::Fail, ProgressionStatus::Start}));
}

TEST_F(WholeRun, FinishingClearsTheLevelSavesAndBuildsTheNext) {
    // The solver first plays level 1 with the same options and returns the waits between its
    // releases. Replaying them in a new app finishes the level only because both runs share seed
    // and settings.
    AutoPlayer solver(options(), 1);
    AutoPlayer::Result plan = solver.solve();
    ASSERT_TRUE(plan.completed) << plan.note;
    int seenAt = -1, clearAt = -1, builtAt = -1, finalNumber = 0, paid = -1;
    {
        GameApp app(options());
        app.boot();
        int frame = 0;
        PlanDriver driver({plan.waits});
        // The driver has to act before the step so that its input is seen in that very frame. The
        // limit of 3000 frames is 50 s of play.
        for (; frame < 3000 && !GameDirector::state().celebrating; ++frame) {
            driver.beforeFrame(app);
            app.step();
        }
        ASSERT_TRUE(GameDirector::state().celebrating);
        seenAt = frame;
        // The finish pays by the ball's final number, into the run's coins; the coins fly to the
        // counter, which counts them up before the level ends.
        finalNumber = ball(app).number;
        auto* coins = app.engine().findObjectOfType<FinishCoins>();
        ASSERT_NE(coins, nullptr);
        // The payment is read one frame after the celebration begins, and that frame is added to
        // the count by hand.
        frames(app, 1);
        ++frame;
        paid = coins->lastPaid();
        EXPECT_EQ(GameDirector::state().runCoins, paid);
        EXPECT_TRUE(coins->flying());
        // The steps taken by until() are added each time, so the differences between the marks are
        // exact numbers of frames.
        frame += until(
            app, [&] { return !coins->flying(); }, 200);
        EXPECT_EQ(label(app.dumpState(), "CoinText"), std::to_string(paid));
        frame += until(
            app, [&] { return labelShown(app.dumpState(), "CLEAR!"); }, 400);
        clearAt = frame;
        frame += until(
            app, [&] { return GameDirector::state().levelNumber == 2; }, 200);
        builtAt = frame;
        EXPECT_EQ(ball(app).pathIndex, 0);
        EXPECT_FALSE(GameDirector::state().runInProgress);
    }
    // At 60 frames a second, 4 s are 240 frames, with three frames of slack for the order of
    // updates.
    EXPECT_NEAR(clearAt - seenAt, 240, 3) << "CLEAR! shows 4 s after the finish";
    EXPECT_NEAR(builtAt - clearAt, 60, 3) << "the next level follows 1 s later";
    Settings saved(dir / "data" / "settings.json");
    EXPECT_EQ(saved.getInt("LEVEL_INDEX"), 2);
    // A cleared level has its last progress equal to its full length.
    EXPECT_FLOAT_EQ(saved.getFloat("LEVEL_LENGTH_1"), saved.getFloat("LAST_PLAYED_LEVEL_LENGTH_1"));
    EXPECT_EQ(paid, FinishCoins::payFor(finalNumber, 5));
    EXPECT_EQ(saved.getInt("COIN_SCORE"), paid) << "the finish's coins are saved with the run";
    auto events = analyticsLines();
    // One Start and one Complete: building the next level sends nothing until it is started.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1]["status"], "Complete");
}

TEST_F(WholeRun, TheInterfaceFitsPhonesAndTabletsUprightAndSideways) {
    struct Size {
        int w, h;
    };
    for (const Size sz : {Size{320, 568}, Size{300, 900}, Size{390, 844}, Size{768, 1024}, Size{1024, 768},
                          Size{844, 390}, Size{2048, 2732}}) {
        // The size is set before the app is made, so the interface is laid out for it from the
        // start.
        Screen::set(sz.w, sz.h);
        GameApp app(options());
        app.boot();
        frames(app, 2);
        // Keyed by name and limited to active objects, so hidden panels do not take part. Should
        // two active objects share a name, the one visited later stays.
        std::map<std::string, UiRect> rects;
        app.engine().forEachObject([&](GameObject& o) {
            if (auto* rt = o.getComponent<RectTransform>(); rt && o.activeInHierarchy())
                rects[o.name] = rt->screenRect();
        });
        const std::string at = std::to_string(sz.w) + "x" + std::to_string(sz.h);
        for (const char* name : {"LevelBar", "Coins", "CoinText", "TapToPlay", "Instruction", "SoundButton"}) {
            // Without this check, looking up a missing name in the map would create a default
            // rectangle, and the bounds would be tested on that.
            ASSERT_TRUE(rects.count(name)) << name << " at " << at;
            const UiRect r = rects[name];
            // Half a pixel of slack on each side allows for rounding in the layout.
            EXPECT_GE(r.x, -0.5f) << name << " leaves the screen at " << at;
            EXPECT_LE(r.xMax(), float(sz.w) + 0.5f) << name << " leaves the screen at " << at;
            EXPECT_GE(r.y, -0.5f) << name << " at " << at;
            EXPECT_LE(r.yMax(), float(sz.h) + 0.5f) << name << " at " << at;
        }
        // The comparisons are strict, so rectangles that share only an edge do not overlap: one
        // ending at x = 100 and another starting there pass.
        auto overlap = [](UiRect a, UiRect b) {
            return a.x < b.xMax() && b.x < a.xMax() && a.y < b.yMax() && b.y < a.yMax();
        };
        EXPECT_FALSE(overlap(rects["LevelBar"], rects["Coins"])) << "the level bar touches the coins at " << at;
        EXPECT_FALSE(overlap(rects["LevelBar"], rects["CoinText"])) << "the level bar touches the coins at " << at;
        EXPECT_FALSE(overlap(rects["LevelBar"], rects["SoundButton"])) << at;
        EXPECT_FALSE(overlap(rects["TapToPlay"], rects["Instruction"])) << at;
    }
    // The screen size is shared by the whole process, so the usual one is put back for the tests
    // that follow.
    Screen::set(390, 844);
}

TEST_F(WholeRun, AHeadlessRunLeavesTheProcessEnvironmentAlone) {
    // The auto-player solves levels headless before the window opens in the same process: the window
    // must then get the desktop's drivers, so no headless run may change the environment.
    auto saved = [](const char* name) {
        // The value is copied into a string because the pointer from getenv may no longer hold
        // once the variable is set again. An unset variable stays apart from an empty one.
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    const auto video = saved("SDL_VIDEODRIVER"), audio = saved("SDL_AUDIODRIVER");
    // One variable gets a made-up value and the other is removed, so both an overwritten and a
    // newly added setting would be noticed.
    setenv("SDL_VIDEODRIVER", "the-desktop-driver", 1);
    unsetenv("SDL_AUDIODRIVER");
    {
        AppOptions o = options();
        // Drawing is switched on here, unlike in the other runs, so that the renderer is really
        // brought up; the screenshot shows that it was.
        o.render = true;
        o.screenshot = dir / "shot.png";
        GameApp app(o);
        app.boot();
        frames(app, 2);
        EXPECT_TRUE(app.saveScreenshot(o.screenshot)) << "the headless run drew nothing";
    }
    const char* nowVideo = std::getenv("SDL_VIDEODRIVER");
    // A missing variable is turned into empty text first, because a string cannot be built from a
    // null pointer.
    EXPECT_EQ(std::string(nowVideo ? nowVideo : ""), "the-desktop-driver");
    EXPECT_EQ(std::getenv("SDL_AUDIODRIVER"), nullptr);
    if (video) setenv("SDL_VIDEODRIVER", video->c_str(), 1);
    else unsetenv("SDL_VIDEODRIVER");
    // Needs no other branch: if the variable was not set before the test, it has already been
    // removed.
    if (audio) setenv("SDL_AUDIODRIVER", audio->c_str(), 1);
}

TEST_F(WholeRun, APauseSignShowsWhileTheWindowHasLostTheFocus) {
    GameApp app(options());
    app.boot();
    frames(app, 2);
    EXPECT_FALSE(labelShown(app.dumpState(), "PAUSED"));
    AppFocus::set(false);
    frames(app, 1);
    EXPECT_TRUE(labelShown(app.dumpState(), "PAUSED"));
    // Shows that the sign goes away again, and also leaves the process-wide focus flag as the
    // other tests expect it.
    AppFocus::set(true);
    frames(app, 1);
    EXPECT_FALSE(labelShown(app.dumpState(), "PAUSED"));
}

TEST(FeelRules, CoinsPaletteAndPitchFollowTheDoublings) {
    struct Case {
        int32_t number;
        size_t palette;
        int32_t coins;
    };
    // The palette index is the number of doublings from 2, and the pay is 5 coins for each step
    // counting the first: 8 is two doublings, so index 2 and 3 * 5 = 15 coins.
    for (const Case& c : {Case{2, 0, 5}, Case{4, 1, 10}, Case{8, 2, 15}, Case{64, 5, 30}, Case{1024, 9, 50}}) {
        EXPECT_EQ(BallFeel::paletteIndex(c.number), c.palette) << c.number;
        EXPECT_EQ(FinishCoins::payFor(c.number, 5), c.coins) << c.number;
    }
    // The first possible merge, 2 into 4, plays at normal pitch; higher numbers sound higher, up
    // to a ceiling that even 2^30 stays under.
    EXPECT_FLOAT_EQ(BallFeel::mergePitch(4), 1.f);
    EXPECT_GT(BallFeel::mergePitch(8), BallFeel::mergePitch(4));
    EXPECT_LE(BallFeel::mergePitch(1 << 30), 2.8f);
}

TEST_F(WholeRun, TheBallShowsItsNumberColourTheReadySignAndARefusedRelease) {
    GameApp app(options());
    app.boot();
    frames(app, 3);
    auto* feel = app.engine().findObjectOfType<BallFeel>();
    ASSERT_NE(feel, nullptr);
    EXPECT_FALSE(feel->readyShown()) << "ready before the run";
    EXPECT_EQ(feel->body->materials[0]->color, feel->palette[0]);
    tap(app);  // starts the run and moves the ball: locked until the centre lets go
    // Queued while the ball is still on its way, so this release has to be refused and counted.
    app.input().queue().queueTap(Screen::width() * 0.5f, Screen::height() * 0.4f);
    frames(app, 3);
    EXPECT_EQ(feel->counts().refused, 1) << "a release during the lock goes without a sign";
    // The sign and the lock may never disagree in this direction: showing ready means that a
    // release will be taken.
    EXPECT_FALSE(feel->readyShown() && !ball(app).inputLocked);
    until(
        app, [&] { return !ball(app).inputLocked; }, 200);
    frames(app, 1);
    EXPECT_TRUE(feel->readyShown()) << "the ball can move again and does not say so";
    // Level 1 opens with a ring of 2s: the first release that reaches it merges.
    until(
        app, [&] { return feel->counts().merges > 0; }, 600);
    // Taps again only if the first move did not merge. Each round waits for the ball to unlock or
    // a merge to happen, since a tap during the lock would be wasted.
    for (int i = 0; i < 10 && feel->counts().merges == 0; ++i) {
        tap(app);
        until(
            app, [&] { return !ball(app).inputLocked || feel->counts().merges > 0; }, 200);
    }
    ASSERT_GT(feel->counts().merges, 0);
    // Half a second for the colour to settle on that of the new number.
    frames(app, 30);
    EXPECT_EQ(feel->body->materials[0]->color, feel->palette[BallFeel::paletteIndex(ball(app).number)]);
    // If the first two colours were the same, the colour checks would pass without any change
    // taking place.
    EXPECT_NE(feel->palette[0], feel->palette[1]);
}

TEST_F(WholeRun, TheLevelAfterTheLastReusesTheFirstTemplateWithTheNextTheme) {
    GameApp app(options(33));  // 32 shipped levels: level 33 is the first template again
    app.boot();
    frames(app, 2);
    GameDirector* director = app.engine().findObjectOfType<GameDirector>();
    ASSERT_NE(director, nullptr);
    ASSERT_EQ(director->levelTemplates.size(), 32u);
    // Templates repeat after 32 levels and themes after 5, so they drift apart: level 33 has
    // template 32 % 32 = 0 but theme 32 % 5 = 2.
    const int theme = (33 - 1) % 5;
    // The colours are indexed by material slot first and theme second. Two slots and the fog are
    // checked, so a theme applied only in part is noticed.
    EXPECT_EQ(director->themeMaterials[2]->color, director->themeColors[2][size_t(theme)]);
    EXPECT_EQ(director->themeMaterials[5]->color, director->themeColors[5][size_t(theme)]);
    EXPECT_EQ(app.renderer()->settings().fogColor(), director->themeColors[1][size_t(theme)]);
    // The length is the number of children under the template's second child, which ties the
    // running level to template 0.
    EXPECT_FLOAT_EQ(GameDirector::state().levelLength,
                    float(director->levelTemplates[0]->transform().child(1).childCount()));
}

}  // namespace
}  // namespace nb
