#pragma once
// Input from SDL events. The window code hands every event to handle() as it pumps them; the events
// are applied at the start of the next frame, in order.
//
// Mouse coordinates arrive in window units (top-left origin) and are scaled by the pixel scale (the
// drawable size over the window size, set by the window code) and flipped to the bottom-left origin.
// Finger coordinates arrive normalised and are multiplied by the drawable size (nb::Screen). SDL's
// mouse events synthesised from touches (and touches synthesised from the mouse) are dropped, so a
// touch is never counted twice. Key repeats are dropped; losing focus releases every key.
//
// Game controllers: every controller SDL knows is opened as it is connected; its sticks and triggers
// arrive as PadAxis events (sticks -1 .. 1 with up positive, triggers 0 .. 1). Several controllers
// feed the same controls; one being unplugged returns every control to 0.

#include <vector>

#include "platform/input/Input.h"

union SDL_Event;

namespace nb {

class SdlInputSource final : public InputSource {
public:
    SdlInputSource();
    ~SdlInputSource() override;
    SdlInputSource(const SdlInputSource&) = delete;
    SdlInputSource& operator=(const SdlInputSource&) = delete;
    void handle(const SDL_Event& e);
    // Drawable pixels per window unit, per axis (2 on a retina display).
    void setPixelScale(float sx, float sy) { scale_ = Vec2{sx, sy}; }
    void setPixelScale(float s) { scale_ = Vec2{s, s}; }
    Vec2 pixelScale() const { return scale_; }
    void poll(uint64_t frame, Input& input) override;

private:
    Vec2 windowToPixels(float x, float y) const;
    std::vector<InputEvent> events_;
    std::vector<void*> controllers_;  // SDL_GameController*
    bool controllerInit_ = false;
    Vec2 scale_{1.f, 1.f};
};

// The key for an SDL key code (Key::None for keys the game does not know).
Key keyFromSdl(int sdlKeycode);

}  // namespace nb
