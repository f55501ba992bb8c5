/*
 * Turns SDL events into the engine's own input events and queues them until the next poll. handle
 * filters and converts one event at a time, bringing positions to drawable pixels and pad values
 * to a common range; poll feeds the queue in arrival order and empties it. The object also owns
 * the game controllers it has opened, from their connection until they are unplugged or it is
 * destroyed. The key, button and pad translators return a "none" value for input that is not
 * supported, and handle drops such events.
 */
#include "platform/input/SdlInputSource.h"

#include <SDL.h>
#include <algorithm>
#include <cstddef>

#include "platform/core/Screen.h"

namespace nb {

// Letters, digits and F1 to F12 are runs of consecutive codes in SDL and in Key, so an offset is
// enough: SDLK_c is SDLK_a + 2 and gives Key::A + 2, which is Key::C. Reordering those runs in Key
// would break this without a compile error.
Key keyFromSdl(int k) {
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<Key>(int(Key::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return static_cast<Key>(int(Key::Alpha0) + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<Key>(int(Key::F1) + (k - SDLK_F1));
    switch (k) {
        case SDLK_UP:
            return Key::Up;
        case SDLK_DOWN:
            return Key::Down;
        case SDLK_LEFT:
            return Key::Left;
        case SDLK_RIGHT:
            return Key::Right;
        case SDLK_SPACE:
            return Key::Space;
        case SDLK_RETURN:
        // Both Enter keys share one Key, so the game cannot tell them apart.
        case SDLK_KP_ENTER:
            return Key::Enter;
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
            return Key::Escape;  // Android's back button
        case SDLK_TAB:
            return Key::Tab;
        case SDLK_BACKSPACE:
            return Key::Backspace;
        case SDLK_DELETE:
            return Key::Delete;
        case SDLK_HOME:
            return Key::Home;
        case SDLK_END:
            return Key::End;
        case SDLK_PAGEUP:
            return Key::PageUp;
        case SDLK_PAGEDOWN:
            return Key::PageDown;
        case SDLK_LSHIFT:
            return Key::LeftShift;
        case SDLK_RSHIFT:
            return Key::RightShift;
        case SDLK_LCTRL:
            return Key::LeftCtrl;
        case SDLK_RCTRL:
            return Key::RightCtrl;
        case SDLK_LALT:
            return Key::LeftAlt;
        case SDLK_RALT:
            return Key::RightAlt;
        case SDLK_MINUS:
            return Key::Minus;
        case SDLK_EQUALS:
            return Key::Equals;
        case SDLK_COMMA:
            return Key::Comma;
        case SDLK_PERIOD:
            return Key::Period;
        case SDLK_SLASH:
            return Key::Slash;
        case SDLK_BACKQUOTE:
            return Key::Backquote;
        default:
            return Key::None;
    }
}

// Numbers the right button 1 and the middle one 2, unlike SDL, which puts the middle before the
// right. Side buttons give -1.
static int buttonIndex(uint8_t sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        default:
            return -1;
    }
}

SdlInputSource::SdlInputSource() {
    events_.reserve(256);
    // Controllers already plugged in arrive as "device added" events once the subsystem runs.
    controllerInit_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

// Controllers are closed while their subsystem is still running. SDL counts subsystem starts, so
// the quit is made only to match a start that succeeded.
SdlInputSource::~SdlInputSource() {
    for (void* c : controllers_) SDL_GameControllerClose(static_cast<SDL_GameController*>(c));
    if (controllerInit_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

static PadControl padControlFromSdl(uint8_t axis) {
    switch (axis) {
        case SDL_CONTROLLER_AXIS_LEFTX:
            return PadControl::LeftX;
        case SDL_CONTROLLER_AXIS_LEFTY:
            return PadControl::LeftY;
        case SDL_CONTROLLER_AXIS_RIGHTX:
            return PadControl::RightX;
        case SDL_CONTROLLER_AXIS_RIGHTY:
            return PadControl::RightY;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
            return PadControl::LeftTrigger;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
            return PadControl::RightTrigger;
        default:
            return PadControl::None;
    }
}

// With a scale of 2 and a drawable height of 1200, the window point (100, 50) becomes (200, 1100).
Vec2 SdlInputSource::windowToPixels(float x, float y) const {
    return Vec2{x * scale_.x, float(Screen::height()) - y * scale_.y};
}

void SdlInputSource::handle(const SDL_Event& e) {
    const Vec2 drawable{float(Screen::width()), float(Screen::height())};
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            const int b = buttonIndex(e.button.button);
            // Movement with an unsupported button held still arrives through the motion case.
            if (b < 0) break;
            const Vec2 p = windowToPixels(float(e.button.x), float(e.button.y));
            events_.push_back(e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::pointerDown(p, b)
                                                            : InputEvent::pointerUp(p, b));
            break;
        }
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            events_.push_back(InputEvent::pointerMove(windowToPixels(float(e.motion.x), float(e.motion.y))));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
            // Finger positions are fractions of the window, so scale_ plays no part. On a 1000 by
            // 2000 drawable, (0.25, 0.25) becomes (250, 1500).
            const Vec2 p{e.tfinger.x * drawable.x, drawable.y - e.tfinger.y * drawable.y};
            const int64_t id = int64_t(e.tfinger.fingerId);
            if (e.type == SDL_FINGERDOWN) events_.push_back(InputEvent::fingerDown(id, p));
            else if (e.type == SDL_FINGERUP) events_.push_back(InputEvent::fingerUp(id, p));
            else events_.push_back(InputEvent::fingerMove(id, p));
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            if (e.key.repeat) break;
            const Key k = keyFromSdl(e.key.keysym.sym);
            if (k == Key::None) break;
            events_.push_back(e.type == SDL_KEYDOWN ? InputEvent::keyDown(k) : InputEvent::keyUp(k));
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
            // For an added device, which is a device index; for a removed one it is an instance
            // id, hence the different lookup below. A controller that fails to open gives null and
            // is not stored.
            if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) controllers_.push_back(c);
            break;
        case SDL_CONTROLLERDEVICEREMOVED: {
            // If the device was not open this is null, which matches no entry, since the list
            // holds no nulls.
            SDL_GameController* gone = SDL_GameControllerFromInstanceID(e.cdevice.which);
            for (size_t i = 0; i < controllers_.size(); ++i)
                if (controllers_[i] == gone) {
                    SDL_GameControllerClose(gone);
                    controllers_.erase(controllers_.begin() + std::ptrdiff_t(i));
                    // Erasing shifts the later entries, so the loop must not go on with the old
                    // index.
                    break;
                }
            // The removed pad sends no more motion, so a stick held at that moment would stay
            // pushed. Another pad's held stick also reads 0 until its next motion event.
            for (int c = 1; c < kPadControlCount; ++c) events_.push_back(InputEvent::padAxis(PadControl(c), 0.f));
            break;
        }
        case SDL_CONTROLLERAXISMOTION: {
            const PadControl c = padControlFromSdl(e.caxis.axis);
            if (c == PadControl::None) break;
            // SDL's range is lopsided: -32768 / 32767 falls just below -1 and is clamped. Doing
            // this before the flip keeps a stick pushed fully up at exactly 1.
            float v = std::max(-1.f, float(e.caxis.value) / 32767.f);
            if (c == PadControl::LeftY || c == PadControl::RightY) v = -v;  // SDL's y points down
            events_.push_back(InputEvent::padAxis(c, v));
            break;
        }
        // On focus loss a key-up goes out for every key, held or not, because this class keeps no
        // record of which are down.
        case SDL_WINDOWEVENT:
            // Key-ups that happen while another window has focus never arrive.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                for (int k = 1; k < kKeyCount; ++k) events_.push_back(InputEvent::keyUp(static_cast<Key>(k)));
            break;
        default:
            break;
    }
}

// The frame number is not needed, since whatever has been queued is due. feed must not lead back
// into handle, as a push_back could invalidate this loop. clear keeps the capacity, so the queue's
// storage is reused.
void SdlInputSource::poll(uint64_t, Input& input) {
    for (const InputEvent& e : events_) input.feed(e);
    events_.clear();
}

}  // namespace nb
