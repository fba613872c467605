#pragma once
// The longest input each fuzz target is tried with: above the largest file its reader
// takes, so inputs reach the end of a whole file and the bytes a reader must leave alone
// past it. Each fuzz_<name>.cpp defines it from its reader's own limits. The libFuzzer
// build passes it on as -max_len; the replay builds its longest generated inputs to it.
#include <cstddef>

namespace zelvo::fuzz {

extern const size_t kMaxLen;

}  // namespace zelvo::fuzz
