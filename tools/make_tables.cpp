// Writes the value tables the repository ships, as ".tbl" files through the table
// library's own writer. Each module lists its tables below; a module added later adds its
// list to kSets. Run by scripts/make-tables.sh.
//
//   make_tables OUTPUT_FOLDER
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Table.h"
#ifdef ZELVO_WITH_MODIFIER
#include "Modifier.h"
#endif
#ifdef ZELVO_WITH_PLAYER
#include "TrackParameters.h"
#endif
#ifdef ZELVO_WITH_LISTENER
#include "DatListener.h"
#include "ParameterCatalogue.h"
#endif

namespace {

// One shipped table: its file name (the table's name before ".tbl"), what controller
// value v gives and, where the parameter shows another unit than it keeps, the true value
// (else the same number).
struct ShippedTable {
    std::string name;
    std::function<int(int v)> value;
    std::function<float(int v)> trueValue = nullptr;
};

// A module's tables.
struct TableSet {
    const char* module;
    std::vector<ShippedTable> tables;
};

int Clamp(int lo, int hi, int v) {
    return std::max(lo, std::min(hi, v));
}

// How a controller's travel shapes a parameter. On stage a controller at rest (0) must
// not do anything drastic, its middle (64) gives the parameter's usual value and its top
// (127) the most a musician would want; the range in between gets the finest steps.

// On from the controller's middle.
int Toggle(int v) {
    return v >= 64 ? 1 : 0;
}

// Straight lines through the value at rest, at the middle and at the top.
std::function<int(int)> Through(int atRest, int atMiddle, int atTop) {
    return [=](int v) {
        const double x = v <= 64 ? atRest + (atMiddle - atRest) * v / 64.0
                                 : atMiddle + (atTop - atMiddle) * (v - 64) / 63.0;
        return static_cast<int>(std::lround(x));
    };
}

// Equal ratios a step: `atMiddle` at the middle, multiplied by `ratio` at the top and
// divided by it at rest, so that halving and doubling lie equally far from the middle.
std::function<double(int)> Ratio(double atMiddle, double ratio) {
    return [=](int v) { return atMiddle * std::pow(ratio, (v - 64) / (v <= 64 ? 64.0 : 63.0)); };
}

// A MIDI channel: eight controller values each.
int Channel(int v) {
    return 1 + v / 8;
}

// The Metronome's seven parameters, "PT_ME P" + number + a blank + what it is.
std::vector<ShippedTable> MetronomeTables() {
    return {
        // Start/Stop and Cont./Stop: the lower half of the controller stops, the upper starts.
        {"PT_ME P1 Start-Stop", Toggle},
        {"PT_ME P2 Cont-Stop", Toggle},
        // Tempo: 40 BPM at 0, 2 BPM a step, 294 BPM at 127.
        {"PT_ME P3 Tempo", [](int v) { return 40 + 2 * v; }},
        // Numerator: the value itself, 1 to 16 beats.
        {"PT_ME P4 Numerator", [](int v) { return Clamp(1, 16, v); }},
        // Denominator: the value itself within 1..64; the clock moves it to a power of two.
        {"PT_ME P5 Denominator", [](int v) { return Clamp(1, 64, v); }},
        // Swing rate: the value itself.
        {"PT_ME P6 Swing-Rate", [](int v) { return v; }},
        // Master-track loop: the value itself in bars, 0 = no loop.
        {"PT_ME P7 Loop-Length", [](int v) { return v; }},
    };
}

#ifdef ZELVO_WITH_MODIFIER
// What a Modifier slot's values mean: where the quantity lies (set, random bounds, reverse
// centre), and how far a shift or a random offset of it goes.
struct SlotQuantity {
    std::function<int(int)> where;
    int span;
};

SlotQuantity QuantityOfSlot(int slot) {
    switch (slot) {
        case 1:
            return {Channel, 15};
        case 4:  // an interval in semitones
            return {Through(-12, 0, 12), 12};
        case 7:  // a step between velocities
            return {Through(-64, 0, 64), 48};
        case 6:  // a velocity
            return {Through(0, 64, 127), 48};
        case 8:  // a length in ms: staccato at rest
            return {Through(20, 250, 2000), 500};
        case 10:  // a delay in ms: none at rest
            return {Through(0, 250, 2000), 500};
        case 12:  // soft-quantize strength
            return {Through(0, 64, 127), 32};
        case 14:  // detune in 1/64 semitone, a quarter tone either way
            return {Through(-32, 0, 32), 32};
        case 15:  // pitch range in percent
            return {Through(0, 100, 200), 100};
        default:  // pitches and table indexes
            return {Through(0, 64, 127), 12};
    }
}

// What filter f (2..11) compares, for its bounds.
std::function<int(int)> FilterBound(int f) {
    switch (f) {
        case 2:
            return Channel;
        case 4:  // interval in semitones
            return Through(-24, 0, 24);
        case 6:  // step between velocities
            return Through(-64, 0, 64);
        case 7:  // length in ms
            return Through(0, 500, 4000);
        case 8:  // rest before the note in ticks
            return Through(0, 100, 800);
        default:  // pitch, velocity, quantize distance, random number, controller 6
            return Through(0, 64, 127);
    }
}

// The Modifier's tables: "PT_MO P" + slot for the slots that rescale through a table (the
// identity: a slot's table changes nothing until the user edits it); "PT_MO Rem " + each
// real-time parameter's name, shaped by what its variable means: a shift or a factor leaves
// the quantity as it is at the middle, lowers it at rest and raises it at the top (plus,
// minus, multiply and divide alike); a random offset is none at rest; Active and Mute on
// from 64.
std::vector<ShippedTable> ModifierTables() {
    std::vector<ShippedTable> tables;
    for (const int slot : {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13})
        tables.push_back({"PT_MO P" + std::to_string(slot), [](int v) { return v; }});
    for (int id = 10; id < 160; ++id) {
        const std::string name = zelvo::Modifier::RemoteParameterName(id);
        if (name.empty()) continue;
        const SlotQuantity q = QuantityOfSlot(id / 10);
        const std::string table = zelvo::Modifier::RemoteTableName(name);
        switch (id % 10) {
            case 1:  // plus
                tables.push_back({table, Through(-q.span, 0, q.span)});
                break;
            case 2:  // minus
                tables.push_back({table, Through(q.span, 0, -q.span)});
                break;
            case 3:    // multiply
            case 4: {  // divide
                const auto factor = Ratio(1.0, id % 10 == 3 ? 4.0 : 0.25);
                tables.push_back({table, [factor](int v) { return static_cast<int>(std::lround(factor(v))); },
                                  [factor](int v) { return static_cast<float>(factor(v)); }});
                break;
            }
            case 7:  // random offset, lower bound
                tables.push_back({table, Through(0, -q.span / 2, -q.span)});
                break;
            case 8:  // random offset, upper bound
                tables.push_back({table, Through(0, q.span / 2, q.span)});
                break;
            default:  // set, random bounds, reverse centre
                tables.push_back({table, q.where});
                break;
        }
    }
    for (int id = 160; id < 180; ++id)
        tables.push_back({zelvo::Modifier::RemoteTableName(zelvo::Modifier::RemoteParameterName(id)),
                          FilterBound(id % 10 + 2)});
    tables.push_back({"PT_MO Rem Active", Toggle});
    tables.push_back({"PT_MO Rem Mute", Toggle});
    return tables;
}
#endif

#ifdef ZELVO_WITH_LISTENER
// The Listener's tables: "PT_Li " + the table number + the parameter's caption for each
// parameter that has one, spreading 0..127 over the parameter's range (integers in the unit
// the Listener keeps; true values in the unit the box shows: seconds for durations, notes
// per second for activities); listening and forget on from 64.
std::vector<ShippedTable> ListenerTables() {
    std::vector<ShippedTable> tables;
    tables.push_back({zelvo::kListeningTableName, Toggle});
    tables.push_back({zelvo::kForgetTableName, Toggle});
    for (const zelvo::ParameterDescriptor& d : zelvo::ParameterCatalogue()) {
        if (!zelvo::HasParameterTable(d)) continue;
        std::string caption = zelvo::ParameterCaption(d);
        caption = caption.substr(0, caption.find("    ("));  // without the number in brackets
        caption = caption.substr(caption.find_first_not_of(' '));
        caption = caption.substr(0, caption.find_last_not_of(' ') + 1);
        const std::string name =
            zelvo::kParameterTablePrefix + std::to_string(zelvo::ParameterTableNumber(d)) + " " + caption;
        const int lo = d.Min, hi = d.Max;
        const auto value = [lo, hi](int v) {
            return static_cast<int>(std::lround(lo + (hi - lo) * v / 127.0));
        };
        float unit = 1.0f;
        if (d.DisplayKind == zelvo::kDisplayTenths) unit = 0.1f;  // tenths of notes per second
        if (d.Max > 1000) unit = 0.001f;                          // milliseconds shown as seconds
        tables.push_back({name, value, [value, unit](int v) { return static_cast<float>(value(v)) * unit; }});
    }
    return tables;
}
#endif

#ifdef ZELVO_WITH_PLAYER
// "Play Speed" in percent: the track halts at rest (a speed of 0 crawls and ends its note),
// plays at 25 % just above, as recorded at the middle and four times as fast at the top.
int PlaySpeed(int v) {
    return v == 0 ? 0 : static_cast<int>(std::lround(Ratio(100.0, 4.0)(v)));
}

// What a Player parameter's controller gives, by name; empty for a name not listed here.
std::function<int(int)> PlayerValue(const zelvo::PlayerParameterInfo& p) {
    if (p.kind == zelvo::ControlKind::Toggle) return Toggle;
    const std::string name = p.name;
    if (name == "Play Speed") return PlaySpeed;
    // Percent of what was played: 100 at the middle.
    for (const char* percent : {"More Less %", "Veloc. %", "Legato %", "Volume-Velocity %"})
        if (name == percent) return Through(1, 100, 200);
    // Either side of none: panning, timing shifts, transpositions of up to an octave.
    if (name == "Audio Panning" || name == "Move Notes %") return Through(-100, 0, 100);
    if (name == "Pitch + -" || name == "Transpose") return Through(-12, 0, 12);
    // Shares whose default is none: half at the middle.
    for (const char* share : {"Audio Pitch Clean", "Pitch Clean %", "One by One Mute %"})
        if (name == share) return Through(0, 50, 100);
    // Pitches and priorities: the value itself.
    if (name == "Pitch Register" || name.ends_with("Voice Range") ||
        p.kind == zelvo::ControlKind::PriorityBar)
        return Through(0, 64, 127);
    const struct {
        const char* name;
        int atRest, atMiddle, atTop;
    } shaped[] = {
        {"Quick Comment", 0, 50, 200},
        {"Max Phrs. Length", 0, 4000, 20000},  // ms; 0 = off
        {"Min Phrs. Length", 0, 1000, 10000},
        {"Min Rest Betw. Phr", 0, 1000, 10000},
        {"Max Rest Betw. Phr", 0, 3000, 20000},
        {"Max. Dissonance", 0, 25, 127},
        {"Min. Dissonance", 0, 25, 127},
        {"Number of used Phrs", 1, 3, 30},
        {"Phrase Repeat Chance %", 0, 30, 100},
        {"Max. Phr. Length (Notes)", 1, 50, 200},
        {"Min. Phr. Length (ms.)", 0, 500, 5000},
        {"Max. Phr. Length (ms.)", 1000, 10000, 30000},
        {"Max Horiz. Intvl", 0, 2, 12},  // semitones a voice may move
        {"Min Horiz. Intvl", 0, -2, -12},
        {"Max Vertical Intvl", 0, 5, 24},  // semitones between neighbouring voices
        {"Min Vertical Intvl", 0, 5, 24},
    };
    for (const auto& s : shaped)
        if (name == s.name) return Through(s.atRest, s.atMiddle, s.atTop);
    return nullptr;
}

// The Player's tables: "PT_Player Global Active", "PT_P-Tr " + each track parameter's name
// (placeholders have none) and "PT_P-Chord-Tr " + each chord-voice parameter's name. A
// parameter without a shape above stops the program with a word: no table is guessed.
std::vector<ShippedTable> PlayerTables() {
    std::vector<ShippedTable> tables;
    tables.push_back({zelvo::kGlobalActiveTableName, Toggle});
    const auto add = [&tables](const std::string& prefix, const zelvo::PlayerParameterInfo& p) {
        std::function<int(int)> value = PlayerValue(p);
        if (value == nullptr) {
            std::fprintf(stderr, "make_tables: no shape for the Player parameter \"%s\"\n", p.name);
            // NOLINTNEXTLINE(concurrency-mt-unsafe): the tool has one thread
            std::exit(1);
        }
        tables.push_back({prefix + p.name, [value, lo = p.minimum, hi = p.maximum](int v) {
                              return Clamp(lo, hi, value(v));
                          }});
    };
    for (const zelvo::PlayerParameterInfo& p : zelvo::TrackParameterTable())
        if (!zelvo::IsPlaceholderParameter(p.name)) add(zelvo::kTrackTablePrefix, p);
    for (const zelvo::PlayerParameterInfo& p : zelvo::VoiceParameterCatalogue())
        add(zelvo::kVoiceTablePrefix, p);
    return tables;
}
#endif

const std::vector<TableSet>& Sets() {
    static const std::vector<TableSet> sets = {
        {"Metronome", MetronomeTables()},
#ifdef ZELVO_WITH_MODIFIER
        {"Modifier", ModifierTables()},
#endif
#ifdef ZELVO_WITH_LISTENER
        {"Listener", ListenerTables()},
#endif
#ifdef ZELVO_WITH_PLAYER
        {"Player", PlayerTables()},
#endif
    };
    return sets;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_tables OUTPUT_FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    for (const TableSet& set : Sets()) {
        for (const ShippedTable& t : set.tables) {
            zelvo::Table table;
            table.name = t.name;
            for (int v = 0; v < zelvo::kTableSize; ++v) {
                const int value = t.value(v);
                table.SetTrueValue(v, t.trueValue ? t.trueValue(v) : static_cast<float>(value));
                table.SetScaled(v, value);
            }
            const std::filesystem::path file = folder / (t.name + ".tbl");
            if (!zelvo::WriteTblFile(file, table, std::string(set.module) + ": " + t.name)) {
                std::fprintf(stderr, "make_tables: could not write %s\n", file.c_str());
                return 1;
            }
        }
    }
    return 0;
}
