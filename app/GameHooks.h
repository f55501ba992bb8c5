#pragma once
#include <nlohmann/json.hpp>
#include <string>

namespace nb {

class Engine;

// What the application knows of the game itself: its class-wide state and how to read it.
void registerAllComponents();
void resetGameClassState();
// Shows or hides the frame-rate readout (its objects are hidden unless the command line asks).
void setFrameRateReadoutShown(Engine& engine, bool shown);
nlohmann::json dumpGameState(Engine& engine);
std::string describeGameState(Engine& engine);

struct RunState {
    bool playing = false;
    bool lost = false;       // the run-lost report or its aftermath
    bool completed = false;  // the finish was reached
    bool ballLocked = false;
    float progress = 0;
    float length = 0;
    int levelIndex = 1;
    int ballNumber = 0;
};
RunState readRunState(Engine& engine);
int levelTemplateCount(Engine& engine);

}  // namespace nb
