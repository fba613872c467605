#pragma once
// The variables a Modifier's real-time parameters drive, by remote id: the engine writes
// controller values there and the editor's fields and their copies show and edit them.
// Pure lookups: any thread (the words themselves are read and written through
// Modifier::Get/Put).
#include <cstdint>

namespace zelvo {

class Modifier;

// The int of a modification slot (id 10 x slot + variable) or of a filter limit (ids
// 160..179) that `id` drives; null when it drives none (the switches, the floats, unnamed ids).
int32_t* RemoteIntWord(Modifier& m, int id);
// A slot's multiply factor (variable 3) or divisor (variable 4); null for any other id.
double* RemoteFloatWord(Modifier& m, int id);

}  // namespace zelvo
