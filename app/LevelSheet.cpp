/*
 * Draws the game's levels from overhead into one PNG grid. For each level renderLevelSheet boots a
 * fresh headless GameApp, and renderTile moves the camera, swaps the interface for a label and
 * reads back a half-size picture. The difficulty figures are optional and affect only the label
 * text. A level that cannot be drawn ends the run with code 1 before any picture is written.
 */
#include "app/LevelSheet.h"

#include <cmath>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/GameHooks.h"
#include "app/ScratchDir.h"
#include "camera/CameraFollow.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/render/Camera.h"
#include "platform/render/PixelImage.h"
#include "platform/render/Renderer.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace nb {

namespace {
constexpr int kColumns = 8;
constexpr int kShrink = 2;  // tiles at half the window's pixels

// A path that is empty or cannot be opened gives an empty map, and so does text that is not JSON,
// after a message. When a level occurs twice the last row wins; a row without a level lands under
// 0, which is not looked up because levels start at 1.
std::map<int, nlohmann::json> readFigures(const std::filesystem::path& file) {
    std::map<int, nlohmann::json> rows;
    if (file.empty()) return rows;
    std::ifstream in(file);
    if (!in) return rows;
    try {
        nlohmann::json all = nlohmann::json::parse(in);
        for (auto& r : all) rows[r.value("level", 0)] = r;
    } catch (const std::exception& e) {
        std::cerr << file.string() << ": " << e.what() << " (drawn without difficulty figures)\n";
    }
    return rows;
}

std::string labelFor(int level, const std::map<int, nlohmann::json>& figures) {
    std::ostringstream o;
    o << "Level " << level;
    auto it = figures.find(level);
    if (it != figures.end()) {
        const auto& r = it->second;
        // Level 3 with surviving 0.42, a tightest window of 9 and 5 blind clears of 40 gives
        // "Level 3", "42% survive, 9f" and "blind 5/40" on three lines.
        o << "\n"
          << int(std::lround(r.value("surviving", 0.0) * 100)) << "% survive, " << r.value("tightestWindowFrames", 0)
          << "f\nblind " << r.value("blindClears", 0) << "/" << r.value("blindTries", 40);
    }
    return o.str();
}

// The level just built, seen from straight above, its whole length in view, without fog or interface.
bool renderTile(GameApp& app, const std::string& label, PixelImage& tile) {
    Engine& e = app.engine();
    Renderer* renderer = app.renderer();
    Camera* camera = Camera::main();
    GameObject* finish = e.find("Finish");
    if (!renderer || !camera || !finish) return false;
    // Switched off so that it cannot move the camera away from the overhead position during the
    // steps below.
    if (auto* follow = camera->gameObject().getComponent<CameraFollow>()) follow->setEnabled(false);
    // From behind the start pad to past the finish arch, in the lower 80% of the view: the label has the top.
    const float end = finish->transform().position().z, from = -8.f, to = end + 12.f;
    // The view spans 2 * half, and 80% of that is 1.6 * half. With the finish at z = 92 the
    // stretch runs from -8 to 104, so half is 70 and the view covers -8 to 132, leaving the top 28
    // units for the label.
    const float half = (to - from) / 1.6f;
    // Half the view angle spans half the view length at ground level, so height = half / tan(angle
    // / 2): 70 with a 60 degree field of view gives about 121.
    const float height = half / std::tan(glm::radians(camera->fieldOfView * 0.5f));
    // The ground at y = 0 lies a full height away, so the far plane must reach beyond it or the
    // level would be cut off.
    camera->farClipPlane = height + 50.f;
    camera->transform().setPositionAndRotation({0.f, height, from + half},
                                               glm::quat(glm::radians(Vec3(90.f, 0.f, 0.f))));
    renderer->settings().setFog(false);
    if (GameObject* canvas = e.find("Canvas")) {
        // Hide the existing children before the label is created, or it would be hidden with them.
        for (size_t i = 0; i < canvas->transform().childCount(); ++i)
            canvas->transform().child(i).gameObject().setActive(false);
        GameObject* tag = e.createObject("SheetLabel", &canvas->transform());
        auto* rect = tag->addComponent<RectTransform>();
        // Anchor and pivot both sit at the top centre, so the label hangs 10 units below the top
        // edge at any window width.
        rect->anchorMin = rect->anchorMax = {0.5f, 1.f};
        rect->pivot = {0.5f, 1.f};
        rect->sizeDelta = {380.f, 170.f};
        rect->anchoredPosition = {0.f, -10.f};
        auto* text = tag->addComponent<Text>();
        text->text = label;
        text->fontSize = 34;
        text->alignment = TextAnchor::UpperCenter;
        text->color = {0.16f, 0.12f, 0.3f, 1.f};
        auto* outline = tag->addComponent<Outline>();
        outline->effectColor = {1.f, 1.f, 1.f, 0.9f};
    }
    app.setFrameTime(0.0);  // draw without moving anything on
    app.step();
    app.step();
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    if (!renderer->readPixels(rgba, w, h) || w <= 0 || h <= 0) return false;
    // Integer division drops an odd last row or column, which keeps every block inside the source:
    // 391 x 845 becomes 195 x 422.
    tile.width = w / kShrink;
    tile.height = h / kShrink;
    tile.rgba.assign(size_t(tile.width) * size_t(tile.height) * 4, 0);
    for (int y = 0; y < tile.height; ++y)
        for (int x = 0; x < tile.width; ++x)
            for (int c = 0; c < 4; ++c) {
                // Averages one channel over a 2 x 2 block: 10, 20, 30 and 41 add up to 101 and
                // give 25. The sum is at most 1020, so the result fits a byte.
                int sum = 0;
                for (int dy = 0; dy < kShrink; ++dy)
                    for (int dx = 0; dx < kShrink; ++dx)
                        sum += rgba[(size_t(y * kShrink + dy) * size_t(w) + size_t(x * kShrink + dx)) * 4 + size_t(c)];
                tile.rgba[(size_t(y) * size_t(tile.width) + size_t(x)) * 4 + size_t(c)] =
                    uint8_t(sum / (kShrink * kShrink));
            }
    return true;
}
}  // namespace

int renderLevelSheet(const AppOptions& options, const std::filesystem::path& png,
                     const std::filesystem::path& difficultyJson) {
    const auto figures = readFigures(difficultyJson);
    AppOptions o = options;
    o.headless = true;
    o.render = true;
    o.screenshot = png;  // keeps drawing on in a headless game
    o.echoLog = false;
    const ScratchDir scratch("numberball-sheet");
    o.dataDir = scratch.path();
    int count = 0;
    std::vector<PixelImage> tiles;
    // The count is known only after the first boot, so count == 0 lets level 1 in. With 3 levels
    // the loop then runs for 1, 2 and 3.
    for (int level = 1; count == 0 || level <= count; ++level) {
        // Emptied for each level, so that nothing one game stored reaches the next.
        scratch.clear();
        o.startLevel = level;
        GameApp app(o);
        app.boot();
        app.keepSettingsInMemory();
        if (count == 0) count = levelTemplateCount(app.engine());
        if (count == 0) break;
        // Runs the scene's first frame before renderTile looks for the finish.
        app.step();
        PixelImage tile;
        if (!renderTile(app, labelFor(level, figures), tile)) {
            std::cerr << "level " << level << ": could not be drawn (no window, camera or finish)\n";
            return 1;
        }
        tiles.push_back(std::move(tile));
    }
    if (tiles.empty()) {
        std::cerr << "no levels to draw\n";
        return 1;
    }
    // The first tile sets the cell size for the whole grid.
    const int tw = tiles[0].width, th = tiles[0].height, gap = 6;
    const int cols = std::min(kColumns, int(tiles.size()));
    // Rounds up: 20 tiles in 8 columns give (20 + 7) / 8 = 3 rows.
    const int rows = (int(tiles.size()) + cols - 1) / cols;
    PixelImage sheet;
    sheet.width = cols * tw + (cols + 1) * gap;
    sheet.height = rows * th + (rows + 1) * gap;
    // Every byte at 255 is opaque white, which shows in the gaps and in unused cells of the last
    // row.
    sheet.rgba.assign(size_t(sheet.width) * size_t(sheet.height) * 4, 255);
    for (size_t i = 0; i < tiles.size(); ++i) {
        // With tiles of 195 x 422, index 9 falls in column 1, row 1, at x = 6 + 201 = 207 and y =
        // 6 + 428 = 434.
        const int ox = gap + int(i % size_t(cols)) * (tw + gap), oy = gap + int(i / size_t(cols)) * (th + gap);
        const PixelImage& t = tiles[i];
        // Both minimums clip a tile of another size to its cell, so a row copy neither overruns
        // the cell nor reads past the tile's row.
        for (int y = 0; y < std::min(th, t.height); ++y)
            std::memcpy(&sheet.rgba[(size_t(oy + y) * size_t(sheet.width) + size_t(ox)) * 4],
                        &t.rgba[size_t(y) * size_t(t.width) * 4], size_t(std::min(tw, t.width)) * 4);
    }
    std::string error;
    if (!writePng(png, sheet, &error)) {
        std::cerr << "could not write " << png.string() << ": " << error << "\n";
        return 1;
    }
    std::cout << png.string() << ": " << tiles.size() << " levels\n";
    return 0;
}

}  // namespace nb
