// The room image reader on arbitrary bytes, under the rules of the full program and under
// rules that limit parameters and ask for extra data. Whatever it takes is written again
// and must read back the same, and each panel image it takes goes through its type's image
// check: read as its panel reads it, onto a real engine of its type where the type has one
// (a Listener, a Modifier, a Metronome, a Player), with every position in reach; what the
// engine then saves reads back to the same bytes. A Player the room holds then plays a few
// seconds from a Listener, as read from its image.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "Clock.h"
#include "FuzzMaxLen.h"
#include "GracePeriod.h"
#include "GuiNotifier.h"
#include "MidiModul.h"
#include "ModuleTypeRegistry.h"
#include "PlayerHost.h"
#include "ProgramModuleTypes.h"
#include "RoomImage.h"
#include "UserDialogs.h"
#include "ZelvoEngine.h"

// A room file may hold up to kMaxRoomFileBytes, far more than a fuzzer can grow into. The
// largest room of the corpus, one of every module type, saves to about 920 KB (a Listener's
// image alone is 164 KB, a Modifier's 204 KB, a Player's of three tracks 495 KB); the bound
// covers it whole with room to grow. The size limits themselves are reached by size fields,
// which small inputs can state, and the replay tries inputs of megabytes.
const size_t zelvo::fuzz::kMaxLen = 1024 * 1024;

namespace {

// One set of rules with the image checks of its types, each made once on a headless engine
// kept for the whole run: building a Listener per input would cost more than reading its
// image.
struct Reader {
    zelvo::ManualClock clock;
    zelvo::QueueNotifier notifier;
    zelvo::ScriptedDialogs dialogs;
    zelvo::ZelvoEngine engine{clock, notifier, dialogs};
    zelvo::RoomImageRules rules;
    std::map<int32_t, zelvo::ImageCheck> checks;

    explicit Reader(const zelvo::ModuleTypeRegistry& types) : rules(types.ImageRules(false)) {
        for (const zelvo::ModuleTypeInfo& t : types.Types())
            if (t.makeImageCheck) checks[t.code] = t.makeImageCheck(engine);
    }
};

// Reads the room under the reader's rules; `players`, when given, plays each Player it holds.
void Check(std::span<const uint8_t> bytes, Reader& reader, zelvo::test::PlayerHost* players) {
    const zelvo::RoomImageResult read = zelvo::ParseRoomImage(bytes, reader.rules);
    if (!read.image) {
        if (read.problem.empty()) __builtin_trap();
        return;
    }
    for (const zelvo::RoomModuleImage& m : read.image->modules) {
        const auto check = reader.checks.find(m.type);
        if (check != reader.checks.end() && !check->second(m).empty()) __builtin_trap();
        if (players != nullptr && m.type == zelvo::kTypePlayer)
            if (!players->ReadImage(m.image, true).problem.empty()) __builtin_trap();
    }
    const std::vector<uint8_t> again = zelvo::RoomImageBytes(*read.image);
    const zelvo::RoomImageResult back = zelvo::ParseRoomImage(again, reader.rules);
    if (!back.image || !(*back.image == *read.image)) __builtin_trap();
}

// The program's own types.
zelvo::ModuleTypeRegistry ProgramTypes() {
    zelvo::ModuleTypeRegistry types;
    zelvo::RegisterProgramModuleTypes(types);
    return types;
}

// The program's types with rules later types bring: a Thru with two parameters, a type
// whose modules decide their count (its images checked as a Thru's), and one whose image
// names the length of its extra data in its first byte.
zelvo::ModuleTypeRegistry StrictTypes() {
    zelvo::ModuleTypeRegistry types = ProgramTypes();
    types.Find(zelvo::kTypeThru)->ownParameters = 2;
    const auto none = [](zelvo::ZelvoEngine&) -> zelvo::MidiModul* { return nullptr; };
    zelvo::ModuleTypeInfo deciding;
    deciding.code = zelvo::kTypeListener;
    deciding.makeModule = none;
    deciding.makeImageCheck = [](zelvo::ZelvoEngine&) -> zelvo::ImageCheck { return zelvo::CheckThruImage; };
    types.Register(deciding);
    zelvo::ModuleTypeInfo extra;
    extra.code = zelvo::kTypeTempo;
    extra.makeModule = none;
    extra.ownParameters = 0;
    extra.extraBytes = [](std::span<const uint8_t> image) -> std::optional<size_t> {
        if (image.empty()) return std::nullopt;
        return size_t{image[0]} * 16 + 4;
    };
    types.Register(extra);
    return types;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Never destroyed: the engines outlive every input.
    static Reader* const all = new Reader(ProgramTypes());
    static Reader* const strict = new Reader(StrictTypes());
    static zelvo::test::PlayerHost* const players = new zelvo::test::PlayerHost;
    const std::span<const uint8_t> bytes(data, size);
    // The strict rules read the same Player images: playing them once is enough.
    Check(bytes, *all, players);
    Check(bytes, *strict, nullptr);
    // What opening the room retired is freed with it, as the program frees it.
    zelvo::GracePeriod::Instance().Synchronize();
    return 0;
}
