/*
 * Converts a whole room between its byte image and a RoomImage. Reading goes through a Parser
 * whose steps follow the stored order: header, module images, wires, real-time assignments, then
 * the optional note and the front module. Each step starts where the previous one stopped and
 * relies on the module list the header set up. The first problem ends the run, and the result then
 * carries its text instead of a room. WriteRoomImage emits the same sections in the same order but
 * checks nothing, so its caller must supply consistent counts and numbers.
 */
#include "RoomImage.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "MidiModul.h"
#include "ReceiveParameter.h"
#include "Wiring.h"

namespace zelvo {

namespace {

// Tag lengths count the closing zero: nine letters plus one here, five plus one for kDatenTag.
constexpr size_t kLongTag = 10;
constexpr size_t kDatenTag = 6;
constexpr char kDaten[] = "Daten";
constexpr char kAusgaenge[] = "Ausgaenge";
constexpr char kAusgaeExt[] = "AusgaeEXT";
constexpr char kNextModul[] = "NextModul";
constexpr char kNoRemtPar[] = "NoRemtPar";
constexpr char kRemParExt[] = "RemParExt";
constexpr char kRemotePar[] = "RemotePar";
constexpr char kKommentar[] = "Kommentar";
constexpr char kVorderesM[] = "VorderesM";
// Stands both before and after the list of module types.
constexpr int32_t kHeaderEnd = -1;
constexpr int32_t kFrontLength = 4;

// A player track's individual output, whose wires have a slot of their own.
bool TrackKind(int32_t kind) {
    const WireKind* k = FindWireKind(kind);
    return k != nullptr && k->slot == WireSlot::FromIndex;
}

// Reads a tag of n bytes; an empty string when the data ends.
std::string Tag(ByteReader& r, size_t n) {
    // n may be at most kLongTag, the size of this buffer. The returned string keeps the closing
    // zero, which Is compares as well.
    std::array<char, kLongTag> b{};
    if (!r.Bytes(b.data(), n)) return {};
    return std::string(b.data(), n);
}

bool Is(const std::string& tag, const char* name, size_t n) {
    // Comparing n bytes includes the zero, so "Datens" does not pass for "Daten". The strlen test
    // demands that the name fill the tag exactly: 5 + 1 = 6.
    return tag.size() == n && std::memcmp(tag.data(), name, n) == 0 && std::strlen(name) + 1 == n;
}

void WriteTag(ByteWriter& w, const char* name, size_t n) {
    // The buffer starts zeroed and at most n - 1 letters are copied, so the tag ends in a zero and
    // no stray bytes reach the file.
    std::array<char, kLongTag> b{};
    std::memcpy(b.data(), name, std::min(n - 1, std::strlen(name)));
    w.Bytes(b.data(), n);
}

// The reader proper: one problem text ends it.
class Parser {
public:
    // The rules are kept by reference and must outlive the parser.
    Parser(std::span<const uint8_t> bytes, const RoomImageRules& rules) : r_(bytes), rules_(rules) {}

    RoomImageResult Run() {
        RoomImage room;
        // The order is that of the file, and || stops at the first step that fails, so problem_
        // keeps that step's text. Header must come first because the later steps loop over the
        // modules it creates.
        if (!Header(room) || !Modules(room) || !Wires(room) || !Parameters(room) || !Tail(room))
            return {std::nullopt, problem_};
        return {std::move(room), {}};
    }

private:
    // Returns false in every case, so a check can record its problem and leave in one statement.
    bool Fail(std::string what) {
        problem_ = std::move(what);
        return false;
    }
    // The next `bytes` must be there; when fewer are left, the problem names the part being
    // read and how many of its bytes are missing.
    bool Need(uint64_t bytes, const std::string& part) {
        // Only looks ahead and consumes nothing. With 8 bytes wanted and 5 left, the text says 3
        // bytes short.
        const uint64_t left = r_.Remaining();
        if (bytes <= left) return true;
        const uint64_t missing = bytes - left;
        return Fail("the image ends too early, " + std::to_string(missing) +
                    (missing == 1 ? " byte" : " bytes") + " short, in " + part);
    }
    // `count` items of `size` bytes each; count is not negative.
    bool Need(int64_t count, size_t size, const std::string& part) {
        // The product is formed in 64 bits, so a large 32-bit count cannot wrap round to a small
        // size and pass.
        return Need(static_cast<uint64_t>(count) * size, part);
    }
    std::string Module(size_t k) const { return "module " + std::to_string(k); }

    bool Header(RoomImage& room) {
        if (!Need(4, "the header")) return false;
        const int32_t h = r_.I32();
        // The size counts the bytes after itself: two marks and one word per module. Three modules
        // give 4 * (3 + 2) = 20, and back again 20 / 4 - 2 = 3.
        if (h < 8 || h % 4 != 0) return Fail("the header size " + std::to_string(h) + " is not possible");
        const int32_t n = h / 4 - 2;
        if (n > kMaxRoomModules) return Fail("the image lists " + std::to_string(n) + " modules");
        // All h bytes are confirmed here, so the reads in the rest of this step need no checks of
        // their own.
        if (!Need(h / 4, 4, "the header")) return false;
        if (r_.I32() != kHeaderEnd) return Fail("the header does not start with -1");
        room.modules.resize(static_cast<size_t>(n));
        for (RoomModuleImage& m : room.modules) {
            m.type = r_.I32();
            // Without a canBuild rule no type counts as known, so any image that lists a module is
            // refused. The other rules are optional, and their checks are skipped when absent.
            const bool known = rules_.canBuild && rules_.canBuild(m.type);
            if (!known) return Fail("the module type " + std::to_string(m.type) + " is not known here");
        }
        if (r_.I32() != kHeaderEnd) return Fail("the header does not end with -1");
        return true;
    }

    bool Modules(RoomImage& room) {
        // Modules are numbered from 1 in the file, hence the k - 1 when indexing.
        for (size_t k = 1; k <= room.modules.size(); ++k) {
            RoomModuleImage& m = room.modules[k - 1];
            if (!Need(kDatenTag + 8, "the image block of " + Module(k))) return false;
            if (!Is(Tag(r_, kDatenTag), kDaten, kDatenTag)) return Fail(Module(k) + " has no image");
            const int32_t index = r_.I32();
            const int32_t size = r_.I32();
            if (index != static_cast<int32_t>(k))
                return Fail(Module(k) + " is stored as module " + std::to_string(index));
            // The sign is tested before the cast, which would turn a negative size into a huge
            // one.
            if (size < 0 || static_cast<size_t>(size) > kMaxModuleImageBytes)
                return Fail(Module(k) + " names an image of " + std::to_string(size) +
                            " bytes, where a module's image has 0 to " +
                            std::to_string(kMaxModuleImageBytes));
            if (!Need(size, 1, "the image of " + Module(k))) return false;
            m.image.resize(static_cast<size_t>(size));
            r_.Bytes(m.image.data(), m.image.size());
            // A size of 0 is a module without an image: neither rule is asked, and no extra data
            // is expected.
            if (size != 0 && rules_.imageProblem) {
                const std::string problem = rules_.imageProblem(m.type, m.image);
                if (!problem.empty()) return Fail(Module(k) + " " + problem);
            }
            size_t extra = 0;
            if (size != 0 && rules_.extraBytes) {
                // The length of the extra data is not stored; it is worked out from the type and
                // the image just read. A rule that gives no length marks the image as damaged,
                // since the start of the next block could not be found.
                const std::optional<size_t> e = rules_.extraBytes(m.type, m.image);
                if (!e) return Fail(Module(k) + " has a damaged image");
                extra = *e;
            }
            if (!Need(extra, "the data after the image of " + Module(k))) return false;
            m.extra.resize(extra);
            r_.Bytes(m.extra.data(), m.extra.size());
        }
        return true;
    }

    bool Record(RoomWireRecord& w, size_t n, size_t k) {
        if (w.target < 1 || static_cast<size_t>(w.target) > n)
            return Fail("a wire of " + Module(k) + " leads to module " + std::to_string(w.target) +
                        ", which does not exist");
        if (!KnownWireKind(w.kind))
            return Fail("a wire of " + Module(k) + " has the unknown kind " + std::to_string(w.kind));
        if (!KnownWireInput(w.input))
            return Fail("a wire of " + Module(k) + " ends at the unknown input " + std::to_string(w.input));
        // The slot is checked only for track kinds; wires of other kinds in a plain list carry -1.
        if (TrackKind(w.kind) && (w.slot < 0 || w.slot >= kIndividualLists))
            return Fail("a wire of " + Module(k) + " uses the output slot " + std::to_string(w.slot));
        return true;
    }

    bool Wires(RoomImage& room) {
        const size_t n = room.modules.size();
        for (size_t k = 1; k <= n; ++k) {
            RoomModuleImage& m = room.modules[k - 1];
            // A plain list does not store slots, so they are derived from the order of the lists.
            // Four lists holding track, track, other and track wires get the slots 0, 1, -1 and 0:
            // a wire of another kind resets the count. Track wires within one list share its slot.
            int32_t slot = -1;  // older files number consecutive track blocks 0, 1, 2, ...
            const std::string part = "the wires of " + Module(k);
            for (;;) {
                // A module may have any number of lists, including none; the NextModul tag ends
                // the loop, so even a module without wires needs it.
                if (!Need(kLongTag, part)) return false;
                const std::string tag = Tag(r_, kLongTag);
                if (Is(tag, kNextModul, kLongTag)) break;
                const bool individual = Is(tag, kAusgaeExt, kLongTag);
                if (!individual && !Is(tag, kAusgaenge, kLongTag))
                    return Fail("the wires of " + Module(k) +
                                " hold an unknown entry where a wire list or the next module begins");
                if (!Need(8, part)) return false;
                RoomWireBlock block;
                block.individual = individual;
                block.source = r_.I32();
                const int32_t count = r_.I32();
                if (block.source != static_cast<int32_t>(k))
                    return Fail("the wires of " + Module(k) + " are stored for module " +
                                std::to_string(block.source));
                if (count < 0) return Fail(Module(k) + " has " + std::to_string(count) + " wires in a list");
                // Comes before the resize, so a false count is refused before it can claim memory
                // the image could never fill.
                if (!Need(count, individual ? kIndividualWireRecordBytes : kWireRecordBytes, part))
                    return false;
                // Counts on only if a track list came before. It runs even for an empty list,
                // which therefore uses up a slot.
                if (!individual && slot != -1) ++slot;
                block.records.resize(static_cast<size_t>(count));
                for (RoomWireRecord& w : block.records) {
                    w.target = r_.I32();
                    w.kind = r_.I32();
                    w.input = r_.I32();
                    if (individual) {
                        w.slot = r_.I32();
                        // The reserved words are passed over without a look at their values.
                        r_.Skip(size_t{kIndividualWireReservedWords} * 4);
                        if (!TrackKind(w.kind))
                            return Fail("a track wire of " + Module(k) + " has the kind " +
                                        std::to_string(w.kind));
                    } else {
                        if (slot == -1 && TrackKind(w.kind)) slot = 0;
                        if (!TrackKind(w.kind)) slot = -1;
                        w.slot = slot;
                    }
                    // Called only now because it also checks the slot, which both branches above
                    // have just set.
                    if (!Record(w, n, k)) return false;
                }
                m.wires.push_back(std::move(block));
            }
        }
        return true;
    }

    bool Parameters(RoomImage& room) {
        const size_t n = room.modules.size();
        for (size_t k = 1; k <= n; ++k) {
            // The block is kept with module k, the place where it was found, although its owner
            // may be another module. The writer thus puts it back in the same place.
            RoomParameterBlock& p = room.modules[k - 1].parameters;
            const std::string part = "the real-time assignments of " + Module(k);
            if (!Need(kLongTag, part)) return false;
            const std::string tag = Tag(r_, kLongTag);
            // Leaves the block as it was constructed, without owner or records.
            if (Is(tag, kNoRemtPar, kLongTag)) continue;
            if (Is(tag, kRemParExt, kLongTag))
                p.tag = RoomParameterTag::Current;
            else if (Is(tag, kRemotePar, kLongTag))
                p.tag = RoomParameterTag::Old;
            else
                return Fail("the real-time assignments of " + Module(k) +
                            " hold an unknown entry where an assignment list begins");
            if (!Need(8, part)) return false;
            p.owner = r_.I32();
            p.count = r_.I32();
            if (p.owner < 1 || static_cast<size_t>(p.owner) > n)
                return Fail("real-time assignments are stored for module " + std::to_string(p.owner) +
                            ", which does not exist");
            // The limit follows the type of the owner, not of module k, so the owner's number must
            // have been checked first. A negative limit, also used when there is no rule, means no
            // upper bound.
            const int limit = rules_.parameterCount
                                  ? rules_.parameterCount(room.modules[static_cast<size_t>(p.owner) - 1].type)
                                  : -1;
            if (p.count < 0)
                return Fail("module " + std::to_string(p.owner) +
                            " has a negative count of real-time assignments");
            if (limit >= 0 && p.count > limit)
                return Fail("module " + std::to_string(p.owner) + " has " + std::to_string(p.count) +
                            " real-time assignments stored, more than it has parameters");
            // RecordBytes depends on the tag set above: 2 records take 272 bytes under the current
            // tag and 128 under the old one.
            if (!Need(p.count, p.RecordBytes(), part)) return false;
            p.records.resize(static_cast<size_t>(p.count) * p.RecordBytes());
            r_.Bytes(p.records.data(), p.records.size());
            // The records are decoded only to check them; the values are dropped and the raw bytes
            // kept, so writing returns them unchanged. Their full length is already present, which
            // leaves a value out of range as the one reason to fail.
            ByteReader records(p.records);
            for (int32_t j = 0; j < p.count; ++j) {
                if (!ReadReceiverRecord(records, p.RecordBytes()))
                    return Fail("a real-time assignment of module " + std::to_string(p.owner) +
                                " has a channel or controller out of range");
            }
        }
        return true;
    }

    bool Tail(RoomImage& room) {
        if (!Need(kLongTag, "the room note or the front module entry")) return false;
        std::string tag = Tag(r_, kLongTag);
        // The note is optional. When it is there, the tag after it is read into the same variable,
        // so the front module check below serves both cases.
        if (Is(tag, kKommentar, kLongTag)) {
            if (!Need(4, "the room note")) return false;
            const int32_t length = r_.I32();
            // The stored length includes a closing zero, so an empty note would still have length
            // 1.
            if (length < 1 || static_cast<size_t>(length) > kMaxRoomNoteBytes)
                return Fail("the room note has the length " + std::to_string(length));
            if (!Need(length, 1, "the room note")) return false;
            std::string text(static_cast<size_t>(length), '\0');
            r_.Bytes(text.data(), text.size());
            // Even a note stored without a zero ends properly, because c_str() supplies one. The
            // bytes "ab", zero, "c" leave "ab".
            text.resize(std::strlen(text.c_str()));  // up to its first zero, wherever that is
            room.note = std::move(text);
            if (!Need(kLongTag, "the front module entry")) return false;
            tag = Tag(r_, kLongTag);
        }
        if (!Is(tag, kVorderesM, kLongTag)) return Fail("the image has no front module entry");
        if (!Need(8, "the front module entry")) return false;
        const int32_t length = r_.I32();
        const int32_t front = r_.I32();
        if (length != kFrontLength)
            return Fail("the front module entry names the length " + std::to_string(length) + ", not " +
                        std::to_string(kFrontLength));
        // 0 is accepted and names no module, as numbering starts at 1; with three modules, 3
        // passes and 4 fails.
        if (front < 0 || static_cast<size_t>(front) > room.modules.size())
            return Fail("the front module " + std::to_string(front) + " does not exist");
        room.front = front;
        // Bytes after a complete image (a file some tool appended to) are not the room's:
        // they are left unread.
        return true;
    }

    ByteReader r_;
    const RoomImageRules& rules_;
    std::string problem_;
};

}  // namespace

size_t RoomParameterBlock::RecordBytes() const {
    // Any tag but Old gives the current size, None included.
    return tag == RoomParameterTag::Old ? kOldReceiverRecordBytes : kReceiverRecordBytes;
}

bool KnownWireKind(int32_t kind) {
    const WireKind* k = FindWireKind(kind);
    // Being in the wire table is not enough: kinds marked NotStored are refused in an image too.
    return k != nullptr && k->store != RoomStore::NotStored;
}

bool KnownWireInput(int32_t input) {
    return std::find(kInputNumbers.begin(), kInputNumbers.end(), input) != kInputNumbers.end();
}

RoomImageResult ParseRoomImage(std::span<const uint8_t> bytes, const RoomImageRules& rules) {
    return Parser(bytes, rules).Run();
}

void WriteRoomImage(const RoomImage& room, ByteWriter& w) {
    const auto n = static_cast<int32_t>(room.modules.size());
    // The two extra words are the marks around the type list; the size word itself is not counted.
    w.I32(4 * (n + 2));
    w.I32(kHeaderEnd);
    for (const RoomModuleImage& m : room.modules) w.I32(m.type);
    w.I32(kHeaderEnd);
    for (int32_t i = 1; i <= n; ++i) {
        // Every module gets its block, so the image stays readable even for a panel
        // without an image; extra data comes only after an image.
        const RoomModuleImage& m = room.modules[static_cast<size_t>(i) - 1];
        WriteTag(w, kDaten, kDatenTag);
        w.I32(i);
        // Covers the image alone. The reader has to derive the length of the extra data, so
        // m.extra must have just the length its rule computes.
        w.I32(static_cast<int32_t>(m.image.size()));
        w.Bytes(m.image.data(), m.image.size());
        if (!m.image.empty()) w.Bytes(m.extra.data(), m.extra.size());
    }
    for (int32_t i = 1; i <= n; ++i) {
        for (const RoomWireBlock& b : room.modules[static_cast<size_t>(i) - 1].wires) {
            WriteTag(w, b.individual ? kAusgaeExt : kAusgaenge, kLongTag);
            // Written as held, while the parser accepts only the number of the module the list
            // belongs to.
            w.I32(b.source);
            w.I32(static_cast<int32_t>(b.records.size()));
            for (const RoomWireRecord& r : b.records) {
                w.I32(r.target);
                w.I32(r.kind);
                w.I32(r.input);
                // The slot of a plain record is left out, and reading derives it again from the
                // order of the lists. Reordering a module's plain lists can therefore change the
                // slots of its track wires.
                if (!b.individual) continue;
                w.I32(r.slot);
                for (int k = 0; k < kIndividualWireReservedWords; ++k) w.I32(-1);
            }
        }
        WriteTag(w, kNextModul, kLongTag);
    }
    for (const RoomModuleImage& m : room.modules) {
        const RoomParameterBlock& p = m.parameters;
        if (p.tag == RoomParameterTag::None) {
            WriteTag(w, kNoRemtPar, kLongTag);
            continue;
        }
        WriteTag(w, p.tag == RoomParameterTag::Old ? kRemotePar : kRemParExt, kLongTag);
        w.I32(p.owner);
        // The count is not derived from the bytes: p.records must hold exactly count *
        // RecordBytes() bytes, or what follows is read from the wrong place.
        w.I32(p.count);
        w.Bytes(p.records.data(), p.records.size());
    }
    if (!room.note.empty()) {
        WriteTag(w, kKommentar, kLongTag);
        const std::string text(room.note.c_str());  // the note ends at its first zero
        // The closing zero is counted and written, so the note "Hi" is stored with length 3.
        w.I32(static_cast<int32_t>(text.size() + 1));
        w.Bytes(text.c_str(), text.size() + 1);
    }
    WriteTag(w, kVorderesM, kLongTag);
    w.I32(kFrontLength);
    w.I32(room.front);
}

std::vector<uint8_t> RoomImageBytes(const RoomImage& room) {
    ByteWriter w;
    WriteRoomImage(room, w);
    return std::move(w.Data());
}

}  // namespace zelvo
