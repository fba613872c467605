#include "ZelvoEngine.h"

#include <algorithm>

#include "TableStore.h"

namespace zelvo {

ZelvoEngine::ZelvoEngine(const Clock& clock, GuiNotifier& notifier, UserDialogs& dialogs)
    : OutputSchedule(clock, Settings, &notifier),
      clock_(clock),
      notifier_(notifier),
      dialogs_(dialogs),
      ticks_(new TickLists) {
    OutputSchedule.SetRememberedNoteSources(&NoteSources);
    // What is scheduled and the meters queued wake a sleeping timer and slow thread.
    OutputSchedule.SetOnChange([this] { timer_.Wake(); });
    MeterQueue.SetOnQueued([this] { slow_.Wake(); });
}

ZelvoEngine::~ZelvoEngine() {
    StopSlowThread();
    StopEngineTimer();
    GracePeriod::Instance().Synchronize();
    for (size_t i = Modules.size(); i-- > 1;) delete Modules[i];
    Modules.resize(1);
    delete ticks_.load();
    // What the modules retired on their way out (a Player's tracks leave real-time control).
    GracePeriod::Instance().Synchronize();
}

int ZelvoEngine::AddModule(MidiModul* m) {
    Modules.push_back(m);
    ++typeCounts_[m->type];
    m->publishedToEngine_.store(true, std::memory_order_release);
    if (m->ServesOnSlowThread()) AddSlowModule(m);
    if (m->ServesOnTimerThread()) AddFastModule(m);
    for (MidiModul* own : m->OwnModules()) {
        if (own == nullptr || !own->ServesOnTimerThread()) continue;
        own->roomNumber = m->roomNumber;
        AddFastModule(own);
    }
    return static_cast<int>(Modules.size()) - 1;
}

int ZelvoEngine::ModuleTypeCount(int32_t type) const {
    const auto it = typeCounts_.find(type);
    return it != typeCounts_.end() ? it->second : 0;
}

void ZelvoEngine::CountOwnModule(int32_t type, int delta) {
    if ((typeCounts_[type] += delta) <= 0) typeCounts_.erase(type);
}

MidiModul* ZelvoEngine::Module(int number) const {
    if (number <= 0 || static_cast<size_t>(number) >= Modules.size()) return nullptr;
    return Modules[static_cast<size_t>(number)];
}

int ZelvoEngine::NumberOf(const MidiModul* m) const {
    if (m == nullptr) return 0;
    for (size_t i = 1; i < Modules.size(); ++i)
        if (Modules[i] == m) return static_cast<int>(i);
    return 0;
}

MidiModul* ZelvoEngine::FindById(ModuleId id) const {
    for (size_t i = 1; i < Modules.size(); ++i)
        if (Modules[i]->Id() == id) return Modules[i];
    return nullptr;
}

void ZelvoEngine::AddFastModule(MidiModul* m) {
    if (m->fastIndex >= 0) return;  // on the list already
    m->fastIndex = static_cast<int32_t>(FastModules.size());
    FastModules.push_back(m);
    PublishTickLists();
}

void ZelvoEngine::AddSlowModule(MidiModul* m) {
    if (m->slowIndex >= 0) return;  // on the list already
    m->slowIndex = static_cast<int32_t>(SlowModules.size());
    SlowModules.push_back(m);
    PublishTickLists();
}

void ZelvoEngine::HoldPublishing() {
    ++publishingHeld_;
}

void ZelvoEngine::ReleasePublishing() {
    if (publishingHeld_ == 0 || --publishingHeld_ > 0) return;
    if (tickListsChanged_) PublishTickLists();
    activeIn_.store(Module(activeInNumber_.load()), std::memory_order_release);
    WakeEngineTimer();
    WakeSlowThread();
}

void ZelvoEngine::PublishTickLists() {
    if (publishingHeld_ > 0) {
        tickListsChanged_ = true;
        return;
    }
    tickListsChanged_ = false;
    auto* next = new TickLists{FastModules, SlowModules};
    const TickLists* old = ticks_.exchange(next, std::memory_order_acq_rel);
    GracePeriod::Instance().Retire([old] { delete old; });
    WakeEngineTimer();
    WakeSlowThread();
}

void ZelvoEngine::RemoveWiresOf(MidiModul* e) {
    if (e == nullptr) return;
    // Each wire goes through the routine that removes it, with the kind the source's
    // connector carries, so the target's linked metronome or listener and its audio-source
    // count follow (with a plain kind 10 a counted source would stay counted, and its
    // target would wait for its blocks for ever). A list is walked over a copy, as each
    // removal changes it.
    for (size_t i = 1; i < Modules.size(); ++i) {
        MidiModul* m = Modules[i];
        m->ForEachOutputList([&](WireListId, int slot, int32_t kind, const WireList& list) {
            const WireList copy = list;  // NOLINT(performance-unnecessary-copy-initialization)
            for (const AusgangSystem& w : copy)
                if (m == e || w.target == e) MidiModul::DisconnectOutput(m, w.target, kind, w.input, slot);
        });
    }
}

void ZelvoEngine::DeleteModule(int number) {
    MidiModul* m = Module(number);
    if (m == nullptr) return;
    // Out of the tick lists (with the modules it keeps for itself), then out of the wiring:
    // from here on no new pass or delivery can reach it.
    const std::vector<MidiModul*> own = m->OwnModules();
    const auto untick = [m, &own](MidiModul* x) {
        return x == m || std::find(own.begin(), own.end(), x) != own.end();
    };
    std::erase_if(FastModules, untick);
    std::erase_if(SlowModules, untick);
    for (size_t i = 0; i < FastModules.size(); ++i) FastModules[i]->fastIndex = static_cast<int32_t>(i);
    for (size_t i = 0; i < SlowModules.size(); ++i) SlowModules[i]->slowIndex = static_cast<int32_t>(i);
    m->fastIndex = -1;
    m->slowIndex = -1;
    PublishTickLists();
    RemoveWiresOf(m);
    if (--typeCounts_[m->type] <= 0) typeCounts_.erase(m->type);
    m->Unpublishing();

    // The later modules move down one number; the active In's number moves with them in
    // the same step, and the MIDI thread follows the module itself, not its number.
    if (activeIn_.load() == m) {
        activeIn_.store(nullptr, std::memory_order_release);
        activeInNumber_.store(0, std::memory_order_release);
    }
    Modules.erase(Modules.begin() + number);
    if (activeInNumber_.load() > number) activeInNumber_.fetch_sub(1, std::memory_order_acq_rel);
    m->publishedToEngine_.store(false, std::memory_order_release);

    // A pass or delivery that began before the unpublishing may still be inside it: free
    // it after the grace period. Waiting events name what they need of it by handle.
    const auto free = [m] { delete m; };
    // Such a pass may also have made it the audio engine's current output module after it
    // was forgotten here: once no pass can reach it, it is forgotten again, and one more
    // grace period covers the audio thread that read it meanwhile.
    if (AudioOutputLink* audio = AudioOutput.load(std::memory_order_acquire)) audio->ForgetModule(m);
    GracePeriod::Instance().Retire([this, free, m] {
        if (AudioOutputLink* audio = AudioOutput.load(std::memory_order_acquire)) {
            audio->ForgetModule(m);
            GracePeriod::Instance().Retire(free);
        } else {
            free();
        }
    });
    GracePeriod::Instance().Reclaim();
}

void ZelvoEngine::PrepareAudioStream(const AudioStreamFormat& format) {
    FramesPerBuffer.store(format.framesPerBuffer, std::memory_order_relaxed);
    SampleRate.store(format.sampleRate, std::memory_order_relaxed);
    BufferDurationMs.store(format.bufferDurationMs, std::memory_order_relaxed);
    for (size_t i = 1; i < Modules.size(); ++i) {
        // With the modules a module keeps for itself, which the list does not hold.
        Modules[i]->PrepareAudioStream(format);
        for (MidiModul* own : Modules[i]->OwnModules())
            if (own != nullptr) own->PrepareAudioStream(format);
    }
}

AudioStreamFormat ZelvoEngine::StreamFormat() const {
    AudioStreamFormat f;
    f.framesPerBuffer = FramesPerBuffer.load(std::memory_order_relaxed);
    f.samplesPerBlock = 2 * f.framesPerBuffer;
    f.sampleRate = SampleRate.load(std::memory_order_relaxed);
    f.bufferDurationMs = BufferDurationMs.load(std::memory_order_relaxed);
    return f;
}

void ZelvoEngine::SetActiveRoom(int32_t tag) {
    activeRoom_.store(tag, std::memory_order_release);
    WakeEngineTimer();
    WakeSlowThread();
}

void ZelvoEngine::LeaveRoom(int32_t tag) {
    for (MidiModul* m : FastModules)
        if (m->roomNumber == tag) m->roomLeft_.store(true, std::memory_order_release);
    WakeEngineTimer();
}

void ZelvoEngine::SetActiveInModule(int number) {
    MidiModul* m = Module(number);
    if (publishingHeld_ == 0) activeIn_.store(m, std::memory_order_release);
    activeInNumber_.store(m != nullptr ? number : 0, std::memory_order_release);
}

void ZelvoEngine::StartEngineTimer() {
    slowOnFirstPass_.store(true);
    timer_.Start([this] { TimerCallback(); }, [this] { return TimerIdleMicros(); });
}

void ZelvoEngine::StopEngineTimer() {
    timer_.Stop();
}

void ZelvoEngine::StopSlowThread() {
    slow_.Stop();
}

void ZelvoEngine::TimerCallback() {
    if (slowOnFirstPass_.exchange(false))
        slow_.Start([this] { SlowTick(); }, [this] { return SlowThreadBusy(); });
    GracePeriod::ReadSection section;
    const TickLists* lists = ticks_.load(std::memory_order_acquire);
    const int32_t room = ActiveRoom();
    for (MidiModul* m : lists->fast) {
        // A module of a room just left finishes what leaving asked for, ticked or not.
        if (m->roomLeft_.load(std::memory_order_relaxed) &&
            m->roomLeft_.exchange(false, std::memory_order_acquire))
            m->RoomLeftTick(Now());
        if (m->roomNumber == room) m->FastTick(Now());
    }
    OutputSchedule.ProcessDue();
}

void ZelvoEngine::SlowTick() {
    GracePeriod::ReadSection section;
    const int32_t now = Now();
    // The refresh also reclaims what engine threads left behind; with neither to do, the
    // GUI thread is left asleep.
    // The audio notes the mixer has finished with are freed at the same pace.
    if (now > NextMeterRefresh.load(std::memory_order_relaxed)) {
        if (MeterQueue.HasWork() || GracePeriod::Instance().Pending() > 0)
            notifier_.Post({kRefreshMeters, 0});
        NextMeterRefresh.store(Now() + 10, std::memory_order_relaxed);
        if (AudioOutputLink* audio = AudioOutput.load(std::memory_order_acquire))
            audio->FreeParkedAudioNotes();
    }
    const TickLists* lists = ticks_.load(std::memory_order_acquire);
    const int32_t room = ActiveRoom();
    for (MidiModul* m : lists->slow)
        if (m->roomNumber == room) m->SlowTick(Now());
}

int64_t ZelvoEngine::TimerIdleMicros() const {
    constexpr int64_t kNothingDue = 1'000'000;
    {
        GracePeriod::ReadSection section;
        const TickLists* lists = ticks_.load(std::memory_order_acquire);
        const int32_t room = ActiveRoom();
        for (const MidiModul* m : lists->fast)
            if (m->roomLeft_.load(std::memory_order_relaxed) || (m->roomNumber == room && m->WantsFastTick()))
                return 0;
    }
    const int32_t due = OutputSchedule.NextDueTick();
    if (due == 0) return kNothingDue;
    // A little past the tick's start, so the pass never finds it a microsecond short.
    constexpr int64_t kPastTheTickUs = 100;
    return std::min(kNothingDue, int64_t{due} * kMicrosPerTick - clock_.EngineMicros() + kPastTheTickUs);
}

bool ZelvoEngine::SlowThreadBusy() const {
    if (MeterQueue.HasWork() || GracePeriod::Instance().Pending() > 0) return true;
    if (AudioOutputLink* audio = AudioOutput.load(std::memory_order_acquire))
        if (audio->HasParkedAudioNotes()) return true;
    GracePeriod::ReadSection section;
    const TickLists* lists = ticks_.load(std::memory_order_acquire);
    const int32_t room = ActiveRoom();
    for (const MidiModul* m : lists->slow)
        if (m->roomNumber == room && m->WantsSlowTick()) return true;
    return false;
}

void ZelvoEngine::Alert(EngineAlert code) {
    if (Settings.DebugAlerts.load(std::memory_order_relaxed)) notifier_.Post({code, 0});
}

void ZelvoEngine::ReportWiringLoop() {
    if (wiringLoopAlerts_.Allow(Now())) Alert(kAlertWiringLoop);
}

bool ZelvoEngine::DeliverNotification(const Notification& n) {
    if (n.module == 0) return false;
    MidiModul* m = FindById(n.module);
    if (m == nullptr || m->checkWord != kCheckWord) return false;
    m->HandleNotification(n.code);
    return true;
}

}  // namespace zelvo
