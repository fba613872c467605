// The Player panel's save image: global part, then the tracks.
#include "PlayerSaveImage.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "ByteIO.h"
#include "DatOnePlayerTrack.h"
#include "DatPlayer.h"
#include "InOutSaveImage.h"
#include "NumericHelpers.h"
#include "PlayerReceiveParameter.h"
#include "RoomImage.h"
#include "Table.h"
#include "TrackParameters.h"

namespace zelvo {

// A Player the program writes always fits the room image's cap on one module's image.
static_assert(kMaxPlayerImageBytes <= kMaxModuleImageBytes);

namespace {

using ImageFrame = S_PlayerSaveGesamtRahmen;
using TrackFrame = S_SavePlayerSpurGesamtRahmen;
using VoiceFrame = S_SaveChordSpuren;

// Offsets inside the general sub-record.
constexpr size_t kGeneralActive = 4;
constexpr size_t kGeneralTrackCount = 8;
constexpr size_t kGeneralName = 12;
constexpr size_t kGeneralOutputCount = 212;
constexpr size_t kGeneralLeftBeforeGroup = 216;
constexpr size_t kGeneralTopBeforeGroup = 220;
constexpr size_t kGeneralGroupState = 224;
constexpr size_t kGeneralGroupName = 228;
constexpr size_t kGeneralGroupLabel = 428;
// The first table image and the first parameter image behind their records' size words.
constexpr size_t kFirstImage = 4;
constexpr size_t kTableName = kFirstImage + kTableBodyBytes;
constexpr size_t kParameterChannel = kFirstImage + 16;
constexpr size_t kParameterController = kFirstImage + 20;
constexpr size_t kParameterOn = kFirstImage + 60;
constexpr size_t kParameterName = kFirstImage + kSaveParameterRecordBytes;
constexpr size_t kNoteLength = 4;  // pair 0 of the string block
constexpr int kGlobalCopies = 5;
constexpr int kReservedEntries = 6;

size_t NoteBytes(const std::string& text) {
    const size_t n = std::min(strnlen(text.c_str(), text.size()), kMaxSavedNoteBytes - 1);
    return n == 0 ? 0 : n + 1;
}

// Applies the sub-record at the cursor and moves on by its stored size.
template <class Apply>
void ReadSubRecord(SaveImageCursor& in, size_t expected, Apply apply) {
    const size_t start = in.Position();
    const SavedSubRecord r = in.Copy(expected);
    apply(r);
    in.MoveTo(start + static_cast<size_t>(std::max(r.storedSize, 0)));
}

void ReadGeneral(const SavedSubRecord& r, DatPlayer& player, PlayerPanelImage& panel, int32_t& count) {
    if (r.Has(kGeneralActive)) {
        panel.active = r.I32(kGeneralActive) != 0 ? 1 : 0;
        player.SetActive(panel.active != 0);
    }
    // A count the image rules refuse builds nothing: the Player keeps its one track rather
    // than 200 defaults.
    if (r.Has(kGeneralTrackCount)) {
        const int32_t stored = r.I32(kGeneralTrackCount);
        if (stored >= 1 && stored <= kMaxPlayerTracks) count = stored;
    }
    if (r.Has(kGeneralName, kSaveTextBytes)) panel.name = r.Text(kGeneralName);
    if (r.Has(kGeneralOutputCount)) {
        panel.outputCount = IClamp(0, kMaxPlayerOutputs, r.I32(kGeneralOutputCount));
        player.SetOutputNumberCounter(panel.outputCount);
    }
    if (r.Has(kGeneralLeftBeforeGroup))
        panel.leftBeforeGroup = StoredPanelPosition(r.I32(kGeneralLeftBeforeGroup));
    if (r.Has(kGeneralTopBeforeGroup))
        panel.topBeforeGroup = StoredPanelPosition(r.I32(kGeneralTopBeforeGroup));
    if (r.Has(kGeneralGroupState)) {
        const int32_t state = r.I32(kGeneralGroupState);
        panel.groupState = state >= 0 && state <= 2 ? state : 0;
    }
    if (r.Has(kGeneralGroupName, kSaveTextBytes)) panel.groupName = r.Text(kGeneralGroupName);
    if (r.Has(kGeneralGroupLabel)) panel.groupLabelWanted = r.I32(kGeneralGroupLabel) != 0 ? 1 : 0;
}

void ReadGlobalTable(const SavedSubRecord& r, Table& table) {
    ByteReader body(r.bytes.subspan(std::min(kFirstImage, r.bytes.size())));
    ReadTableBody(body, table);
    if (r.Has(kTableName, kSaveTextBytes)) table.name = r.Text(kTableName);
}

void ReadGlobalParameter(const SavedSubRecord& r, DatPlayer& player) {
    PlayerReceiveParameter* p = player.GlobalActive;
    if (p == nullptr) return;
    bool on = p->on.load() != 0;
    // Out of its channel's list while the channel changes, then in again when on.
    if (on) player.SetRemoteRegistration(p, false);
    if (r.Has(kParameterChannel)) p->channel = IClamp(0, 16, r.I32(kParameterChannel));
    if (r.Has(kParameterController)) p->controller = IClamp(0, 127, r.I32(kParameterController));
    if (r.Has(kParameterOn)) on = r.I32(kParameterOn) != 0;
    if (r.Has(kParameterName, kSaveTextBytes)) p->name = r.Text(kParameterName);
    if (on) player.SetRemoteRegistration(p, true);
}

// Names the tracks made with their defaults because the image ended before their records;
// empty when every counted track had one.
std::string FilledTracksMessage(int32_t tracks, int32_t records) {
    if (records >= tracks) return {};
    const auto count = [](int32_t n) { return std::to_string(n) + (n == 1 ? " track" : " tracks"); };
    const int32_t filled = tracks - records;
    return "This Player's image counts " + count(tracks) + " but holds records for " +
           std::to_string(records) + ": " +
           (filled == 1 ? "track " + std::to_string(tracks) + " was"
                        : count(filled) + " (" + std::to_string(records + 1) + " to " +
                              std::to_string(tracks) + ") were") +
           " filled with default settings.";
}

}  // namespace

SubRecordSizeTable::SubRecordSizeTable() {
    size_t at = 0;
    size_t next = 0;
    const auto add = [&at, &next](auto& table, size_t size, int times = 1) {
        for (; times > 0; --times) table[next++] = static_cast<int32_t>(at += size);
    };
    const size_t word = kSaveReservedEntryBytes;  // a reserved entry or a size word
    add(global, 8);                               // top and left
    add(global, ImageFrame::kGeneralBytes);
    add(global, S_ActiveUndAndereGlobTables::kSize);
    add(global, S_ActiveUndAndereGlobRemotePars::kSize);
    add(global, ImageFrame::kStringBlockBytes);
    add(global, word, 6);
    track[0] = static_cast<int32_t>(at);
    next = 1;
    add(track, TrackSettingsSave::kSize);
    add(track, word);  // the parameter array's size word
    add(track, TrackFrame::kArrayBytes);
    add(track, TrackFrame::kModePresetBytes);
    add(track, ChordSettingsSave::kSize);
    add(track, word, 7);
    add(track, TrackFrame::kStringBlockBytes);
    add(track, TrackFrame::kRemoteWordsBytes);
    add(track, word, 6);  // five reserved entries and a voice record's size word
    add(track, VoiceFrame::kPairBytes);
    add(track, VoiceFrame::kVoiceRecordBytes);
    add(track, VoiceFrame::kArrayBytes);
    add(track, word, 7);
}

std::vector<uint8_t> WritePlayerImage(const DatPlayer& player, const PlayerPanelImage& panel) {
    const int32_t tracks = IClamp(0, kMaxPlayerTracks, player.TrackCount.Load());
    const size_t note = NoteBytes(player.NoteText);
    size_t total = player_image::kGlobalPartBytes + note;
    for (int32_t t = 0; t < tracks; ++t) total += TrackRecordBytes(*player.Tracks[static_cast<size_t>(t)]);
    ProbeMemory(total);

    ByteWriter w;
    w.Data().reserve(total);
    w.I32(StoredPanelPosition(panel.top));
    w.I32(StoredPanelPosition(panel.left));

    w.I32(S_PlayerSaveGesamtRahmen::kGeneralBytes);
    w.I32(player.active.load(std::memory_order_relaxed) != 0 ? 1 : 0);
    w.I32(tracks);
    w.FixedString(panel.name, kSaveTextBytes);
    w.I32(panel.outputCount);
    w.I32(StoredPanelPosition(panel.leftBeforeGroup));
    w.I32(StoredPanelPosition(panel.topBeforeGroup));
    w.I32(panel.groupState);
    w.FixedString(panel.groupName, kSaveTextBytes);
    w.I32(panel.groupLabelWanted);

    w.I32(S_ActiveUndAndereGlobTables::kSize);
    for (int i = 0; i < kGlobalCopies; ++i) {
        if (player.GlobalActiveTable != nullptr)
            WriteSaveTableImage(w, *player.GlobalActiveTable, player.GlobalActiveTable->name, 0);
        else
            WriteSaveTableImage(w, Table(), kGlobalActiveTableName, 0);
    }
    w.I32(S_ActiveUndAndereGlobRemotePars::kSize);
    for (int i = 0; i < kGlobalCopies; ++i) {
        if (player.GlobalActive != nullptr)
            CopyPlayerParameter(w, *player.GlobalActive);
        else
            w.Data().resize(w.Data().size() + kSaveParameterImageBytes, 0);
    }

    // The string block: only pair 0 (the note text) has a length; handles are zeros.
    w.I32(S_PlayerSaveGesamtRahmen::kStringBlockBytes);
    w.I32(static_cast<int32_t>(note));
    w.Data().resize(w.Data().size() + S_PlayerSaveGesamtRahmen::kStringBlockBytes - 8, 0);
    for (int i = 0; i < kReservedEntries; ++i) w.I32(kSaveReservedEntryBytes);

    if (note > 0) w.FixedString(player.NoteText, note);
    for (int32_t t = 0; t < tracks; ++t)
        WriteTrackRecord(w, *player.Tracks[static_cast<size_t>(t)],
                         static_cast<int32_t>(S_SavePlayerSpurGesamtRahmen::kSize));
    return std::move(w.Data());
}

PlayerPanelImage ReadPlayerImage(std::span<const uint8_t> image, DatPlayer& player) {
    const SubRecordSizeTable sizes;
    const auto expected = [&sizes](size_t i) {
        return static_cast<size_t>(sizes.global[i] - (i == 0 ? 0 : sizes.global[i - 1]));
    };
    PlayerPanelImage panel;
    SaveImageCursor in(image);

    // Top and left carry no size word: taken as they are.
    const SavedSubRecord place{in.Take(expected(0))};
    if (place.Has(player_image::kTop)) panel.top = StoredPanelPosition(place.I32(player_image::kTop));
    if (place.Has(player_image::kLeft)) panel.left = StoredPanelPosition(place.I32(player_image::kLeft));

    int32_t count = 1;
    ReadSubRecord(in, expected(1), [&](const SavedSubRecord& r) { ReadGeneral(r, player, panel, count); });

    // The slow thread leaves the tracks alone until every one is read.
    player.TracksEnabled = 0;
    while (player.TrackCount.Load() < count) {
        if (player.AddTrack() == nullptr) break;
        player.TracksEnabled = 0;
    }

    ReadSubRecord(in, expected(2), [&](const SavedSubRecord& r) {
        if (player.GlobalActiveTable != nullptr) ReadGlobalTable(r, *player.GlobalActiveTable);
    });
    ReadSubRecord(in, expected(3), [&](const SavedSubRecord& r) { ReadGlobalParameter(r, player); });
    size_t note = 0;
    ReadSubRecord(in, expected(4), [&](const SavedSubRecord& r) {
        if (r.Has(kNoteLength)) note = static_cast<size_t>(std::max(r.I32(kNoteLength), 0));
    });
    for (size_t i = 5; i < sizes.global.size(); ++i)
        ReadSubRecord(in, expected(i), [](const SavedSubRecord&) {});
    // Up to its zero, never longer than a note the program writes.
    if (const std::span<const uint8_t> text = in.Take(note); !text.empty()) {
        const auto* p = reinterpret_cast<const char*>(text.data());
        player.NoteText.assign(p, strnlen(p, std::min(text.size(), kMaxSavedNoteBytes - 1)));
    }

    const int32_t tracks = std::min(count, player.TrackCount.Load());
    int32_t records = 0;
    for (; records < tracks && !in.AtEnd(); ++records) {
        in.Skip(4);  // the track record's size word
        ReadTrackRecord(in, *player.Tracks[static_cast<size_t>(records)], TrackRecordSource::SaveImage);
    }
    panel.openMessage = FilledTracksMessage(tracks, records);
    if (player.OutputNumberCounter != 0) player.RemakeIndividualOutputs(player.OutputNumberCounter, 0);
    player.TracksEnabled = 1;
    return panel;
}

}  // namespace zelvo
