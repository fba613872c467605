#pragma once
// Names that the room file gives a room. GUI thread only.
#include <QString>
#include <string>

namespace zelvo {

// The part of a file name after the rooms folder, with its ".room"; a file elsewhere is
// named by its file name.
std::string RoomNameOfFile(const std::string& file);
// The caption of a room read from or saved to a file: its name cut before ".room".
std::string RoomCaptionOf(const std::string& roomName);
// Adds a note read with a room to the room's note, under a heading that names the room.
void MergeRoomNote(QString& note, const std::string& read, const std::string& roomName);

}  // namespace zelvo
