// The checks a Player's image and a track record pass before anything is built from them.
#include <algorithm>

#include "DatPlayer.h"
#include "InOutSaveImage.h"
#include "PlayerSaveImage.h"
#include "PlayerSaveRecords.h"

namespace zelvo {

namespace {

// A sub-record's stored size at the cursor: at least 4 and inside the image. `what` names it
// in the message; empty when the size is sound.
std::string TrackRuleSizeProblem(const SaveImageCursor& at, const std::string& what, int64_t size) {
    if (size < 4) return "its " + what + " size " + std::to_string(size) + " is below 4";
    if (static_cast<uint64_t>(size) > at.Left())
        return "its " + what + " size " + std::to_string(size) + " reaches past the end of the image";
    return {};
}

// A sub-record that begins with its own size, copied as a reader copies it.
std::string TrackRuleCopy(SaveImageCursor& at, const std::string& what, size_t expected,
                          SavedSubRecord& out) {
    std::string problem = TrackRuleSizeProblem(at, what, at.PeekI32());
    if (problem.empty()) out = at.Copy(expected);
    return problem;
}

// The track record walked as its reader walks it, from the settings sub-record on.
std::string TrackRuleWalk(SaveImageCursor& at) {
    using Track = S_SavePlayerSpurGesamtRahmen;
    using Voice = S_SaveChordSpuren;
    SavedSubRecord r;
    size_t start = at.Position();
    // A followed-track number that names no track reads as no followed track: no rule here.
    if (auto p = TrackRuleCopy(at, "settings", TrackSettingsSave::kSize, r); !p.empty()) return p;
    at.MoveTo(start + static_cast<size_t>(r.storedSize));

    const int32_t arrayBytes = at.PeekI32();
    at.Skip(4);
    if (auto p = TrackRuleSizeProblem(at, "parameter array", arrayBytes); !p.empty()) return p;
    at.Skip(static_cast<size_t>(arrayBytes));

    // The three presets move on by the first one's stored size.
    const int32_t presetBytes = at.PeekI32();
    if (auto p = TrackRuleSizeProblem(at, "Mode preset", presetBytes); !p.empty()) return p;
    if (auto p = TrackRuleSizeProblem(at, "Mode presets", 3 * int64_t{presetBytes}); !p.empty()) return p;
    at.Skip(3 * static_cast<size_t>(presetBytes));

    if (auto p = TrackRuleCopy(at, "chord settings", ChordSettingsSave::kSize, r); !p.empty()) return p;
    // A record too short to name its voices leaves a new track's four.
    int32_t voices = 4;
    if (r.Has(ChordSettingsSave::kVoices)) voices = r.I32(ChordSettingsSave::kVoices);
    if (voices < 1 || voices > kMaxSavedVoices)
        return "its chord voice count " + std::to_string(voices) + " is not 1.." +
               std::to_string(kMaxSavedVoices);
    at.Skip(Track::kVoiceHandles + 4 * size_t{kMaxSavedVoices} - Track::kReserved);

    if (auto p = TrackRuleCopy(at, "string block", Track::kStringBlockBytes, r); !p.empty()) return p;
    const int32_t textBytes = r.I32(4);
    if (textBytes < 0 || static_cast<size_t>(textBytes) > kMaxSavedNoteBytes)
        return "its info text length " + std::to_string(textBytes) + " is not 0.." +
               std::to_string(kMaxSavedNoteBytes);
    if (auto p = TrackRuleCopy(at, "remote words", Track::kRemoteWordsBytes, r); !p.empty()) return p;
    at.Skip(Track::kSize - Track::kTail);

    for (int32_t v = 1; v <= voices; ++v) {
        const std::string voice = "voice " + std::to_string(v);
        at.Skip(4);
        start = at.Position();
        if (auto p = TrackRuleCopy(at, voice + " pair", Voice::kPairBytes, r); !p.empty()) return p;
        at.MoveTo(start + static_cast<size_t>(r.storedSize));
        if (auto p = TrackRuleCopy(at, voice + " record", Voice::kVoiceRecordBytes, r); !p.empty()) return p;
        at.Skip(4);
        // The array moves on by eleven times its first entry's stored size, at most the array.
        const int64_t entryBytes = at.PeekI32();
        if (auto p = TrackRuleSizeProblem(at, voice + " parameter", entryBytes); !p.empty()) return p;
        if (auto p = TrackRuleSizeProblem(at, voice + " parameter array", 11 * entryBytes); !p.empty())
            return p;
        at.Skip(std::min(static_cast<size_t>(11 * entryBytes), Voice::kArrayBytes));
        at.Skip(Voice::kSize - Voice::kReserved);
    }
    if (static_cast<size_t>(textBytes) > at.Left())
        return "its info text of " + std::to_string(textBytes) + " bytes reaches past the end of the image";
    at.Skip(static_cast<size_t>(textBytes));
    return {};
}

}  // namespace

std::string TrackRecordProblem(SaveImageCursor& cursor) {
    return TrackRuleWalk(cursor);
}

namespace {

// The sub-records of the global part behind top and left: general, tables, parameters,
// string block, six reserved entries.
constexpr size_t kImageRuleGlobalRecords = 10;
constexpr size_t kImageRuleStringBlock = 3;  // its index among them
constexpr size_t kImageRuleGeneralTrackCount = 8;
constexpr size_t kImageRuleNoteLength = 4;

}  // namespace

std::string PlayerImageProblem(std::span<const uint8_t> image) {
    if (image.size() < player_image::kGlobalPartBytes)
        return "has a Player image of " + std::to_string(image.size()) + " bytes, shorter than its " +
               std::to_string(player_image::kGlobalPartBytes) + "-byte global part";
    const size_t general = player_image::kFrame;
    std::string problem = PositionProblem(image, {{"top", player_image::kTop},
                                                  {"left", player_image::kLeft},
                                                  {"left before its group", general + 216},
                                                  {"top before its group", general + 220}});
    if (!problem.empty()) return problem;

    // The global part, walked by its stored sizes as the reader walks it.
    SaveImageCursor cursor(image);
    cursor.Skip(player_image::kFrame);
    int32_t count = 1;
    size_t note = 0;
    for (size_t i = 0; i < kImageRuleGlobalRecords; ++i) {
        const size_t start = cursor.Position();
        const int32_t stored = cursor.PeekI32();
        if (cursor.Left() < 4 || stored < 4 || static_cast<size_t>(stored) > cursor.Left())
            return "has a Player image whose global part holds a sub-record of " + std::to_string(stored) +
                   " bytes at byte " + std::to_string(start) + ", where " + std::to_string(cursor.Left()) +
                   " are left";
        const SavedSubRecord r = cursor.Copy(static_cast<size_t>(stored));
        if (i == 0 && r.Has(kImageRuleGeneralTrackCount)) count = r.I32(kImageRuleGeneralTrackCount);
        if (i == kImageRuleStringBlock && r.Has(kImageRuleNoteLength)) {
            const int32_t length = r.I32(kImageRuleNoteLength);
            if (length < 0 || static_cast<size_t>(length) > kMaxSavedNoteBytes)
                return "has a Player note text of " + std::to_string(length) + " bytes, outside 0 to " +
                       std::to_string(kMaxSavedNoteBytes);
            note = static_cast<size_t>(length);
        }
    }
    if (count < 1 || count > kMaxPlayerTracks)
        return "has a Player of " + std::to_string(count) + " tracks, outside 1 to " +
               std::to_string(kMaxPlayerTracks);
    if (note > cursor.Left())
        return "has a Player note text of " + std::to_string(note) + " bytes, where " +
               std::to_string(cursor.Left()) + " are left";
    cursor.Skip(note);

    // A track whose record is missing keeps its defaults; one that begins is checked whole.
    for (int32_t t = 1; t <= count && !cursor.AtEnd(); ++t) {
        const std::string track = "has a damaged track " + std::to_string(t) + ": ";
        if (cursor.Left() < 4) return track + "the image ends inside its size word";
        if (cursor.PeekI32() < 4)
            return track + "its size word " + std::to_string(cursor.PeekI32()) + " is below 4";
        cursor.Skip(4);
        problem = TrackRecordProblem(cursor);
        if (!problem.empty()) return track + problem;
    }
    return {};
}

}  // namespace zelvo
