#pragma once

namespace nb {

// The drawable size in pixels (what the camera and the canvas map to) and the display scale.
class Screen {
public:
    static int width() { return width_; }
    static int height() { return height_; }
    static float dpiScale() { return dpiScale_; }
    static void set(int w, int h, float dpiScale = 1.f) {
        width_ = w > 0 ? w : 1;
        height_ = h > 0 ? h : 1;
        dpiScale_ = dpiScale;
    }

private:
    static inline int width_ = 390;
    static inline int height_ = 844;
    static inline float dpiScale_ = 1.f;
};

}  // namespace nb
