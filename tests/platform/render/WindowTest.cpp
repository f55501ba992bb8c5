/*
 * Drives a real SDL window, created offscreen, by putting window events into SDL's queue and
 * letting pumpEvents() drain it, then checks the window's state and the global Screen. The fixture
 * makes a new window for each test and skips the test where none can be created. Screen is shared
 * by the whole process, so it is put back after each test.
 */
#include <gtest/gtest.h>
#include <vector>

#include "platform/core/Screen.h"
#include "platform/render/Headless.h"
#include "platform/render/Window.h"

namespace nb {
namespace {

class WindowEvents : public ::testing::Test {
protected:
    // The environment is prepared before the window is created, since SDL picks its video driver
    // when it starts.
    void SetUp() override {
        prepareHeadlessEnvironment();
        std::string error;
        WindowOptions o;
        o.offscreen = true;
        window = Window::tryCreate(o, &error);
        if (!window) GTEST_SKIP() << "no OpenGL window could be created (" << error << ")";
    }
    void TearDown() override {
        window.reset();
        Screen::set(390, 844, 1.f);  // other tests expect the default phone screen
    }
    void push(Uint8 windowEvent) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = windowEvent;
        // Ties the event to this window, as SDL's own window events are.
        e.window.windowID = SDL_GetWindowID(window->sdlWindow());
        SDL_PushEvent(&e);
    }
    std::unique_ptr<Window> window;
};

TEST_F(WindowEvents, PhonePortraitByDefaultWithScreenAtTheDrawableSize) {
    EXPECT_EQ(window->width(), 390);
    EXPECT_EQ(window->height(), 844);
    EXPECT_EQ(Screen::width(), window->drawableWidth());
    EXPECT_EQ(Screen::height(), window->drawableHeight());
    EXPECT_TRUE(window->offscreen());
    EXPECT_FALSE(window->glVersion().empty());
    // SDL's top-left, y-down coordinates land in the bottom-left, y-up screen convention.
    const Vec2 s = window->windowToScreen({0.f, 0.f});
    EXPECT_FLOAT_EQ(s.x, 0.f);
    EXPECT_FLOAT_EQ(s.y, float(window->drawableHeight()));
    // The y axis is flipped: window y 0 maps to the full drawable height, and 844, the bottom
    // edge, to 0.
    EXPECT_FLOAT_EQ(window->windowToScreen({390.f, 844.f}).y, 0.f);
}

TEST_F(WindowEvents, FocusAndVisibilityPauseAndResumeAndEveryEventReachesTheSink) {
    std::vector<Uint32> seen;
    auto sink = [&](const SDL_Event& e) { seen.push_back(e.type); };
    // Creating the window may queue events of its own; draining them first keeps them out of the
    // checks below.
    window->pumpEvents(sink);
    ASSERT_FALSE(window->paused());
    seen.clear();

    push(SDL_WINDOWEVENT_FOCUS_LOST);
    EXPECT_TRUE(window->pumpEvents(sink));
    EXPECT_TRUE(window->paused());
    push(SDL_WINDOWEVENT_FOCUS_GAINED);
    window->pumpEvents(sink);
    EXPECT_FALSE(window->paused());
    push(SDL_WINDOWEVENT_MINIMIZED);
    window->pumpEvents(sink);
    EXPECT_TRUE(window->paused());
    push(SDL_WINDOWEVENT_RESTORED);
    window->pumpEvents(sink);
    EXPECT_FALSE(window->paused());
    // A lower bound, because SDL may add events beside the four pushed.
    EXPECT_GE(seen.size(), 4u);

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    // A quit makes pumpEvents() return false, yet the sink still receives the event.
    EXPECT_FALSE(window->pumpEvents(sink));
    EXPECT_EQ(seen.back(), Uint32(SDL_QUIT));
    EXPECT_TRUE(window->quitRequested());
}

TEST_F(WindowEvents, ResizeUpdatesTheScreen) {
    SDL_SetWindowSize(window->sdlWindow(), 300, 500);
    // Pushed by hand, so the result does not hang on the video driver reporting the new size.
    push(SDL_WINDOWEVENT_SIZE_CHANGED);
    window->pumpEvents();
    EXPECT_EQ(window->width(), 300);
    EXPECT_EQ(Screen::width(), window->drawableWidth());
    EXPECT_EQ(Screen::height(), window->drawableHeight());
    EXPECT_EQ(Screen::height(), 500);
}

}  // namespace
}  // namespace nb
