#pragma once
// The engine half of the main window's life: start-up in its fixed order (folders, sounds,
// saved names, tables, timer, MIDI devices, global settings, random seed, audio driver)
// and shutdown in reverse, so that sounding notes end before the MIDI output closes and
// no tick runs afterwards. GUI thread only.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "ClickSounds.h"
#include "MidiDevicesControl.h"
#include "Paths.h"
#include "ZelvoEngine.h"

namespace zelvo {

class MidiDevices;

class EngineRoot {
public:
    static constexpr int kProblemAudioDriver = 1;

    // Opens and starts the audio driver of that name; true when one runs. Between opening
    // and starting it calls `prepare` with its frames per buffer: no buffer flows yet, so
    // the engine can size its audio blocks.
    using PrepareAudioStream = std::function<void(int framesPerBuffer)>;
    using StartAudioDriver =
        std::function<bool(const std::string& driverName, const PrepareAudioStream& prepare)>;

    struct Options {
        const Clock* clock = nullptr;
        GuiNotifier* notifier = nullptr;
        UserDialogs* dialogs = nullptr;
        MidiDevices* devices = nullptr;
        std::filesystem::path base;    // the current folder at start-up
        bool startEngineTimer = true;  // tests step the engine by hand instead
        // Starts the saved audio driver. Absent until the audio engine exists: no driver
        // is looked for, and the problem code then speaks of MIDI only.
        StartAudioDriver startAudioDriver;
        std::function<void()> stopAudioDriver;
    };

    explicit EngineRoot(Options options);
    ~EngineRoot();
    EngineRoot(const EngineRoot&) = delete;
    EngineRoot& operator=(const EngineRoot&) = delete;

    ZelvoEngine& Engine() { return *engine_; }
    MidiDevicesControl& Midi() { return *midi_; }
    const Paths& Folders() const { return paths_; }

    // 1 audio driver not started, 2 MIDI input device not found, 3 both.
    int StartupProblem = 0;
    std::string AsioDriverName;
    ClickSounds Sounds;

    // Shuts down now (the destructor does it otherwise); idempotent.
    void Shutdown();

    // The audio driver, for the settings dialog. Without an audio engine nothing starts
    // and a choice is only remembered.
    bool HasAudioEngine() const { return static_cast<bool>(options_.startAudioDriver); }
    bool StartAsioSession(const std::string& driverName);
    void StopAsioSession();
    bool AsioDriverStarted = false;

private:
    Options options_;
    Paths paths_;
    std::unique_ptr<ZelvoEngine> engine_;
    std::unique_ptr<MidiDevicesControl> midi_;
    bool down_ = false;
};

}  // namespace zelvo
