// Presses on the UI, with the real input service: what the UI takes, the game does not see.

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "platform/content/ContentLoader.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/ContentError.h"
#include "platform/core/Engine.h"
#include "platform/core/Screen.h"
#include "platform/input/Input.h"
#include "platform/services/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Register.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiSystem.h"
#include "tests/platform/services/TempDir.h"

namespace nb {
namespace {

// What a game's director would expose to buttons.
class MenuDirector : public Behaviour {
    // Registers the class as a component type; the test that loads JSON also adds it to the
    // registry, so the "type" entry there can create it.
    NB_COMPONENT(MenuDirector)
public:
    int retries = 0;
    int quits = 0;
    void retry() { ++retries; }
    void quit() { ++quits; }
    // Throws on purpose, so that a test can watch what a click does with a failing handler.
    void fail() { throw ContentError("no level loaded"); }
};
NB_DEFINE_COMPONENT(MenuDirector)
void MenuDirector::reflect(TypeBuilder<MenuDirector>& t) {
    // These strings are the names by which addListener and the onClick entries in JSON find the
    // methods; renaming one breaks the bindings made below.
    t.method("retry", &MenuDirector::retry).method("quit", &MenuDirector::quit).method("fail", &MenuDirector::fail);
}

// Builds a canvas, a stretched panel and one button bound to retry, then drives them with queued
// input and whole engine frames. The button's centre is 780 / 4 = 195 across and 1688 / 4 + 18 =
// 440 up in canvas units, which is pixel (390, 880), the point that the tests press.
class UiInputTest : public ::testing::Test {
protected:
    // The screen size is shared by the whole process, so it is read here, before the body changes
    // it, and put back by the destructor.
    UiInputTest() : savedW_(Screen::width()), savedH_(Screen::height()) {
        Screen::set(780, 1688);               // twice the reference: canvas units are 2 pixels
        engine_.addSystems({&input_, &ui_});  // the UI's beginFrame runs after the input's
        log_.setEcho(false);
        engine_.services().log = &log_;
        canvas_ = engine_.createObject("canvas");
        canvas_->addComponent<Canvas>();
        director_ = engine_.createObject("director")->addComponent<MenuDirector>();
        panel_ = engine_.createObject("pause panel", &canvas_->transform());
        panel_->addComponent<RectTransform>()->stretch();
        // The retry button: canvas units (95, 400) .. (295, 480), i.e. pixels (190, 800) .. (590, 960).
        GameObject* b = engine_.createObject("retry", &panel_->transform());
        auto* r = b->addComponent<RectTransform>();
        r->sizeDelta = {200, 80};
        r->anchoredPosition = {0, 18};
        // Nothing names a target image for the button; the tint checks rely on it using the image
        // on its own object.
        image_ = b->addComponent<UiImage>();
        image_->color = {0.2f, 0.6f, 1, 1};
        button_ = b->addComponent<Button>();
        button_->addListener(*director_, "retry");
        GameObject* caption = engine_.createObject("caption", &b->transform());
        // The caption covers the whole button, so a press on retry also lies over this text.
        caption->addComponent<RectTransform>()->stretch();
        caption->addComponent<Text>()->text = "Retry";
        engine_.startPending();
    }
    ~UiInputTest() override {
        // Runs while the input, the UI and the log still exist, since members are destroyed after
        // the destructor's body.
        engine_.destroyAll();
        Screen::set(savedW_, savedH_);
    }

    // Queues the event in pixels and runs one frame to deliver it, so a press and the release that
    // follows it fall in different frames.
    void press(float x, float y) {
        input_.queue().queuePress(x, y);
        engine_.frame(1.0 / 60);
    }
    void release(float x, float y) {
        input_.queue().queueRelease(x, y);
        engine_.frame(1.0 / 60);
    }

    // The order of the members matters: input_ and ui_ are constructed from engine_, so it must
    // come before them, and log_ comes before the engine that is given its address, so it is
    // destroyed after it.
    int savedW_, savedH_;
    Log log_;
    Engine engine_;
    Input input_{engine_};
    UiSystem ui_{engine_, UiBackend::Null};
    GameObject* canvas_ = nullptr;
    GameObject* panel_ = nullptr;
    MenuDirector* director_ = nullptr;
    UiImage* image_ = nullptr;
    Button* button_ = nullptr;
};

// The raw queries report both events while the game's queries hide them. The release is 10 pixels
// away on both axes but still inside the button, so it counts as a click.
TEST_F(UiInputTest, ATapOnAButtonCallsItsBindingAndTheGameNeverSeesIt) {
    press(390, 880);
    EXPECT_TRUE(input_.rawMouseButtonDown(0));
    EXPECT_FALSE(input_.getMouseButtonDown(0)) << "the press went to the UI";
    EXPECT_FALSE(input_.getMouseButton(0));
    EXPECT_TRUE(button_->isPressed());
    EXPECT_EQ(director_->retries, 0) << "a press alone does not click";
    EXPECT_EQ(image_->tint(), button_->pressedColor) << "the target image shows the pressed tint";

    release(380, 870);
    EXPECT_TRUE(input_.rawMouseButtonUp(0));
    EXPECT_FALSE(input_.getMouseButtonUp(0)) << "nor its release";
    EXPECT_EQ(director_->retries, 1);
    EXPECT_FALSE(button_->isPressed());
    EXPECT_EQ(image_->tint(), button_->normalColor);
}

// The button starts at pixel y 800, so a press at y 200 hits no element and passes through.
TEST_F(UiInputTest, APressOutsideTheUiIsTheGames) {
    press(390, 200);
    EXPECT_TRUE(input_.getMouseButtonDown(0));
    release(390, 200);
    EXPECT_TRUE(input_.getMouseButtonUp(0));
    EXPECT_EQ(director_->retries, 0);
}

// Who gets a release is settled by where its press began: this one ends outside the UI, yet the
// game does not see it.
TEST_F(UiInputTest, ReleasingOutsideTheButtonCancelsTheClick) {
    press(390, 880);
    release(390, 200);
    EXPECT_EQ(director_->retries, 0);
    EXPECT_FALSE(input_.getMouseButtonUp(0)) << "the release of a UI press stays hidden";
    // The next press is a new one, and the game's again.
    press(390, 200);
    EXPECT_TRUE(input_.getMouseButtonDown(0));
}

TEST_F(UiInputTest, AnInactivePanelNeitherTakesPressesNorClicks) {
    panel_->setActive(false);
    press(390, 880);
    EXPECT_TRUE(input_.getMouseButtonDown(0)) << "the hidden button does not hide the press";
    release(390, 880);
    EXPECT_EQ(director_->retries, 0);
    EXPECT_FALSE(ui_.isPointerOverUi({390, 880}));

    // The same button works again without a new binding, so deactivating the panel has not dropped
    // its listener.
    panel_->setActive(true);
    press(390, 880);
    release(390, 880);
    EXPECT_EQ(director_->retries, 1);
}

// Blocking the game and reacting to a click are separate: a disabled button still swallows the
// press but does not call its listener.
TEST_F(UiInputTest, NonInteractableButtonsAndPlainImagesStillBlockTheGame) {
    button_->interactable = false;
    press(390, 880);
    EXPECT_FALSE(input_.getMouseButtonDown(0));
    release(390, 880);
    EXPECT_EQ(director_->retries, 0);
    // Runs one more frame after the release before the tint is read.
    engine_.frame(1.0 / 60);
    EXPECT_EQ(image_->tint(), button_->disabledColor);

    // A plain image takes the press only while it is a raycast target.
    GameObject* banner = engine_.createObject("banner", &canvas_->transform());
    auto* r = banner->addComponent<RectTransform>();
    r->sizeDelta = {390, 50};
    r->anchoredPosition = {0, -300};  // pixels y 188 .. 288
    // The raycast flag is left at its default here, and the blocked press below shows that the
    // default is to take presses.
    auto* img = banner->addComponent<UiImage>();
    press(390, 240);
    EXPECT_FALSE(input_.getMouseButtonDown(0));
    release(390, 240);
    img->raycastTarget = false;
    press(390, 240);
    EXPECT_TRUE(input_.getMouseButtonDown(0));
}

TEST_F(UiInputTest, TopMostElementWinsAndTextDoesNotTakePressesByDefault) {
    // A second button drawn over the first (a later sibling) takes the press.
    GameObject* over = engine_.createObject("quit", &panel_->transform());
    auto* r = over->addComponent<RectTransform>();
    r->sizeDelta = {100, 80};
    // Spans canvas x 195 to 295, pixels 390 to 590. A press at x 500 therefore lies over both
    // buttons, and one at x 250 over retry alone.
    r->anchoredPosition = {50, 18};  // over the right half of retry
    over->addComponent<UiImage>();
    over->addComponent<Button>()->addListener(*director_, "quit");
    press(500, 880);
    release(500, 880);
    EXPECT_EQ(director_->quits, 1);
    EXPECT_EQ(director_->retries, 0);
    // The caption (a Text, not a raycast target) lies over retry's left half; the press still reaches retry.
    press(250, 880);
    release(250, 880);
    EXPECT_EQ(director_->retries, 1);
}

TEST_F(UiInputTest, AThrowingHandlerIsLoggedAndTheOtherBindingsStillRun) {
    // Drops the binding to retry made by the fixture; otherwise retry would run twice and the
    // count below would be 2.
    button_->onClick.clear();
    button_->addListener(*director_, "fail");
    // Bound after the failing method, so a count of 1 shows that the remaining listeners run after
    // a throw.
    button_->addListener(*director_, "retry");
    press(390, 880);
    release(390, 880);
    EXPECT_EQ(director_->retries, 1);
    EXPECT_TRUE(log_.contains("no level loaded"));
    // An unknown method name is refused when it is bound, not later at the click.
    EXPECT_THROW(button_->addListener(*director_, "nope"), ContentError);
}

TEST(UiContent, AButtonBindsADirectorMethodByNameFromContent) {
    registerUiComponents(ComponentRegistry::instance());
    ComponentRegistry::instance().add<MenuDirector>();
    test::TempDir dir;
    // The stream is a temporary, so the file is closed at the end of this statement, before the
    // loader opens it. The reference resolution equals the screen size set below, so one canvas
    // unit is one pixel and the button is centred on (195, 422).
    std::ofstream(dir / "menu.json") << R"({"objects": [
        {"id": "director", "name": "director", "components": [{"type": "MenuDirector"}]},
        {"id": "canvas", "name": "canvas", "components": [{"type": "Canvas", "referenceResolution": [390, 844]}], "children": [
            {"id": "retry", "components": [
                {"type": "RectTransform", "sizeDelta": [200, 80]},
                {"type": "Image", "color": "#3399FF"},
                {"type": "Button", "onClick": [{"target": "director", "method": "retry"}]}
            ]}
        ]}
    ]})";
    Screen::set(390, 844);
    Engine engine;
    Input input(engine);
    UiSystem ui(engine, UiBackend::Null);
    engine.addSystems({&input, &ui});
    ContentLoader loader(engine, dir.path());
    loader.loadScene("menu.json");
    engine.startPending();
    // A tap carries a press and a release, so two frames are run before the click is counted.
    input.queue().queueTap(195, 422);
    engine.frame(1.0 / 60);
    EXPECT_FALSE(input.getMouseButtonDown(0));
    engine.frame(1.0 / 60);
    auto* director = engine.find("director")->getComponent<MenuDirector>();
    EXPECT_EQ(director->retries, 1);

    // A copy made at run time keeps its binding to the director, which lies outside the copy.
    GameObject* copy = engine.instantiate(*engine.find("canvas"));
    // Puts the copy above the original, whose button lies at the same place. A total of 2 means
    // that one of the two buttons took the tap; if both had, it would be 3.
    copy->getComponent<Canvas>()->sortOrder = 1;
    input.queue().queueTap(195, 422);
    engine.frame(1.0 / 60);
    engine.frame(1.0 / 60);
    EXPECT_EQ(director->retries, 2) << "the top canvas's button took the tap and called the same director";
}

}  // namespace
}  // namespace nb
