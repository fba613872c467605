#include "RoomModules.h"

#include "MidiModul.h"
#include "ReceiveParameter.h"

namespace zelvo {

namespace {

// The kind a room file stores list `slot`'s wires under.
int32_t StoredKind(const MidiModul& m, int32_t kind, int slot) {
    const WireKind* k = FindWireKind(kind);
    if (k == nullptr) return kind;
    switch (k->store) {
        case RoomStore::AsAudio:
            return kKindAudio;
        // A parameter output's wires follow the number it shows when read.
        case RoomStore::AsOutputNumber:
            return kKindByOutputNumberBase + m.OutputNumberOfList(slot);
        case RoomStore::OwnKind:
        case RoomStore::NotStored:
            break;
    }
    return kind;
}

}  // namespace

std::vector<RoomWireBlock> CollectWireBlocks(const MidiModul& m, int32_t source,
                                             const FileIndexOf& fileIndexOf,
                                             const TrackOutputKind& trackKind) {
    std::vector<RoomWireBlock> out;
    m.ForEachOutputList([&](WireListId id, int slot, int32_t kind, const WireList& list) {
        RoomWireBlock block;
        block.individual = id == WireListId::Individual;
        block.source = source;
        if (block.individual && trackKind) kind = trackKind(slot);
        const int32_t stored = StoredKind(m, kind, slot);
        for (const AusgangSystem& w : list) {
            const int32_t t = fileIndexOf(w.target);
            if (t != 0) block.records.push_back({t, stored, w.input, block.individual ? slot : -1});
        }
        out.push_back(std::move(block));
    });
    return out;
}

RoomParameterBlock CollectParameters(const MidiModul& m, int32_t fileIndex) {
    RoomParameterBlock block;
    const auto& params = m.Parameters();
    if (params.empty()) return block;
    block.tag = RoomParameterTag::Current;
    block.owner = fileIndex;
    block.count = static_cast<int32_t>(params.size());
    ByteWriter w;
    for (const auto& p : params) WriteReceiverRecord(w, *p);
    block.records = std::move(w.Data());
    return block;
}

void ConnectWireBlocks(const std::vector<RoomWireBlock>& blocks, std::span<MidiModul* const> built,
                       const std::function<void(WireResult)>& notMade) {
    for (const RoomWireBlock& b : blocks) {
        MidiModul* source = built[static_cast<size_t>(b.source) - 1];
        for (const RoomWireRecord& w : b.records) {
            // An output renumbered on reading takes its wires along; a dropped one, quietly.
            const int32_t slot = b.individual ? source->RoomSlotOf(WireListId::Individual, w.slot) : w.slot;
            if (slot < 0 && b.individual) continue;
            // Audio wires are stored as plain audio, whatever made them: they are made again
            // with the kind the source's connector carries, so they count on their target
            // as a wire pulled with the mouse does, and deleting the source uncounts them.
            const WireKind* k = FindWireKind(w.kind);
            const bool audio = k != nullptr && k->carries == WireCarries::Audio;
            const int32_t kind = audio ? source->AudioOutputKind() : w.kind;
            const WireResult r = MidiModul::ConnectOutput(source, built[static_cast<size_t>(w.target) - 1],
                                                          kind, w.input, slot);
            if (r != WireResult::Done && notMade) notMade(r);
        }
    }
}

void ApplyParameters(const RoomParameterBlock& block, std::span<MidiModul* const> built) {
    if (block.tag == RoomParameterTag::None) return;
    MidiModul& m = *built[static_cast<size_t>(block.owner) - 1];
    auto& params = m.Parameters();
    ByteReader r(block.records);
    for (int32_t j = 0; j < block.count; ++j) {
        const std::optional<StoredReceiverRecord> record = ReadReceiverRecord(r, block.RecordBytes());
        if (!record || static_cast<size_t>(j) >= params.size()) continue;
        AReceiveParameter& p = *params[static_cast<size_t>(j)];
        // A parameter its constructor registered moves to the list of its new channel.
        if (p.on.load() == 1) m.RemoveReceiverAt(j);
        if (record->on == 1) p.on.store(1);
        p.channel.store(record->channel);
        p.controller.store(record->controller);
        if (p.on.load() == 1) m.AddReceiverAt(j);
    }
}

}  // namespace zelvo
