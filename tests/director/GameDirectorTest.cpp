/*
 * Drives the game director through scripted scenes and checks what ends up in labels, panels,
 * stored settings, analytics and material colours. Every test builds a DirectorScene, writes the
 * settings it needs, and calls start(), which reads them; time then moves with frames() or
 * runFor() and taps come from press(). The run's state is reached through the static
 * GameDirector::state(), so tests read it for results and also write it to play the part of the
 * ball's reports. The helpers at the top reduce analytics entries to comparable values and pick
 * the level out of the scene.
 */
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/Version.h"
#include "tests/director/DirectorScene.h"

namespace nb {
namespace {

using test::DirectorScene;
using test::themeColor;

using Labels = std::vector<std::string>;

// Copied into a std::string so that it can stand in a Labels list. It is the first label of the
// Fail, Complete and retry Start events, while a Start caused by a tap carries the level label
// alone.
std::string version() { return std::string(appVersion()); }

// Searching backwards from position 0 can match at index 0 only, so the rest of the string is
// never scanned. "Level1" would also accept "Level12", which is no problem while the expected
// template numbers stay at 1 to 3.
bool startsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// The part of an analytics entry that the tests compare; whatever else an entry holds plays no
// part in equality.
struct Event {
    ProgressionStatus status;
    Labels labels;
    int score;
    // Compares member by member, so labels must agree in number, order and text: {version(),
    // "LEVEL_1"} is not equal to {"LEVEL_1"}.
    bool operator==(const Event&) const = default;
};

// Copies the entries in the order they were sent, so back() is the newest one. The result is a
// snapshot: after a further step it has to be asked for again, and back() needs at least one
// entry.
std::vector<Event> events(const Analytics& a) {
    std::vector<Event> out;
    for (auto& e : a.sink()) out.push_back({e.status, e.labels, e.score});
    return out;
}

// GoogleTest finds this operator by argument-dependent lookup and uses it in failure messages. A
// Start of level 1 prints as the status text followed by "(LEVEL_1 0)".
std::ostream& operator<<(std::ostream& o, const Event& e) {
    o << toString(e.status) << "(";
    for (auto& l : e.labels) o << l << " ";
    return o << e.score << ")";
}

// The level instance under playfield (the one that is not the ball).
GameObject* levelInstance(DirectorScene& s) {
    // Compares addresses with the director's current ball, so the order of the children does not
    // matter. After a rebuild the old ball and level stay until the frame ends; run a frame first,
    // or this may return one of them.
    for (GameObject* o : s.setChildren())
        if (o != s.player->ballObject.get()) return o;
    return nullptr;
}

// Material i is checked against colour number i + 1 of the theme. The first one is passed in
// because it does not follow the colour table in every theme, and the second has two colour slots
// that must both hold the same value.
void expectTheme(DirectorScene& s, int theme, const Color& material1) {
    GameDirector& p = *s.player;
    EXPECT_EQ(p.themeMaterials[0]->color, material1) << "theme " << theme;
    EXPECT_EQ(p.themeMaterials[1]->getColor(Material::kColor1), themeColor(2, theme)) << "theme " << theme;
    EXPECT_EQ(p.themeMaterials[1]->getColor(Material::kColor2), themeColor(2, theme)) << "theme " << theme;
    EXPECT_EQ(p.themeMaterials[2]->color, themeColor(3, theme)) << "theme " << theme;
    EXPECT_EQ(p.themeMaterials[3]->color, themeColor(4, theme)) << "theme " << theme;
    EXPECT_EQ(p.themeMaterials[4]->color, themeColor(5, theme)) << "theme " << theme;
    EXPECT_EQ(p.themeMaterials[5]->color, themeColor(6, theme)) << "theme " << theme;
}

TEST(DirectorStartUp, FirstStartBuildsLevelOneWaitingForTheFirstTap) {
    DirectorScene s;
    s.start();
    GameDirector& p = *s.player;

    EXPECT_EQ(p.menuLevelLabel->text, "Level 1");
    EXPECT_EQ(p.menuProgressLabel->text, "0 % Completed ");
    EXPECT_EQ(p.coinTotalLabel->text, "0");
    EXPECT_EQ(p.barLevelLabel->text, "1");
    EXPECT_EQ(p.barNextLevelLabel->text, "2");
    EXPECT_EQ(p.progressBar->fillAmount, 0.f);
    // The hint belongs to level 1 alone; the level 12 and level 2 checks further down expect it
    // hidden.
    EXPECT_TRUE(p.firstLevelHint->gameObject().activeSelf());

    EXPECT_EQ(s.settings.getString("CURRENT_DATE"), "03/15/2026");  // the clock reads 14 March 2026
    EXPECT_TRUE(p.session.newDayStarted);
    EXPECT_TRUE(s.log.contains("Duration: "));
    EXPECT_EQ(s.engine.time().targetFrameRate(), 60);
    EXPECT_FALSE(s.input.multiTouchEnabled());

    // Waiting for the first tap.
    EXPECT_EQ(GameDirector::state().levelNumber, 1);
    // After start the in-game panel is already up although no run is in progress; the menu panel
    // appears only after a lost run.
    EXPECT_FALSE(GameDirector::state().runInProgress);
    EXPECT_FALSE(s.menuPanel->activeSelf());
    EXPECT_TRUE(s.inGamePanel->activeSelf());
    EXPECT_FALSE(s.retryButton->activeSelf());
    EXPECT_FALSE(s.destroyPanel->activeSelf());
    EXPECT_FALSE(p.celebrationFx[0]->isPlaying());
    EXPECT_FALSE(p.celebrationFx[2]->isPlaying());

    // The ball and the first level, the path ending at the level's end object.
    ASSERT_EQ(s.setChildren().size(), 2u);
    GameObject* level = levelInstance(s);
    ASSERT_NE(level, nullptr);
    EXPECT_TRUE(startsWith(level->name, "Level1"));
    NumberBall& ball = s.ball();
    // Three points from the level's path plus its end object make four.
    ASSERT_EQ(ball.pathPoints.size(), 4u);
    // The order of the level's children matters: child 0 is the end object and child 1 holds the
    // path points.
    Transform& path = level->transform().child(1);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(ball.pathPoints[i].get(), &path.child(i));
    EXPECT_EQ(ball.pathPoints[3].get(), &level->transform().child(0));
    // Length counts the steps between points, not the points: 4 points give 3 steps.
    EXPECT_EQ(GameDirector::state().levelLength, 3.f);
    EXPECT_EQ(ball.finishProgress, 3.f);

    // The camera follows the new ball's own anchor and starts from its saved pose.
    ASSERT_NE(ball.cameraAnchor.get(), nullptr);
    // The anchor lives under the ball, so it goes away with the ball and the camera has to be
    // given the new one after each rebuild.
    EXPECT_TRUE(ball.cameraAnchor->transform().isChildOf(ball.transform()));
    EXPECT_EQ(s.follow->target.get(), ball.cameraAnchor.get());
    EXPECT_TRUE(s.follow->enabled());
    EXPECT_EQ(ball.cameraFollow.get(), s.follow);
    EXPECT_EQ(p.cameraFollow.get(), s.follow);

    expectTheme(s, 0, Color{1.f, 1.f, 1.f, 1.f});
}

// The stored day is when the next new day begins: only a start on exactly that day moves it on.
TEST(DirectorStartUp, DayCheck) {
    struct Case {
        const char* name;
        std::optional<int> storedOffset;  // days from today; nullopt: nothing stored
        const char* storedText;           // used when storedOffset is unset and this is set
        bool newDay;
    };
    const Case cases[] = {
        {"first start", std::nullopt, nullptr, true},
        {"start on the stored day", 0, nullptr, true},
        {"start again the same day", 1, nullptr, false},
        {"stored day further ahead", 5, nullptr, false},
        {"a day was missed: never fires again", -1, nullptr, false},
        {"unreadable value is left alone", std::nullopt, "14.03.2026", false},
    };
    for (const Case& c : cases) {
        DirectorScene s;
        std::string stored;
        // Written in the same format the director stores, so that the offset alone decides the
        // outcome.
        if (c.storedOffset) stored = formatDate(addDays(s.clock.now(), *c.storedOffset), "MM/dd/yyyy");
        else if (c.storedText) stored = c.storedText;
        // For the first start the key stays absent instead of holding an empty text.
        if (!stored.empty()) s.settings.setString("CURRENT_DATE", stored);
        s.start();
        EXPECT_EQ(s.player->session.newDayStarted, c.newDay) << c.name;
        // Offset 0 stores today, which start() replaces with tomorrow. Offsets 1, 5 and -1, like
        // the unreadable text, must still be in the store unchanged.
        EXPECT_EQ(s.settings.getString("CURRENT_DATE"), c.newDay ? s.tomorrow() : stored) << c.name;
    }
}

TEST(DirectorProgress, SaveProgressWritesTheLevelKeysAndAddsTheCoins) {
    DirectorScene s;
    s.start();
    // Set after start(), so the sum 5 + 3 = 8 shows that saveProgress() reads the stored total
    // when it saves, not a value remembered from the start.
    s.settings.setInt("COIN_SCORE", 5);
    // The key names take their suffix from this number at the moment of saving. The scene started
    // on level 1, yet nothing may be written under that level.
    GameDirector::state().levelNumber = 12;
    GameDirector::state().runCoins = 3;
    GameDirector::state().levelProgress = 2.f;
    GameDirector::state().levelLength = 7.f;
    s.player->saveProgress();
    EXPECT_EQ(s.settings.getInt("COIN_SCORE"), 8);
    EXPECT_EQ(s.settings.getFloat("LAST_PLAYED_LEVEL_LENGTH_12"), 2.f);
    EXPECT_EQ(s.settings.getFloat("LEVEL_LENGTH_12"), 7.f);
    EXPECT_FALSE(s.settings.hasKey("LEVEL_LENGTH_1"));
}

// The percentage is cut, not rounded: 3 / 7 is 42.86 and shows 42, 6 / 7 is 85.7 and shows 85.
// Progress at or past the length stops at 99, and that text has no trailing space, unlike the
// others. A length of zero or less, or a progress that is not a number, shows 0.
TEST(DirectorMenu, PercentageOfTheStoredProgress) {
    struct Case {
        float progress, length;
        const char* text;
    };
    const Case cases[] = {
        {0.f, 7.f, "0 % Completed "}, {3.f, 7.f, "42 % Completed "}, {6.f, 7.f, "85 % Completed "},
        {7.f, 7.f, "99 % Completed"}, {9.f, 7.f, "99 % Completed"},  {0.05f, 7.f, "0 % Completed "},
        {5.f, 0.f, "0 % Completed "}, {5.f, -2.f, "0 % Completed "}, {NAN, 7.f, "0 % Completed "},
    };
    DirectorScene s;
    s.start();
    for (const Case& c : cases) {
        s.settings.setFloat("LAST_PLAYED_LEVEL_LENGTH_1", c.progress);
        s.settings.setFloat("LEVEL_LENGTH_1", c.length);
        // Reads both keys afresh on each call, which is why one started scene serves all the
        // cases.
        s.player->updateMenuText();
        EXPECT_EQ(s.player->menuProgressLabel->text, c.text) << c.progress << " / " << c.length;
    }
}

TEST(DirectorMenu, TextsFollowTheStoredLevelNumberAndADamagedOneStartsAgainAtOne) {
    {
        // The inner blocks destroy one scene before the next is built, because both would share
        // the static run state.
        DirectorScene s({.storedLevel = 12});
        s.settings.setInt("COIN_SCORE", 40);
        s.start();
        EXPECT_EQ(s.player->menuLevelLabel->text, "Level 12");
        EXPECT_EQ(s.player->barLevelLabel->text, "12");
        EXPECT_EQ(s.player->barNextLevelLabel->text, "13");
        EXPECT_EQ(s.player->coinTotalLabel->text, "40");
        EXPECT_FALSE(s.player->firstLevelHint->gameObject().activeSelf());
    }
    {
        DirectorScene s({.storedLevel = -3});
        s.start();
        EXPECT_EQ(GameDirector::state().levelNumber, 1);
        // The damaged number is repaired in the store too, not just in memory.
        EXPECT_EQ(s.settings.getInt("LEVEL_INDEX"), 1);
        EXPECT_EQ(s.player->menuLevelLabel->text, "Level 1");
        EXPECT_TRUE(startsWith(levelInstance(s)->name, "Level1"));
    }
}

// The level number is a 32-bit integer in the store: at the largest value it stays there, both in the
// next-level text and when that level is completed.
TEST(DirectorProgress, TheLevelNumberStopsAtTheLargestValue) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    DirectorScene s({.storedLevel = kMax});
    s.start();
    EXPECT_EQ(s.player->menuLevelLabel->text, "Level 2147483647");
    // Adding 1 to this value would overflow a signed integer, which is undefined in C++, so the
    // next level's label repeats the current number.
    EXPECT_EQ(s.player->barNextLevelLabel->text, "2147483647");
    s.frames(1);
    s.press();
    // 3 is the full length of the scene's level, as a ball at the finish would have reached.
    GameDirector::state().levelProgress = 3.f;
    GameDirector::state().finishReachedReport = true;
    s.frames(1);
    // Long enough for the whole wind-down: about 4 s until the clear text and 1 s more until the
    // level is completed.
    s.runFor(5.2);
    EXPECT_EQ(s.settings.getInt("LEVEL_INDEX"), kMax);
    EXPECT_EQ(GameDirector::state().levelNumber, kMax);
}

// "Duration: " is wall-clock time between the director's creation and its start, not frames run.
TEST(DirectorStartUp, DurationIsRealTime) {
    DirectorScene s;
    s.start();
    // Without this flag the test would pass when no such line was logged at all.
    bool found = false;
    for (const std::string& line : s.log.lines())
        if (const auto at = line.find("Duration: "); at != std::string::npos) {
            found = true;
            // "Duration: " is 10 characters long, so the number starts at offset 10. std::stof
            // stops at the first character that is not part of the number and throws if there is
            // none.
            const float d = std::stof(line.substr(at + 10));
            // Real time varies from machine to machine, so only loose limits can be checked.
            EXPECT_GT(d, 0.f) << line;
            EXPECT_LT(d, 60.f) << line;
        }
    EXPECT_TRUE(found);
}

// Level n uses template (n - 1) mod L and colour theme (n - 1) mod 5; material 1 changes in theme 2 only.
TEST(DirectorLevelSetUp, TemplateAndThemeCycles) {
    struct Case {
        int level, templateNumber, theme;
    };
    // The scene has 3 templates. Level 8 gives 7 mod 3 = 1, so template 2, and 7 mod 5 = 2, so
    // theme 2. Level 10 gives 9 mod 3 = 0, so template 1, and 9 mod 5 = 4.
    const Case cases[] = {{1, 1, 0}, {3, 3, 2}, {4, 1, 3}, {5, 2, 4}, {6, 3, 0}, {8, 2, 2}, {10, 1, 4}};
    for (const Case& c : cases) {
        DirectorScene s({.storedLevel = c.level});
        s.start();
        GameObject* level = levelInstance(s);
        ASSERT_NE(level, nullptr) << "level " << c.level;
        EXPECT_TRUE(startsWith(level->name, "Level" + std::to_string(c.templateNumber)))
            << "level " << c.level << ": " << level->name;
        // Levels 3 and 8 share theme 2 but use templates 3 and 2, which shows that the colour
        // follows the theme and not the template.
        expectTheme(s, c.theme, c.theme == 2 ? themeColor(1, 2) : Color{1.f, 1.f, 1.f, 1.f});
        EXPECT_EQ(s.player->firstLevelHint->gameObject().activeSelf(), c.level == 1);
    }
}

TEST(DirectorPlayLoop, ProgressBarFillsOnlyWhilePlaying) {
    DirectorScene s;
    s.start();
    s.frames(1);
    // The ball already stands at point 2 before the tap, so an empty bar here can only come from
    // the run not having started.
    s.ball().pathIndex = 2;
    s.frames(2);
    EXPECT_EQ(s.player->progressBar->fillAmount, 0.f) << "not playing yet";

    s.press();
    s.frames(2);
    // 2 of the 3 steps are done.
    EXPECT_FLOAT_EQ(GameDirector::state().progressFraction, 2.f / 3.f);
    EXPECT_FLOAT_EQ(s.player->progressBar->fillAmount, 2.f / 3.f);
}

TEST(DirectorPlayLoop, LevelWithoutPathPointsLeavesTheBarEmpty) {
    // With no path points the end object is the only one left, so the length is 1 - 1 = 0.
    DirectorScene s({.points = 0});
    s.start();
    EXPECT_EQ(s.ball().pathPoints.size(), 1u);
    EXPECT_EQ(GameDirector::state().levelLength, 0.f);
    s.frames(1);
    s.press();
    s.frames(1);
    // A plain division would be 0 / 0, which in floating point is not a number and never equals 0.
    EXPECT_EQ(GameDirector::state().progressFraction, 0.f);
    EXPECT_EQ(s.player->progressBar->fillAmount, 0.f);
}

TEST(DirectorRunCycle, LostRunFailsThenRetryRebuildsTheSameLevel) {
    DirectorScene s;
    s.start();
    s.frames(1);
    GameDirector& p = *s.player;

    s.press();
    EXPECT_TRUE(GameDirector::state().runInProgress);
    EXPECT_FALSE(GameDirector::state().pointerHeld) << "the press that starts a run is not a hold";
    EXPECT_FALSE(p.tapToPlayLabel->gameObject().activeSelf());
    EXPECT_EQ(events(s.analytics), (std::vector<Event>{{ProgressionStatus::Start, {"LEVEL_1"}, 0}}));

    s.ball().pathIndex = 2;  // the ball reports the point it reached
    s.frames(2);
    // Raised by hand in place of the ball. The next frame acts on it and clears it, so that one
    // loss is handled once.
    GameDirector::state().runLostReport = true;
    s.frames(1);
    EXPECT_TRUE(s.destroyPanel->activeSelf());
    EXPECT_FALSE(GameDirector::state().runInProgress);
    EXPECT_FALSE(GameDirector::state().runLostReport);
    // Stays set through the wind-down, when runInProgress is already false and a tap would
    // otherwise look like the start of a new run.
    EXPECT_TRUE(p.session.runEnding);
    EXPECT_EQ(s.shownTexts(2), Labels{"FAILED!"});

    s.press();  // the wind-down ignores taps
    EXPECT_FALSE(GameDirector::state().runInProgress);
    // The waits straddle the 1 s delay: after 0.85 s nothing has happened yet, and 0.2 s later, at
    // 1.05 s, it has.
    s.runFor(0.85);
    EXPECT_FALSE(s.menuPanel->activeSelf()) << "destroyGame runs 1 s after the loss is seen";
    EXPECT_EQ(s.analytics.sink().size(), 1u);
    s.runFor(0.2);

    // Lost: the menu with the retry button, the progress saved, the failure reported.
    EXPECT_TRUE(s.menuPanel->activeSelf());
    EXPECT_FALSE(s.inGamePanel->activeSelf());
    EXPECT_TRUE(s.retryButton->activeSelf());
    EXPECT_EQ(s.settings.getFloat("LAST_PLAYED_LEVEL_LENGTH_1"), 2.f);
    EXPECT_EQ(s.settings.getFloat("LEVEL_LENGTH_1"), 3.f);
    // The default of -1 tells a stored 0 from a missing key.
    EXPECT_EQ(s.settings.getInt("COIN_SCORE", -1), 0);
    EXPECT_FALSE(s.settings.hasKey("LEVEL_INDEX")) << "a lost run never moves the level on";
    // 2 / 3 is 66.67, cut to 66.
    EXPECT_EQ(p.menuProgressLabel->text, "66 % Completed ");
    EXPECT_EQ(events(s.analytics).back(), (Event{ProgressionStatus::Fail, {version(), "LEVEL_1"}, 0}));
    s.press();
    EXPECT_FALSE(GameDirector::state().runInProgress) << "taps do nothing on the menu";
    EXPECT_EQ(s.analytics.sink().size(), 2u);

    // The retry button: the same level again, from its start.
    Handle<GameObject> oldBall = p.ballObject;
    // Handles read null once their object is destroyed, so they can be checked after the rebuild,
    // where raw pointers would dangle.
    Handle<GameObject> oldLevel = levelInstance(s);
    p.retryGame();
    // The retry button reports a Start of its own, with the version in front. The tap that follows
    // reports a second one without it.
    EXPECT_EQ(events(s.analytics).back(), (Event{ProgressionStatus::Start, {version(), "LEVEL_1"}, 0}));
    EXPECT_FALSE(s.menuPanel->activeSelf());
    EXPECT_TRUE(s.inGamePanel->activeSelf());
    EXPECT_FALSE(s.destroyPanel->activeSelf());
    EXPECT_TRUE(p.tapToPlayLabel->gameObject().activeSelf());
    EXPECT_EQ(p.session.retriesSinceLastClear, 1);
    EXPECT_EQ(GameDirector::state().levelProgress, 0.f);
    // The old ball and level are removed when the frame ends; before that the handles would still
    // find them.
    s.frames(1);
    EXPECT_EQ(oldBall.get(), nullptr);
    EXPECT_EQ(oldLevel.get(), nullptr);
    ASSERT_EQ(s.setChildren().size(), 2u);
    EXPECT_TRUE(startsWith(levelInstance(s)->name, "Level1"));
    EXPECT_EQ(GameDirector::state().levelNumber, 1);

    s.press();
    EXPECT_TRUE(GameDirector::state().runInProgress);
    EXPECT_EQ(events(s.analytics).back(), (Event{ProgressionStatus::Start, {"LEVEL_1"}, 0}));
    EXPECT_EQ(s.engine.contentErrorCount(), 0u) << s.log.lines().back();
}

TEST(DirectorRunCycle, CompletedRunCelebratesThenBuildsTheNextLevel) {
    DirectorScene s;
    // Gives the Complete event a score other than 0, so the check shows that it is read from this
    // level's key.
    s.settings.setInt("LEVEL_SCORE_1", 7);
    s.start();
    s.frames(1);
    GameDirector& p = *s.player;
    s.press();

    // The finish contact's report.
    GameDirector::state().levelProgress = 3.f;
    GameDirector::state().finishReachedReport = true;
    s.frames(1);
    EXPECT_FALSE(GameDirector::state().finishReachedReport);
    EXPECT_FALSE(GameDirector::state().runInProgress);
    EXPECT_TRUE(GameDirector::state().celebrating);
    EXPECT_TRUE(p.celebrationFx[0]->isPlaying());
    EXPECT_TRUE(p.celebrationFx[1]->isPlaying());
    EXPECT_TRUE(p.celebrationFx[2]->isPlaying());
    s.press();
    EXPECT_EQ(s.analytics.sink().size(), 1u) << "taps do nothing while completing";

    // The clear text must appear between 3.9 s and 4.05 s after the finish, and the effects stop
    // by then as well.
    s.runFor(3.9);
    EXPECT_TRUE(s.shownTexts(7).empty());
    EXPECT_TRUE(p.celebrationFx[0]->isPlaying());
    s.runFor(0.15);
    EXPECT_EQ(s.shownTexts(7), Labels{"CLEAR!"});
    EXPECT_FALSE(p.celebrationFx[0]->isPlaying());
    EXPECT_FALSE(s.settings.hasKey("LEVEL_INDEX"));
    // Brings the time to 4.85 s, just short of the completion; the next 0.2 s carry it past 5 s.
    s.runFor(0.8);
    EXPECT_EQ(s.analytics.sink().size(), 1u) << "levelComplete runs 1 s after LevelCompleteCall";
    s.runFor(0.2);

    EXPECT_EQ(events(s.analytics).back(), (Event{ProgressionStatus::Complete, {version(), "LEVEL_1"}, 7}));
    EXPECT_EQ(s.settings.getInt("LEVEL_INDEX"), 2);
    // The progress is saved under level 1 although the state already says 2 by now, so saving has
    // to come before the level number moves on.
    EXPECT_EQ(s.settings.getFloat("LAST_PLAYED_LEVEL_LENGTH_1"), 3.f);
    EXPECT_EQ(s.settings.getFloat("LEVEL_LENGTH_1"), 3.f);
    EXPECT_EQ(GameDirector::state().levelNumber, 2);
    EXPECT_FALSE(GameDirector::state().celebrating);
    EXPECT_FALSE(p.session.runEnding);
    EXPECT_EQ(p.menuLevelLabel->text, "Level 2");
    // Level 2 has no stored progress yet, so its percentage starts at 0.
    EXPECT_EQ(p.menuProgressLabel->text, "0 % Completed ");
    EXPECT_EQ(p.barLevelLabel->text, "2");
    EXPECT_EQ(p.barNextLevelLabel->text, "3");
    EXPECT_TRUE(p.tapToPlayLabel->gameObject().activeSelf());
    EXPECT_FALSE(p.firstLevelHint->gameObject().activeSelf());
    // A completed level leads straight to the next one waiting for a tap, without the menu or the
    // retry button.
    EXPECT_TRUE(s.inGamePanel->activeSelf());
    EXPECT_FALSE(s.retryButton->activeSelf());
    // Level 2 gives (2 - 1) mod 5 = 1, a theme in which the first material stays white.
    expectTheme(s, 1, Color{1.f, 1.f, 1.f, 1.f});

    s.frames(1);  // the old ball and level go at the end of the frame
    ASSERT_EQ(s.setChildren().size(), 2u);
    EXPECT_TRUE(startsWith(levelInstance(s)->name, "Level2"));

    s.press();
    EXPECT_EQ(events(s.analytics).back(), (Event{ProgressionStatus::Start, {"LEVEL_2"}, 0}));
    EXPECT_EQ(s.engine.contentErrorCount(), 0u) << s.log.lines().back();
}

}  // namespace
}  // namespace nb
