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

// The Metronome's seven parameters, "PT_ME P" + number + a blank + what it is.
std::vector<ShippedTable> MetronomeTables() {
    return {
        // Start/Stop and Cont./Stop: the lower half of the controller stops, the upper starts.
        {"PT_ME P1 Start-Stop", [](int v) { return v >= 64 ? 1 : 0; }},
        {"PT_ME P2 Cont-Stop", [](int v) { return v >= 64 ? 1 : 0; }},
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
// The range a Modifier parameter's name gives, "(lo...hi)"; false when it gives no upper
// bound ("(1ms...)", "(0.1 ...)", "(..100..)").
bool NamedRange(const std::string& name, double& lo, double& hi) {
    const size_t open = name.find('('), dots = name.find("...", open), close = name.find(')', dots);
    if (open == std::string::npos || dots == std::string::npos || close == std::string::npos) return false;
    const std::string low = name.substr(open + 1, dots - open - 1),
                      high = name.substr(dots + 3, close - dots - 3);
    char* end = nullptr;
    lo = std::strtod(low.c_str(), &end);
    if (low.empty() || *end != '\0') return false;
    hi = std::strtod(high.c_str(), &end);
    return !high.empty() && *end == '\0';
}

// The Modifier's tables: "PT_MO P" + slot for the slots that rescale through a table (the
// identity: a slot's table changes nothing until the user edits it); "PT_MO Rem " + each
// real-time parameter's name, spreading the controller's 0..127 over the range its name
// gives (the value itself where it gives none); Active and Mute on from 64.
std::vector<ShippedTable> ModifierTables() {
    std::vector<ShippedTable> tables;
    for (const int slot : {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13})
        tables.push_back({"PT_MO P" + std::to_string(slot), [](int v) { return v; }});
    for (int id = 2; id < 200; ++id) {
        const std::string name = zelvo::Modifier::RemoteParameterName(id);
        if (name.empty()) continue;
        double lo = 0, hi = 0;
        if (NamedRange(name, lo, hi))
            tables.push_back({zelvo::Modifier::RemoteTableName(name), [lo, hi](int v) {
                                  return static_cast<int>(std::lround(lo + (hi - lo) * v / 127.0));
                              }});
        else
            tables.push_back({zelvo::Modifier::RemoteTableName(name), [](int v) { return v; }});
    }
    tables.push_back({"PT_MO Rem Active", [](int v) { return v >= 64 ? 1 : 0; }});
    tables.push_back({"PT_MO Rem Mute", [](int v) { return v >= 64 ? 1 : 0; }});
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
    tables.push_back({zelvo::kListeningTableName, [](int v) { return v >= 64 ? 1 : 0; }});
    tables.push_back({zelvo::kForgetTableName, [](int v) { return v >= 64 ? 1 : 0; }});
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
// What a Player parameter's controller gives: toggles on from 64; the millisecond fields
// 100 ms a step; "+ -" fields of a semitone or interval centred on 64; other ranges that
// reach below 0 or beyond 127 spread over the controller; the rest the value itself.
std::function<int(int)> PlayerValue(const zelvo::PlayerParameterInfo& p) {
    const int lo = p.minimum, hi = p.maximum;
    if (p.kind == 2) return [](int v) { return v >= 64 ? 1 : 0; };
    if (hi == 100000) return [](int v) { return 100 * v; };
    if (lo == -127 && hi == 127) return [](int v) { return v - 64; };
    if (lo < 0 || hi == 200)
        return [lo, hi](int v) {
            return Clamp(lo, hi, static_cast<int>(std::lround(lo + (hi - lo) * v / 127.0)));
        };
    return [lo, hi](int v) { return Clamp(lo, hi, v); };
}

// The Player's tables: "PT_Player Global Active", "PT_P-Tr " + each track parameter's name
// (placeholders have none) and "PT_P-Chord-Tr " + each chord-voice parameter's name.
std::vector<ShippedTable> PlayerTables() {
    std::vector<ShippedTable> tables;
    tables.push_back({zelvo::kGlobalActiveTableName, [](int v) { return v >= 64 ? 1 : 0; }});
    for (const zelvo::PlayerParameterInfo& p : zelvo::TrackParameterCatalogue())
        if (!zelvo::IsPlaceholderParameter(p.name))
            tables.push_back({zelvo::kTrackTablePrefix + std::string(p.name), PlayerValue(p)});
    for (const zelvo::PlayerParameterInfo& p : zelvo::VoiceParameterCatalogue())
        tables.push_back({zelvo::kVoiceTablePrefix + std::string(p.name), PlayerValue(p)});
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
