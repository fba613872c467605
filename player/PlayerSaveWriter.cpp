// Writing a track's save records: field by field, little-endian, handles as zeros. No live
// record is copied whole: its layout in memory is not the stored one (pointers are 8 bytes).
#include <algorithm>
#include <array>
#include <cstring>

#include "AkkordProduktionsRegeln.h"
#include "ByteIO.h"
#include "DatOnePlayerTrack.h"
#include "DatPlayer.h"
#include "PlayerReceiveParameter.h"
#include "PlayerSaveRecords.h"
#include "Table.h"
#include "TrackParameters.h"

namespace zelvo {

namespace {

constexpr int32_t kVoiceRecordWords = 50;
constexpr int32_t kPairRecordBytes = 12;
constexpr int32_t kDefaultVerticalInterval = 5;  // the pair words of the last voice, which joins no pair
// The rule set keeps no field for its reserved word; a new rule set holds -1 there.
constexpr int32_t kReservedRuleSetWord = -1;
constexpr size_t kTrackReservedEntries = 7;
constexpr size_t kTrackTailEntries = 5;
constexpr size_t kVoiceReservedEntries = 7;

void Zeros(ByteWriter& w, size_t n) {
    w.Data().resize(w.Data().size() + n, 0);
}

void ReservedEntries(ByteWriter& w, size_t n) {
    for (size_t i = 0; i < n; ++i) w.I32(static_cast<int32_t>(kSaveReservedEntryBytes));
}

// The stored text: up to its first zero, cut to what an image carries with its zero.
std::string StoredInfoText(const std::string& text) {
    return std::string(text.c_str(), strnlen(text.c_str(), kMaxSavedNoteBytes - 1));
}

// One parameter with its table (S_EinePlayerSpurRemParsUndTables), parameter `position` of
// chord voice `voice` (-1: of the track). A missing parameter leaves its entry with default
// values, so the record keeps its size.
void WriteParameterEntry(ByteWriter& w, const PlayerReceiveParameter* p, int32_t position,
                         const DatOnePlayerTrack& track, int voice) {
    static const Table identity;
    w.I32(static_cast<int32_t>(S_EinePlayerSpurRemParsUndTables::kSize));
    w.I32(p != nullptr ? p->channel.load() : 0);
    w.I32(p != nullptr ? p->controller.load() : 0);
    w.I32(p != nullptr ? p->on.load() : 0);
    w.FixedString(p != nullptr ? p->ExtraText : std::string(), kSaveTextBytes);
    const Table* table = p != nullptr ? p->table.load(std::memory_order_acquire) : nullptr;
    // A track whose tables are not built yet holds the ones its parameters start with.
    if (table == nullptr && p != nullptr) table = track.StartingTable(voice, static_cast<size_t>(position));
    if (table == nullptr) table = &identity;
    WriteSaveTableImage(w, *table, table->name, position);
}

// What the writer takes from the rule set under its lock: the chord settings and, per voice,
// its pair and its voice record. Written afterwards, so the lock is held only for the copy.
struct ChordSnapshot {
    std::array<uint8_t, ChordSettingsSave::kSize> settings{};
    int32_t voices = 0;
    struct Voice {
        int32_t minVertical = kDefaultVerticalInterval;
        int32_t maxVertical = kDefaultVerticalInterval;
        std::array<int32_t, kVoiceRecordWords> words{};
    };
    std::array<Voice, kMaxChordVoices> voice{};
};

// The voice record `DatenProStimme` as its 50 stored words; handles and unset words 0.
std::array<int32_t, kVoiceRecordWords> VoiceRecordWords(const DatenProStimme& d) {
    std::array<int32_t, kVoiceRecordWords> w{};
    w[0] = static_cast<int32_t>(S_SaveChordSpuren::kVoiceRecordBytes);
    w[1] = d.MinHorizontal.Load();
    w[2] = d.MaxHorizontal.Load();
    w[3] = d.MaxRange.Load();
    w[4] = d.MinRange.Load();
    w[5] = d.Transpose.Load();
    w[6] = d.VolumePercent.Load();
    w[7] = d.PitchCleanPercent.Load();
    w[8] = d.MidiOn;
    w[9] = d.MidiChannel;
    w[10] = d.ControllersOn;
    w[11] = d.ControllerNumber;
    w[12] = d.AudioOn;
    w[13] = d.AudioPanning.Load();
    w[14] = d.Solo;
    w[15] = d.Mute.Load();
    w[16] = d.Reserved16;
    w[21] = 1;  // the stored copy owns no parameters
    w[22] = d.KeepParameters;
    w[44] = d.IndividualMidiOutput;
    w[45] = d.IndividualMidiConnector;
    w[46] = d.IndividualControllerOutput;
    w[47] = d.IndividualControllerConnector;
    w[48] = d.IndividualAudioOutput;
    w[49] = d.IndividualAudioConnector;
    return w;
}

ChordSnapshot TakeChordSnapshot(const DatOnePlayerTrack& track) {
    ChordSnapshot s;
    track.Rules->Inspect([&](const AkkordProduktionsRegeln& r) {
        ByteWriter settings;
        settings.Data().reserve(ChordSettingsSave::kSize);
        CopyChordSettingsToSave(settings, r);
        std::memcpy(s.settings.data(), settings.Data().data(), s.settings.size());
        // As many voice records as the chord settings name.
        s.voices = std::clamp<int32_t>(r.VoiceCount, 0, kMaxChordVoices);
        for (int32_t v = 0; v < s.voices; ++v) {
            ChordSnapshot::Voice& out = s.voice[static_cast<size_t>(v)];
            const auto at = static_cast<size_t>(v);
            if (v < r.PairCount && at < r.Pairs.size()) {
                out.minVertical = r.Pairs[at].MinVertical.Load();
                out.maxVertical = r.Pairs[at].MaxVertical.Load();
            }
            out.words = VoiceRecordWords(at < r.Voices.size() ? r.Voices[at] : DatenProStimme{});
        }
    });
    return s;
}

size_t InfoBytes(const DatOnePlayerTrack& track) {
    const size_t n = StoredInfoText(track.InfoText).size();
    return n > 0 ? n + 1 : 0;
}

// Grows the buffer ahead of a write, geometrically, so many tracks in a row stay linear.
void MakeRoom(ByteWriter& w, size_t more) {
    std::vector<uint8_t>& d = w.Data();
    const size_t need = d.size() + more;
    if (need > d.capacity()) d.reserve(std::max(need, d.capacity() * 2));
}

}  // namespace

void WriteSaveTableImage(ByteWriter& w, const Table& table, const std::string& name, int32_t position) {
    WriteTableBody(w, table);
    w.FixedString(name, kSaveTextBytes);
    w.I32(position);
}

void CopyPlayerParameter(ByteWriter& w, const PlayerReceiveParameter& p) {
    std::array<int32_t, kSaveParameterRecordBytes / 4> record{};
    record[16 / 4] = p.channel.load();
    record[20 / 4] = p.controller.load();
    record[60 / 4] = p.on.load();
    for (const int32_t word : record) w.I32(word);
    w.FixedString(p.name, kSaveTextBytes);
    w.I32(0);
}

void CopyTrackSettingsToSave(ByteWriter& w, const DatOnePlayerTrack& t) {
    using S = TrackSettingsSave;
    // The words behind the name, each at its row's offset; those no row keeps stay 0.
    std::array<int32_t, (S::kSize - S::kNumber) / 4> words{};
    const auto put = [&](size_t offset, int32_t value) { words[(offset - S::kNumber) / 4] = value; };
    put(S::kNumber, t.Number.Load());
    put(S::kIndex, t.Index.Load());
    // The followed track by its place in the list, the number a reader looks it up by.
    const int32_t followed = t.Player.IndexOfTrack(t.Followed.load());
    put(S::kFollowed, followed >= 0 ? followed + 1 : 0);
    for (const TrackWordRow& row : TrackParameterTable())
        if (row.record == TrackImageRecord::Settings) put(row.imageOffset, WordOf(row, t).Load());
    for (const TrackWordRow& row : TrackSettingTable())
        if (row.record == TrackImageRecord::Settings) put(row.imageOffset, WordOf(row, t).Load());
    w.I32(static_cast<int32_t>(S::kSize));
    w.FixedString(t.Name, kSaveTextBytes);
    for (const int32_t word : words) w.I32(word);
}

void CopyTrackParametersToSave(ByteWriter& w, const DatOnePlayerTrack& track) {
    w.I32(static_cast<int32_t>(S_SavePlayerSpurGesamtRahmen::kArrayBytes));
    for (int32_t i = 0; i < kTrackParameterCount; ++i) {
        const auto at = static_cast<size_t>(i);
        WriteParameterEntry(w, at < track.Parameters.size() ? track.Parameters[at].get() : nullptr, i, track,
                            -1);
    }
}

// The caller holds the rule set's lock (Inspect): the previous chord is the search's own.
void CopyChordSettingsToSave(ByteWriter& w, const AkkordProduktionsRegeln& r) {
    w.I32(static_cast<int32_t>(ChordSettingsSave::kSize));
    w.I32(r.VoiceCount);
    w.I32(r.PairCount);
    w.I32(r.MelodyVoice);
    w.I32(r.RepetitionsAllowed.Load());
    w.I32(r.RichChords.Load());
    w.I32(r.ParallelsAllowed.Load());
    w.I32(r.RestLimitMs);
    w.I32(r.MaxDissonance.Load());
    w.I32(r.MinDissonance.Load());
    w.I32(r.MinMaxLock.Load());
    w.I32(r.ContraryMotion.Load());
    for (const int32_t pitch : r.PreviousChord) w.I32(pitch);
    w.I32(kReservedRuleSetWord);
    w.I32(kReservedRuleSetWord);
}

void CopyVoiceParametersToSave(ByteWriter& w, const DatOnePlayerTrack& track, int v) {
    w.I32(static_cast<int32_t>(S_SaveChordSpuren::kArrayBytes));
    const TrackVoiceParameters* block = v >= 0 && static_cast<size_t>(v) < track.VoiceParameters.size()
                                            ? track.VoiceParameters[static_cast<size_t>(v)].get()
                                            : nullptr;
    for (int32_t i = 0; i < kVoiceParameters; ++i)
        WriteParameterEntry(w, block != nullptr ? block->Parameters[static_cast<size_t>(i)].get() : nullptr,
                            i, track, v);
}

size_t TrackRecordBytes(const DatOnePlayerTrack& track) {
    // The voice count changes on this thread only.
    return SavedTrackBytes(std::clamp<int32_t>(track.Rules->VoiceCount, 0, kMaxChordVoices),
                           InfoBytes(track));
}

void WriteTrackRecord(ByteWriter& w, const DatOnePlayerTrack& track, int32_t sizeWord) {
    const ChordSnapshot chords = TakeChordSnapshot(track);
    const std::string info = StoredInfoText(track.InfoText);
    const size_t infoBytes = info.empty() ? 0 : info.size() + 1;
    MakeRoom(w, SavedTrackBytes(chords.voices, infoBytes));

    w.I32(sizeWord);
    CopyTrackSettingsToSave(w, track);
    CopyTrackParametersToSave(w, track);
    for (const auto& preset : track.ModePresets) {
        w.I32(static_cast<int32_t>(S_SavePlayerSpurGesamtRahmen::kModePresetBytes));
        for (size_t word = 1; word < preset.size(); ++word) w.I32(preset[word].Load());
    }
    w.Bytes(chords.settings.data(), chords.settings.size());
    ReservedEntries(w, kTrackReservedEntries);
    Zeros(w, 4 * static_cast<size_t>(kMaxSavedVoices));  // the voice-record handles
    w.I32(static_cast<int32_t>(S_SavePlayerSpurGesamtRahmen::kStringBlockBytes));
    w.I32(static_cast<int32_t>(infoBytes));
    Zeros(w, S_SavePlayerSpurGesamtRahmen::kStringBlockBytes - 8);
    w.I32(static_cast<int32_t>(S_SavePlayerSpurGesamtRahmen::kRemoteWordsBytes));
    for (const auto& mode : track.ModeRemoteValues)
        for (const ModeRemoteValue& slot : mode) {
            w.I32(slot.value.Load());
            w.I32(slot.remote.Load());
        }
    ReservedEntries(w, kTrackTailEntries);

    for (int32_t v = 0; v < chords.voices; ++v) {
        const ChordSnapshot::Voice& voice = chords.voice[static_cast<size_t>(v)];
        w.I32(static_cast<int32_t>(S_SaveChordSpuren::kSize));
        w.I32(kPairRecordBytes);
        w.I32(voice.minVertical);
        w.I32(voice.maxVertical);
        for (const int32_t word : voice.words) w.I32(word);
        CopyVoiceParametersToSave(w, track, v);
        ReservedEntries(w, kVoiceReservedEntries);
    }
    if (!info.empty()) w.Bytes(info.c_str(), infoBytes);
}

}  // namespace zelvo
