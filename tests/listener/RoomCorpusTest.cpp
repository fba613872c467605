// The room fuzz corpus's largest rooms, made of the rooms the program saved for it: the
// Listener's room with a copy of its Listener fed by the same wires, and one room of every
// module type, those rooms one after the other, their wires and real-time assignments
// renumbered, as pasting them into one room would. ZELVO_WRITE_FUZZ_CORPUS rewrites them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "MetronomeSaveImage.h"
#include "MidiModul.h"
#include "RoomImage.h"

namespace zelvo::test {
namespace {

namespace fs = std::filesystem;

fs::path Corpus() {
    return fs::path(ZELVO_SOURCE_DIR) / "fuzz" / "corpus" / "room";
}

std::vector<uint8_t> Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Any type; a Metronome's master track follows its image.
RoomImageRules AnyType() {
    RoomImageRules rules;
    rules.canBuild = [](int32_t) { return true; };
    rules.extraBytes = [](int32_t type, std::span<const uint8_t> image) -> std::optional<size_t> {
        return type == kTypeTempo ? MetronomeSaveImage::ExtraBytes(image) : size_t{0};
    };
    return rules;
}

RoomImage Merged(const std::vector<const char*>& parts) {
    RoomImage room;
    for (const char* part : parts) {
        const RoomImageResult read = ParseRoomImage(Bytes(Corpus() / part), AnyType());
        EXPECT_TRUE(read.image) << part << ": " << read.problem;
        if (!read.image) return room;
        const auto shift = static_cast<int32_t>(room.modules.size());
        for (RoomModuleImage m : read.image->modules) {
            for (RoomWireBlock& b : m.wires) {
                b.source += shift;
                for (RoomWireRecord& w : b.records) w.target += shift;
            }
            if (m.parameters.tag != RoomParameterTag::None) m.parameters.owner += shift;
            room.modules.push_back(std::move(m));
        }
        if (room.front == 0 && read.image->front != 0) room.front = read.image->front + shift;
    }
    return room;
}

void Write(const char* file, const std::vector<uint8_t>& bytes) {
    if (std::getenv("ZELVO_WRITE_FUZZ_CORPUS") == nullptr) return;
    std::ofstream out(Corpus() / file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A Modifier alone, its image cut after its parameter tables (the first 30,524 bytes, as an
// older, shorter image is read): the tables' entries are a larger share of the bytes a
// fuzzer changes.
TEST(RoomCorpusTest, AModifierRoomCutAfterItsParameterTables) {
    const RoomImageResult read = ParseRoomImage(Bytes(Corpus() / "in_modifier_out.room"), AnyType());
    ASSERT_TRUE(read.image) << read.problem;
    RoomImage room;
    for (const RoomModuleImage& m : read.image->modules)
        if (m.type == kTypeModifier) room.modules.push_back({m.type, m.image, {}, {}, {}});
    ASSERT_EQ(room.modules.size(), 1u);
    ASSERT_GT(room.modules[0].image.size(), 30524u);
    room.modules[0].image.resize(30524);
    const std::vector<uint8_t> bytes = RoomImageBytes(room);
    Write("modifier_parameter_tables.room", bytes);
    EXPECT_TRUE(Bytes(Corpus() / "modifier_parameter_tables.room") == bytes);
}

// The Listener room with a second Listener, a copy of the first, fed by the same wires.
RoomImage TwoListeners() {
    const RoomImageResult read = ParseRoomImage(Bytes(Corpus() / "in_listener_out.room"), AnyType());
    EXPECT_TRUE(read.image) << read.problem;
    if (!read.image) return {};
    RoomImage room = *read.image;
    const auto first = std::find_if(room.modules.begin(), room.modules.end(),
                                    [](const RoomModuleImage& m) { return m.type == kTypeListener; });
    if (first == room.modules.end()) return room;
    const auto from = static_cast<int32_t>(first - room.modules.begin()) + 1;
    RoomModuleImage copy = *first;
    const auto to = static_cast<int32_t>(room.modules.size()) + 1;
    for (RoomWireBlock& b : copy.wires) b.source = to;
    if (copy.parameters.tag != RoomParameterTag::None) copy.parameters.owner = to;
    for (RoomModuleImage& m : room.modules)
        for (RoomWireBlock& b : m.wires) {
            const std::vector<RoomWireRecord> records = b.records;
            for (RoomWireRecord w : records)
                if (w.target == from) {
                    w.target = to;
                    b.records.push_back(w);
                }
        }
    room.modules.push_back(std::move(copy));
    return room;
}

TEST(RoomCorpusTest, TheLargestRoomsAreMadeOfTheSavedOnes) {
    const struct {
        const char* file;
        std::vector<const char*> parts;  // none: the two Listeners
        std::vector<int32_t> types;      // each must be there
    } rooms[] = {
        {"two_listeners.room", {}, {kTypeIn, kTypeListener, kTypeOut}},
        {"every_module_type.room",
         {"in_listener_player_out.room", "in_modifier_out.room", "in_metronome_out.room",
          "in_audio_to_midi_out.room", "thru_chain.room", "in_midichords_harmony_out.room"},
         {kTypeIn, kTypeOut, kTypeThru, kTypeTempo, kTypeModifier, kTypeListener, kTypePitchToMidi,
          kTypePlayer, kTypeMidiChords, kTypeHarmony}},
    };
    for (const auto& r : rooms) {
        SCOPED_TRACE(r.file);
        const RoomImage room = r.parts.empty() ? TwoListeners() : Merged(r.parts);
        const std::vector<uint8_t> bytes = RoomImageBytes(room);
        if (std::getenv("ZELVO_WRITE_FUZZ_CORPUS") != nullptr) {
            std::ofstream out(Corpus() / r.file, std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
        }
        EXPECT_TRUE(Bytes(Corpus() / r.file) == bytes);
        const RoomImageResult read = ParseRoomImage(bytes, AnyType());
        ASSERT_TRUE(read.image) << read.problem;
        for (const int32_t type : r.types)
            EXPECT_TRUE(std::any_of(room.modules.begin(), room.modules.end(),
                                    [type](const RoomModuleImage& m) { return m.type == type; }))
                << type;
    }
}

}  // namespace
}  // namespace zelvo::test
