/*
 * Turns the command line into AppOptions and picks one mode: the content check, the level sheet,
 * the proving of levels, or a run of the game with or without the auto-player. The modes are
 * tested in that order, and the first that applies supplies the exit code. Text options are
 * gathered in locals and copied over after parsing, and the window size is checked before any mode
 * starts. Errors are printed to standard error and end in a non-zero code.
 */
#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <sstream>

#include "app/AutoPlayer.h"
#include "app/GameApp.h"
#include "app/LevelSheet.h"
#include "app/Validate.h"
#include "platform/core/ContentError.h"

namespace {

// Codes set here: 0 for valid content, 1 when the content check finds an error, 2 for a bad --size
// or a content error, 3 for any other exception or an auto-player that does not start. The parser
// and the other modes return codes of their own.
int runCommandLine(int argc, char** argv) {
    CLI::App cli{
        "Number Ball: lift your finger to glide the ball along the path; merge equal numbers, dodge obstacles."};
    nb::AppOptions o;
    // The parser holds references to these locals and fills them while parsing, so they must
    // outlive CLI11_PARSE.
    std::string dataDir, contentDir, input, screenshot, dump;
    bool autoplay = false;
    int autoplayLevels = 0;
    std::string difficulty, levelSheet;
    cli.add_flag("--headless", o.headless, "Run without a window or an audio device, at a fixed frame time");
    cli.add_option("--frames", o.frames, "Headless: number of frames to run");
    cli.add_flag("--audio", o.headlessAudio,
                 "Headless: play through the audio device, in step with the frames (SDL_AUDIODRIVER=disk records it)");
    cli.add_option("--seed", o.seed,
                   "Seed of the random generator (a run with a seed and an input script repeats exactly)");
    cli.add_option("--data-dir", dataDir, "Where the settings file, the log and analytics.jsonl live");
    cli.add_option("--content", contentDir, "The content folder");
    // Checked during parsing, so a missing script is refused before any mode starts.
    cli.add_option("--input", input, "A scripted input file (see README)")->check(CLI::ExistingFile);
    cli.add_option("--screenshot", screenshot, "Write what the player sees after the last frame, as PNG");
    std::string size;
    cli.add_option("--size", size, "Window size in logical pixels, WxH (default 390x844)");
    std::string sheet;
    cli.add_option("--contact-sheet", sheet, "Headless: write a grid of frames of the run, as PNG");
    cli.add_option("--sheet-every", o.sheetEvery, "Seconds between two frames of the contact sheet (default 0.5)")
        ->check(CLI::PositiveNumber);
    cli.add_option("--dump-state", dump, "Write the game's state as JSON when the run ends");
    cli.add_option("--dump-object", o.dumpObjects,
                   "Add the state of the scene objects of this name to the state dump (repeatable)");
    cli.add_option("--scene", o.scene, "The scene to load, relative to the content folder");
    cli.add_flag("--show-fps", o.showFps, "Show the frame-rate readout");
    cli.add_flag("--watch", o.watch,
                 "Reload the content when a file under the content folder changes (Linux; says so elsewhere)");
    cli.add_option("--level", o.startLevel, "Store this level number before starting (to try a level)")
        ->check(CLI::PositiveNumber);
    cli.add_flag("--autoplay", autoplay,
                 "Let the auto-player play; with --headless and no --frames, prove every level completable");
    cli.add_option("--levels", autoplayLevels,
                   "With --autoplay --headless: how many levels to prove (default: every shipped level)");

    cli.add_option("--difficulty", difficulty,
                   "With --autoplay --headless: also measure each level's difficulty and write it as JSON");

    cli.add_option("--level-sheet", levelSheet,
                   "Draw every level from above in one PNG, with its number and the difficulty figures of "
                   "docs/levels.json (or --difficulty FILE)");

    // The scene argument is optional: a bare "validate" checks the default below.
    auto* validate = cli.add_subcommand("validate", "Check the content: every file the scene uses, with clear errors");
    std::string validateScene = "scenes/main.json";
    validate->add_option("scene", validateScene, "The scene to check");

    // This macro returns from the function on a parse error, and on --help too, so nothing below
    // runs in those cases.
    CLI11_PARSE(cli, argc, argv);
    o.dataDir = dataDir;
    o.contentDir = contentDir;
    o.inputScript = input;
    o.screenshot = screenshot;
    o.dumpState = dump;
    o.contactSheet = sheet;
    // Without --size the width and height already in the options stay as they are.
    if (!size.empty()) {
        int w = 0, h = 0;
        char x = 0;
        std::istringstream in(size);
        // "320x568" reads 320, 'x' and 568 and hits the end of the text, so it passes. "320x568px"
        // leaves characters over and fails the eof test, "320" fails to read, and "32x568" is
        // under the minimum of 64.
        if (!(in >> w >> x >> h) || x != 'x' || w < 64 || h < 64 || w > 8192 || h > 8192 || !in.eof()) {
            std::cerr << "error: --size takes WxH, e.g. 320x568 (64 to 8192 each), not \"" << size << "\"\n";
            return 2;
        }
        o.windowWidth = w;
        o.windowHeight = h;
    }

    try {
        // True when the subcommand was given. It comes first, so the flags of the other modes do
        // not matter to a content check.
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
        // Here --difficulty names a file to read figures from; in the proving mode below the same
        // option names the file to write.
        if (!levelSheet.empty()) {
            std::filesystem::path figures =
                difficulty.empty() ? std::filesystem::path("docs/levels.json") : std::filesystem::path(difficulty);
            return nb::renderLevelSheet(o, levelSheet, figures);
        }
        // Headless without a frame count: prove the levels. Otherwise the auto-player plays the game.
        if (autoplay && o.headless && o.frames < 0) return nb::proveLevels(o, autoplayLevels, difficulty);
        // The live auto-play works each level out in a twin process as the run goes on, for as long as it lasts.
        std::unique_ptr<nb::PlanDriver> driver;
        // A headless run gets here with --autoplay only when it has a frame count of zero or more.
        // Without --autoplay the driver stays null and is not handed over.
        if (autoplay) {
            driver = nb::makeLiveAutoPlayer(o);
            if (!driver) {
                std::cerr << "error: the auto-player could not start\n";
                return 3;
            }
        }
        // The driver moves into the app before run() starts, and the value run() returns becomes
        // the exit code.
        nb::GameApp app(o);
        if (driver) app.setAutoDriver(std::move(driver));
        return app.run();
    } catch (const nb::ContentLoadError& e) {
        // Code 2 lets a calling script tell a content failure from the other exceptions, which
        // give 3.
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
    // Reached only from the two handlers above, since the normal path has already returned inside
    // the try.
    return 3;
}
