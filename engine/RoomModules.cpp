#include "RoomModules.h"

#include "MidiModul.h"
#include "ReceiveParameter.h"

namespace zelvo {

namespace {

void AddBlock(std::vector<RoomWireBlock>& out, const WireList& list, bool individual, int32_t source,
              const FileIndexOf& fileIndexOf, int32_t kind, int32_t slot, bool audio) {
    if (list.empty()) return;
    RoomWireBlock block;
    block.individual = individual;
    block.source = source;
    for (const AusgangSystem& w : list) {
        const int32_t t = fileIndexOf(w.target);
        if (t == 0) continue;
        // The audio list keeps input 0 for every wire, whatever kind made it.
        block.records.push_back({t, kind, audio ? kInputSignal : w.input, individual ? slot : -1});
    }
    out.push_back(std::move(block));
}

}  // namespace

std::vector<RoomWireBlock> CollectWireBlocks(const MidiModul& m, int32_t source,
                                             const FileIndexOf& fileIndexOf,
                                             const TrackOutputKind& trackKind) {
    const OutputLists& lists = m.Wires();
    std::vector<RoomWireBlock> out;
    AddBlock(out, lists.main, false, source, fileIndexOf, kKindNotes, -1, false);
    AddBlock(out, lists.data, false, source, fileIndexOf, kKindControl, -1, false);
    AddBlock(out, lists.sync, false, source, fileIndexOf, m.SyncListKind(), -1, false);
    AddBlock(out, lists.listenerToPlayer, false, source, fileIndexOf, kKindListenerToPlayer, -1, false);
    AddBlock(out, lists.audio, false, source, fileIndexOf, kKindAudio, -1, true);
    // A parameter output's wires are stored under the number it shows, so they follow
    // that number when read.
    for (size_t j = 0; j < lists.indexed.size() && j < static_cast<size_t>(kIndexedLists); ++j) {
        const int32_t number = m.OutputNumberOfList(static_cast<int>(j));
        AddBlock(out, lists.indexed[j], false, source, fileIndexOf, kKindByOutputNumberBase + number, -1,
                 false);
    }
    for (size_t j = 0; j < lists.individual.size() && j < static_cast<size_t>(kIndividualLists); ++j) {
        const int32_t kind = trackKind ? trackKind(static_cast<int>(j)) : kKindTrackFirst;
        AddBlock(out, lists.individual[j], true, source, fileIndexOf, kind, static_cast<int32_t>(j), false);
    }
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

void ConnectWireBlocks(const std::vector<RoomWireBlock>& blocks, std::span<MidiModul* const> built) {
    for (const RoomWireBlock& b : blocks) {
        MidiModul* source = built[static_cast<size_t>(b.source) - 1];
        for (const RoomWireRecord& w : b.records)
            MidiModul::ConnectOutput(source, built[static_cast<size_t>(w.target) - 1], w.kind, w.input,
                                     w.slot);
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
