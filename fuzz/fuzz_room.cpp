// The room image reader on arbitrary bytes, under the rules of the full program and under
// rules that limit parameters and ask for extra data. Whatever it takes is written again
// and must read back the same, and each panel image it takes goes the way its panel reads
// it: over the new panel's own image, onto a real engine of its type (a Listener, a
// Modifier, a Metronome), with every position in reach; what the engine then saves reads
// back to the same bytes.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "AudioModuleTypes.h"
#include "Clock.h"
#include "DatListener.h"
#include "FuzzMaxLen.h"
#include "GracePeriod.h"
#include "GuiNotifier.h"
#include "InOutSaveImage.h"
#include "ListenerModuleTypes.h"
#include "ListenerSaveImage.h"
#include "MidiModul.h"
#include "ModuleTypeRegistry.h"
#include "RoomImage.h"
#include "UserDialogs.h"
#include "ZelvoEngine.h"
#ifdef ZELVO_WITH_METRONOME
#include "DatTempo.h"
#include "MetronomeModuleTypes.h"
#include "MetronomeSaveImage.h"
#endif
#ifdef ZELVO_WITH_MODIFIER
#include "ModifierModuleTypes.h"
#include "ModifierSaveImage.h"
#endif

// A room file may hold up to kMaxRoomFileBytes, far more than a fuzzer can grow into. The
// largest room of the corpus, one of every module type, saves to about 420 KB (a Listener's
// image alone is 164 KB, a Modifier's 204 KB); the bound covers it whole with room to grow.
// The size limits themselves are reached by size fields, which small inputs can state, and
// the replay tries inputs of megabytes.
const size_t zelvo::fuzz::kMaxLen = 512 * 1024;

namespace {

bool InReach(int32_t v) {
    return v >= -zelvo::kMaxPanelPosition && v <= zelvo::kMaxPanelPosition;
}

// The stored bytes over a new panel's image, as the panel reads them.
std::vector<uint8_t> Over(std::vector<uint8_t> own, const std::vector<uint8_t>& stored) {
    std::copy_n(stored.begin(), std::min(stored.size(), own.size()), own.begin());
    return own;
}

// One engine of each type that reads images, on a headless engine, kept for the whole run:
// building a Listener per input would cost more than reading its image.
struct Readers {
    zelvo::ManualClock clock;
    zelvo::QueueNotifier notifier;
    zelvo::ScriptedDialogs dialogs;
    zelvo::ZelvoEngine engine{clock, notifier, dialogs};
    zelvo::DatListener* listener = nullptr;
    std::vector<uint8_t> listenerImage;  // what the Listener saves as built
#ifdef ZELVO_WITH_MODIFIER
    zelvo::Modifier* modifier = nullptr;
#endif
#ifdef ZELVO_WITH_METRONOME
    zelvo::DatTempo* tempo = nullptr;
#endif

    Readers() {
        // Small memories: a size the settings take is a setting; a large one only takes time.
        listener = new zelvo::DatListener(engine, 200, 5000);
        engine.AddModule(listener);
        // The tables the parameter window would bind, so the image's table records land.
        for (int i = 0; i < zelvo::listener_image::kTableRecordCount; ++i)
            listener->AddTableCopy(std::make_unique<zelvo::Table>());
        listener->BindControlTables();
        zelvo::WriteListenerImage(listenerImage, *listener, {});
#ifdef ZELVO_WITH_MODIFIER
        modifier = new zelvo::Modifier(engine);
        engine.AddModule(modifier);
        modifier->BindTables();
#endif
#ifdef ZELVO_WITH_METRONOME
        tempo = new zelvo::DatTempo(engine);
        engine.AddModule(tempo);
        for (int i = 0; i < zelvo::kMetronomeTableSlots; ++i)
            tempo->tables2[static_cast<size_t>(i)] = std::make_unique<zelvo::Table>();
#endif
    }
    static Readers& Get() {
        static Readers* readers = new Readers();  // never destroyed: the engine outlives every input
        return *readers;
    }
};

void Trap(bool bad) {
    if (bad) __builtin_trap();
}

// The Listener's panel reads its image onto its engine; what it saves then reads back the
// same. Each input starts from the Listener as built.
void CheckListenerImage(const std::vector<uint8_t>& stored) {
    namespace li = zelvo::listener_image;
    Readers& r = Readers::Get();
    zelvo::DatListener& l = *r.listener;
    (void)zelvo::ReadListenerImage(r.listenerImage, l);
    std::vector<uint8_t> image = Over(r.listenerImage, stored);
    // The rules took the sizes; held small here, as the Listener above is built.
    zelvo::ByteReader words(std::span<const uint8_t>(image).subspan(li::kMemoryNotes, 8));
    zelvo::ByteWriter sizes;
    sizes.I32(static_cast<int32_t>(10 + words.U32() % 190));
    sizes.I32(static_cast<int32_t>(1000 + words.U32() % 4000));
    std::copy_n(sizes.Data().begin(), 8, image.begin() + static_cast<std::ptrdiff_t>(li::kMemoryNotes));

    const zelvo::ListenerPanelImage p = zelvo::ReadListenerImage(image, l);
    Trap(!InReach(p.top) || !InReach(p.left) || !InReach(p.leftBeforeGroup) || !InReach(p.topBeforeGroup));
    Trap(p.name.size() >= li::kNameBytes || p.groupName.size() >= li::kNameBytes);
    std::vector<uint8_t> saved = image;
    zelvo::WriteListenerImage(saved, l, p);
    std::vector<uint8_t> again = saved;
    const zelvo::ListenerPanelImage back = zelvo::ReadListenerImage(saved, l);
    zelvo::WriteListenerImage(again, l, back);
    Trap(again != saved);
    zelvo::GracePeriod::Instance().Synchronize();  // frees the memories the sizes replaced
}

void CheckPanelImage(const zelvo::RoomModuleImage& m, bool program) {
    if (m.type == zelvo::kTypeIn || m.type == zelvo::kTypeOut) {
        zelvo::InOutSaveImage fresh;
        fresh.top = 155;
        fresh.left = 2;
        const auto s = zelvo::InOutSaveImage::Read(Over(fresh.Write(), m.image));
        Trap(!InReach(s.top) || !InReach(s.left) || !InReach(s.leftBeforeGroup) ||
             !InReach(s.topBeforeGroup));
        Trap(!(zelvo::InOutSaveImage::Read(s.Write()) == s));
#ifdef ZELVO_WITH_METRONOME
    } else if (m.type == zelvo::kTypeTempo && program) {
        // Checked before it was taken: its master-track records follow it whole.
        Trap(!zelvo::MetronomeSaveImage::Problem(m.image).empty());
        const auto own = zelvo::MetronomeSaveImage{}.Write();
        const auto s = zelvo::MetronomeSaveImage::Read(Over(own, m.image));
        Trap(!InReach(s.top) || !InReach(s.left) || !InReach(s.leftBeforeGroup) ||
             !InReach(s.topBeforeGroup));
        // Compared as bytes: a table's true value may be NaN.
        Trap(zelvo::MetronomeSaveImage::Read(s.Write()).Write() != s.Write());
        const auto extra = zelvo::MetronomeSaveImage::ExtraBytes(m.image);
        Trap(!extra || *extra != m.extra.size());
        zelvo::ByteReader r(m.extra);
        zelvo::DatTempo& t = *Readers::Get().tempo;
        s.ApplyTo(t);
        t.ReplaceMasterTrack(zelvo::ReadMasterTrackRecords(r, s.entries));
        t.Stop();
#endif
#ifdef ZELVO_WITH_MODIFIER
    } else if (m.type == zelvo::kTypeModifier) {
        // Every value used as an index comes back in range, and the image reads back as written.
        const auto s = zelvo::ModifierSaveImage::Read(m.image);  // over a fresh image, as the panel reads
        Trap(!InReach(s.top) || !InReach(s.left) || !InReach(s.leftBeforeGroup) ||
             !InReach(s.topBeforeGroup));
        for (size_t i = 0; i < zelvo::kModifierSlots; ++i) {
            const zelvo::EinModifierParameter& p = s.slotRecords[i];
            Trap(p.Operation < 0 || p.Operation > 11 || p.UseSource < 0 || p.UseSource > 12 ||
                 p.StatusItem < 0 || p.StatusItem > 7 || !std::isfinite(p.LegacyFactor) ||
                 !std::isfinite(p.LegacyDivisor));
        }
        Trap(s.filterGrid < 0 || s.filterGrid > 19 || s.softQuantizeGrid < 0 || s.softQuantizeGrid > 19);
        const std::vector<uint8_t> written = s.Write();
        Trap(zelvo::ModifierSaveImage::Read(written).Write() != written);
        if (program) {
            // Onto the engine as the panel applies it, and what the engine then saves.
            zelvo::Modifier& mod = *Readers::Get().modifier;
            s.ApplyTo(mod);
            s.ApplyTablesTo(mod);
            zelvo::ModifierSaveImage taken;
            taken.TakeFrom(mod);
            const std::vector<uint8_t> saved = taken.Write();
            Trap(zelvo::ModifierSaveImage::Read(saved).Write() != saved);
        }
#endif
    } else if (m.type == zelvo::kTypeListener && program) {
        CheckListenerImage(m.image);
    } else if (m.type == zelvo::kTypeThru || m.type == zelvo::kTypePitchToMidi ||
               m.type == zelvo::kTypeListener) {
        // These images begin with the panel's position; the rest is bounded when read.
        const auto s = zelvo::ThruSaveImage::Read(Over(zelvo::ThruSaveImage{7, 9}.Write(), m.image));
        Trap(!InReach(s.top) || !InReach(s.left));
        Trap(!(zelvo::ThruSaveImage::Read(s.Write()) == s));
    }
}

void Check(std::span<const uint8_t> bytes, const zelvo::RoomImageRules& rules, bool program) {
    const zelvo::RoomImageResult read = zelvo::ParseRoomImage(bytes, rules);
    if (!read.image) {
        if (read.problem.empty()) __builtin_trap();
        return;
    }
    for (const zelvo::RoomModuleImage& m : read.image->modules) CheckPanelImage(m, program);
    const std::vector<uint8_t> again = zelvo::RoomImageBytes(*read.image);
    const zelvo::RoomImageResult back = zelvo::ParseRoomImage(again, rules);
    if (!back.image || !(*back.image == *read.image)) __builtin_trap();
}

// The program's own types.
zelvo::RoomImageRules ProgramRules() {
    zelvo::ModuleTypeRegistry types;
    zelvo::RegisterEngineModuleTypes(types);
    zelvo::RegisterAudioModuleTypes(types);
#ifdef ZELVO_WITH_METRONOME
    zelvo::RegisterMetronomeModuleTypes(types);
#endif
#ifdef ZELVO_WITH_MODIFIER
    zelvo::RegisterModifierModuleTypes(types);
#endif
    zelvo::RegisterListenerModuleTypes(types);
    return types.ImageRules(false);
}

// The program's types with rules later types bring: a Thru with two parameters, a type
// whose modules decide their count, and one whose image names the length of its extra
// data in its first byte.
zelvo::RoomImageRules StrictRules() {
    zelvo::ModuleTypeRegistry types;
    zelvo::RegisterEngineModuleTypes(types);
    zelvo::RegisterAudioModuleTypes(types);
    types.Find(zelvo::kTypeThru)->ownParameters = 2;
    const auto none = [](zelvo::ZelvoEngine&) -> zelvo::MidiModul* { return nullptr; };
    zelvo::ModuleTypeInfo deciding;
    deciding.code = zelvo::kTypeListener;
    deciding.makeModule = none;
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
    return types.ImageRules(false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const zelvo::RoomImageRules all = ProgramRules();
    static const zelvo::RoomImageRules strict = StrictRules();
    const std::span<const uint8_t> bytes(data, size);
    Check(bytes, all, true);
    Check(bytes, strict, false);
    return 0;
}
