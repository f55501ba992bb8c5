#pragma once
#include "platform/core/Engine.h"
#include "platform/storage/Settings.h"

namespace nb {

// The frame's last step: the settings store is written at the end of any frame in which something changed.
class SettingsFlush final : public EngineSystem {
public:
    SettingsFlush(Engine& engine, Settings& settings) : engine_(engine), settings_(settings) {}
    ~SettingsFlush() override { engine_.removeSystem(this); }
    SettingsFlush(const SettingsFlush&) = delete;
    SettingsFlush& operator=(const SettingsFlush&) = delete;

    void endFrame() override { settings_.flushIfDue(); }  // backs off while saves fail

private:
    Engine& engine_;
    Settings& settings_;
};

}  // namespace nb
