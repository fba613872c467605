#include "EngineRoot.h"

#include <cstdio>

#include "Random.h"
#include "SettingsFiles.h"
#include "TableStore.h"

namespace zelvo {

namespace {

void SayUnreadable(const std::filesystem::path& accessories, const char* file, SettingsFileStatus status) {
    if (status == SettingsFileStatus::Unreadable)
        std::fprintf(stderr, "Zelvo: %s could not be read; defaults are used\n",
                     (accessories / file).c_str());
}

}  // namespace

EngineRoot::EngineRoot(Options options)
    : options_(std::move(options)),
      paths_(options_.base),
      engine_(std::make_unique<ZelvoEngine>(*options_.clock, *options_.notifier, *options_.dialogs)) {
    // The mixer first, as the engine's audio output, before any module can reach it.
    if (options_.makeAudioEngine) audio_ = options_.makeAudioEngine(*engine_);
    UserDialogs& dialogs = *options_.dialogs;
    // A folder that cannot be made is said here; what is read from it is then missing and
    // a save into it reports its own failure.
    for (const std::filesystem::path& folder : paths_.MakeMissingFolders())
        std::fprintf(stderr, "Zelvo: the folder %s could not be made\n", folder.c_str());
    const auto accessories = paths_.Accessories();

    Sounds = LoadMetronomeSounds(accessories, dialogs);
    Clicks.Fill(Sounds);
    engine_->Clicks.store(&Clicks, std::memory_order_release);
    const NameFileResult asio = ReadAsioString(accessories);
    SayUnreadable(accessories, kAsioStringFile, asio.status);
    AsioDriverName = asio.name;
    const NameFileResult midiName = ReadMidiString(accessories);
    SayUnreadable(accessories, kMidiStringFile, midiName.status);

    engine_->Tables = std::make_unique<TableStore>(dialogs);
    engine_->Tables->LoadTablesFolder(paths_.Base());

    // The engine runs from here on, before any room exists.
    if (options_.startEngineTimer) engine_->StartEngineTimer();

    midi_ = std::make_unique<MidiDevicesControl>(*engine_, *options_.devices);
    // Opening the devices while no driver runs brings no stream of its own: the user's saved
    // gate stays until a driver has really started with another stream.
    midi_->MidiInDeviceName = midiName.name;
    midi_->OpenMidiDevices();
    StartupProblem = midi_->StartupProblem;

    std::vector<std::string> refused;
    SayUnreadable(accessories, kGlobalPrefsFile, ReadGlobalPrefs(accessories, engine_->Settings, &refused));
    for (const std::string& what : refused)
        std::fprintf(stderr, "Zelvo: %s holds an impossible value for %s; its default is used\n",
                     (accessories / kGlobalPrefsFile).c_str(), what.c_str());
    Random::SeedFromClock();

    if (HasAudioEngine()) {
        // Every listed driver of the saved name is started in turn; the last start decides.
        bool running = false;
        for (const std::string& name : AudioDriverNames()) {
            if (name != AsioDriverName) continue;
            if (AsioDriverStarted) StopAsioSession();
            running = StartAsioSession(name);
        }
        if (!running) StartupProblem += kProblemAudioDriver;
    }
    // Deleting the room's In module stops the driver until the settings dialog starts one.
    midi_->StopRunningDriver = [this] { StopAsioSession(); };
}

std::vector<std::string> EngineRoot::AudioDriverNames() const {
    if (!options_.listAudioDrivers) return {};
    std::vector<std::string> names = options_.listAudioDrivers();
    if (names.size() > static_cast<size_t>(kAudioDriversListed)) names.resize(kAudioDriversListed);
    return names;
}

bool EngineRoot::StartAsioSession(const std::string& driverName) {
    if (!options_.startAudioDriver) return false;
    ZelvoEngine& engine = *engine_;
    const bool started = options_.startAudioDriver(driverName, [&engine](const AudioStreamFormat& format) {
        engine.PrepareAudioStream(format);
        return true;
    });
    if (started) AsioDriverStarted = true;
    return started;
}

void EngineRoot::StopAsioSession() {
    if (options_.stopAudioDriver) options_.stopAudioDriver();
}

EngineRoot::~EngineRoot() {
    Shutdown();
    // No driver and no engine thread reaches it any more.
    audio_.reset();
}

void EngineRoot::Shutdown() {
    if (down_) return;
    down_ = true;
    engine_->ShuttingDown.store(true);
    engine_->StopSlowThread();
    StopAsioSession();
    // The timer is joined before the flush, so no pass races it; pending note-offs and the
    // pedal release then go out while the MIDI output is still open.
    engine_->StopEngineTimer();
    midi_->CloseAllDevices();
}

}  // namespace zelvo
