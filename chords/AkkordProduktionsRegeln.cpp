#include "AkkordProduktionsRegeln.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "CandidateSearch.h"
#include "GracePeriod.h"
#include "MidiModul.h"
#include "NumericHelpers.h"
#include "Random.h"
#include "ZelvoEngine.h"

namespace zelvo {

namespace {

// Products of window sizes stop here: far above any limit, far below overflow.
constexpr int64_t kProductCap = int64_t{1} << 50;

int64_t CappedProduct(int64_t a, int64_t b) {
    return a > kProductCap / b ? kProductCap : std::min(a * b, kProductCap);
}

}  // namespace

AkkordProduktionsRegeln::AkkordProduktionsRegeln(MidiModul* owner_, int32_t kind_, VoiceCountKeeper* keeper_)
    : owner(owner_),
      kind(kind_),
      keeper(keeper_),
      Pairs(4),
      Voices(4),
      SoundingChordTable(kind_ == kChordRulesMidiChords ? kSoundingSlots : 0) {
    PreviousChord.fill(kNoPreviousChord);
    CreateVoiceParameters();
    PrepareCandidateSearch();
}

void AkkordProduktionsRegeln::CreateVoiceParameters() {
    for (auto& pair : Pairs) pair = DatenProStimmenPaar{};
    for (size_t v = 0; v < Voices.size(); ++v) {
        DatenProStimme& voice = Voices[v];
        voice.MinHorizontal = -2;
        voice.MaxHorizontal = 2;
        voice.MaxRange = 79 - 7 * static_cast<int32_t>(v);
        voice.MinRange = 60 - 7 * static_cast<int32_t>(v);
    }
}

void AkkordProduktionsRegeln::PrepareCandidateSearch() {
    std::lock_guard guard(lock_);
    PrepareCandidateSearchLocked();
}

void AkkordProduktionsRegeln::PrepareCandidateSearchLocked() {
    // The voice count follows the voice records (SetVoiceCount changes both), whatever an
    // edit wrote into it.
    VoiceCount = static_cast<int32_t>(Voices.size());
    PairCount = VoiceCount - 1;
    MelodyVoice = IClamp(0, VoiceCount - 1, MelodyVoice);
    const int n = VoiceCount;
    // Windows are ordered and at least one wide, whatever a file or an editor left in them.
    int64_t p = 1;
    for (int i = 0; i + 1 < n; ++i) {
        CounterWindow& s = Search.pairs[static_cast<size_t>(i)];
        const DatenProStimmenPaar& pair = Pairs[static_cast<size_t>(i)];
        s.min = std::min<int32_t>(pair.MinVertical, pair.MaxVertical);
        s.max = std::max<int32_t>(pair.MinVertical, pair.MaxVertical);
        s.size = static_cast<int32_t>(std::min<int64_t>(int64_t{s.max} - s.min + 1, kLargestCandidateStep));
        p = CappedProduct(p, s.size);
    }
    int64_t h = 1;
    for (int v = 0; v < n; ++v) {
        CounterWindow& s = Search.voices[static_cast<size_t>(v)];
        const DatenProStimme& voice = Voices[static_cast<size_t>(v)];
        s.min = std::min<int32_t>(voice.MinHorizontal, voice.MaxHorizontal);
        s.max = std::max<int32_t>(voice.MinHorizontal, voice.MaxHorizontal);
        s.size = static_cast<int32_t>(std::min<int64_t>(int64_t{s.max} - s.min + 1, kLargestCandidateStep));
        if (v != MelodyVoice) h = CappedProduct(h, s.size);
    }
    Search.verticalCombinations = p;
    Search.horizontalCombinations = h;

    const int64_t limit = CandidateLimit;
    Search.verticalStep = 0;
    Search.horizontalStep = 0;
    Search.stepRatio = 0.0f;
    if (p + h <= limit + 1) return;
    float ratio = 0.0f;
    if (p < 5000) {
        ratio = static_cast<float>(h) / static_cast<float>(std::max<int64_t>(limit - p, 1));
    } else if (h >= 5000) {
        ratio = static_cast<float>(p + h) / static_cast<float>(limit + 1);
    } else {
        ratio = static_cast<float>(p) / static_cast<float>(std::max<int64_t>(limit - h, 1));
    }
    const float raw = (ratio - 1.0f) * 2.0f + 1.0f + 0.5f;
    const int32_t step =
        static_cast<int32_t>(std::clamp(raw, 0.0f, static_cast<float>(kLargestCandidateStep)));
    Search.stepRatio = ratio;
    if (p < 5000) {
        Search.horizontalStep = step;
    } else if (h >= 5000) {
        Search.verticalStep = step;
        Search.horizontalStep = step;
    } else {
        Search.verticalStep = step;
    }
}

void AkkordProduktionsRegeln::SetVoiceCount(int32_t count, const std::function<void()>& rebind,
                                            VoiceCarryRule rule) {
    count = IClamp(1, kMaxChordVoices, count);
    const auto size = static_cast<size_t>(count);
    std::vector<DatenProStimme> voices(size);
    std::vector<DatenProStimmenPaar> pairs(size);
    {
        // A harmonization on another thread copies the records under the lock, so it sees
        // the old arrays or the new ones, never a half-made one.
        std::lock_guard guard(lock_);
        const int32_t old = VoiceCount;
        const int32_t d = count - old;
        const bool editor = rule == kCarryPlayerEditor;
        voices.swap(Voices);
        pairs.swap(Pairs);
        CreateVoiceParameters();
        // `voices` and `pairs` hold the old records now.
        auto oldVoice = [&](int32_t v) { return voices[static_cast<size_t>(v)]; };
        auto oldPair = [&](int32_t p) { return pairs[static_cast<size_t>(p)]; };
        auto withoutOutputs = [](DatenProStimme v) {
            v.IndividualMidiOutput = v.IndividualMidiConnector = 0;
            v.IndividualControllerOutput = v.IndividualControllerConnector = 0;
            v.IndividualAudioOutput = v.IndividualAudioConnector = 0;
            return v;
        };
        // The old voice each new one carries on; pairs follow the same shift.
        std::array<int32_t, kMaxChordVoices> from{};
        if (d < 0) {
            for (int32_t v = 1; v < count; ++v) from[static_cast<size_t>(v)] = v - d;
            for (int32_t p = 0; p < count; ++p) Pairs[static_cast<size_t>(p)] = oldPair(p - d);
        } else if (d > 0) {
            const int32_t source =
                editor ? (MelodyVoice == 1 || old < 2 ? 0 : 1) : (MelodyVoice == 0 && old >= 2 ? 1 : 0);
            for (int32_t v = 1; v <= d; ++v) from[static_cast<size_t>(v)] = source;
            for (int32_t v = 1; v < old; ++v) from[static_cast<size_t>(d + v)] = v;
            for (int32_t p = 0; p < d; ++p) Pairs[static_cast<size_t>(p)] = oldPair(0);
            for (int32_t p = 0; p < old; ++p) Pairs[static_cast<size_t>(d + p)] = oldPair(p);
        }
        if (d == 0) {
            Voices.swap(voices);
            Pairs.swap(pairs);
        } else {
            // Added voices, and voices moved down by them, lose their individual outputs in
            // the player editor, except the first copy of old voice 1, which takes them over.
            const std::array<int32_t, kMaxChordVoices> previous = PreviousChord;
            for (int32_t v = 0; v < count; ++v) {
                const int32_t o = from[static_cast<size_t>(v)];
                const bool keepsOutputs = v == 0 || d < 0 || (v == 1 && o == 1);
                Voices[static_cast<size_t>(v)] =
                    editor && !keepsOutputs ? withoutOutputs(oldVoice(o)) : oldVoice(o);
                // The next chord leads each voice on from the last pitch of the voice it carries on.
                PreviousChord[static_cast<size_t>(v)] = previous[static_cast<size_t>(o)];
            }
        }
        if (editor && d != 0) CreateVoiceParameters();
        PrepareCandidateSearchLocked();
    }
    if (rebind) rebind();
    // The old records are freed outside the lock, once no controller can still be writing
    // a word of them (a Player track's voice parameters point into them).
    GracePeriod::Instance().Retire(
        [old = std::make_shared<std::pair<std::vector<DatenProStimme>, std::vector<DatenProStimmenPaar>>>(
             std::move(voices), std::move(pairs))] {});
}

int32_t AkkordProduktionsRegeln::DissonanceOf(const int32_t* pitches, int n, int32_t* beforeRaise,
                                              int* classCount) {
    if (beforeRaise != nullptr) *beforeRaise = 0;
    if (classCount != nullptr) *classCount = 0;
    if (n <= 0) return 0;
    std::array<int32_t, 12> counts{};
    uint32_t present = 0;
    int64_t sum = 0;
    for (int v = 0; v < n; ++v) {
        const int32_t pc = PitchClass(pitches[v]);
        ++counts[static_cast<size_t>(pc)];
        present |= 1u << pc;
        sum += pitches[v];
    }
    if (classCount != nullptr) *classCount = kPitchClassTables.classCount[present];
    return DissonanceScale(n).Value(ClassWeightSum(counts, present), sum, beforeRaise);
}

CandidateRow AkkordProduktionsRegeln::ChooseLocked(const MidiChannelMessage& event) {
    const int32_t melody = IClamp(0, 127, event.data1);
    const int32_t now = owner != nullptr ? owner->Engine().Now() : 0;
    if (now - LastNoteTick > RestLimitMs / 5) PreviousChord[0] = kNoPreviousChord;
    LastNoteTick = now;
    const bool hasPrevious = PreviousChord[0] != kNoPreviousChord;
    const int n = VoiceCount;

    if (!hasPrevious) ContraryMotionCarry = 0;
    if (n < 2) {
        // One voice has no pair to search: the melody alone.
        CandidateRow row;
        row[MelodyVoice] = melody;
        LastRow = 0;
        return row;
    }

    CandidateSearchInput in;
    in.voices = n;
    in.melodyVoice = MelodyVoice;
    in.melody = melody;
    in.limit = std::min(CandidateLimit, kCandidateRows - 1);
    in.hasPrevious = hasPrevious;
    in.previous = PreviousChord;
    in.contraryCarry = ContraryMotionCarry;
    for (int v = 0; v < n; ++v) {
        const DatenProStimme& voice = Voices[static_cast<size_t>(v)];
        const int32_t a = voice.MinRange;
        const int32_t b = voice.MaxRange;
        in.rangeLow[static_cast<size_t>(v)] = std::min(a, b);
        in.rangeHigh[static_cast<size_t>(v)] = std::max(a, b);
    }
    in.minDissonance = MinDissonance;
    in.maxDissonance = MaxDissonance;
    in.repetitionsAllowed = RepetitionsAllowed != 0;
    in.richChords = RichChords != 0;
    in.parallelsAllowed = ParallelsAllowed != 0;
    in.contraryMotion = ContraryMotion != 0;
    for (size_t i = 0; i < in.weights.size(); ++i) in.weights[i] = Weights[i];
    in.search = &Search;

    // The draws are taken as one run and handed back at once; when another thread drew
    // meanwhile, they were not the ones due, and the search runs again drawing one by one.
    RandomRun run;
    CandidateChoice choice = SearchCandidates(in, run);
    if (!run.Commit()) {
        SharedDraws shared;
        choice = SearchCandidates(in, shared);
    }
    Search.lastSystematicRow = choice.lastSystematicRow;
    LastRow = choice.lastRow;
    return choice.row;
}

CandidateRow AkkordProduktionsRegeln::Harmonize(const MidiChannelMessage* event) {
    CandidateRow result;
    std::array<int32_t, kMaxChordVoices> toSend{};
    int sendCount = 0;
    const bool sends = kind == kChordRulesMidiChords && event->status != kAudioNoteStatus;
    {
        std::lock_guard guard(lock_);
        const CandidateRow row = ChooseLocked(*event);
        const int n = VoiceCount;
        for (int v = 0; v < n; ++v) {
            PreviousChord[static_cast<size_t>(v)] = row[v];
            result[v] = v == MelodyVoice ? kRowMelodyMark : row[v];
            if (sends && Voices[static_cast<size_t>(v)].Mute == 0)
                toSend[static_cast<size_t>(sendCount++)] = row[v];
        }
        result[n] = kRowEndMark;
        for (int c = kColDissonance; c <= kColReject; ++c) result[c] = row[c];
        ContraryMotionCarry = row[kColContraryMotion];
        // A chord that carries its length (an audio request's, a Player's note) ends by
        // itself and never gets a release: recording it would only fill the table.
        if (event->noteId != -1 && event->status != kAudioNoteStatus && event->length < 0) {
            for (SoundingChord& slot : SoundingChordTable) {
                if (slot.key != -1) continue;
                for (int v = 0; v < n; ++v) slot.pitches[static_cast<size_t>(v)] = row[v];
                slot.pitches[static_cast<size_t>(n)] = -1;
                slot.key = event->noteId;
                break;
            }
        }
    }
    if (sends && owner != nullptr) {
        for (int i = 0; i < sendCount; ++i) {
            MidiChannelMessage copy = *event;
            copy.data1 = toSend[static_cast<size_t>(i)];
            owner->SendToOutput(&copy);
        }
    }
    return result;
}

void AkkordProduktionsRegeln::ReleaseChord(const MidiChannelMessage* event) {
    std::array<int32_t, kSoundingPitches> pitches{};
    int count = 0;
    bool found = false;
    if (event->noteId != -1) {
        std::lock_guard guard(lock_);
        for (SoundingChord& slot : SoundingChordTable) {
            if (slot.key != event->noteId) continue;
            while (count < kSoundingPitches && slot.pitches[static_cast<size_t>(count)] != -1) {
                pitches[static_cast<size_t>(count)] = slot.pitches[static_cast<size_t>(count)];
                ++count;
            }
            slot.key = -1;
            LastNoteTick = owner != nullptr ? owner->Engine().Now() : 0;
            found = true;
            break;
        }
    }
    if (owner == nullptr) return;
    MidiChannelMessage copy = *event;
    if (!found) {
        owner->SendToOutput(&copy);
        return;
    }
    for (int i = 0; i < count; ++i) {
        copy = *event;
        copy.data1 = pitches[static_cast<size_t>(i)];
        owner->SendToOutput(&copy);
    }
}

}  // namespace zelvo
