// Level pieces as the director plays them: placed in the level templates, set up by the director at
// the stored level number, started by the first tap, and set up again in place for the next level.
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "pieces/BlockSetCarrier.h"
#include "pieces/LevelColourBox.h"
#include "platform/render/Material.h"
#include "tests/director/DirectorScene.h"

namespace nb {
namespace {

using test::DirectorScene;

// Every level template carries a colour box and a pusher named "Push_Rollar" authored 2 to the side of
// its track, which stands off the level's centre line; one shared paint with a colour for each slot.
struct LevelPieces {
    std::shared_ptr<Material> paint = Material::create(ShaderKind::Lit, Color{1, 1, 1, 1}, "paint");
    std::vector<Color> colours;

    explicit LevelPieces(DirectorScene& s) {
        for (int i = 0; i < 10; ++i) colours.push_back(Color{0.05f * float(i + 1), 0.5f, 0.f, 1.f});
        for (GameObject* level : s.levelTemplates) {
            auto* box = s.engine.createTemplateObject("ColorBox", &level->transform())->addComponent<LevelColourBox>();
            box->material = paint;
            box->slotColours = colours;
            GameObject* track = s.engine.createTemplateObject("Track", &level->transform());
            track->transform().setLocalPosition({5.f, 0.f, 1.f});  // centred on the track, not the world
            GameObject* pusher = s.engine.createTemplateObject("Push_Rollar", &track->transform());
            pusher->transform().setLocalPosition({2.f, 0.5f, 3.f});
            pusher->addComponent<BlockSetCarrier>();
        }
    }
};

Vec3 pusherAt(DirectorScene& s) {
    GameObject* p = s.engine.find("Push_Rollar");
    return p ? p->transform().localPosition() : Vec3(-99.f);
}

TEST(PiecesInALevel, TheColourBoxTakesTheSlotOfEachLevelAndThePusherIsCentredOnlyInItsRun) {
    const struct {
        int level, slot, nextSlot;
    } cases[] = {{1, 0, 1}, {7, 6, 7}, {9, 8, 9}, {10, 9, 0}, {11, 0, 1}, {14, 3, 4}, {20, 9, 0}, {23, 2, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        DirectorScene s({.levels = 3, .storedLevel = c.level});
        LevelPieces pieces(s);
        s.start();
        EXPECT_EQ(pieces.paint->color, pieces.colours[size_t(c.slot)]);
        s.frames(5);
        EXPECT_EQ(pusherAt(s), Vec3(2.f, 0.5f, 3.f)) << "waiting for the first tap: not centred";
        s.press();
        s.frames(3);
        EXPECT_EQ(pusherAt(s), Vec3(0.f, 0.5f, 3.f)) << "centred on its track once the run is on";

        // The level is completed: the next one is set up in place, its box recolours the shared paint and
        // its pusher waits for the next run.
        GameDirector::state().levelProgress = 3.f;
        GameDirector::state().finishReachedReport = true;
        s.frames(1);
        s.runFor(5.2);
        ASSERT_EQ(GameDirector::state().levelNumber, c.level + 1);
        EXPECT_EQ(pieces.paint->color, pieces.colours[size_t(c.nextSlot)]);
        EXPECT_EQ(pusherAt(s), Vec3(2.f, 0.5f, 3.f));
        s.press();
        s.frames(3);
        EXPECT_EQ(pusherAt(s), Vec3(0.f, 0.5f, 3.f));
        EXPECT_EQ(s.engine.contentErrorCount(), 0u);
    }
}

}  // namespace
}  // namespace nb
