#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>

#include "app/AutoPlayer.h"
#include "app/GameApp.h"
#include "app/Validate.h"
#include "platform/core/ContentError.h"

namespace {

int runCommandLine(int argc, char** argv) {
    CLI::App cli{
        "Number Ball: lift your finger to glide the ball along the path; merge equal numbers, dodge obstacles."};
    nb::AppOptions o;
    std::string dataDir, contentDir, input, screenshot, dump;
    bool autoplay = false;
    int autoplayLevels = 0;
    cli.add_flag("--headless", o.headless, "Run without a window or an audio device, at a fixed frame time");
    cli.add_option("--frames", o.frames, "Headless: number of frames to run");
    cli.add_option("--seed", o.seed,
                   "Seed of the random generator (a run with a seed and an input script repeats exactly)");
    cli.add_option("--data-dir", dataDir, "Where the settings file, the log and analytics.jsonl live");
    cli.add_option("--content", contentDir, "The content folder");
    cli.add_option("--input", input, "A scripted input file (see README)")->check(CLI::ExistingFile);
    cli.add_option("--screenshot", screenshot, "Write what the player sees after the last frame, as PNG");
    cli.add_option("--dump-state", dump, "Write the game's state as JSON when the run ends");
    cli.add_option("--dump-object", o.dumpObjects,
                   "Add the state of the scene objects of this name to the state dump (repeatable)");
    cli.add_option("--scene", o.scene, "The scene to load, relative to the content folder");
    cli.add_flag("--show-fps", o.showFps, "Show the frame-rate readout");
    cli.add_option("--level", o.startLevel, "Store this level number before starting (to try a level)")
        ->check(CLI::PositiveNumber);
    cli.add_flag("--autoplay", autoplay,
                 "Let the auto-player play; with --headless and no --frames, prove every level completable");
    cli.add_option("--levels", autoplayLevels,
                   "With --autoplay --headless: how many levels to prove (default: every shipped level)");

    auto* validate = cli.add_subcommand("validate", "Check the content: every file the scene uses, with clear errors");
    std::string validateScene = "scenes/main.json";
    validate->add_option("scene", validateScene, "The scene to check");

    CLI11_PARSE(cli, argc, argv);
    o.dataDir = dataDir;
    o.contentDir = contentDir;
    o.inputScript = input;
    o.screenshot = screenshot;
    o.dumpState = dump;

    try {
        if (*validate) {
            std::filesystem::path root =
                contentDir.empty() ? nb::GameApp::findContentDir() : std::filesystem::path(contentDir);
            std::string err = nb::validateContent(root, validateScene);
            if (!err.empty()) {
                std::cerr << err << "\n";
                return 1;
            }
            std::cout << validateScene << ": content is valid\n";
            return 0;
        }
        // Headless without a frame count: prove the levels. Otherwise the auto-player plays the game.
        if (autoplay && o.headless && o.frames < 0) return nb::proveLevels(o, autoplayLevels);
        std::vector<std::vector<int>> plans;
        if (autoplay) {
            std::cout << "The auto-player is working out the next levels...\n";
            plans = nb::solveUpcomingLevels(o, 4);
        }
        nb::GameApp app(o);
        if (autoplay) app.setAutoPlans(std::move(plans));
        return app.run();
    } catch (const nb::ContentLoadError& e) {
        std::cerr << "content error: " << e.what() << "\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "error: " << e.what() << "\n";
        return 3;
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Whatever escapes the command line (setting it up can throw too) still ends with a message and a code.
    try {
        return runCommandLine(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "error: " << e.what() << "\n";
    } catch (...) {
        std::cerr << "error: unknown failure\n";
    }
    return 3;
}
