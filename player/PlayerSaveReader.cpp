// Reading a track's save records: the tolerant copy, then the covered fields, clamped.
#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

#include "ByteIO.h"
#include "DatOnePlayerTrack.h"
#include "DatPlayer.h"
#include "NumericHelpers.h"
#include "PlayerReceiveParameter.h"
#include "PlayerSaveRecords.h"
#include "Table.h"
#include "TrackParameters.h"

namespace zelvo {

namespace {

// A previous-chord pitch far outside any chord, yet safe to add an interval to.
constexpr int32_t kPitchBound = 32767;
constexpr size_t kChordTailBytes = 108;  // seven reserved entries and 20 voice-record handles
constexpr size_t kRecordTailBytes = 20;  // five reserved entries
constexpr size_t kVoiceTailBytes = 28;   // seven reserved entries
constexpr size_t kTableNameOffset = S_EinePlayerSpurRemParsUndTables::kTable + kTableBodyBytes;
constexpr int kRemoteWordsPerMode = kModeRemoteSlots * 2;

size_t Word(int w) {
    return static_cast<size_t>(w) * 4;
}

// A stored size below one word still moves the reader on by that word.
size_t StoredStep(int32_t stored) {
    return static_cast<size_t>(std::max<int32_t>(stored, 4));
}

// A sub-record whose next one starts where its copy ends (at least one word on).
SavedSubRecord CopyRecord(SaveImageCursor& in, size_t expected) {
    const size_t start = in.Position();
    SavedSubRecord r = in.Copy(expected);
    in.MoveTo(start + 4);
    return r;
}

// A sub-record whose next one starts at its start + its stored size.
SavedSubRecord CopyStoredRecord(SaveImageCursor& in, size_t expected) {
    const size_t start = in.Position();
    SavedSubRecord r = in.Copy(expected);
    in.MoveTo(start + StoredStep(r.storedSize));
    return r;
}

// A text field the copy covers: whole, or up to a zero within the bytes copied.
std::optional<std::string> CoveredText(const SavedSubRecord& r, size_t offset) {
    if (!r.Has(offset, 1)) return std::nullopt;
    const size_t covered = std::min(kSaveTextBytes, r.bytes.size() - offset);
    if (covered < kSaveTextBytes && std::memchr(r.bytes.data() + offset, 0, covered) == nullptr)
        return std::nullopt;
    return r.Text(offset);
}

// The word at `offset`, clamped into lo..hi, when the copy covers it.
template <class Field>
void SetClamped(Field& field, const SavedSubRecord& r, size_t offset, int32_t lo, int32_t hi) {
    if (r.Has(offset)) field = IClamp(lo, hi, r.I32(offset));
}

template <class Field>
void SetFlag(Field& field, const SavedSubRecord& r, size_t offset) {
    SetClamped(field, r, offset, 0, 1);
}

template <class Field>
void SetInRangeOf(Field& field, const SavedSubRecord& r, size_t offset, const PlayerParameterInfo& info) {
    SetClamped(field, r, offset, info.minimum, info.maximum);
}

// A row's word from its place in the sub-record.
void SetRow(DatOnePlayerTrack& t, const TrackWordRow& row, const SavedSubRecord& r) {
    SetInRangeOf(row.word(t), r, row.imageOffset, row);
}

const PlayerParameterInfo& VoiceInfo(int parameter) {
    return VoiceParameterCatalogue()[static_cast<size_t>(parameter)];
}

// Entry i of a parameter array, as far as the copy reaches.
SavedSubRecord ParameterEntry(std::span<const uint8_t> array, size_t i) {
    const size_t at = i * S_EinePlayerSpurRemParsUndTables::kSize;
    if (at >= array.size()) return {};
    SavedSubRecord e{array.subspan(at, std::min(S_EinePlayerSpurRemParsUndTables::kSize, array.size() - at))};
    e.storedSize = e.I32(0);
    return e;
}

// Channel, controller, real-time switch, extra text and table of one parameter. A
// parameter moved to another channel is registered again, in its new channel's list.
void CopyParameterFromSave(const SavedSubRecord& e, PlayerReceiveParameter& p, DatPlayer& player) {
    using E = S_EinePlayerSpurRemParsUndTables;
    const bool wasOn = p.on.load() != 0;
    const bool on = e.Has(E::kOn) ? IClamp(0, 1, e.I32(E::kOn)) != 0 : wasOn;
    const int32_t channel = e.Has(E::kChannel) ? IClamp(0, 16, e.I32(E::kChannel)) : p.channel.load();
    const bool moves = channel != p.channel.load();
    if (wasOn && (!on || moves)) player.SetRemoteRegistration(&p, false);
    p.channel.store(channel);
    if (e.Has(E::kController)) p.controller.store(IClamp(0, 127, e.I32(E::kController)));
    if (on && (!wasOn || moves)) player.SetRemoteRegistration(&p, true);
    if (auto text = CoveredText(e, E::kExtraText)) p.ExtraText = *text;
    Table* table = p.table.load();
    if (table == nullptr || !e.Has(E::kTable, 1)) return;
    ByteReader body(e.bytes.subspan(E::kTable, std::min(kTableBodyBytes, e.bytes.size() - E::kTable)));
    ReadTableBody(body, *table);
    if (auto name = CoveredText(e, kTableNameOffset)) table->name = *name;
}

// An output that is on takes the Player's next number; one that finds none left is off.
template <class Field>
void NumberOutputOn(DatPlayer& player, Field& on, Field& number) {
    if (on == 0 || player.OutputNumberCounter >= kMaxPlayerOutputs) {
        on = 0;
        number = 0;
        return;
    }
    number = ++player.OutputNumberCounter;
}

// The three presets, each at the first one's stored size; the following words name tracks
// of this Player (room image) or of none (track file).
void CopyModePresetsFromSave(SaveImageCursor& in, DatOnePlayerTrack& track, TrackRecordSource source) {
    const size_t start = in.Position();
    const int32_t stored = in.PeekI32();
    const size_t stride = StoredStep(stored);
    const size_t each = std::min(stride, S_SavePlayerSpurGesamtRahmen::kModePresetBytes);
    DatPlayer& player = track.Player;
    for (size_t n = 0; n < kModePresets; ++n) {
        in.MoveTo(start + n * stride);
        const SavedSubRecord r{in.Take(each), stored};
        auto& preset = track.ModePresets[n];
        // Word 0 is the record's size: the track keeps its own.
        for (int w = 1; w < kModePresetWords; ++w)
            if (r.Has(Word(w))) preset[static_cast<size_t>(w)] = r.I32(Word(w));
        track.ClampModePreset(static_cast<int32_t>(n));
        if (!r.Has(Word(10)) && !r.Has(Word(11))) continue;
        const int32_t index = preset[11];
        DatOnePlayerTrack* leader = nullptr;
        if (source == TrackRecordSource::TrackFile) {
            preset[10] = 0;
            preset[11] = -1;
        } else if (preset[10] != 0 && index >= 0 && index < player.TrackCount.Load()) {
            leader = player.Tracks[static_cast<size_t>(index)];
        }
        track.ModeFollowedIds[n] = leader != nullptr && leader != &track ? leader->Id() : 0;
    }
    in.MoveTo(start + kModePresets * stride);
}

// The remote words: 1200 words, or, when the block holds none (its size word says at most
// itself), rebuilt from the presets. An image that ends before it changes nothing.
void CopyRemoteWordsFromSave(SaveImageCursor& in, DatOnePlayerTrack& track) {
    const bool there = in.Left() >= 4;
    const SavedSubRecord r = CopyRecord(in, S_SavePlayerSpurGesamtRahmen::kRemoteWordsBytes);
    if (there && r.storedSize <= 4) {
        for (int32_t n = 0; n < kModePresets; ++n) DatOnePlayerTrack::RestoreModesFromMirror(track, 0, n);
        return;
    }
    for (size_t n = 0; n < kModePresets; ++n)
        for (size_t i = 0; i < track.Parameters.size() && i < kModeRemoteSlots; ++i) {
            const size_t at = 4 + Word(static_cast<int>(n * kRemoteWordsPerMode + i * 2));
            // A placeholder mirrors the word it is bound to, "Max Rest Betw. Phr".
            const bool placeholder = IsPlaceholderParameter(track.Parameters[i]->name);
            const TrackWordRow& info = TrackParameterTable()[placeholder ? size_t{kParamMaxRest} : i];
            ModeRemoteValue& slot = track.ModeRemoteValues[n][i];
            SetInRangeOf(slot.value, r, at, info);
            SetFlag(slot.remote, r, at + 4);
        }
}

}  // namespace

void CopyTrackSettingsFromSave(const SavedSubRecord& r, DatOnePlayerTrack& t, TrackRecordSource source) {
    using S = TrackSettingsSave;
    if (auto name = CoveredText(r, S::kName)) t.Name = *name;
    // Number (204) and Index (208) stay those of the track's place.
    for (const TrackWordRow& row : TrackParameterTable())
        if (row.record == TrackImageRecord::Settings) SetRow(t, row, r);
    for (const TrackWordRow& row : TrackSettingTable())
        if (row.record == TrackImageRecord::Settings) SetRow(t, row, r);
    if (source == TrackRecordSource::TrackFile) {
        // Its number counts the saving Player's tracks.
        t.Followed.store(nullptr);
    } else if (r.Has(S::kFollowed)) {
        const int32_t number = r.I32(S::kFollowed);
        DatOnePlayerTrack* leader = nullptr;
        if (number >= 1 && number <= t.Player.TrackCount.Load())
            leader = t.Player.Tracks[static_cast<size_t>(number - 1)];
        if (leader == &t || (leader != nullptr && t.WouldFollowInCycle(leader))) leader = nullptr;
        t.Followed.store(leader);
    }
    if (r.Has(TrackParameterTable()[kFirstPriorityParameter].imageOffset)) t.ApplyPriorityWeights();
}

void CopyTrackParametersFromSave(std::span<const uint8_t> array, DatOnePlayerTrack& track) {
    track.UseParameterTables();  // the record's tables are read into them
    for (size_t i = 0; i < track.Parameters.size(); ++i) {
        const SavedSubRecord e = ParameterEntry(array, i);
        if (e.bytes.empty()) break;
        PlayerReceiveParameter& p = *track.Parameters[i];
        CopyParameterFromSave(e, p, track.Player);
        p.TrackNumber = track.Number.Load();
    }
}

void CopyChordSettingsFromSave(const SavedSubRecord& r, DatOnePlayerTrack& track) {
    // Any count is safe here; the image rules refuse those outside 1..20.
    if (r.Has(ChordSettingsSave::kVoices))
        track.SetVoiceCount(IClamp(1, kMaxChordVoices, r.I32(ChordSettingsSave::kVoices)));
    // The pair count (8) follows the voice count.
    track.Rules->Edit([&](AkkordProduktionsRegeln& rules) {
        SetClamped(rules.MelodyVoice, r, 12, 0, static_cast<int32_t>(rules.Voices.size()) - 1);
        // The chord parameters' words (16..24, 32, 36, 44) are the rule set's own.
        for (const TrackWordRow& row : TrackParameterTable())
            if (row.record == TrackImageRecord::ChordSettings) SetRow(track, row, r);
        SetClamped(rules.RestLimitMs, r, 28, 0, kAnyInt);
        SetFlag(rules.MinMaxLock, r, 40);
        for (size_t k = 0; k < rules.PreviousChord.size(); ++k)
            SetClamped(rules.PreviousChord[k], r,
                       ChordSettingsSave::kPreviousChord + Word(static_cast<int>(k)), kNoPreviousChord,
                       kPitchBound);
    });
}

void CopyVoiceDataFromSave(const SavedSubRecord& r, DatOnePlayerTrack& track, int v) {
    track.Rules->Edit([&](AkkordProduktionsRegeln& rules) {
        if (v < 0 || static_cast<size_t>(v) >= rules.Voices.size()) return;
        DatenProStimme& d = rules.Voices[static_cast<size_t>(v)];
        SetInRangeOf(d.MinHorizontal, r, Word(1), VoiceInfo(1));
        SetInRangeOf(d.MaxHorizontal, r, Word(2), VoiceInfo(0));
        SetInRangeOf(d.MaxRange, r, Word(3), VoiceInfo(2));
        SetInRangeOf(d.MinRange, r, Word(4), VoiceInfo(3));
        SetInRangeOf(d.Transpose, r, Word(5), VoiceInfo(4));
        SetInRangeOf(d.VolumePercent, r, Word(6), VoiceInfo(5));
        SetInRangeOf(d.PitchCleanPercent, r, Word(7), VoiceInfo(7));
        SetFlag(d.MidiOn, r, Word(8));
        SetClamped(d.MidiChannel, r, Word(9), 1, 16);
        SetFlag(d.ControllersOn, r, Word(10));
        SetClamped(d.ControllerNumber, r, Word(11), 0, 127);
        SetFlag(d.AudioOn, r, Word(12));
        SetInRangeOf(d.AudioPanning, r, Word(13), VoiceInfo(6));
        SetFlag(d.Solo, r, Word(14));
        SetInRangeOf(d.Mute, r, Word(15), VoiceInfo(8));
        SetFlag(d.IndividualMidiOutput, r, Word(44));
        SetClamped(d.IndividualMidiConnector, r, Word(45), 0, kMaxPlayerOutputs);
        SetFlag(d.IndividualControllerOutput, r, Word(46));
        SetClamped(d.IndividualControllerConnector, r, Word(47), 0, kMaxPlayerOutputs);
        SetFlag(d.IndividualAudioOutput, r, Word(48));
        SetClamped(d.IndividualAudioConnector, r, Word(49), 0, kMaxPlayerOutputs);
    });
}

void CopyVoiceParametersFromSave(std::span<const uint8_t> array, DatOnePlayerTrack& track, int v) {
    if (v < 0 || static_cast<size_t>(v) >= track.VoiceParameters.size()) return;
    track.UseParameterTables();
    auto& parameters = track.VoiceParameters[static_cast<size_t>(v)]->Parameters;
    for (size_t i = 0; i < parameters.size(); ++i) {
        const SavedSubRecord e = ParameterEntry(array, i);
        if (e.bytes.empty()) break;
        CopyParameterFromSave(e, *parameters[i], track.Player);
    }
}

void ReadTrackRecord(SaveImageCursor& in, DatOnePlayerTrack& track, TrackRecordSource source) {
    using R = S_SavePlayerSpurGesamtRahmen;
    using V = S_SaveChordSpuren;
    DatPlayer& player = track.Player;
    const bool fromFile = source == TrackRecordSource::TrackFile;

    CopyTrackSettingsFromSave(CopyStoredRecord(in, TrackSettingsSave::kSize), track, source);
    if (fromFile) {
        // Numbered on from the panel's outputs.
        player.SetOutputNumberCounter(player.IndividualOutputCount);
        for (IndivOutput* o : {&track.IndivMidi, &track.IndivPb, &track.IndivAudio})
            NumberOutputOn(player, o->on, o->number);
    }

    const int32_t arraySize = in.PeekI32();
    in.Skip(4);
    const size_t arrayStart = in.Position();
    const size_t arrayBytes = arraySize > 0 ? static_cast<size_t>(arraySize) : 0;
    CopyTrackParametersFromSave(in.Take(std::min(arrayBytes, R::kArrayBytes)), track);
    in.MoveTo(arrayStart + arrayBytes);

    CopyModePresetsFromSave(in, track, source);

    CopyChordSettingsFromSave(CopyRecord(in, ChordSettingsSave::kSize), track);
    in.Skip(kChordTailBytes);
    const SavedSubRecord strings = CopyRecord(in, R::kStringBlockBytes);
    const int32_t infoBytes = std::max<int32_t>(strings.I32(4), 0);
    CopyRemoteWordsFromSave(in, track);
    in.Skip(kRecordTailBytes);

    const int32_t pairs = static_cast<int32_t>(track.VoiceParameters.size()) - 1;
    for (int v = 0; v < static_cast<int>(track.VoiceParameters.size()); ++v) {
        in.Skip(4);  // the voice record's size
        const SavedSubRecord pair = CopyStoredRecord(in, V::kPairBytes);
        if (v < pairs)
            track.Rules->Edit([&](AkkordProduktionsRegeln& rules) {
                DatenProStimmenPaar& p = rules.Pairs[static_cast<size_t>(v)];
                SetInRangeOf(p.MinVertical, pair, 4, VoiceInfo(10));
                SetInRangeOf(p.MaxVertical, pair, 8, VoiceInfo(9));
            });
        CopyVoiceDataFromSave(CopyRecord(in, V::kVoiceRecordBytes), track, v);
        if (fromFile)
            track.Rules->Edit([&](AkkordProduktionsRegeln& rules) {
                DatenProStimme& d = rules.Voices[static_cast<size_t>(v)];
                NumberOutputOn(player, d.IndividualMidiOutput, d.IndividualMidiConnector);
                NumberOutputOn(player, d.IndividualControllerOutput, d.IndividualControllerConnector);
                NumberOutputOn(player, d.IndividualAudioOutput, d.IndividualAudioConnector);
            });
        in.Skip(4);  // the parameter array's size
        // 11 times the first entry's size, at most the array: that formula alone overflows.
        const int64_t entry = std::max<int64_t>(in.PeekI32(), 0);
        const auto n = static_cast<size_t>(std::min<int64_t>(entry * kVoiceParameters, V::kArrayBytes));
        CopyVoiceParametersFromSave(in.Take(std::max<size_t>(n, 4)), track, v);
        in.Skip(kVoiceTailBytes);
    }

    if (infoBytes > 0) {
        const std::span<const uint8_t> text = in.Take(static_cast<size_t>(infoBytes));
        if (!text.empty()) {
            const auto* p = reinterpret_cast<const char*>(text.data());
            track.InfoText.assign(p, strnlen(p, std::min(text.size(), kMaxSavedNoteBytes - 1)));
        }
    } else if (strings.Has(4)) {
        track.InfoText.clear();  // saved without one
    }
}

}  // namespace zelvo
