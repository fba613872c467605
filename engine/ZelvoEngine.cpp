#include "ZelvoEngine.h"

#include <algorithm>

#include "TableStore.h"

namespace zelvo {

ZelvoEngine::ZelvoEngine(const Clock& clock, GuiNotifier& notifier, UserDialogs& dialogs)
    : OutputSchedule(clock, Settings, &notifier),
      clock_(clock),
      notifier_(notifier),
      dialogs_(dialogs),
      ticks_(new TickLists) {}

ZelvoEngine::~ZelvoEngine() {
    StopSlowThread();
    StopEngineTimer();
    GracePeriod::Instance().Synchronize();
    for (size_t i = Modules.size(); i-- > 1;) delete Modules[i];
    Modules.resize(1);
    delete ticks_.load();
}

int ZelvoEngine::AddModule(MidiModul* m) {
    Modules.push_back(m);
    m->publishedToEngine_.store(true, std::memory_order_release);
    return static_cast<int>(Modules.size()) - 1;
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
    m->fastIndex = static_cast<int32_t>(FastModules.size());
    FastModules.push_back(m);
    PublishTickLists();
}

void ZelvoEngine::AddSlowModule(MidiModul* m) {
    m->slowIndex = static_cast<int32_t>(SlowModules.size());
    SlowModules.push_back(m);
    PublishTickLists();
}

void ZelvoEngine::HoldPublishing() { ++publishingHeld_; }

void ZelvoEngine::ReleasePublishing() {
    if (publishingHeld_ == 0 || --publishingHeld_ > 0) return;
    if (tickListsChanged_) PublishTickLists();
    activeIn_.store(Module(activeInNumber_), std::memory_order_release);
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
}

void ZelvoEngine::DeleteModule(int number) {
    MidiModul* m = Module(number);
    if (m == nullptr) return;
    m->Unpublishing();
    // Wires into the module go with it.
    for (size_t i = 1; i < Modules.size(); ++i)
        if (Modules[i] != m) Modules[i]->RemoveWiresTo(m);
    // Its own wires release what they hold on their targets.
    const OutputLists& own = m->Wires();
    for (const auto& w : own.sync) {
        MidiModul* expected = m;
        w.target->linkedMetronome.compare_exchange_strong(expected, nullptr);
        expected = m;
        w.target->linkedListener.compare_exchange_strong(expected, nullptr);
    }
    for (const auto& w : own.listenerToPlayer) {
        MidiModul* expected = m;
        w.target->linkedListener.compare_exchange_strong(expected, nullptr);
    }
    for (const auto& w : own.audio) {
        (void)w;  // the stored kind is gone; audio sources are recounted by the audio engine
    }
    std::erase(FastModules, m);
    std::erase(SlowModules, m);
    for (size_t i = 0; i < FastModules.size(); ++i) FastModules[i]->fastIndex = static_cast<int32_t>(i);
    for (size_t i = 0; i < SlowModules.size(); ++i) SlowModules[i]->slowIndex = static_cast<int32_t>(i);
    PublishTickLists();
    if (activeIn_.load() == m) {
        activeIn_.store(nullptr, std::memory_order_release);
        activeInNumber_ = 0;
    }
    Modules.erase(Modules.begin() + number);
    if (activeInNumber_ > number) --activeInNumber_;
    m->publishedToEngine_.store(false, std::memory_order_release);
    GracePeriod::Instance().Retire([m] { delete m; });
    GracePeriod::Instance().Reclaim();
}

void ZelvoEngine::SetActiveRoom(int32_t tag) { activeRoom_.store(tag, std::memory_order_release); }

void ZelvoEngine::SetActiveInModule(int number) {
    MidiModul* m = Module(number);
    activeInNumber_ = m != nullptr ? number : 0;
    if (publishingHeld_ == 0) activeIn_.store(m, std::memory_order_release);
}

void ZelvoEngine::StartEngineTimer() {
    slowOnFirstPass_.store(true);
    timer_.Start([this] { TimerCallback(); });
}

void ZelvoEngine::StopEngineTimer() { timer_.Stop(); }

void ZelvoEngine::StopSlowThread() { slow_.Stop(); }

void ZelvoEngine::TimerCallback() {
    if (slowOnFirstPass_.exchange(false)) slow_.Start([this] { SlowTick(); });
    GracePeriod::ReadSection section;
    const TickLists* lists = ticks_.load(std::memory_order_acquire);
    const int32_t room = ActiveRoom();
    for (MidiModul* m : lists->fast)
        if (m->roomNumber == room) m->FastTick(Now());
    OutputSchedule.ProcessDue();
}

void ZelvoEngine::SlowTick() {
    GracePeriod::ReadSection section;
    const int32_t now = Now();
    if (now > NextMeterRefresh.load(std::memory_order_relaxed)) {
        notifier_.Post({kRefreshMeters, 0});
        NextMeterRefresh.store(Now() + 10, std::memory_order_relaxed);
    }
    const TickLists* lists = ticks_.load(std::memory_order_acquire);
    const int32_t room = ActiveRoom();
    for (MidiModul* m : lists->slow)
        if (m->roomNumber == room) m->SlowTick(Now());
}

void ZelvoEngine::Alert(EngineAlert code) {
    if (Settings.DebugAlerts.load(std::memory_order_relaxed)) notifier_.Post({code, 0});
}

void ZelvoEngine::ReportWiringLoop() {
    // One notice a second at most: a loop drops every event that goes round it.
    const int32_t now = Now();
    int32_t last = lastLoopAlert_.load(std::memory_order_relaxed);
    if (now - last < 200) return;
    if (lastLoopAlert_.compare_exchange_strong(last, now)) Alert(kAlertWiringLoop);
}

bool ZelvoEngine::DeliverNotification(const Notification& n) {
    if (n.module == 0) return false;
    MidiModul* m = FindById(n.module);
    if (m == nullptr || m->checkWord != kCheckWord) return false;
    m->HandleNotification(n.code);
    return true;
}

}  // namespace zelvo
