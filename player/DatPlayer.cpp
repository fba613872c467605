#include "DatPlayer.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>

#include "AkkordProduktionsRegeln.h"
#include "DatOnePlayerTrack.h"
#include "GracePeriod.h"
#include "NotesByKey.h"
#include "NumericHelpers.h"
#include "PhraseSource.h"
#include "PhraseWalk.h"
#include "PlayerReceiveParameter.h"
#include "PlayerTrackFile.h"
#include "PlayerView.h"
#include "Random.h"
#include "Table.h"
#include "TableStore.h"
#include "TrackEmission.h"
#include "TrackParameters.h"
#include "ZelvoEngine.h"

namespace zelvo {

namespace {

constexpr char kGlobalActiveName[] = "Global Active";
constexpr int32_t kPriorityCount = 5;  // the priority bars

// Set while an engine thread applies values (a controller's, an adopted recall):
// registration changes asked for meanwhile are posted, as the dispatch walks the lists
// they would change.
thread_local int tlsApplyingRemote = 0;

// "Mode 1".."Mode 3" give the mode index 0..2; -1 for every other name.
int32_t ModeOfName(const std::string& name) {
    if (name.size() == 6 && name.compare(0, 5, "Mode ") == 0 && name[5] >= '1' && name[5] <= '3')
        return name[5] - '1';
    return -1;
}

}  // namespace

DatPlayer::DatPlayer(ZelvoEngine& engine)
    : MidiModul(engine), keyedTracks_(std::make_unique<TracksByKey>(kMaxPlayerTracks)) {
    type = kTypePlayer;
    forwardAudio = 0;
    TracksEnabled = 0;
    NextReplayTick = 0;
    ProbeMemory(sizeof(DatOnePlayerTrack));
    Tracks[0] = new DatOnePlayerTrack(*this, nullptr);
    CreateGlobalActiveParameter();
    TrackCount = 1;
    PublishTracks();
    TracksEnabled = 1;
    IndividualOutputCount = 0;
}

DatPlayer::~DatPlayer() {
    for (int32_t t = 0; t < TrackCount; ++t) delete Tracks[static_cast<size_t>(t)];
    delete published_.load(std::memory_order_relaxed);
}

void DatPlayer::CreateGlobalActiveParameter() {
    // Its value goes to the module's active flag, which the Player applies itself: no word.
    auto p = std::make_unique<PlayerReceiveParameter>(nullptr,
                                                      ReceiveParameterSettings{.name = kGlobalActiveName,
                                                                               .ownIndex = 0,
                                                                               .channel = 1,
                                                                               .controller = 1,
                                                                               .minimum = 0,
                                                                               .maximum = 1,
                                                                               .parameterId = 0,
                                                                               .owner = this},
                                                      ControlKind::ActiveToggle, this, -1, "0");
    auto table = std::make_unique<Table>();
    // A missing table is no error: the parameter keeps the identity.
    if (const TableStore* store = engine_.Tables.get())
        if (const Table* found = store->Find(kGlobalActiveTableName)) *table = *found;
    tables3[0] = std::move(table);
    GlobalActiveTable = tables3[0].get();
    p->table.store(GlobalActiveTable, std::memory_order_release);
    GlobalActive = p.get();
    Parameters().push_back(std::move(p));
}

// --- the published track list ---

void DatPlayer::PublishTracks() {
    auto* list = new TrackSnapshot;
    list->tracks.assign(Tracks.begin(), Tracks.begin() + TrackCount.Load());
    list->serial = nextSerial_++;
    // Sequentially consistent, as a recall's check of its new leader pairs with it.
    const TrackSnapshot* old = published_.exchange(list);
    if (old != nullptr) GracePeriod::Instance().Retire([old] { delete old; });
}

std::span<DatOnePlayerTrack* const> DatPlayer::TickList() const {
    const TrackSnapshot* list = published_.load();
    if (list == nullptr) return {};
    return {list->tracks.data(), list->tracks.size()};
}

DatPlayer::NumberedTrackList DatPlayer::NumberedTickList() const {
    const TrackSnapshot* list = published_.load();
    if (list == nullptr) return {};
    return {.tracks = {list->tracks.data(), list->tracks.size()}, .serial = list->serial};
}

const DatPlayer::TrackSnapshot* DatPlayer::KeyedList() {
    const TrackSnapshot* list = published_.load(std::memory_order_acquire);
    if (list != nullptr && list->serial != keyedSerial_) RekeyReplayArrays(*list);
    ticking_ = list;
    return list;
}

void DatPlayer::RekeyReplayArrays(const TrackSnapshot& list) {
    std::array<int32_t, kMaxPlayerTracks> credit{};
    std::array<int32_t, kMaxPlayerTracks> basis{};
    std::array<StableId, kMaxPlayerTracks> keys{};
    const size_t n = std::min(list.tracks.size(), static_cast<size_t>(kMaxPlayerTracks));
    for (size_t i = 0; i < n; ++i) {
        keys[i] = list.tracks[i]->Id();
        for (size_t k = 0; k < static_cast<size_t>(keyedCount_); ++k)
            if (replayKeys_[k] == keys[i]) {
                credit[i] = ReplayCredit[k];
                basis[i] = ReplayBasis[k];
                break;
            }
    }
    ReplayCredit = credit;
    ReplayBasis = basis;
    replayKeys_ = keys;
    keyedCount_ = static_cast<int32_t>(n);
    keyedSerial_ = list.serial;
}

PhraseSource* DatPlayer::Phrases() const {
    return dynamic_cast<PhraseSource*>(linkedListener.load(std::memory_order_acquire));
}

// --- the slow thread ---

void DatPlayer::SlowTick(int32_t /*tick*/) {
    GracePeriod::ReadSection section;
    AdoptRequests();
    EndNotesOnStop();
    TickTracks();
}

void DatPlayer::AdoptRequests() {
    if (TracksEnabled.Load() != 1) return;
    bool recalled = false;
    {
        const ApplyingRemote posting;  // a recall's assignments are the GUI thread's to switch
        for (DatOnePlayerTrack* track : TickList()) {
            track->Emission->AdoptPendingRelease();
            track->AdoptPanelRequests();
            if (track->AdoptPendingMode()) recalled = true;
        }
    }
    if (recalled) PostNotification(kPlayerRefreshEditor);  // the panels show the recalled values
}

void DatPlayer::EndNotesOnStop() {
    if (TracksEnabled.Load() != 1) return;
    const bool on = active.load(std::memory_order_relaxed) != 0 &&
                    mute.load(std::memory_order_relaxed) == 0 && Phrases() != nullptr;
    // Switched off, muted (the button withdraws at once, a controller's mute here) or
    // unlinked: nothing the tracks started sounds on, and no replay waits for later. A
    // forgetting Listener is met in TickTracks.
    if (!on) DropReplays();
    if (sounding_ && !on) WithdrawNotes(TickList());
    sounding_ = on;
    if (on)
        for (DatOnePlayerTrack* track : TickList()) track->Emission->FollowMute();
}

void DatPlayer::TickTracks() {
    if (dropReplays_.exchange(false)) DropReplays();
    if (active.load(std::memory_order_relaxed) == 0 || TracksEnabled.Load() != 1) return;
    PhraseSource* source = Phrases();
    if (source == nullptr || source->Rebuilding()) return;
    const PassList pass(*this);
    if (pass.get() == nullptr) return;
    const TrackSnapshot& list = *pass.get();
    // A memory replaced since the last pass (forgotten or resized): what was taken from it
    // goes, and the armed group and the credit, given for playing that is forgotten.
    const uint64_t generation = source->Ring().generation;
    if (seenGeneration_ != 0 && generation != seenGeneration_) {
        DropReplays();
        WithdrawNotes(list.tracks);
        ReplayArmed = 0;
        ReplayPhase = 0;
        ReplayCredit.fill(0);
        ReplayBasis.fill(0);
    }
    seenGeneration_ = generation;
    for (DatOnePlayerTrack* track : list.tracks) track->Tick();
    const int32_t now = engine_.Now();
    if (now > NextReplayTick.Load()) {
        NextReplayTick = now + kReplayPeriod;
        ScheduleMemoryReplay();
    }
    HandOutReplays(list, now);
}

void DatPlayer::WithdrawNotes(std::span<DatOnePlayerTrack* const> tracks) {
    std::vector<int32_t> ids;
    for (const DatOnePlayerTrack* track : tracks)
        if (track != nullptr && track->Emission != nullptr) track->Emission->OpenNoteIds(ids);
    std::sort(ids.begin(), ids.end());
    engine_.OutputSchedule.EndNotes(ids);
}

// --- remote values: the delivering thread ---

void DatPlayer::SetRemoteParameterByTable(int value, int id, int raw, AReceiveParameter* base) {
    auto* p = dynamic_cast<PlayerReceiveParameter*>(base);
    if (p == nullptr) return;
    GracePeriod::ReadSection section;
    const ApplyingRemote applying;

    if (p == GlobalActive) {
        p->Changed = 1;
        p->LastRaw = raw;
        active.store(value != 0 ? 1 : 0, std::memory_order_relaxed);
        PostNotification(kPlayerRefreshEditor);  // the Active button follows on the GUI thread
        return;
    }
    DatOnePlayerTrack* track = p->Track;
    if (track != nullptr && track->Freeze.Load() != 0 && p->name != "Freeze") return;
    p->Changed = 1;
    p->LastRaw = raw;
    if (p->controlKind == ControlKind::PriorityBar) value = 127 - value;

    const int32_t mode = ModeOfName(p->name);
    if (mode >= 0) {
        if (track == nullptr || value == 0 || track->ChosenMode() == mode) {
            p->Changed = 0;
            return;
        }
        track->AskMode(mode);  // the slow tick recalls it and has the editor refreshed
        return;
    }

    if (Relaxed<int32_t>* word = p->Word.load(std::memory_order_acquire)) word->Store(value);
    if (track != nullptr) {
        if (p->controlKind == ControlKind::PriorityBar && p->PriorityIndex >= 0 &&
            p->PriorityIndex < kPriorityCount)
            track->SetChordPriority(p->PriorityIndex, value);
        if (id == 1) track->Emission->ApplyOneByOneMute(value, track->OneByOneMuteOrder.Load());
        if (p->name == "Play Speed") track->PlaySpeedChanged(value);
    }
    // The pair holds whether a window is open or not; the editor then shows what it holds.
    KeepPairRule(*p, value);
    if (EditorOpen.Load() != 0 || RemoteEditorsOpen.Load() != 0)
        PostNotification(kPlayerRefreshEditor);  // the fields and the input displays
}

void DatPlayer::TypeParameterValue(PlayerReceiveParameter& p, int32_t value) {
    if (Relaxed<int32_t>* word = p.Word.load(std::memory_order_acquire)) word->Store(value);
    KeepPairRule(p, value);
}

void DatPlayer::KeepPairRule(const PlayerReceiveParameter& p, int32_t value) {
    Relaxed<int32_t>* partner = p.pair.partner.load(std::memory_order_acquire);
    if (partner == nullptr) return;
    const Relaxed<int32_t>* lock = p.pair.lock.load(std::memory_order_acquire);
    if (lock != nullptr && lock->Load() != 0)
        partner->Store(value);  // NOLINT(bugprone-branch-clone): a locked pair moves as one
    else if (p.pair.role == PairRole::Maximum && partner->Load() > value)
        partner->Store(value);  // the minimum comes down to the new maximum
    else if (p.pair.role == PairRole::Minimum && partner->Load() < value)
        partner->Store(value);  // the maximum goes up to the new minimum
}

DatPlayer::ApplyingRemote::ApplyingRemote() {
    ++tlsApplyingRemote;
}

DatPlayer::ApplyingRemote::~ApplyingRemote() {
    --tlsApplyingRemote;
}

void DatPlayer::SetRemoteRegistration(AReceiveParameter* p, bool on) {
    if (p == nullptr) return;
    if (tlsApplyingRemote > 0) {
        {
            std::lock_guard lock(registrationMutex_);
            pendingRegistrations_.emplace_back(p->Id(), on);
        }
        PostNotification(kPlayerApplyRegistrations);
        return;
    }
    p->on.store(on ? 1 : 0, std::memory_order_relaxed);
    if (!on) {
        RemoveReceiver(p);
        return;
    }
    // A controller reads the parameter's table, which its track builds on first use.
    for (int32_t t = 0; t < TrackCount; ++t) {
        DatOnePlayerTrack& track = *Tracks[static_cast<size_t>(t)];
        if (!track.HasParameterTables() && track.HoldsParameter(p)) track.UseParameterTables();
    }
    AddReceiver(p);
}

void DatPlayer::ApplyRegistrations() {
    std::vector<std::pair<StableId, bool>> pending;
    {
        std::lock_guard lock(registrationMutex_);
        pending.swap(pendingRegistrations_);
    }
    const auto find = [this](StableId id) -> AReceiveParameter* {
        if (GlobalActive != nullptr && GlobalActive->Id() == id) return GlobalActive;
        for (int32_t t = 0; t < TrackCount; ++t)
            for (const auto& p : Tracks[static_cast<size_t>(t)]->Parameters)
                if (p != nullptr && p->Id() == id) return p.get();
        return nullptr;  // its track was deleted meanwhile
    };
    for (const auto& [id, on] : pending)
        if (AReceiveParameter* p = find(id)) SetRemoteRegistration(p, on);
    if (View != nullptr && !pending.empty()) View->RemoteStateChanged();
}

// --- the GUI thread ---

void DatPlayer::HandleNotification(int code) {
    switch (code) {
        case kPlayerDeleteTrack:
            if (MarkedTrack != nullptr && IndexOfTrack(MarkedTrack) >= 0) {
                if (Editor != nullptr) Editor->TrackGoing(MarkedTrack);
                DeleteTrack(MarkedTrack);
                if (Editor != nullptr) Editor->TracksChanged();
            }
            MarkedTrack = nullptr;
            break;
        case kPlayerSaveTrack:
            if (MarkedTrack != nullptr && IndexOfTrack(MarkedTrack) >= 0)
                SavePlayerTrackFile(*MarkedTrack, engine_.Dialogs(), TrackFilesFolder);
            MarkedTrack = nullptr;
            break;
        case kPlayerCloseAlgorithmEditor:
            if (MarkedTrack != nullptr && IndexOfTrack(MarkedTrack) >= 0 && Editor != nullptr)
                Editor->AlgorithmAreaClosed(MarkedTrack);
            MarkedTrack = nullptr;
            break;
        case kPlayerRefreshEditor:
            if (View != nullptr) {
                View->RemoteStateChanged();
                View->RemoteValuesChanged();
            }
            if (Editor != nullptr) Editor->RefreshAfterRemote();
            break;
        case kPlayerApplyRegistrations:
            ApplyRegistrations();
            break;
        default:
            break;
    }
}

void DatPlayer::ShowActiveState(bool /*down*/) {
    if (Editor != nullptr) Editor->ShowActiveState();
}

void DatPlayer::Unpublishing() {
    // Its panels point into the tracks, which go with this object.
    if (PlayerEditorView* editor = Editor) editor->PlayerGoing();
    Editor = nullptr;
    // A pass may still be running and keeps the tracks until it ends; what they handed to
    // the output schedule would sound on meanwhile.
    WithdrawNotes({Tracks.data(), static_cast<size_t>(TrackCount.Load())});
}

void DatPlayer::ShowMuteState(bool down) {
    if (!down) return;
    dropReplays_ = true;
    WithdrawNotes({Tracks.data(), static_cast<size_t>(TrackCount.Load())});
}

void DatPlayer::LinkedMemoryReplaced() {
    dropReplays_ = true;
    WithdrawNotes({Tracks.data(), static_cast<size_t>(TrackCount.Load())});
}

bool DatPlayer::CanAddTrack() {
    if (TrackCount.Load() < kMaxPlayerTracks) return true;
    engine_.Dialogs().MessageBox("A Player holds at most " + std::to_string(kMaxPlayerTracks) + " tracks.",
                                 "Player", DialogButtons::Ok);
    return false;
}

DatOnePlayerTrack* DatPlayer::AddTrack() {
    if (!CanAddTrack()) return nullptr;
    ProbeMemory(sizeof(DatOnePlayerTrack));
    return AppendTrack(std::make_unique<DatOnePlayerTrack>(*this, nullptr));
}

DatOnePlayerTrack* DatPlayer::CopyTrack(const DatOnePlayerTrack& source) {
    if (!CanAddTrack()) return nullptr;
    ProbeMemory(sizeof(DatOnePlayerTrack));
    return AppendTrack(std::make_unique<DatOnePlayerTrack>(*this, &source));
}

DatOnePlayerTrack* DatPlayer::AppendTrack(std::unique_ptr<DatOnePlayerTrack> track) {
    if (track == nullptr || !CanAddTrack()) return nullptr;
    const int32_t count = TrackCount.Load();
    TracksEnabled = 0;
    DatOnePlayerTrack* t = track.release();
    t->Index = count;
    t->Number = count + 1;
    NumberParameters(*t);
    t->NextEventTick = engine_.Now();
    Tracks[static_cast<size_t>(count)] = t;
    SoloSavedMutes[static_cast<size_t>(count)] = {};
    TrackCount = count + 1;
    PublishTracks();
    TracksEnabled = 1;
    return t;
}

void DatPlayer::NumberParameters(DatOnePlayerTrack& track) {
    for (const auto& p : track.Parameters)
        if (p != nullptr) p->TrackNumber = track.Number.Load();
}

int32_t DatPlayer::IndexOfTrack(const DatOnePlayerTrack* track) const {
    for (int32_t t = 0; t < TrackCount; ++t)
        if (Tracks[static_cast<size_t>(t)] == track) return t;
    return -1;
}

MeterRequest* DatPlayer::TrackMeter(uint32_t index) {
    const uint32_t key = index / kTrackMeterBlock;
    const uint32_t part = index % kTrackMeterBlock;
    if (part >= kTrackMeters) return nullptr;
    const int32_t count = TrackCount.Load();
    for (int32_t t = 0; t < count; ++t) {
        DatOnePlayerTrack* track = Tracks[static_cast<size_t>(t)];
        if (track != nullptr && track->MeterKey == key)
            return &track->PanelMeter(static_cast<int>(part / 3) - 1, static_cast<TrackMeterKind>(part % 3));
    }
    return nullptr;
}

uint32_t DatPlayer::TakeTrackMeterKey() {
    const uint32_t key = nextMeterKey_;
    nextMeterKey_ = (nextMeterKey_ + 1) % kTrackMeterKeys;
    return key;
}

void DatPlayer::DeleteTrack(DatOnePlayerTrack* track) {
    const int32_t at = IndexOfTrack(track);
    if (at < 0) return;
    TracksEnabled = 0;
    const int32_t count = TrackCount.Load();
    if (MarkedTrack == track) MarkedTrack = nullptr;
    // Its parameters and its voices' leave the receiver lists now, so no dispatch that
    // starts after its grace period can reach them and through them the freed track.
    for (int channel = 0; channel < kReceiverLists; ++channel) {
        const RemoteReceiverTable::List list = Receivers().ListOf(channel);
        for (AReceiveParameter* r : list) {
            auto* p = dynamic_cast<PlayerReceiveParameter*>(r);
            if (p != nullptr && p->Track == track) SetRemoteRegistration(p, false);
        }
    }
    for (int32_t t = at; t + 1 < count; ++t) {
        DatOnePlayerTrack* moved = Tracks[static_cast<size_t>(t + 1)];
        Tracks[static_cast<size_t>(t)] = moved;
        SoloSavedMutes[static_cast<size_t>(t)] = SoloSavedMutes[static_cast<size_t>(t + 1)];
        moved->Index = t;
        moved->Number = t + 1;
        NumberParameters(*moved);
    }
    Tracks[static_cast<size_t>(count - 1)] = nullptr;
    SoloSavedMutes[static_cast<size_t>(count - 1)] = {};
    TrackCount = count - 1;
    PublishTracks();
    // Only after the list without it is out: a Mode recall that links a follower to it
    // meanwhile finds it gone from the list and lets go itself.
    for (int32_t t = 0; t < count - 1; ++t) {
        DatOnePlayerTrack* other = Tracks[static_cast<size_t>(t)];
        DatOnePlayerTrack* expected = track;
        if (other->Followed.compare_exchange_strong(expected, nullptr)) lostFollowers_.push_back(other->Id());
    }
    // A Mode recall that read the old list may still link a follower to it for a moment
    // before it lets go; an engine thread reading that link after the retirement below would
    // not hold the track back. Waiting out every read section that could see the old list
    // ends such moments first.
    GracePeriod::Instance().Synchronize();
    // The slow thread may be inside its pass over the old list.
    GracePeriod::Instance().Retire([track] { delete track; });
    TracksEnabled = 1;
    if (View != nullptr) View->RemoteStateChanged();
}

void DatPlayer::MoveTrack(int32_t from, int32_t to) {
    const int32_t count = TrackCount.Load();
    if (from < 0 || to < 0 || from >= count || to >= count || from == to) return;
    TracksEnabled = 0;
    const auto rotate = [&](auto& array) {
        auto first = array.begin();
        if (from < to)
            std::rotate(first + from, first + from + 1, first + to + 1);
        else
            std::rotate(first + to, first + from, first + from + 1);
    };
    rotate(Tracks);
    rotate(SoloSavedMutes);
    for (int32_t t = 0; t < count; ++t) {
        Tracks[static_cast<size_t>(t)]->Index = t;
        Tracks[static_cast<size_t>(t)]->Number = t + 1;
        NumberParameters(*Tracks[static_cast<size_t>(t)]);
    }
    PublishTracks();
    TracksEnabled = 1;
}

void DatPlayer::AskFollow(DatOnePlayerTrack& track, const DatOnePlayerTrack* leader) {
    // A choice replaces the text of a lost link.
    std::erase(lostFollowers_, track.Id());
    track.AskFollow(leader);
}

std::string DatPlayer::FollowLinkText(const DatOnePlayerTrack& track) {
    if (const DatOnePlayerTrack* followed = track.ChosenLeader()) {
        std::erase(lostFollowers_, track.Id());
        return "Follows " + followed->Name;
    }
    if (std::find(lostFollowers_.begin(), lostFollowers_.end(), track.Id()) != lostFollowers_.end())
        return kFollowedTrackDeleted;
    return kIndependentTrack;
}

// --- solo (GUI thread) ---

namespace {

bool SoloHasChords(const DatOnePlayerTrack& t) {
    return t.ChordsOn.Load() != 0 && t.Rules != nullptr;
}

}  // namespace

void DatPlayer::Solo(DatOnePlayerTrack& track, int32_t voice, bool on) {
    const int count = std::clamp(TrackCount.Load(), 0, kMaxPlayerTracks);
    auto restore = [&] {
        for (int i = 0; i < count; ++i) {
            DatOnePlayerTrack* t = Tracks[static_cast<size_t>(i)];
            if (t == nullptr) continue;
            const auto& row = SoloSavedMutes[static_cast<size_t>(i)];
            t->Mute = row[0] != 0 ? 1 : 0;
            if (!SoloHasChords(*t)) continue;
            // The main-track voice follows the track's own Mute.
            t->Rules->Edit([&](AkkordProduktionsRegeln& r) {
                const int32_t n = std::min({r.VoiceCount, static_cast<int32_t>(r.Voices.size()), 20});
                for (int32_t v = 0; v < n; ++v)
                    if (v != r.MelodyVoice)
                        r.Voices[static_cast<size_t>(v)].Mute = row[static_cast<size_t>(1 + v)] != 0 ? 1 : 0;
            });
        }
    };
    if (!on) {
        if (voice < 0) {
            track.Solo = 0;
        } else if (track.Rules != nullptr) {
            track.Rules->Edit([&](AkkordProduktionsRegeln& r) {
                if (static_cast<size_t>(voice) < r.Voices.size())
                    r.Voices[static_cast<size_t>(voice)].Solo = 0;
            });
        }
        restore();
        return;
    }
    // One solo at a time: the one on now is released and gives back the mutes it saved.
    bool released = false;
    for (int i = 0; i < count; ++i) {
        DatOnePlayerTrack* t = Tracks[static_cast<size_t>(i)];
        if (t == nullptr) continue;
        if (t->Solo.Exchange(0) != 0) released = true;
        if (!SoloHasChords(*t)) continue;
        t->Rules->Edit([&](AkkordProduktionsRegeln& r) {
            const int32_t n = std::min(r.VoiceCount, static_cast<int32_t>(r.Voices.size()));
            for (int32_t v = 0; v < n; ++v)
                if (std::exchange(r.Voices[static_cast<size_t>(v)].Solo, 0) != 0) released = true;
        });
    }
    if (released) restore();
    for (auto& row : SoloSavedMutes) std::fill(row.begin() + 1, row.end(), 0);
    for (int i = 0; i < count; ++i) {
        DatOnePlayerTrack* t = Tracks[static_cast<size_t>(i)];
        if (t == nullptr) continue;
        auto& row = SoloSavedMutes[static_cast<size_t>(i)];
        row[0] = t->Mute.Load() != 0 ? 1 : 0;
        if (!SoloHasChords(*t)) continue;
        t->Rules->Inspect([&](const AkkordProduktionsRegeln& r) {
            const int32_t n = std::min({r.VoiceCount, static_cast<int32_t>(r.Voices.size()), 20});
            for (int32_t v = 0; v < n; ++v)
                if (r.Voices[static_cast<size_t>(v)].Mute.Load() != 0) row[static_cast<size_t>(1 + v)] = 1;
        });
    }
    for (int i = 0; i < count; ++i) {
        DatOnePlayerTrack* t = Tracks[static_cast<size_t>(i)];
        if (t == nullptr) continue;
        t->Mute = 1;
        if (SoloHasChords(*t) && t->Emission != nullptr) t->Emission->ApplyOneByOneMute(100, 0);
    }
    if (voice < 0) {
        track.Solo = 1;
        track.Mute = 0;
    } else if (track.Rules != nullptr) {
        track.Rules->Edit([&](AkkordProduktionsRegeln& r) {
            if (static_cast<size_t>(voice) >= r.Voices.size()) return;
            r.Voices[static_cast<size_t>(voice)].Mute = 0;
            r.Voices[static_cast<size_t>(voice)].Solo = 1;
        });
    }
}

}  // namespace zelvo
