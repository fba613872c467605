#pragma once
// Placeholder until the value tables land.
namespace zelvo {
class Table {
public:
    virtual ~Table() = default;
};
}  // namespace zelvo
