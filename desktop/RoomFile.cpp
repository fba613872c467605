// The room file and the module clipboard: "Save Room as...", "Save selected Modules",
// "Copy Selected Modules", "Open Room" and "Paste". The whole image is made in memory and
// goes to the file (a temporary file renamed over the target) or to the clipboard in one
// piece; an image read is checked whole before any module is built.
#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_map>

#include "ByteIO.h"
#include "Connectors.h"
#include "GUIModul.h"
#include "MidiModul.h"
#include "ModuleTypeRegistry.h"
#include "RoomModules.h"
#include "StoredText.h"
#include "TNotizBlock.h"
#include "TSchnappschuss.h"
#include "TZelvoDesktop.h"
#include "UserDialogs.h"

namespace zelvo {

namespace {

constexpr const char* kRoomFilter = "Room Files (*.room)|*.room";
constexpr const char* kRoomExtension = "room";
constexpr const char* kRoomsFolderName = "/RoomsAndTracks/";
// The name both room dialogs propose while none has been saved or opened.
constexpr const char* kDefaultRoomName = "Default.room";

// The file dialog starts in the folder of a remembered full name.
FileDialogRequest RoomDialog(const char* title, const std::filesystem::path& folder,
                             const std::string& name) {
    FileDialogRequest r;
    r.title = title;
    r.filter = kRoomFilter;
    r.defaultExtension = kRoomExtension;
    r.initialFolder = folder.string();
    r.proposedName = name;
    const std::filesystem::path p(name);
    if (p.has_parent_path()) {
        r.initialFolder = p.parent_path().string();
        r.proposedName = p.filename().string();
    }
    return r;
}

}  // namespace

// The name of a room file inside the rooms folder: what follows the folder's name, with
// its ".room". A file elsewhere is named by its file name.
std::string RoomNameOfFile(const std::string& file) {
    const size_t at = file.find(kRoomsFolderName);
    if (at != std::string::npos) return file.substr(at + std::strlen(kRoomsFolderName));
    return std::filesystem::path(file).filename().string();
}

// The room's caption: its name cut before the first ".room".
std::string RoomCaptionOf(const std::string& roomName) {
    const size_t at = roomName.find(".room");
    return at == std::string::npos ? roomName : roomName.substr(0, at);
}

bool TZelvoDesktop::GrowCopyBuffer(std::vector<uint8_t>& buffer, size_t size) const {
    if (buffer.size() >= size) return true;
    if (size > CopyBufferLimit) return false;
    try {
        buffer.resize(size);
    } catch (const std::bad_alloc&) {
        return false;  // the buffer is as it was
    }
    return true;
}

bool TZelvoDesktop::WriteRoomBytes(std::span<const uint8_t> bytes) {
    if (CopyMode == 0) {
        fileImage_.insert(fileImage_.end(), bytes.begin(), bytes.end());
        return true;
    }
    if (!GrowCopyBuffer(CopyBuffer, CopyPosition + bytes.size())) {
        dialogs_.MessageBox("Copy Memory Problem", "COPY", DialogButtons::Ok);
        // A clipboard that lacks part of its image would paste as garbage: it is empty.
        CopyPosition = 0;
        return false;
    }
    std::copy(bytes.begin(), bytes.end(), CopyBuffer.begin() + static_cast<std::ptrdiff_t>(CopyPosition));
    CopyPosition += bytes.size();
    return true;
}

RoomImage TZelvoDesktop::CollectRoomImage(const TSchnappschuss* ofRoom, bool selectedOnly) const {
    std::vector<GUIModul*> saved;
    for (GUIModul* g : PanelsOfRoom(ofRoom))
        if (!selectedOnly || g->Selected != 0) saved.push_back(g);
    std::unordered_map<const MidiModul*, int32_t> fileIndex;
    for (size_t i = 0; i < saved.size(); ++i) fileIndex[saved[i]->Module()] = static_cast<int32_t>(i) + 1;
    const FileIndexOf indexOf = [&fileIndex](const MidiModul* m) {
        const auto it = fileIndex.find(m);
        return it != fileIndex.end() ? it->second : 0;
    };

    RoomImage room;
    room.modules.resize(saved.size());
    for (size_t i = 0; i < saved.size(); ++i) {
        GUIModul* g = saved[i];
        const MidiModul& m = *g->Module();
        const auto index = static_cast<int32_t>(i) + 1;
        RoomModuleImage& out = room.modules[i];
        out.type = m.type;
        out.image = g->SaveToSpiegel().image;
        if (!out.image.empty()) {
            ByteWriter extra;
            g->WeiterSchreiben(extra);
            out.extra = std::move(extra.Data());
        }
        // A track's wires are stored with the kind its output connector shows.
        const TrackOutputKind trackKind = [g](int slot) {
            const Ausgang* o = g->TrackOutputConnector(slot);
            return o != nullptr ? o->OutputKind() : int32_t{kKindTrackFirst};
        };
        out.wires = CollectWireBlocks(m, index, indexOf, trackKind);
        out.parameters = CollectParameters(m, index);
        if (g->Front != 0) room.front = index;
    }
    if (ofRoom != nullptr) {
        if (TNotizBlockSnap* pad = ofRoom->NotePad()) pad->CopyTextToOwner();
        room.note = StoredText(ofRoom->RoomNote);
    }
    return room;
}

bool TZelvoDesktop::RoomChanged(const TSchnappschuss* room) const {
    // Compared whole, so that every edit that reaches the file counts, whatever made it.
    return room != nullptr && RoomImageBytes(CollectRoomImage(room, false)) != room->ImageAsSaved;
}

bool TZelvoDesktop::SaveRoomImage(std::span<const uint8_t> bytes, const std::string& file) {
    if (!SaveFileAtomically(file, bytes)) {
        // The old file, if any, is still there; the room keeps its caption.
        const std::string why = IsWriteProtected(file)
                                    ? "The file is write-protected."
                                    : "The disk may be full or the folder write-protected.";
        dialogs_.MessageBox(
            "The room could not be saved to\n" + file + "\n\n" + why + " Nothing was changed.", "Save Room",
            DialogButtons::Ok);
        return false;
    }
    ActiveRoom->setWindowTitle(QString::fromStdString(RoomCaptionOf(RoomNameOfFile(file))));
    return true;
}

void TZelvoDesktop::WriteRoom(int mode) {
    CopyMode = 0;
    if (ActiveRoom == nullptr) return;
    if (ActiveRoom->GroupExpanded != 0) {
        if (dialogs_.MessageBox("There is an EXPAND operation pending. OK to restore the Room first?",
                                "Group Modules?", DialogButtons::YesNo) != DialogAnswer::Yes)
            return;
        RestoreView();
    }
    const bool selectedOnly = mode != 0;
    if (selectedOnly) {
        const std::vector<GUIModul*> panels = PanelsOfRoom(ActiveRoom);
        if (std::none_of(panels.begin(), panels.end(), [](const GUIModul* g) { return g->Selected != 0; })) {
            dialogs_.MessageBox("Nothing selected", "", DialogButtons::Ok);
            return;
        }
    }
    std::string file;
    if (mode == 2) {
        CopyMode = 1;
        if (!GrowCopyBuffer(CopyBuffer, 1))
            dialogs_.MessageBox("Copy Pointer", "Copy Problem", DialogButtons::Ok);
        CopyPosition = 0;
    } else {
        // A dialog given no name would offer the rooms folder's own name as the file name.
        const std::string proposed =
            LastRoomFileName.empty() ? std::string(kDefaultRoomName) : LastRoomFileName;
        const FileDialogResult chosen = dialogs_.SaveFile(RoomDialog("Save as...", RoomsFolder, proposed));
        // The dialog's name is remembered also when the dialog was cancelled.
        LastRoomFileName = chosen.file;
        if (chosen.cancelled) return;
        file = chosen.file;
    }
    std::vector<uint8_t> image = RoomImageBytes(CollectRoomImage(ActiveRoom, selectedOnly));
    fileImage_.clear();
    const bool written = WriteRoomBytes(image);
    if (mode == 2) {
        CopyMode = 0;
        return;
    }
    if (written && SaveRoomImage(fileImage_, file) && mode == 0) {
        ActiveRoom->ImageAsSaved = std::move(image);
        ActiveRoom->FileName = file;
    }
    fileImage_.clear();
    fileImage_.shrink_to_fit();
}

bool TZelvoDesktop::ReadRoomImage(std::span<const uint8_t> bytes, const std::string& roomName, bool pasting) {
    const RoomImageResult result = ParseRoomImage(bytes, types_.ImageRules(true));
    if (!result.image) {
        const std::string what =
            pasting ? "The copied modules cannot be pasted:\n" : "This room file cannot be opened:\n";
        dialogs_.MessageBox(what + result.problem + ".\n\nNothing was added.",
                            pasting ? "Paste" : "Open Room", DialogButtons::Ok);
        return false;
    }
    return BuildRoom(*result.image, roomName, pasting);
}

void TZelvoDesktop::ReadRoom() {
    PasteMode = 0;
    if (ActiveRoom == nullptr) return;
    if (PasteRequested != 0) {
        // Cleared also when there is nothing to paste, so a later open reads its file.
        PasteRequested = 0;
        if (CopyPosition == 0) return;
        PasteMode = 1;
        const size_t length = std::min(CopyPosition, CopyBuffer.size());
        ReadRoomImage(std::span<const uint8_t>(CopyBuffer.data(), length), {}, true);
        PasteMode = 0;
        return;
    }
    const std::string proposed = LastRoomFileName.empty() ? std::string(kDefaultRoomName) : LastRoomFileName;
    const FileDialogResult chosen = dialogs_.OpenFile(RoomDialog("Open", RoomsFolder, proposed));
    LastRoomFileName = chosen.file;
    if (chosen.cancelled) return;
    const std::string& file = chosen.file;
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (!ec && size > kMaxRoomFileBytes) {
        dialogs_.MessageBox(
            "This room file cannot be opened:\nit is larger than any room.\n\nNothing was added.",
            "Open Room", DialogButtons::Ok);
        return;
    }
    const std::optional<std::vector<uint8_t>> bytes = ReadFileBounded(file, kMaxRoomFileBytes);
    if (!bytes) return;  // a file that cannot be opened ends the command quietly
    // A room that held nothing unsaved holds the file's room now, as it was read.
    const bool fresh = PanelsOfRoom(ActiveRoom).empty() && !RoomChanged(ActiveRoom);
    if (!ReadRoomImage(*bytes, RoomNameOfFile(file), false) || !fresh) return;
    ActiveRoom->ImageAsSaved = RoomImageBytes(CollectRoomImage(ActiveRoom, false));
    ActiveRoom->FileName = file;
}

}  // namespace zelvo
