// The Modifier's real-time parameters, their setters and its value tables.
#include <charconv>

#include "Modifier.h"
#include "ModifierRemoteWords.h"
#include "ReceiveParameter.h"
#include "Table.h"
#include "TableStore.h"
#include "ZelvoEngine.h"

namespace zelvo {

namespace {

// Completed by the slot number alone, so slot 4 looks for "PT_MO P4"; the same text starts the
// file name asked for in RestoreParameterTable.
constexpr char kSlotTablePrefix[] = "PT_MO P";
constexpr char kRemoteTablePrefix[] = "PT_MO Rem ";

// A remote variable name by its id (10 x slot + variable, slots 1..15).
struct RemoteName {
    int id;
    const char* name;
};

// An id missing here, such as 89 or the whole of 130 to 139, keeps an empty name, and with it gets
// no parameter in CreateRemoteParameters and no word in RemoteIntWord or RemoteFloatWord. The text
// before the "(" also becomes part of the table name, so rewording it changes which table
// BindTables looks for.
constexpr RemoteName kRemoteNames[] = {
    {10, "Channel Set (1...16)"},
    {11, "Channel Plus (-15...15)"},
    {12, "Channel Minus (-15...15)"},
    {13, "Channel Multiply (-1000.0...1000.0)"},
    {14, "Channel Divide (0.1 ...)"},
    {15, "Channel Random Min (1...16)"},
    {16, "Channel Random Max (1...16)"},
    {17, "Channel Offs. Rand Min (-15...15)"},
    {18, "Channel Offs. Rand Max (-15...15)"},
    {19, "Channel Reverse Center (1...16)"},
    {20, "Pitch Set (0...127)"},
    {21, "Pitch Plus (-127...127)"},
    {22, "Pitch Minus (-127...127)"},
    {23, "Pitch Multiply (-1000.0...1000.0)"},
    {24, "Pitch Divide (0.1...)"},
    {25, "Pitch Random Min (0...127)"},
    {26, "Pitch Random Max (0...127)"},
    {27, "Pitch Offset Rand.Min (-127...127)"},
    {28, "Pitch Offset Rand.Max (-127...127)"},
    {29, "Pitch Reverse Center (0...127)"},
    {30, "Scaled Pitch Set (0...127)"},
    {31, "Scaled Pitch Plus (-127...127)"},
    {32, "Scaled Pitch Minus (-127...127)"},
    {33, "Scaled Pitch Multiply (-1000.0...1000.0)"},
    {34, "Scaled Pitch Divide (0.1...)"},
    {35, "Scaled Pitch Random Min (0...127)"},
    {36, "Scld.Pitch Random Max (0...127)"},
    {37, "Scld.Pt.Offs. Rand.Min (-127...127)"},
    {38, "Scld.Pt.Offs. Rand.Max (-127...127)"},
    {39, "Scld.Pitch Rev.Center (0...127)"},
    {40, "Interval Set (-127...127)"},
    {41, "Interval Plus (-127...127)"},
    {42, "Interval Minus (-127...127)"},
    {43, "Interval Multiply (-1000.0...1000.0)"},
    {44, "Interval Divide (0.1...)"},
    {45, "Interval Random Min (-127...127)"},
    {46, "Interval Random Max (-127...127)"},
    {47, "Interv.Offs.Rand.Min (-127..127)"},
    {48, "Interv.Offs.Rand.Max (-127..127)"},
    {49, "Interv.Rev.Center (-127...127)"},
    {50, "Scaled.Intv.Set (-127...127)"},
    {51, "Scaled.Intv.Plus (-127...127)"},
    {52, "Scaled.Intv.Minus (-127...127)"},
    {53, "Scaled.Intv.Multiply (-1000.0...1000.0)"},
    {54, "Scaled.Intv.Divide (0.1...)"},
    {55, "Scaled.Intv.Random Min (0...127)"},
    {56, "Scaled.Intv.Random Max (0...127)"},
    {57, "Scld.Intv.Offs.Rand.Min (-127...127)"},
    {58, "Scld.Intv.Offs.Rand.Max (-127...127)"},
    {59, "Scld.Intv.Rev.Center (0...127)"},
    {60, "Vel.Set (0...127)"},
    {61, "Vel.Plus (-127...127)"},
    {62, "Vel.Minus (-127...127)"},
    {63, "Vel.Multiply (-1000.0...1000.0)"},
    {64, "Vel.Divide (0.1...)"},
    {65, "Vel.Random Min (0...127)"},
    {66, "Vel.Random Max (0...127)"},
    {67, "Vel.Offset Rand.Min (-127...127)"},
    {68, "Vel.Offset Rand.Max (-127...127)"},
    {69, "Vel.Reverse Center (0...127)"},
    {70, "Vel.-Intv.Set (-127...127)"},
    {71, "Vel.-Intv.Plus (-127...127)"},
    {72, "Vel.-Intv.Minus (-127...127)"},
    {73, "Vel.-Intv.Multiply (-1000.0...1000.0)"},
    {74, "Vel.-Intv.Divide (0.1...)"},
    {75, "Vel.-Intv.Random Min (-127...127)"},
    {76, "Vel.-Intv.Random Max (-127...127)"},
    {77, "Vel.-Intv.Offs.Rd.Min (-127..127)"},
    {78, "Vel.-Intv.Offs.Rd.Max (-127..127)"},
    {79, "Vel.-Intv.Rev.Center (-127...127)"},
    {80, "Length Set (1ms...)"},
    {81, "Length Plus (-... 0 ...+)"},
    {82, "Length Minus (-... 0 ...+)"},
    {83, "Length Multiply (-1000.0...1000.0)"},
    {84, "Length Divide (0.1...)"},
    {85, "Length Random Min (1ms...)"},
    {86, "Length Random Max (1ms...)"},
    {87, "Length Offs.Rd.Min (-... 0 ...+)"},
    {88, "Length Offs.Rd.Max (-... 0 ...+)"},
    {90, "Scaled.Length Set (0...127)"},
    {91, "Scaled.Length Plus (-127...127)"},
    {92, "Scaled.Length Minus (-127...127)"},
    {93, "Scaled.Length Multiply (-1000.0...1000.0)"},
    {94, "Scaled.Length Divide (0.1...)"},
    {95, "Scld.Length Random Min (0...127)"},
    {96, "Scld.Length Random Max (0...127)"},
    {97, "Scld.Lg.Offs. Rand.Min (-127...127)"},
    {98, "Scld.Lg.Offs. Rand.Max (-127...127)"},
    {99, "Scld.Length Rev.Center (0...127)"},
    {100, "Delay Set (1ms...)"},
    {105, "Delay Random Min (1ms...)"},
    {106, "Delay Random Max (1ms...)"},
    {110, "Scaled.Delay Set (0...127)"},
    {115, "Scld.Delay Rand.Min (0...127)"},
    {116, "Scld.Delay Rand.Max (0...127)"},
    {120, "S.Quant.Set (0...127)"},
    {125, "S.Quant.Random Min (0...127)"},
    {126, "S.Quant.Random Max (0...127)"},
    {127, "S.Quant.Offset Rand.Min (-127..127)"},
    {128, "S.Quant.Offset Rand.Max (-127..127)"},
    {140, "Note Detune Set (-64...64)"},
    {145, "Note Detune Random Min (-64...64)"},
    {146, "Note Detune Random Max (-64...64)"},
    {150, "Audio-Pt-Rg % Set (-1000...1000)"},
    {155, "Audio-Pt-Rg % Random Min (..100..)"},
    {156, "Audio-Pt-Rg % Random Max (..100..)"},
};

// The range of slot s's values; the variables below derive theirs from it.
void SlotRange(int s, int& lo, int& hi) {
    // Slots without a branch below keep 0 to 127; slots 4 and 7 lower only the minimum, so they
    // end at -127 to 127.
    lo = 0;
    hi = 127;
    if (s == 1) {
        lo = 1;
        hi = 16;
    } else if (s == 4 || s == 7) {
        lo = -127;
    } else if (s == 8 || s == 10) {
        lo = 1;
        hi = 2147483647;
    } else if (s == 14) {
        lo = -64;
        hi = 64;
    } else if (s == 15) {
        lo = -1000;
        hi = 1000;
    }
}

// Indexed by the last digit of ids 160 to 179, so each name serves a left and a right bound. The
// order has to follow Filters[2] to Filters[11], which RemoteIntWord picks by the same digit.
constexpr const char* kFilterNames[] = {
    "Filter Chan",          "Filter Pitch-Contr Number", "Filter Intervl",       "Filter Vel-Contr Val",
    "Filter Vel-Intervl",   "Filter Len (ms)",           "Filter Rest bef Note", "Filter Quantized",
    "Filter Random Number", "Filter Contr 6 Val"};

}  // namespace

const std::array<std::string, 200>& Modifier::RemoteTexte() {
    // Built once, on the first call, and constant from then on, so the references handed out stay
    // valid and can be read without a lock.
    static const std::array<std::string, 200> names = [] {
        std::array<std::string, 200> n;
        for (const RemoteName& r : kRemoteNames) n[static_cast<size_t>(r.id)] = r.name;
        return n;
    }();
    return names;
}

std::string Modifier::RemoteParameterName(int id) {
    // Tested before the name array, whose entries for these ids are empty. Id 163 gives "Filter
    // Vel-Contr Val Left Val" and 173 the same name with "Right Val".
    if (id >= 160 && id < 180)
        return std::string(kFilterNames[id % 10]) + (id < 170 ? " Left Val" : " Right Val");
    if (id < 0 || id >= static_cast<int>(RemoteTexte().size())) return {};
    return RemoteTexte()[static_cast<size_t>(id)];
}

std::string Modifier::RemoteTableName(const std::string& parameterName) {
    // "Pitch Plus (-127...127)" becomes "PT_MO Rem Pitch Plus". A name without a bracket, as the
    // filters have, is taken whole, because find then returns npos.
    std::string cut = parameterName.substr(0, parameterName.find('('));
    while (!cut.empty() && cut.back() == ' ') cut.pop_back();
    return kRemoteTablePrefix + cut;
}

int Modifier::RemoteIdOfPosition(int position) const {
    // Positions run without gaps while ids do not: position 2 is id 10, but position 81 is id 90,
    // since slot 8 has only nine variables. -1 stands for no such position.
    if (position < 0 || position >= static_cast<int>(Parameters().size())) return -1;
    return Parameters()[static_cast<size_t>(position)]->parameterId;
}

void Modifier::CreateRemoteParameters() {
    auto& list = Parameters();
    const auto addInt = [&](const std::string& name, int lo, int hi, int id) {
        // Taken before the push, so ownIndex equals the parameter's place in the list. NoteRaw and
        // LastRawOf use that number as the index of the raw values.
        const int position = static_cast<int>(list.size());
        list.push_back(std::make_unique<AReceiveParameter>(&remoteIntMarker_,
                                                           ReceiveParameterSettings{.name = name,
                                                                                    .ownIndex = position,
                                                                                    .channel = 1,
                                                                                    .controller = 1,
                                                                                    .minimum = lo,
                                                                                    .maximum = hi,
                                                                                    .parameterId = id,
                                                                                    .owner = this}));
    };
    // Differs from addInt only in the marker handed over; the bounds are whole numbers here too.
    const auto addFloat = [&](const std::string& name, int lo, int hi, int id) {
        const int position = static_cast<int>(list.size());
        list.push_back(
            std::make_unique<AReceiveParameter>(&floatMarker_, ReceiveParameterSettings{.name = name,
                                                                                        .ownIndex = position,
                                                                                        .channel = 1,
                                                                                        .controller = 1,
                                                                                        .minimum = lo,
                                                                                        .maximum = hi,
                                                                                        .parameterId = id,
                                                                                        .owner = this}));
    };
    // These two have to come first: BindTables binds list[0] and list[1] to the Active and Mute
    // tables and counts the other tables from position 2.
    addInt("Active", 0, 1, 0);
    addInt("Mute", 0, 1, 1);
    for (int s = 1; s < kModifierSlots; ++s) {
        int lo = 0;
        int hi = 0;
        SlotRange(s, lo, hi);
        for (int v = 0; v < 10; ++v) {
            const int id = 10 * s + v;
            const std::string& name = RemoteTexte()[static_cast<size_t>(id)];
            // Unnamed ids are left out rather than kept as placeholders, so slot 13 adds nothing
            // and the positions after it move up.
            if (name.empty()) continue;
            switch (v) {
                // Plus, minus and the two random offsets are signed amounts, so their minimum is
                // -127 even where the slot's own values start at 0 or 1. Id 61 therefore spans
                // -127 to 127, although slot 6 itself starts at 0.
                case 1:
                case 2:
                case 7:
                case 8:
                    addInt(name, -127, hi, id);
                    break;
                case 3:
                    addFloat(name, -1000, hi, id);
                    break;
                case 4:
                    addFloat(name, lo, hi, id);
                    break;
                default:
                    addInt(name, lo, hi, id);
                    break;
            }
        }
    }
    // The ten left bounds come first, then the ten right ones, all behind the slot variables.
    for (int id = 160; id < 180; ++id) addInt(RemoteParameterName(id), -1000, 1000, id);
    // Sized once every parameter is in the list; one added later would lie beyond lastRawCount_
    // and have its raw values ignored. The entries start at -1, meaning that no raw value has
    // arrived yet.
    lastRawCount_ = list.size();
    lastRaw_ = std::make_unique<std::atomic<int32_t>[]>(lastRawCount_);
    for (size_t i = 0; i < lastRawCount_; ++i) lastRaw_[i].store(-1, std::memory_order_relaxed);
}

// Turns an id into the address of the integer it drives, or null when there is none, which
// WriteRemote takes as nothing to do. The address points into the Modifier itself, so it must not
// outlive it.
int32_t* RemoteIntWord(Modifier& m, int id) {
    if (id >= 160 && id < 180) {
        // The first remote filter is Filters[2]: id 160 drives Filters[2].Left and id 175 drives
        // Filters[7].Right.
        EinFilterParameter& f = m.Filters[static_cast<size_t>(id % 10 + 2)];
        return id < 170 ? &f.Left : &f.Right;
    }
    // Only ids that name a variable drive one.
    if (id < 10 || id >= 160 || Modifier::RemoteTexte()[static_cast<size_t>(id)].empty()) return nullptr;
    // The tens are the slot and the last digit the variable: id 27 leads to Slots[2].OffsetMin.
    EinModifierParameter& p = m.Slots[static_cast<size_t>(id / 10)];
    // The order is that of the last digit. Digits 3 and 4, multiply and divide, are null because
    // their values are doubles, reached through RemoteFloatWord.
    int32_t* const words[10] = {&p.SetValue,  &p.PlusValue, &p.MinusValue, nullptr,      nullptr,
                                &p.RandomMin, &p.RandomMax, &p.OffsetMin,  &p.OffsetMax, &p.ReverseCenter};
    return words[id % 10];
}

double* RemoteFloatWord(Modifier& m, int id) {
    if (id < 10 || id >= 160 || Modifier::RemoteTexte()[static_cast<size_t>(id)].empty()) return nullptr;
    if (id % 10 != 3 && id % 10 != 4) return nullptr;
    // Multiply sits in doubles[0] and divide in doubles[1], so id 24 drives
    // SlotDoubles[2].doubles[1].
    return &m.SlotDoubles[static_cast<size_t>(id / 10)].doubles[static_cast<size_t>(id % 10 - 3)];
}

// Tries the double first, then the integer; an id that has neither, such as 135, changes nothing.
// A double holds every int32_t exactly, so integer values survive the detour, while a fraction
// meant for an integer word is cut towards zero, 2.7 to 2.
void Modifier::WriteRemote(int id, double value) {
    if (double* d = RemoteFloatWord(*this, id))
        PutD(*d, value);
    else if (int32_t* i = RemoteIntWord(*this, id))
        Put(*i, static_cast<int32_t>(value));
}

void Modifier::NoteRaw(const AReceiveParameter* p, int raw) {
    // A caller without a parameter passes null, and its raw value is simply not kept.
    if (p == nullptr || p->ownIndex < 0 || static_cast<size_t>(p->ownIndex) >= lastRawCount_) return;
    // Relaxed is enough, since the number stands alone and no other data is published through it.
    lastRaw_[static_cast<size_t>(p->ownIndex)].store(raw, std::memory_order_relaxed);
}

int Modifier::LastRawOf(int index) const {
    // An index out of range gives the same -1 as a parameter that has received nothing yet, so a
    // caller cannot tell the two apart.
    if (index < 0 || static_cast<size_t>(index) >= lastRawCount_) return -1;
    return lastRaw_[static_cast<size_t>(index)].load(std::memory_order_relaxed);
}

void Modifier::SetRemoteParameterByTable(int value, int id, int raw, AReceiveParameter* p) {
    // Recorded ahead of the notices below, so that whoever answers one can already fetch this
    // value with LastRawOf.
    NoteRaw(p, raw);
    // The two switches are atomics of their own and have no word in RemoteIntWord, so they have to
    // be handled before WriteRemote, which would ignore ids 0 and 1.
    if (id == 0 || id == 1) {
        // An open real-time control editor shows a controller's raw value even when the switch
        // stays as it was.
        if (withPanel_ && p != nullptr)
            PostNotification(id == 0 ? kNoticeActiveRawValue : kNoticeMuteRawValue);
        std::atomic<int32_t>& flag = id == 0 ? active : mute;
        const int32_t was = flag.load(std::memory_order_relaxed);
        // Any positive value switches on and 0 switches off, while a negative one leaves the
        // switch alone: 5 gives 1, and -1 keeps what was there.
        const int32_t now = value > 0 ? 1 : (value == 0 ? 0 : was);
        // No change notice goes out for an unchanged switch, which spares the panel a redraw for
        // every repeated controller value.
        if (now == was) return;
        flag.store(now, std::memory_order_relaxed);
        if (withPanel_) PostNotification(id == 0 ? kNoticeActiveChanged : kNoticeMuteChanged);
        return;
    }
    WriteRemote(id, value);
    // Sent after the write, so an editor that refreshes on it reads the new value. A Modifier
    // without a panel has nobody to tell.
    if (withPanel_) PostNotification(kNoticeRefreshEditor);
}

// Sets one parameter from a float, bypassing the raw value record. The test on the last digit also
// catches filter ids 164 and 174, but their words are integers, so the substitute is cut back to 0
// there.
void Modifier::SetRemoteFloatParameter(int id, float value) {
    // A divisor of 0 would do nothing at all: the smallest one instead.
    if (id % 10 == 4 && value == 0.0f) value = 0.0001f;
    WriteRemote(id, static_cast<double>(value));
    if (withPanel_) PostNotification(kNoticeRefreshEditor);
}

void Modifier::SetRemoteFloatParameterByTable(float value, int id, int raw, AReceiveParameter* p) {
    // The only step this adds to SetRemoteFloatParameter, which does the write, the divisor check
    // and the notice.
    NoteRaw(p, raw);
    SetRemoteFloatParameter(id, value);
}

const Table* Modifier::SlotTable(int slot) const {
    if (slot < 0 || slot >= static_cast<int>(slotTables_.size())) return nullptr;
    // Pairs with the release store in BindTables: a thread that sees the pointer also sees the
    // Table filled. The Table stays owned by tables1, so the caller must not delete it.
    return slotTables_[static_cast<size_t>(slot)].load(std::memory_order_acquire);
}

void Modifier::HandleNotification(int code) {
    // A Modifier made without a panel ignores every notice, the one to bind its tables included.
    if (!withPanel_) return;
    if (code == kNoticeBindTables) {
        // Binding comes before TablesBound, so the view finds the tables in place when it is told.
        BindTables();
        if (View != nullptr) View->TablesBound();
        return;
    }
    // The switch is read now rather than carried by the notice, so after several quick changes the
    // panel shows the latest state.
    if (code == kNoticeActiveChanged) ShowActiveState(active.load(std::memory_order_relaxed) != 0);
    if (code == kNoticeMuteChanged) ShowMuteState(mute.load(std::memory_order_relaxed) != 0);
    if (View != nullptr) View->Notice(code);
}

namespace {

// "PT_MO P" followed by exactly the number n.
bool NamesSlotTable(const std::string& name, int n) {
    const std::string prefix = kSlotTablePrefix;
    // At least one character has to follow the prefix, or there would be no number to read.
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
    const char* first = name.data() + prefix.size();
    const char* last = name.data() + name.size();
    int value = -1;
    const auto [end, error] = std::from_chars(first, last, value);
    // The whole rest must be the number. For n = 1, "PT_MO P12" reads as 12 and is refused, where
    // a plain prefix test would have accepted it.
    return error == std::errc() && end == last && value == n;
}

}  // namespace

void Modifier::BindTables() {
    if (tablesBound_) return;  // engine threads may read the bound ones
    // Set before the work starts, because RestoreParameterTable may open dialogs; a second call
    // arriving meanwhile returns at once instead of replacing tables halfway.
    tablesBound_ = true;
    TableStore* store = engine_.Tables.get();
    // Each slot ends with a Table of its own in one of three ways: a copy of the store's, one
    // restored through the user, or an empty one when the engine has no store.
    for (const int n : Modifier::TableSlots) {
        const Table* found = nullptr;
        if (store != nullptr)
            for (const auto& t : store->Tables())
                if (NamesSlotTable(t->name, n)) {
                    // The first match in the store's order wins. It is copied below, so the module
                    // does not depend on the store's object staying alive.
                    found = t.get();
                    break;
                }
        if (found != nullptr)
            tables1[static_cast<size_t>(n)] = std::make_unique<Table>(*found);
        else if (store != nullptr)
            RestoreParameterTable(n);
        else
            tables1[static_cast<size_t>(n)] = std::make_unique<Table>();
        // Published last, once the Table is complete. RestoreParameterTable replaces the
        // unique_ptr's content, so a pointer taken earlier could be stale.
        slotTables_[static_cast<size_t>(n)].store(tables1[static_cast<size_t>(n)].get(),
                                                  std::memory_order_release);
    }
    auto& list = Parameters();
    const auto bind = [&](const std::string& name, std::unique_ptr<Table>& slot, AReceiveParameter& p) {
        // An empty Table comes first, which gives the copy below a target and leaves something to
        // bind when neither a match nor a store exists.
        slot = std::make_unique<Table>();
        const Table* found = nullptr;
        if (store != nullptr)
            for (const auto& t : store->Tables())
                if (t->name.compare(0, name.size(), name) == 0) {
                    // Here a table matches when its name merely starts with the wanted one, so
                    // text after it, such as a range, does no harm.
                    found = t.get();
                    break;
                }
        if (found != nullptr)
            *slot = *found;
        else if (store != nullptr && name != "Platzhalter")
            store->RestoreMissingTable(name, slot);
        // Stored after the restore, which receives the unique_ptr itself and may put another Table
        // into it.
        p.table.store(slot.get());
    };
    // Skips Active and Mute, so position 2, id 10, takes tables2[0]. The second bound keeps a
    // longer list from running past tables2.
    for (size_t i = 2; i < list.size() && i - 2 < static_cast<size_t>(kModifierRemoteTables); ++i)
        bind(RemoteTableName(list[i]->name), tables2[i - 2], *list[i]);
    // Reads list[0] and list[1] unchecked, so CreateRemoteParameters has to run before BindTables.
    bind("PT_MO Rem Active", tables3[0], *list[0]);
    bind("PT_MO Rem Mute", tables3[1], *list[1]);
}

// Fills tables1[n] with the user's help and leaves it non-null on every path, which BindTables
// relies on when it publishes the pointer. It dereferences the store, so it may be called only
// when the engine has one.
void Modifier::RestoreParameterTable(int n) {
    TableStore& store = *engine_.Tables;
    UserDialogs& dialogs = engine_.Dialogs();
    const std::string prefix = kSlotTablePrefix + std::to_string(n);
    auto& slot = tables1[static_cast<size_t>(n)];
    const std::string ask =
        "Table missing in 'Tables'- Folder. Filename starts with '" + prefix +
        "...'. Look it up in the  'OriginalTablesProtected'- Folder and doubleclick to it.";
    // Becomes true only once a chosen file was read; declining the question or cancelling the file
    // dialog leads to the default table at the end.
    bool restored = false;
    if (dialogs.MessageBox(ask, "", DialogButtons::OkCancel) == DialogAnswer::Ok) {
        FileDialogRequest request;
        request.filter = "Table Files (*.tbl)|*.tbl";
        request.defaultExtension = "tbl";
        request.initialFolder = (store.TablesFolder() / "OriginalTablesProtected" / "").string();
        // Repeats only after a file with the wrong name. Cancelling, an unreadable file or a
        // restored one ends it.
        for (;;) {
            const FileDialogResult answer = dialogs.OpenFile(request);
            if (answer.cancelled) break;
            // The check looks at the file name alone, so the user may pick from any folder.
            const std::string file = std::filesystem::path(answer.file).filename().string();
            if (file.compare(0, prefix.size(), prefix) != 0) {
                dialogs.MessageBox("Wrong File: Filename must start with '" + prefix + "...'", "",
                                   DialogButtons::Ok);
                continue;
            }
            auto table = std::make_unique<Table>();
            if (ReadTblFile(answer.file, *table).status == TblReadStatus::Unreadable) {
                // An unreadable file leaves an empty Table and ends the restore at once: nothing
                // is added to the store and no default is written.
                slot = std::make_unique<Table>();
                return;
            }
            // Named before the copy, so that the slot's Table and the store's carry the same name.
            table->name = TableNameFromFileName(file);
            // The copy has to be made before the next line moves the Table into the store.
            slot = std::make_unique<Table>(*table);
            const Table& added = store.At(store.Append(std::move(table)));
            dialogs.MessageBox("I try to save restored Table-File to the 'Tables'- Folder", "",
                               DialogButtons::Ok);
            const std::filesystem::path target = store.TablesFolder() / (added.name + ".tbl");
            const bool saved = WriteTblFile(target, added, target.string());
            dialogs.MessageBox(saved ? "Done" : "Can't find 'Tables'-Folder", "", DialogButtons::Ok);
            // Set even when the file could not be written: the Table is in use and in the store
            // already, only its copy on disk is absent.
            restored = true;
            break;
        }
    }
    if (restored) return;
    // The identity stands in, kept under the slot's table name so it is not asked for again.
    bool saved = false;
    // KeepDefaultTable returns the table's index in the store and reports through saved whether
    // the file was written; the slot again gets a copy of its own.
    slot = std::make_unique<Table>(store.At(store.KeepDefaultTable(prefix, saved)));
    dialogs.MessageBox(
        "No Restore-Table found. I try to save a Default Table-File to the 'Tables'- Folder. Parameter-Nr: " +
            std::to_string(n),
        "", DialogButtons::Ok);
    if (!saved) dialogs.MessageBox("Can't find 'Tables'-Folder", "", DialogButtons::Ok);
}

}  // namespace zelvo
