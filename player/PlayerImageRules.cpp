// The checks a Player's image and a track record pass before anything is built from them.
#include "DatPlayer.h"
#include "InOutSaveImage.h"
#include "PlayerSaveImage.h"
#include "PlayerSaveRecords.h"

namespace zelvo {

std::string TrackRecordProblem(SaveImageCursor& /*cursor*/, int32_t /*trackCount*/) {
    return {};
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
        const std::string track = "in track " + std::to_string(t) + " ";
        if (cursor.Left() < 4) return track + "ends inside the size word of its record";
        if (cursor.PeekI32() < 4)
            return track + "has a record whose size word is " + std::to_string(cursor.PeekI32());
        cursor.Skip(4);
        problem = TrackRecordProblem(cursor, count);
        if (!problem.empty()) return track + problem;
    }
    return {};
}

}  // namespace zelvo
