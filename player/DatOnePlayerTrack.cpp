/*
 * Builds a track, ties its parameters to the setting words they drive, and moves those words
 * between copies, Mode presets and panel requests. Parameters hold raw pointers into the track and
 * its chord rules, so the rules are made before the parameters, and a change of voice count has to
 * bind the pointers again. A Mode, follow or chords request only fills a pending word; the
 * adopting methods take it out later and carry it out. Replaced tables, and parameters dropped
 * with their voice, are freed through the grace period because another thread may still be reading
 * them.
 */
#include "DatOnePlayerTrack.h"

#include <algorithm>
#include <limits>

#include "DatLines.h"
#include "DatPlayer.h"
#include "GracePeriod.h"
#include "NumericHelpers.h"
#include "PlayerEditorRules.h"
#include "PlayerReceiveParameter.h"
#include "Table.h"
#include "TableStore.h"
#include "TrackEmission.h"
#include "TrackPhrasing.h"
#include "ZelvoEngine.h"

namespace zelvo {

namespace {
// A table of its own with the values and name of `from`; the identity when none.
std::unique_ptr<Table> OwnCopy(const Table* from) {
    return from != nullptr ? std::make_unique<Table>(*from) : std::make_unique<Table>();
}
}  // namespace

// The new track must not be counted in TrackCount yet: its place is read from there. With two
// tracks present it gets Index 2, Number 3 and the name "Track 3". The order of the body matters:
// rules first, then voice blocks and their words, then the track parameters, then the presets,
// which read the parameters' words.
DatOnePlayerTrack::DatOnePlayerTrack(DatPlayer& player, const DatOnePlayerTrack* source)
    : MeterKey(player.TakeTrackMeterKey()), Player(player) {
    ProbeMemory(sizeof(DatLines));
    Algorithm = std::make_unique<DatLines>(*this);
    Phrasing = std::make_unique<TrackPhrasing>(*this);
    Emission = std::make_unique<TrackEmission>(*this);
    const int32_t count = player.TrackCount;
    Name = "Track " + std::to_string(count + 1);
    Index = count;
    Number = count + 1;
    NextEventTick = player.Engine().Now();
    ProbeMemory(sizeof(AkkordProduktionsRegeln));
    Rules = std::make_unique<AkkordProduktionsRegeln>(&player, kChordRulesPlayerTrack, this);
    if (source != nullptr) {
        const AkkordProduktionsRegeln& from = *source->Rules;
        // The voice count goes straight to the rule set, not through the track's own
        // SetVoiceCount, because no parameter blocks exist yet. It has to precede the loop below,
        // which walks the new rule set's voices and reads the same indices in the source.
        Rules->SetVoiceCount(from.VoiceCount);
        // The source's chord memory (previous chord, sounding chords) belongs to its slow-thread
        // search and is not read here: a copy starts without a previous chord, and a track's
        // sounding chords are never keyed.
        Rules->Edit([&](AkkordProduktionsRegeln& r) {
            r.MelodyVoice = from.MelodyVoice;
            r.RepetitionsAllowed = from.RepetitionsAllowed;
            r.RichChords = from.RichChords;
            r.ParallelsAllowed = from.ParallelsAllowed;
            r.RestLimitMs = from.RestLimitMs;
            r.MaxDissonance = from.MaxDissonance;
            r.MinDissonance = from.MinDissonance;
            r.MinMaxLock = from.MinMaxLock;
            r.ContraryMotion = from.ContraryMotion;
            r.Weights = from.Weights;
            for (size_t v = 0; v < r.Voices.size(); ++v) {
                r.Pairs[v] = from.Pairs[v];
                DatenProStimme& voice = r.Voices[v];
                voice = from.Voices[v];
                // The solo state and the individual outputs stay the source's own.
                voice.Solo = 0;
                voice.IndividualMidiOutput = voice.IndividualMidiConnector = 0;
                voice.IndividualControllerOutput = voice.IndividualControllerConnector = 0;
                voice.IndividualAudioOutput = voice.IndividualAudioConnector = 0;
            }
        });
    }
    // One block per voice the rule set now has, so a copied voice count must already be in place.
    // The blocks are made without words; BindVoiceWords connects them right after.
    for (size_t v = 0; v < Rules->Voices.size(); ++v) VoiceParameters.push_back(MakeVoiceParameters(v));
    BindVoiceWords();
    CreateRemoteParameters();
    // Each preset starts out as a snapshot of the present settings, so recalling one that was
    // never stored finds usable values. For a copy, CopySettings then replaces all three with the
    // source's.
    for (int32_t n = 0; n < kModePresets; ++n) StoreMode(n);
    InfoText.clear();
    if (source != nullptr) {
        // Settings go first and assignments second: by the time a copied parameter is switched to
        // real-time control, the word it drives already holds the source's value.
        CopySettings(*source);
        CopyRemoteParameters(*source);
    }
}

// The player frees a deleted track only once no engine thread can reach it, so its
// parameters go at once.
DatOnePlayerTrack::~DatOnePlayerTrack() {
    // The algorithm goes first because it was built on this track. Every parameter still under
    // real-time control is then deregistered before its memory is freed, so that the player's
    // registration does not outlive it.
    Algorithm.reset();
    for (auto v = VoiceParameters.rbegin(); v != VoiceParameters.rend(); ++v)
        for (size_t i = kVoiceParameters; i-- > 0;) LeaveRemote((*v)->Parameters[i].get());
    VoiceParameters.clear();
    for (size_t i = Parameters.size(); i-- > 0;) {
        LeaveRemote(Parameters[i].get());
        Parameters[i].reset();
        ParameterTables[i].reset();
    }
    Parameters.clear();
}

// Accepts null and parameters that are not under real-time control, so the teardown loops can call
// it without checking.
void DatOnePlayerTrack::LeaveRemote(PlayerReceiveParameter* p) {
    if (p != nullptr && p->on.load() != 0) SetRemoteOn(*p, false);
}

void DatOnePlayerTrack::FreeParameter(std::unique_ptr<PlayerReceiveParameter> p, std::unique_ptr<Table> t) {
    LeaveRemote(p.get());
    // A dispatch may still hold the parameter and its table.
    GracePeriod::Instance().Retire([p = p.release(), t = t.release()] {
        delete p;
        delete t;
    });
}

// Inside a controller's dispatch the Player posts the change to the GUI thread.
void DatOnePlayerTrack::SetRemoteOn(PlayerReceiveParameter& p, bool on) {
    Player.SetRemoteRegistration(&p, on);
}

void DatOnePlayerTrack::Tick() {
    Algorithm->Play(-1);
}

Relaxed<int32_t>* DatOnePlayerTrack::BoundWord(int i) {
    const TrackWordRow& row = TrackParameterTable()[static_cast<size_t>(i)];
    // A table row without a word still gets a valid pointer, so code that goes through a
    // parameter's Word, such as StoreMode, needs no null check. RecallValues has to skip such
    // rows, or a stale placeholder value would overwrite the real maximum rest.
    return row.word != nullptr ? &row.word(*this) : &MaxRest;  // a placeholder
}

// Position i in Parameters equals the row in the track parameter table. The kParam constants,
// ParameterTables and the presets' remote values all index by it, so every row gets a parameter,
// placeholders included.
void DatOnePlayerTrack::CreateRemoteParameters() {
    const auto& catalogue = TrackParameterTable();
    Parameters.clear();
    for (int i = 0; i < kTrackParameterCount; ++i) {
        const TrackWordRow& info = catalogue[static_cast<size_t>(i)];
        auto p = std::make_unique<PlayerReceiveParameter>(
            BoundWord(i),
            ReceiveParameterSettings{.name = info.name,
                                     .ownIndex = i,
                                     .channel = 1,
                                     .controller = i == kParamFreeze ? 64 : 1,
                                     .minimum = info.minimum,
                                     .maximum = info.maximum,
                                     .parameterId = i == kParamOneByOneMute ? kOneByOneMuteParameterId : 0,
                                     .owner = &Player},
            info.kind, &Player, Number, Name);
        p->Track = this;
        // The priority bars are numbered from their own first parameter: that one gets 0, the next
        // 1.
        if (p->controlKind == ControlKind::PriorityBar) p->PriorityIndex = i - kFirstPriorityParameter;
        Parameters.push_back(std::move(p));
    }
    // "Max. Dissonance" and "Min. Dissonance" keep min <= max, or move together while locked.
    PlayerReceiveParameter& max = *Parameters[kParamMaxDissonance];
    PlayerReceiveParameter& min = *Parameters[kParamMinDissonance];
    // Each side points at the other's word, not at the other parameter, so a limit can be checked
    // against the current value even if that was set by other means. The words live in the rule
    // set, which must therefore outlast these links.
    max.pair.partner = &Rules->MinDissonance;
    min.pair.partner = &Rules->MaxDissonance;
    max.pair.lock = min.pair.lock = &Rules->MinMaxLock;
    max.pair.role = PairRole::Maximum;
    min.pair.role = PairRole::Minimum;
    // Fresh parameters have no table. If the track already uses tables, they are bound here, since
    // UseParameterTables returns early on later calls.
    if (tablesBuilt_) BindParameterTables();
}

void DatOnePlayerTrack::UseParameterTables() {
    if (tablesBuilt_) return;
    // From here on the flag makes CreateRemoteParameters and MakeVoiceParameters bind tables
    // themselves, so voices added later are served too.
    tablesBuilt_ = true;
    BindParameterTables();
    for (const auto& block : VoiceParameters) BindVoiceTables(*block);
}

// The result still belongs to the store; callers that want to keep or change it make their own
// copy. Only the sign of `voice` counts: every chord voice gets the same starting table for a
// given i.
const Table* DatOnePlayerTrack::StartingTable(int voice, size_t i) const {
    const TableStore* store = Player.Engine().Tables.get();
    if (store == nullptr) return nullptr;
    // A track's parameter takes the table of its name; a voice's the first whose name begins so.
    const bool own = voice < 0;
    const std::string name = own ? kTrackTablePrefix + std::string(TrackParameterTable()[i].name)
                                 : kVoiceTablePrefix + std::string(VoiceParameterCatalogue()[i].name);
    // For a voice's parameter the store's order decides, because the first name with the right
    // beginning wins. A track's parameter needs the full name to match.
    for (const auto& t : store->Tables())
        if (own ? t->name == name : t->name.starts_with(name)) return t.get();
    return nullptr;
}

// Only addresses are compared and p itself is not read, so the question may be asked about a
// pointer whose object has gone.
bool DatOnePlayerTrack::HoldsParameter(const AReceiveParameter* p) const {
    for (const auto& q : Parameters)
        if (q.get() == p) return true;
    for (const auto& block : VoiceParameters)
        for (const auto& q : block->Parameters)
            if (q.get() == p) return true;
    return false;
}

void DatOnePlayerTrack::BindParameterTables() {
    for (size_t i = 0; i < Parameters.size() && i < ParameterTables.size(); ++i) {
        std::unique_ptr<Table> old = std::move(ParameterTables[i]);
        // The new table is in place and published before the old one is retired, so a reader sees
        // one or the other but no freed table. On the first call there is no old table to retire.
        ParameterTables[i] = OwnCopy(StartingTable(-1, i));
        Parameters[i]->table.store(ParameterTables[i].get(), std::memory_order_release);
        if (old != nullptr) GracePeriod::Instance().Retire([t = old.release()] { delete t; });
    }
}

void DatOnePlayerTrack::BindVoiceTables(TrackVoiceParameters& block) {
    for (size_t i = 0; i < kVoiceParameters; ++i) {
        // A block that already has a table keeps it, along with any edits made to it; only the
        // gaps are filled.
        if (block.Tables[i] != nullptr) continue;
        // The 0 stands for any chord voice, as StartingTable tests only whether the voice is
        // negative.
        block.Tables[i] = OwnCopy(StartingTable(0, i));
        block.Parameters[i]->table.store(block.Tables[i].get(), std::memory_order_release);
    }
}

// The parameters come out with a null word and must not be used before BindVoiceWords has run. The
// voice number plays no part in the result, so a block can serve whichever position it is put in.
std::unique_ptr<TrackVoiceParameters> DatOnePlayerTrack::MakeVoiceParameters(size_t v) {
    auto block = std::make_unique<TrackVoiceParameters>();
    const auto& catalogue = VoiceParameterCatalogue();
    for (size_t i = 0; i < catalogue.size(); ++i) {
        const PlayerParameterInfo& info = catalogue[i];
        auto p =
            std::make_unique<PlayerReceiveParameter>(nullptr,
                                                     ReceiveParameterSettings{.name = info.name,
                                                                              .ownIndex = static_cast<int>(i),
                                                                              .channel = 1,
                                                                              .controller = 1,
                                                                              .minimum = info.minimum,
                                                                              .maximum = info.maximum,
                                                                              .owner = &Player},
                                                     info.kind, &Player, Number, Name);
        p->Track = this;
        const auto k = static_cast<int>(i);
        // Entries that belong to no minimum and maximum pair, such as transpose or mute, get the
        // maximum role as well; BindVoiceWords gives a partner only to the three real pairs.
        p->pair.role = (k == kVoiceMinHorizontal || k == kVoiceMinRange || k == kVoiceMinVertical)
                           ? PairRole::Minimum
                           : PairRole::Maximum;
        block->Parameters[i] = std::move(p);
    }
    if (tablesBuilt_) BindVoiceTables(*block);
    (void)v;
    return block;
}

// Has to run again whenever the rule set's voice records are replaced, because the parameters
// point directly into them. The vertical limits come from the voice pair record, the other words
// from the voice itself.
void DatOnePlayerTrack::BindVoiceWords() {
    for (size_t v = 0; v < VoiceParameters.size() && v < Rules->Voices.size(); ++v) {
        DatenProStimme& voice = Rules->Voices[v];
        DatenProStimmenPaar& pair = Rules->Pairs[v];
        // The order must match the voice parameter catalogue and the kVoice constants: the array
        // is read by catalogue position below and by constant for the partners. An entry out of
        // place would make a parameter drive the wrong setting.
        Relaxed<int32_t>* words[kVoiceParameters] = {
            &voice.MaxHorizontal, &voice.MinHorizontal, &voice.MaxRange,     &voice.MinRange,
            &voice.Transpose,     &voice.VolumePercent, &voice.AudioPanning, &voice.PitchCleanPercent,
            &voice.Mute,          &pair.MaxVertical,    &pair.MinVertical};
        auto& ps = VoiceParameters[v]->Parameters;
        for (size_t i = 0; i < ps.size(); ++i) ps[i]->Word = words[i];
        // Each maximum and minimum keeps to its partner.
        for (const auto& [max, min] : {std::pair{kVoiceMaxHorizontal, kVoiceMinHorizontal},
                                       {kVoiceMaxRange, kVoiceMinRange},
                                       {kVoiceMaxVertical, kVoiceMinVertical}}) {
            ps[static_cast<size_t>(max)]->pair.partner = words[min];
            ps[static_cast<size_t>(min)]->pair.partner = words[max];
        }
    }
}

namespace {
// The individual output numbers the voices keep, in voice order (MIDI, controllers, audio).
std::vector<int32_t> VoiceOutputNumbers(AkkordProduktionsRegeln& rules) {
    std::vector<int32_t> numbers;
    rules.Inspect([&](const AkkordProduktionsRegeln& r) {
        // A voice without an individual output holds 0 there, so only positive numbers are
        // collected.
        for (const DatenProStimme& d : r.Voices)
            for (const int32_t n :
                 {d.IndividualMidiConnector, d.IndividualControllerConnector, d.IndividualAudioConnector})
                if (n > 0) numbers.push_back(n);
    });
    return numbers;
}
}  // namespace

// Resizes the rule set and the parameter blocks together. Voice 0 stays in place; voices are added
// or removed directly after it, and the others shift while keeping their parameters. The count is
// clamped first, so a request for 0 leaves one voice.
void DatOnePlayerTrack::SetVoiceCount(int32_t count, VoiceCarryRule rule) {
    const int32_t old = static_cast<int32_t>(VoiceParameters.size());
    count = IClamp(1, kMaxChordVoices, count);
    const int32_t d = count - old;
    // The output numbers have to be read before the rule set changes, since the records of dropped
    // voices are gone afterwards. Under other carry rules the list stays empty and is not used.
    const std::vector<int32_t> before =
        rule == kCarryPlayerEditor ? VoiceOutputNumbers(*Rules) : std::vector<int32_t>{};
    // The words move to the new voice records before the old ones can be freed.
    const auto rebind = [&] {
        std::vector<std::unique_ptr<TrackVoiceParameters>> next(static_cast<size_t>(count));
        // The blocks follow their voices as the rule set carries them over.
        auto take = [&](int32_t to, int32_t from) {
            if (from >= 0 && from < old)
                next[static_cast<size_t>(to)] = std::move(VoiceParameters[static_cast<size_t>(from)]);
        };
        take(0, 0);
        // Growing from 4 to 6 gives d = 2: new voices 3, 4 and 5 take old 1, 2 and 3, while 1 and
        // 2 get -1 and stay empty for now. Shrinking from 6 to 4 gives d = -2: new voices 1, 2 and
        // 3 take old 3, 4 and 5, and old 1 and 2 are dropped.
        for (int32_t v = 1; v < count; ++v) take(v, d < 0 ? v - d : v - d >= 1 ? v - d : -1);
        // Positions that took over no block are the added voices; they start with fresh
        // parameters.
        for (int32_t v = 0; v < count; ++v)
            if (next[static_cast<size_t>(v)] == nullptr)
                next[static_cast<size_t>(v)] = MakeVoiceParameters(static_cast<size_t>(v));
        // Blocks that were carried over left a null behind, so whatever remains belongs to a
        // dropped voice. Its parameters leave real-time control and wait out the grace period.
        for (auto& dropped : VoiceParameters)
            if (dropped != nullptr)
                for (size_t i = kVoiceParameters; i-- > 0;)
                    FreeParameter(std::move(dropped->Parameters[i]), std::move(dropped->Tables[i]));
        VoiceParameters = std::move(next);
        BindVoiceWords();
    };
    // The rebinding is handed over as a callback so that it runs inside the rule set's change,
    // while the old voice records still exist. Doing it after the call would leave parameters
    // pointing at freed words for a while.
    Rules->SetVoiceCount(count, rebind, rule);
    if (rule != kCarryPlayerEditor || d == 0) return;
    // An output no voice keeps would stay on the panel without a source: it goes, and the
    // later numbers close up (highest first, so the numbers still to go stay valid).
    std::vector<int32_t> gone;
    const std::vector<int32_t> kept = VoiceOutputNumbers(*Rules);
    for (const int32_t n : before)
        if (std::find(kept.begin(), kept.end(), n) == kept.end()) gone.push_back(n);
    // If 2 and 5 are to go, deleting 2 first would turn 5 into 4, and the second call would hit
    // the wrong output. In descending order 5 goes first and 2 is still 2.
    std::sort(gone.rbegin(), gone.rend());
    for (const int32_t n : gone) Player.DeleteIndividualOutput(n);
    // The kept voices may have moved to other positions, and their captions begin with the letter
    // of the position.
    RecaptionVoiceOutputs();
}

void DatOnePlayerTrack::RecaptionVoiceOutputs() {
    struct Output {
        int32_t number;
        std::string caption;
    };
    // The captions are collected while the rules are inspected and handed to the player only
    // afterwards, so no player call is made from inside the inspection.
    std::vector<Output> outputs;
    Rules->Inspect([&](const AkkordProduktionsRegeln& r) {
        for (size_t v = 0; v < r.Voices.size(); ++v) {
            const DatenProStimme& d = r.Voices[v];
            const std::string head = VoiceLetter(static_cast<int>(v)) + "-" + Name;
            if (d.IndividualMidiOutput != 0)
                outputs.push_back({d.IndividualMidiConnector, head + " Mid.   "});
            if (d.IndividualControllerOutput != 0)
                outputs.push_back({d.IndividualControllerConnector, head + " Pb/Ct.   "});
            if (d.IndividualAudioOutput != 0)
                outputs.push_back({d.IndividualAudioConnector, head + " Aud.   "});
        }
    });
    for (const Output& o : outputs) Player.SetOutputCaption(o.number, o.caption);
}

// Individual outputs, the solo state, timing and pending requests are not taken over, so the copy
// keeps its own. A setting added to the track has to be added here as well, or copies silently
// keep its default.
void DatOnePlayerTrack::CopySettings(const DatOnePlayerTrack& s) {
    // The copy keeps its own name in front: "Track 3" copied from "Track 1" becomes "Track 3
    // (C.Track 1)".
    Name = Name + " (C." + s.Name + ")";
    PanelExpanded = s.PanelExpanded;
    ChordAreaShown = s.ChordAreaShown;
    HeldPriority = s.HeldPriority;
    ChordPriorities = s.ChordPriorities;
    OneByOneMuteOrder = s.OneByOneMuteOrder;
    OneByOneMute = s.OneByOneMute;
    QuickComment = s.QuickComment;
    InfoText = s.InfoText;
    LastSampleIndex = s.LastSampleIndex;
    Resting = s.Resting;
    MinRest = s.MinRest;
    MaxRest = s.MaxRest;
    MaxPhraseLength = s.MaxPhraseLength;
    MinPhraseLength = s.MinPhraseLength;
    // The copy follows the source's leader, not the source. While a track is under construction
    // nothing can follow it yet, so this closes no ring.
    Followed.store(s.Followed.load());
    ParallelRests = s.ParallelRests;
    CutoffPhrase = s.CutoffPhrase;
    MoreLess = s.MoreLess;
    KeepOrnamentVelocity = s.KeepOrnamentVelocity;
    KeepOrnamentPitch = s.KeepOrnamentPitch;
    EvenOrnaments = s.EvenOrnaments;
    MoveNotes = s.MoveNotes;
    Legato = s.Legato;
    PlaySpeed = s.PlaySpeed;
    UnreadWords = s.UnreadWords;
    UnreadWord = s.UnreadWord;
    VelocityPercent = s.VelocityPercent;
    MidiOn = s.MidiOn;
    MidiChannel = s.MidiChannel;
    PbOn = s.PbOn;
    CurveController = s.CurveController;
    AudioOn = s.AudioOn;
    AudioPanning = s.AudioPanning;
    AudioPitchClean = s.AudioPitchClean;
    SampleIndex = s.SampleIndex;
    UseOriginalSample = s.UseOriginalSample;
    Transpose = s.Transpose;
    RecentPitchIndex = s.RecentPitchIndex;
    PitchRegister = s.PitchRegister;
    StartStop = s.StartStop;
    Freeze = s.Freeze;
    WaitContinue = s.WaitContinue;
    ModeButtons = s.ModeButtons;
    Mute = s.Mute;
    ModePresets = s.ModePresets;
    ModeRemoteValues = s.ModeRemoteValues;
    // The ids must travel with the presets: the stored place alone cannot tell whether the leader
    // has since moved.
    ModeFollowedIds = s.ModeFollowedIds;
    CurrentMode = s.CurrentMode;
    ChordsOn = s.ChordsOn;
    PlayMelodyNotes = s.PlayMelodyNotes;
    PlayChordTop = s.PlayChordTop;
    PlayChordMiddle = s.PlayChordMiddle;
    PlayChordBass = s.PlayChordBass;
    NumberOfUsedPhrases = s.NumberOfUsedPhrases;
    PhraseRepeatChance = s.PhraseRepeatChance;
    MaxPhraseNotes = s.MaxPhraseNotes;
    MaxPhraseTime = s.MaxPhraseTime;
    MinPhraseTime = s.MinPhraseTime;
    PhraseChords = s.PhraseChords;
    AlgorithmInfo = s.AlgorithmInfo;
}

namespace {
// Channel, controller, "Copy of " text and table of one parameter; a source without a table
// of its own leaves the starting one.
void CopyParameter(PlayerReceiveParameter& to, std::unique_ptr<Table>& toTable,
                   const PlayerReceiveParameter& from, const Table* fromTable) {
    to.channel.store(from.channel.load());
    to.controller.store(from.controller.load());
    to.ExtraText = "Copy of " + from.ExtraText;
    if (fromTable == nullptr) return;
    std::unique_ptr<Table> old = std::move(toTable);
    toTable = std::make_unique<Table>(*fromTable);
    // The pointer is switched before the old table is retired; the other way round, a dispatch
    // starting in between could pick up a table already due for deletion.
    to.table.store(toTable.get(), std::memory_order_release);
    if (old != nullptr) GracePeriod::Instance().Retire([t = old.release()] { delete t; });
}
}  // namespace

void DatOnePlayerTrack::CopyRemoteParameters(const DatOnePlayerTrack& s) {
    // The tables are built first so that those of the source have a place to go. If the source has
    // none, the copy stays without them too and costs no table memory.
    if (s.tablesBuilt_) UseParameterTables();
    for (size_t i = 0; i < Parameters.size() && i < s.Parameters.size(); ++i) {
        CopyParameter(*Parameters[i], ParameterTables[i], *s.Parameters[i], s.ParameterTables[i].get());
        // Control is switched on only after channel, controller and table are copied, so the
        // parameter does not go live with its starting assignment.
        if (s.Parameters[i]->on.load() != 0) SetRemoteOn(*Parameters[i], true);
    }
    for (size_t v = 0; v < VoiceParameters.size() && v < s.VoiceParameters.size(); ++v)
        for (size_t i = 0; i < kVoiceParameters; ++i) {
            PlayerReceiveParameter& to = *VoiceParameters[v]->Parameters[i];
            const PlayerReceiveParameter& from = *s.VoiceParameters[v]->Parameters[i];
            CopyParameter(to, VoiceParameters[v]->Tables[i], from, s.VoiceParameters[v]->Tables[i].get());
            if (from.on.load() != 0) SetRemoteOn(to, true);
        }
}

// On null, lo and hi are left untouched, so callers must test the result before using the range.
TrackWord* DatOnePlayerTrack::PresetField(int w, int32_t& lo, int32_t& hi) {
    const TrackWordRow* row = PresetWordRow(w);
    if (row == nullptr) return nullptr;  // 0, 10, 11 (the following) and 33
    lo = row->minimum;
    hi = row->maximum;
    return &row->word(*this);
}

void DatOnePlayerTrack::ClampModePreset(int32_t n) {
    if (n < 0 || n >= kModePresets) return;
    auto& preset = ModePresets[static_cast<size_t>(n)];
    for (int w = 1; w < kModePresetWords; ++w) {
        int32_t lo = 0, hi = 0;
        if (PresetField(w, lo, hi) != nullptr)
            preset[static_cast<size_t>(w)] = IClamp(lo, hi, preset[static_cast<size_t>(w)]);
    }
    // Only whether a track is followed, and its place.
    preset[10] = preset[10] != 0 ? 1 : 0;
    preset[11] = IClamp(-1, kMaxPlayerTracks - 1, preset[11]);
}

// Takes a snapshot of the fields and of each parameter's value and remote state. An n out of range
// is ignored, and words without a field keep what they held.
void DatOnePlayerTrack::StoreMode(int32_t n) {
    if (n < 0 || n >= kModePresets) return;
    auto& preset = ModePresets[static_cast<size_t>(n)];
    for (int w = 1; w < kModePresetWords; ++w) {
        int32_t lo = 0, hi = 0;
        if (const TrackWord* field = PresetField(w, lo, hi)) preset[static_cast<size_t>(w)] = field->Load();
    }
    // Only whether a track is followed, never where it lives.
    const DatOnePlayerTrack* followed = Followed.load();
    preset[10] = followed != nullptr ? 1 : 0;
    preset[11] = followed != nullptr ? followed->Index.Load() : -1;
    // The id is stored beside the place so that RestoreFollowing can notice when another track has
    // moved into that place.
    ModeFollowedIds[static_cast<size_t>(n)] = followed != nullptr ? followed->Id() : 0;
    auto& values = ModeRemoteValues[static_cast<size_t>(n)];
    for (size_t i = 0; i < Parameters.size(); ++i) {
        // The Mode parameters select the presets, so they are not part of one. RecallValues skips
        // the same entries, and their slots stay unused.
        if (IsModeParameter(static_cast<int>(i))) continue;
        const PlayerReceiveParameter& p = *Parameters[i];
        values[i].value = p.Word.load()->Load();
        values[i].remote = p.on.load() != 0 ? 1 : 0;
    }
}

// Walks from the leader up its chain. If A follows B and B follows C, then C asking for A passes A
// and B, reaches C and yields true. A null leader yields false.
bool DatOnePlayerTrack::WouldFollowInCycle(const DatOnePlayerTrack* leader) const {
    // The step limit ends the walk when the chain runs into a ring that does not contain this
    // track; without it the loop would not return.
    for (int steps = 0; leader != nullptr && steps <= kMaxPlayerTracks; ++steps) {
        if (leader == this) return true;
        leader = leader->Followed.load();
    }
    return leader != nullptr;  // a longer chain than tracks exist is a cycle too
}

void DatOnePlayerTrack::RestoreFollowing(int32_t n) {
    auto& preset = ModePresets[static_cast<size_t>(n)];
    if (preset[10] == 0) {
        Followed.store(nullptr);
        preset[11] = -1;
        return;
    }
    const std::span<DatOnePlayerTrack* const> tracks = Player.TickList();
    const int32_t index = preset[11];
    // An index outside the list, or a track that moved, leaves the following as it is.
    if (index < 0 || static_cast<size_t>(index) >= tracks.size()) return;
    DatOnePlayerTrack* leader = tracks[static_cast<size_t>(index)];
    const StableId wanted = ModeFollowedIds[static_cast<size_t>(n)];
    // An id of 0 means the preset carries none, as when only its saved words were read, and then
    // the place alone decides. Otherwise both place and id must agree.
    if (leader == nullptr || (wanted != 0 && leader->Id() != wanted)) return;
    FollowIfListed(leader);
}

void DatOnePlayerTrack::FollowIfListed(DatOnePlayerTrack* leader) {
    if (leader == nullptr || leader == this || WouldFollowInCycle(leader)) return;
    // A leader already gone from the list is never published; one the editor deletes from
    // now on is let go below, or by the editor, which unlinks followers only after
    // publishing the list without it and waits out this call before freeing it.
    const std::span<DatOnePlayerTrack* const> before = Player.TickList();
    if (std::find(before.begin(), before.end(), leader) == before.end()) return;
    Followed.store(leader);
    const std::span<DatOnePlayerTrack* const> after = Player.TickList();
    if (std::find(after.begin(), after.end(), leader) == after.end()) {
        DatOnePlayerTrack* expected = leader;
        // The link is cleared only if it still names this leader, so a link changed by another
        // thread in the meantime is not wiped out. The exchange overwrites its first argument on
        // failure, hence the local copy.
        Followed.compare_exchange_strong(expected, nullptr);
    }
}

// The request keeps the id, not the pointer, because the leader may be deleted before the request
// is adopted. A second request before then simply replaces the first.
void DatOnePlayerTrack::AskFollow(const DatOnePlayerTrack* leader) {
    PendingFollow = leader != nullptr ? leader->Id() : kAskedIndependent;
}

void DatOnePlayerTrack::AskChords(bool on) {
    PendingChords = on ? 1 : 0;
}

DatOnePlayerTrack* DatOnePlayerTrack::ChosenLeader() const {
    const StableId asked = PendingFollow.Load();
    if (asked == kAskedIndependent) return nullptr;
    // The count is clamped so that the loop stays within the player's track array.
    const int32_t count = std::clamp(Player.TrackCount.Load(), 0, kMaxPlayerTracks);
    for (int32_t t = 0; asked != 0 && t < count; ++t) {
        DatOnePlayerTrack* leader = Player.Tracks[static_cast<size_t>(t)];
        // As the tick will take it: a leader gone or closing a ring leaves the link in effect.
        if (leader != nullptr && leader->Id() == asked)
            return leader != this && !WouldFollowInCycle(leader) ? leader : Followed.load();
    }
    return Followed.load(std::memory_order_acquire);
}

bool DatOnePlayerTrack::ChordsChosen() const {
    const int32_t asked = PendingChords.Load();
    return asked >= 0 ? asked != 0 : ChordsOn.Load() != 0;
}

void DatOnePlayerTrack::AdoptPanelRequests() {
    // Reading and clearing happen in one exchange, so a request made just after it stays pending
    // for the next tick and is not lost.
    if (const int32_t chords = PendingChords.Exchange(-1); chords >= 0) ChordsOn = chords;
    const StableId asked = PendingFollow.Exchange(0);
    if (asked == 0) return;
    if (asked == kAskedIndependent) {
        Followed.store(nullptr);
        // A follower's next event time may lie far from the present; starting from the current
        // tick lets the independent track continue at once.
        NextEventTick = Player.Engine().Now();
        return;
    }
    // If no listed track has the id, the request lapses and the present link stays.
    for (DatOnePlayerTrack* leader : Player.TickList())
        if (leader != nullptr && leader->Id() == asked) FollowIfListed(leader);
}

// Expects n to be in range; RecallMode checks it. Only the listed words are written, so fields
// outside the list and the parameters keep their present values. ApplyModeFully is the variant
// that writes every field.
void DatOnePlayerTrack::RecallValues(int32_t n) {
    const auto& preset = ModePresets[static_cast<size_t>(n)];
    int32_t lo = 0, hi = 0;
    for (const int w : {1,  2,  13, 14, 15, 22, 23, 24, 25, 27, 29, 30, 8, 9,
                        48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60})
        if (TrackWord* field = PresetField(w, lo, hi))
            *field = IClamp(lo, hi, preset[static_cast<size_t>(w)]);
    RestoreFollowing(n);
    const auto& values = ModeRemoteValues[static_cast<size_t>(n)];
    for (size_t i = 0; i < Parameters.size(); ++i) {
        if (IsModeParameter(static_cast<int>(i))) continue;
        PlayerReceiveParameter& p = *Parameters[i];
        // A placeholder is bound to "Max Rest Betw. Phr", which its own entry restores.
        if (IsPlaceholderParameter(p.name)) continue;
        const bool wantRemote = values[i].remote != 0;
        const bool isRemote = p.on.load() != 0;
        // The stored value is written back only for a parameter that ends up without real-time
        // control; one that a controller drives keeps its present value. The clamp uses the
        // parameter's current range, which may have been narrowed since the preset was stored.
        if (!wantRemote) p.Word.load()->Store(IClamp(p.minimum.load(), p.maximum.load(), values[i].value));
        // A registration is touched only when its state differs, so recalling the same preset
        // twice changes no registrations the second time.
        if (wantRemote == isRemote) continue;
        SetRemoteOn(p, wantRemote);
    }
    ApplyPriorityWeights();  // the priorities may have come back
}

// Does not touch CurrentMode; AdoptPendingMode sets it after the recall.
void DatOnePlayerTrack::RecallMode(int32_t n) {
    if (n < 0 || n >= kModePresets) return;
    RecallValues(n);
}

void DatOnePlayerTrack::AskMode(int32_t n) {
    // An n out of range is dropped, leaving an earlier request pending. Of several valid ones
    // before the next tick, the last wins.
    if (n >= 0 && n < kModePresets) PendingMode = n;
}

int32_t DatOnePlayerTrack::ChosenMode() const {
    const int32_t asked = PendingMode.Load();
    return asked >= 0 ? asked : CurrentMode.Load();
}

bool DatOnePlayerTrack::AdoptPendingMode() {
    const int32_t n = PendingMode.Exchange(-1);
    if (n < 0 || n >= kModePresets) return false;
    RecallMode(n);
    CurrentMode = n;
    // The refresh after remote changes shows the panels whose parameters changed.
    const auto mode = static_cast<size_t>(kFirstModeParameter + n);
    if (mode < Parameters.size() && Parameters[mode] != nullptr) Parameters[mode]->Changed = 1;
    return true;
}

// Writes every preset word that has a field but leaves the parameters' values and remote states
// alone. RestoreModesFromMirror relies on this to turn bare preset words into a complete track
// state.
void DatOnePlayerTrack::ApplyModeFully(int32_t n) {
    if (n < 0 || n >= kModePresets) return;
    const auto& preset = ModePresets[static_cast<size_t>(n)];
    for (int w = 1; w < kModePresetWords; ++w) {
        int32_t lo = 0, hi = 0;
        if (TrackWord* field = PresetField(w, lo, hi))
            *field = IClamp(lo, hi, preset[static_cast<size_t>(w)]);
    }
    RestoreFollowing(n);
}

void DatOnePlayerTrack::RestoreModesFromMirror(DatOnePlayerTrack& track, int32_t /*unused*/, int32_t n) {
    if (n < 0 || n >= kModePresets) return;
    // A throwaway track on the same player takes the preset, so the real track's settings are not
    // disturbed. Storing it again reads each parameter's value from the words just applied, and
    // only the remote values of preset n are copied back.
    DatOnePlayerTrack temporary(track.Player, nullptr);
    temporary.ModePresets = track.ModePresets;
    temporary.ModeFollowedIds = track.ModeFollowedIds;
    temporary.ApplyModeFully(n);
    temporary.StoreMode(n);
    track.ModeRemoteValues[static_cast<size_t>(n)] = temporary.ModeRemoteValues[static_cast<size_t>(n)];
}

void DatOnePlayerTrack::PlaySpeedChanged(int32_t speed) {
    // The deadline lies 200 engine ticks ahead, which is one second. The size of the speed counts
    // in either direction: 19 and -19 set it, 20 and -20 do not.
    if (IAbs(speed) < 20) StopDeadline = Player.Engine().Now() + 200;
}

void DatOnePlayerTrack::SetChordPriority(int32_t k, int32_t value) {
    if (k < 0 || k >= 5) return;
    value = IClamp(0, 127, value);
    ChordPriorities[static_cast<size_t>(k)] = value;
    const int32_t held = HeldPriority;
    // Lowering one priority below 64 must not drain the held one as well. With priority 0 held at
    // 10 and priority 2 set to 20, priorities 1, 3 and 4 rise to at least 64 and priority 0 rises
    // to 44, so held and new add up to at least 64. Changing the held priority itself triggers no
    // balancing.
    if (value < 64 && held >= 0 && held < 5 && held != k) {
        // At most the held and the new priority stay below 64.
        for (int32_t i = 0; i < 5; ++i)
            if (i != held && i != k)
                ChordPriorities[static_cast<size_t>(i)] =
                    std::max<int32_t>(ChordPriorities[static_cast<size_t>(i)], 64);
        auto& h = ChordPriorities[static_cast<size_t>(held)];
        h = std::max<int32_t>(h, 64 - value);
    }
    ApplyPriorityWeights();
}

void DatOnePlayerTrack::ApplyPriorityWeights() {
    // The weights are derived and not stored with the priorities, so this has to follow any direct
    // write to ChordPriorities.
    for (size_t i = 0; i < 5; ++i) Rules->Weights[i] = PriorityWeight(ChordPriorities[i]);
}

namespace {
size_t MeterIndex(int voice, TrackMeterKind kind) {
    // Voice -1 fills places 0 to 2, voice 0 places 3 to 5. The audio meter of voice 2 is 3 * 3 + 2
    // = 11. The clamp sends a voice number out of range to the nearest valid row, which keeps the
    // index inside the array.
    return static_cast<size_t>(3 * (std::clamp(voice, -1, kMaxChordVoices - 1) + 1)) + kind;
}
}  // namespace

MeterRequest& DatOnePlayerTrack::PanelMeter(int voice, TrackMeterKind kind) {
    return meters_[MeterIndex(voice, kind)];
}

uint32_t DatOnePlayerTrack::MeterSlot(int voice, TrackMeterKind kind) const {
    // Each track owns a block of slots chosen by its MeterKey, not by its Index, so its slots stay
    // the same when the tracks are reordered. The place within the block matches the one
    // PanelMeter uses.
    return kMeterTrackFirst + MeterKey * kTrackMeterBlock + static_cast<uint32_t>(MeterIndex(voice, kind));
}

}  // namespace zelvo
