#pragma once
// Shared by the render and animation tests: a content context over a directory, a headless GL fixture
// and pixel helpers.
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/core/ContentError.h"
#include "platform/core/Engine.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Reflect.h"
#include "platform/core/Screen.h"
#include "platform/render/Headless.h"
#include "platform/render/PixelImage.h"

namespace nb::test {

// Resolves paths under a root, loads each asset once, and fails with the JSON path like the loader.
class DirLoadContext final : public LoadContext {
public:
    DirLoadContext(Engine& e, std::filesystem::path root, std::string file = "scene.json")
        : engine_(e), root_(std::move(root)), file_(std::move(file)) {}
    [[noreturn]] void fail(std::string_view message) override {
        std::string at;
        for (auto& p : path_) at += p;
        throw ContentLoadError(file_ + (at.empty() ? "" : " at " + at) + ": " + std::string(message));
    }
    void push(std::string_view key) override { path_.push_back("." + std::string(key)); }
    void push(size_t index) override { path_.push_back("[" + std::to_string(index) + "]"); }
    void pop() override { path_.pop_back(); }
    void resolveReference(std::string_view ref, std::function<std::string(Object*)>) override {
        fail("references are not used here: " + std::string(ref));
    }
    GameObject* loadTemplate(std::string_view p) override { fail("templates are not used here: " + std::string(p)); }
    std::shared_ptr<void> loadAsset(std::type_index type, std::string_view path, const AssetLoader& loader) override {
        auto key = std::make_pair(type, std::string(path));
        auto it = cache_.find(key);
        if (it != cache_.end()) return it->second;
        auto a = loader(path, *this);
        cache_[key] = a;
        return a;
    }
    std::filesystem::path resolvePath(std::string_view path) override { return root_ / std::string(path); }
    Engine& engine() override { return engine_; }

private:
    Engine& engine_;
    std::filesystem::path root_;
    std::string file_;
    std::vector<std::string> path_;
    std::map<std::pair<std::type_index, std::string>, std::shared_ptr<void>> cache_;
};

// Reads content JSON into a component through its reflected fields, as the scene loader does.
template <class T>
void readFields(T& c, const Json& j, LoadContext& ctx) {
    readStruct(c.typeInfo(), static_cast<Component*>(&c), j, ctx);
}

// An engine with an offscreen window and the OpenGL renderer; skips when this machine has no GL.
class GlFixture : public ::testing::Test {
protected:
    virtual HeadlessOptions options() const { return HeadlessOptions{160, 240, false}; }
    void SetUp() override {
        engine_ = std::make_unique<Engine>();
        std::string error;
        headless_ = HeadlessRenderer::tryCreate(*engine_, options(), &error);
        if (!headless_) GTEST_SKIP() << "no OpenGL context could be created (" << error << ")";
    }
    void TearDown() override {
        headless_.reset();  // the renderer and context go before the scene
        engine_.reset();
        Screen::set(390, 844, 1.f);  // other tests expect the default phone screen
    }
    Engine& engine() { return *engine_; }
    Renderer& renderer() { return headless_->renderer(); }
    // Steps one engine frame (which renders) and reads the drawable back.
    PixelImage frame(double dt = 1.0 / 60.0) {
        engine_->frame(dt);
        PixelImage im;
        EXPECT_TRUE(renderer().readPixels(im.rgba, im.width, im.height));
        headless_->window().swap();
        return im;
    }

    std::unique_ptr<Engine> engine_;
    std::unique_ptr<HeadlessRenderer> headless_;
};

inline Vec3 rgbAt(const PixelImage& im, int x, int y) {
    const uint8_t* p = im.pixel(x, y);
    return Vec3(p[0], p[1], p[2]) / 255.f;
}

inline ::testing::AssertionResult nearColor(Vec3 actual, Vec3 expected, float tol) {
    const Vec3 d = glm::abs(actual - expected);
    if (d.x <= tol && d.y <= tol && d.z <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "colour (" << actual.x << ", " << actual.y << ", " << actual.z
                                         << ") is not within " << tol << " of (" << expected.x << ", " << expected.y
                                         << ", " << expected.z << ")";
}

}  // namespace nb::test
