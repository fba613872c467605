#pragma once
// The engine half of the main window's life: start-up in its fixed order (folders, sounds,
// saved names, tables, timer, MIDI devices, global settings, random seed, audio driver)
// and shutdown (slow thread, audio driver, timer, then the schedule's flush while the MIDI
// output is still open, then the devices), so that sounding notes end before the MIDI
// output closes and no tick or buffer runs afterwards. GUI thread only.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AudioOutputLink.h"
#include "AudioStreamFormat.h"
#include "ClickSounds.h"
#include "MidiDevicesControl.h"
#include "Paths.h"
#include "ZelvoEngine.h"

namespace zelvo {

class MidiDevices;

class EngineRoot {
public:
    static constexpr int kProblemAudioDriver = 1;
    static constexpr int kAudioDriversListed = 20;  // start-up and the settings dialog look no further

    // Before a starting driver's stream runs, the engine makes everything sized from the
    // stream (modules' blocks, the mixer's output halves, the input and scratch blocks);
    // false when it cannot use that stream, and the start then fails.
    using PrepareAudioStream = std::function<bool(const AudioStreamFormat& format)>;
    // Loads, initialises and starts the audio driver of that name, calling `prepare` before
    // its stream runs; true when it runs. A failed start leaves no driver loaded.
    using StartAudioDriver =
        std::function<bool(const std::string& driverName, const PrepareAudioStream& prepare)>;

    struct Options {
        const Clock* clock = nullptr;
        GuiNotifier* notifier = nullptr;
        UserDialogs* dialogs = nullptr;
        MidiDevices* devices = nullptr;
        std::filesystem::path base;    // the current folder at start-up
        bool startEngineTimer = true;  // tests step the engine by hand instead
        // Builds the audio engine on the new engine before anything can start a driver; the
        // root keeps it until shutdown has stopped the driver and the engine's threads.
        std::function<std::unique_ptr<AudioOutputLink>(ZelvoEngine&)> makeAudioEngine;
        // The audio driver host. Absent until the audio engine exists: no driver is looked
        // for, and the problem code then speaks of MIDI only.
        StartAudioDriver startAudioDriver;
        std::function<void()> stopAudioDriver;  // always safe; no callback runs once it returns
        // The drivers' names as the host lists them (cut as "Asio.Str" stores them), in
        // list order, looked for afresh at each call.
        std::function<std::vector<std::string>()> listAudioDrivers;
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
    // The Metronome's click notes, made from Sounds; they outlive the audio engine.
    ClickNotes Clicks;

    // Shuts down now (the destructor does it otherwise); idempotent.
    void Shutdown();

    // The audio driver, for the settings dialog. Without an audio engine nothing starts
    // and a choice is only remembered.
    bool HasAudioEngine() const { return static_cast<bool>(options_.startAudioDriver); }
    // The first kAudioDriversListed drivers' names.
    std::vector<std::string> AudioDriverNames() const;
    // Starts the named driver (preparing the engine for its stream); true when it runs.
    // Success sets AsioDriverStarted.
    bool StartAsioSession(const std::string& driverName);
    // Stops a running driver; always safe.
    void StopAsioSession();
    // A driver has been started since the program began: never set back, so the engine
    // keeps the stream record of the last start.
    bool AsioDriverStarted = false;

private:
    Options options_;
    Paths paths_;
    std::unique_ptr<ZelvoEngine> engine_;
    std::unique_ptr<MidiDevicesControl> midi_;
    std::unique_ptr<AudioOutputLink> audio_;  // after the engine: it goes first
    bool down_ = false;
};

}  // namespace zelvo
