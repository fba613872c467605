#pragma once
// Which of a module's own table copies belongs to its real-time parameter of an index.
// GUI thread (the module's tables are made and replaced there).
namespace zelvo {

class MidiModul;
class Table;

// A Metronome keeps them in its second array of 250 by index; other modules keep
// parameters 0 and 1 in the array of two and parameter i >= 2 at i - 2 of the second
// array of 250. Null for an index outside those arrays or an entry not made.
Table* ParameterTable(MidiModul& module, int index);

}  // namespace zelvo
