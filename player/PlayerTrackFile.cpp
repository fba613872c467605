// ".track" files: one Player track behind a 12-byte magic.
#include "PlayerTrackFile.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "ByteIO.h"
#include "DatOnePlayerTrack.h"
#include "DatPlayer.h"
#include "EightBitText.h"
#include "PlayerSaveRecords.h"
#include "UserDialogs.h"
#include "ZelvoEngine.h"

namespace zelvo {

namespace {

constexpr char kTrackExtension[] = "track";

FileDialogRequest TrackFileRequest(const char* title, const std::filesystem::path& folder) {
    FileDialogRequest r;
    r.title = title;
    r.filter = kPlayerTrackFilter;
    r.defaultExtension = kTrackExtension;
    r.initialFolder = folder.string();
    return r;
}

// A track name as a file name: a slash would send the dialog into a folder.
std::string FileNameOfTrack(std::string name) {
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
}

int32_t FileI32(std::span<const uint8_t> bytes, size_t at) {
    return SavedSubRecord{bytes}.I32(at);
}

}  // namespace

std::vector<uint8_t> PlayerTrackFileImage(const DatOnePlayerTrack& track) {
    ByteWriter w;
    w.Bytes(kPlayerTrackMagic, kPlayerTrackMagicBytes);
    WriteTrackRecord(w, track, static_cast<int32_t>(TrackRecordBytes(track)));
    return std::move(w.Data());
}

std::string ReadPlayerTrackFileImage(std::span<const uint8_t> file, DatPlayer& player) {
    const int32_t count = player.TrackCount.Load();
    if (count < 1) return "The Player has no track to read the file into.";
    if (file.empty()) return "The file is empty.";
    if (file.size() < kPlayerTrackMagicBytes ||
        std::memcmp(file.data(), kPlayerTrackMagic, kPlayerTrackMagicBytes) != 0)
        return "It is not a Player track file: it does not begin with \"PlayerTrack\".";
    const std::span<const uint8_t> afterMagic = file.subspan(kPlayerTrackMagicBytes);
    if (afterMagic.size() < 4) return "The file ends before the size of its track.";
    // T counts itself and everything behind it: it must cover its own word and lie inside.
    const int32_t total = FileI32(afterMagic, 0);
    if (total < 4) return "The file names a track size of " + std::to_string(total) + " bytes, too small.";
    if (static_cast<size_t>(total) > afterMagic.size())
        return "The file names a track of " + std::to_string(total) + " bytes but holds only " +
               std::to_string(afterMagic.size()) + ".";
    const std::span<const uint8_t> record = afterMagic.subspan(4, static_cast<size_t>(total) - 4);
    // Checked whole before the track changes, so a refused file leaves it as it was.
    SaveImageCursor check(record);
    if (std::string problem = TrackRecordProblem(check); !problem.empty())
        return "The track in the file is damaged: " + problem + ".";

    DatOnePlayerTrack& track = *player.Tracks[static_cast<size_t>(count - 1)];
    // Its outputs are numbered on from the connectors the panel already has.
    player.SetOutputNumberCounter(player.IndividualOutputCount);
    const int32_t first = player.OutputNumberCounter;
    SaveImageCursor in(record);
    ReadTrackRecord(in, track, TrackRecordSource::TrackFile);
    if (player.OutputNumberCounter > first) player.RemakeIndividualOutputs(player.OutputNumberCounter, first);
    return {};
}

void SavePlayerTrackFile(const DatOnePlayerTrack& track, UserDialogs& dialogs,
                         const std::filesystem::path& folder) {
    FileDialogRequest request = TrackFileRequest("Save as...", folder);
    request.proposedName = FileNameOfTrack(Utf8OfStoredText(track.Name));
    const FileDialogResult chosen = dialogs.SaveFile(request);
    if (chosen.cancelled || chosen.file.empty()) return;
    std::filesystem::path path = chosen.file;
    if (!path.has_extension()) path += std::string(".") + kTrackExtension;
    const std::vector<uint8_t> bytes = PlayerTrackFileImage(track);
    if (SaveFileAtomically(path, bytes)) return;
    // The old file, if any, is still there.
    const std::string why = IsWriteProtected(path)
                                ? "The file is write-protected."
                                : "The disk may be full or the folder missing or write-protected.";
    dialogs.MessageBox(
        "The track could not be saved to\n" + path.string() + "\n\n" + why + " Nothing was changed.",
        "Save Track", DialogButtons::Ok);
}

void OpenPlayerTrackFile(DatPlayer& player, UserDialogs& dialogs, const std::filesystem::path& folder) {
    const FileDialogResult chosen = dialogs.OpenFile(TrackFileRequest("Open", folder));
    if (chosen.cancelled || chosen.file.empty()) return;
    const std::filesystem::path path = chosen.file;
    const size_t bound = kPlayerTrackMagicBytes + SavedTrackBytes(kMaxSavedVoices, kMaxSavedNoteBytes);
    std::string problem;
    if (const auto bytes = ReadFileBounded(path, bound)) {
        problem = ReadPlayerTrackFileImage(*bytes, player);
    } else {
        std::error_code ec;
        const auto size = std::filesystem::file_size(path, ec);
        problem = !ec && size > bound ? "The file is larger than any Player track file."
                                      : "The file could not be read.";
    }
    if (problem.empty()) return;
    dialogs.MessageBox("The track file\n" + path.string() + "\ncould not be opened.\n\n" + problem +
                           " The new track keeps its default settings.",
                       "Open Track", DialogButtons::Ok);
}

DatOnePlayerTrack* OpenTrackFileAsNewTrack(DatPlayer& player, UserDialogs& dialogs,
                                           const std::filesystem::path& folder) {
    // The slow thread leaves the tracks alone from the question on, and the list while the
    // new track is rebuilt; they play again however the user answers.
    player.TracksEnabled = 0;
    if (dialogs.MessageBox("New track will appear at the end of the tracklist", "",
                           DialogButtons::OkCancel) != DialogAnswer::Ok) {
        player.TracksEnabled = 1;
        return nullptr;
    }
    DatOnePlayerTrack* track = player.AddTrack();
    if (track == nullptr) {
        player.TracksEnabled = 1;
        return nullptr;
    }
    player.TracksEnabled = 0;
    OpenPlayerTrackFile(player, dialogs, folder);
    // The track starts when it is read, not when the file dialog opened.
    track->NextEventTick = player.Engine().Now();
    player.TracksEnabled = 1;
    return track;
}

}  // namespace zelvo
