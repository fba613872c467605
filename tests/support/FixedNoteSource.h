#pragma once
// A stand-in for a Listener's memory holding one remembered note, for schedule tests.
#include <atomic>

#include "RememberedNotes.h"

namespace zelvo::test {

// One remembered note under one id; `current` false stands for a forgotten memory.
class FixedNoteSource final : public RememberedNoteSource {
public:
    explicit FixedNoteSource(RememberedNoteSources& sources) : sources_(sources) {
        sources_.Register(kId, this);
    }
    ~FixedNoteSource() override { sources_.Unregister(kId); }

    // The handle of its note.
    static RememberedNoteRef Note() { return {.listener = kId, .generation = 1, .index = 0}; }

    bool CopyRememberedCurve(const RememberedNoteRef& note, CopiedNoteCurve& out) override {
        if (!IsCurrent(note)) return false;
        out = curve;
        return true;
    }
    bool IsCurrent(const RememberedNoteRef& note) const override {
        return current.load() && note.listener == kId && note.generation == 1 && note.index == 0;
    }

    CopiedNoteCurve curve;  // set before the source is used
    std::atomic<bool> current{true};

private:
    static constexpr StableId kId = ~StableId{0};  // never handed out by NewStableId
    RememberedNoteSources& sources_;
};

}  // namespace zelvo::test
