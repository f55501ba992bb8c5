#pragma once

namespace nb {

// Whether the application has the input focus (the window is the one the player is using). The
// application keeps it; behaviours read it (a pause sign while it is away). Headless runs always have it.
class AppFocus {
public:
    static bool focused() { return focused_; }
    static void set(bool focused) { focused_ = focused; }

private:
    static inline bool focused_ = true;
};

}  // namespace nb
