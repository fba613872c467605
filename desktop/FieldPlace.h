#pragma once
// Where a number field sits and what it accepts, as named fields: callers write
// {.left = 5, .top = 40} and {.minimum = 0, .maximum = 127}, so a swapped pair does not compile.

namespace zelvo {

// A field's top-left corner in its owner.
struct FieldPlace {
    int left = 0;  // pixels from the owner's left edge
    int top = 0;   // pixels from the owner's top edge
};

// The inclusive limits of a field's value.
struct ValueRange {
    int minimum = 0;  // the lowest accepted value
    int maximum = 0;  // the highest accepted value
};

}  // namespace zelvo
