#pragma once
// The two drop-down lists above the parameter list: the sort order and "go to" (EvalPar =
// evaluation parameter, Sortierung = sorting). GUI thread only.
#include <QComboBox>
#include <functional>

namespace zelvo {

struct ParameterDescriptor;

// The sort list: evaluation, event type or parameter type.
class EvalParSortierung : public QComboBox {
public:
    EvalParSortierung(QWidget* owner, int top, int left);
    // The arrangement order of an entry: 0 evaluation (3), 1 event type (1), 2 parameter type (2).
    static int OrderOfEntry(int entry);
    // The entry that shows an order.
    static int EntryOfOrder(int order);

    std::function<void(int order)> SortChange;
};

// The "go to" list: scrolls to the first shown box of a kind.
class EvalParGoto : public QComboBox {
public:
    EvalParGoto(QWidget* owner, int top, int left);
    static constexpr int kEntries = 21;
    // True when a parameter belongs to the kind of entry `entry`.
    static bool Selects(int entry, const ParameterDescriptor& parameter);

    std::function<void(int entry)> GotoChange;
};

}  // namespace zelvo
