#pragma once
// The room image: the one byte format of ".room" files and of the module clipboard. It
// lists modules by file index 1..N (type codes, save images, extra data), the wires
// between them, their real-time control assignments, the room's note and the front
// module. Reading checks the whole image against the rules of the program that opens it
// before anything is built, so a refused image changes nothing. Pure and Qt-free: any
// thread, no shared state.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ByteIO.h"

namespace zelvo {

// More modules than this is not a room anyone made.
inline constexpr int32_t kMaxRoomModules = 10000;
// A module's save image larger than this is refused. A Player keeps its tracks in it: 200
// tracks of 20 voices with their texts come to about 96 MB.
inline constexpr size_t kMaxModuleImageBytes = size_t{128} * 1024 * 1024;
// A room file larger than this is refused unread.
inline constexpr size_t kMaxRoomFileBytes = size_t{512} * 1024 * 1024;
// A room note longer than this is refused.
inline constexpr size_t kMaxRoomNoteBytes = size_t{16} * 1024 * 1024;

inline constexpr size_t kWireRecordBytes = 12;
inline constexpr size_t kIndividualWireRecordBytes = 416;
inline constexpr int kIndividualWireReservedWords = 100;

// One wire as stored: target file index, output kind, target input, and the slot of a
// player individual output (-1 for every other wire).
struct RoomWireRecord {
    int32_t target = 0;
    int32_t kind = -1;
    int32_t input = 0;
    int32_t slot = -1;
    bool operator==(const RoomWireRecord&) const = default;
};

// One "Ausgaenge" block (individual = false) or "AusgaeEXT" block (individual = true).
struct RoomWireBlock {
    bool individual = false;
    int32_t source = 0;  // file index; always the module the block belongs to
    std::vector<RoomWireRecord> records;
    bool operator==(const RoomWireBlock&) const = default;
};

enum class RoomParameterTag { None, Current, Old };  // "NoRemtPar", "RemParExt", "RemotePar"

// A module's real-time control records, kept as stored (136 or 64 bytes each).
struct RoomParameterBlock {
    RoomParameterTag tag = RoomParameterTag::None;
    int32_t owner = 0;  // file index of the module whose own parameters they address
    int32_t count = 0;
    std::vector<uint8_t> records;
    size_t RecordBytes() const;
    bool operator==(const RoomParameterBlock&) const = default;
};

struct RoomModuleImage {
    int32_t type = -1;
    std::vector<uint8_t> image;  // the panel's save image; empty = no "Daten" block
    std::vector<uint8_t> extra;  // what the panel writes after its image
    std::vector<RoomWireBlock> wires;
    RoomParameterBlock parameters;
    bool operator==(const RoomModuleImage&) const = default;
};

struct RoomImage {
    std::vector<RoomModuleImage> modules;  // file index i is modules[i - 1]
    std::string note;                      // 8-bit characters; empty = no "Kommentar" block
    int32_t front = 0;                     // file index, 0 = none
    bool operator==(const RoomImage&) const = default;
};

// What the opening program knows about its module types; the image is refused when it
// asks for anything else.
struct RoomImageRules {
    // True when a module of this type code can be built.
    std::function<bool(int32_t type)> canBuild;
    // Own real-time parameters of a new module of this type; -1 when the module decides
    // (records beyond its count are then dropped when it is built). Absent: -1 for all.
    std::function<int(int32_t type)> parameterCount;
    // Bytes of extra data a module of this type writes after the save image, read from
    // that image; nullopt refuses the image. Absent: no type has extra data.
    std::function<std::optional<size_t>(int32_t type, std::span<const uint8_t> image)> extraBytes;
    // What is wrong with a module's save image, as the panel of its type would read it;
    // empty when nothing. Absent: images are not looked into.
    std::function<std::string(int32_t type, std::span<const uint8_t> image)> imageProblem;
};

struct RoomImageResult {
    std::optional<RoomImage> image;
    std::string problem;  // what is wrong, when image is empty
};

// Reads and checks a whole image: every size, count, index, kind, slot and channel
// against the bytes left and the rules. Bytes after the complete image are ignored.
RoomImageResult ParseRoomImage(std::span<const uint8_t> bytes, const RoomImageRules& rules);

// Writes the image in its stored layout.
void WriteRoomImage(const RoomImage& room, ByteWriter& out);
std::vector<uint8_t> RoomImageBytes(const RoomImage& room);

// Kinds a wire record may carry, and the inputs it may end at.
bool KnownWireKind(int32_t kind);
bool KnownWireInput(int32_t input);

}  // namespace zelvo
