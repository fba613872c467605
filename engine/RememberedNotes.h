#pragma once
// Remembered notes named by handle rather than by address: an event waiting in a schedule
// may outlive the Listener memory its note came from (forgotten, resized, deleted), so it
// names the note by (Listener id, memory generation, index) and copies the note's marks
// only when it needs them, through the registry of the Listeners alive now.
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "MidiChannelMessage.h"
#include "StableId.h"

namespace zelvo {

// A copy of a remembered note's recorded marks, taken when a schedule needs them.
class CopiedNoteCurve final : public NoteCurve {
public:
    int32_t referenceLength = 0;  // the remembered note's length in ticks
    std::vector<NoteMark> pitchBends;
    std::vector<NoteMark> controllers;

    int32_t ReferenceLength() const override { return referenceLength; }
    int PitchBendMarkCount() const override { return static_cast<int>(pitchBends.size()); }
    NoteMark PitchBendMark(int i) const override { return pitchBends[static_cast<size_t>(i)]; }
    int ControllerMarkCount() const override { return static_cast<int>(controllers.size()); }
    NoteMark ControllerMark(int i) const override { return controllers[static_cast<size_t>(i)]; }
};

// Whatever keeps remembered notes (a Listener): answers for the notes its handles name.
class RememberedNoteSource {
public:
    virtual ~RememberedNoteSource() = default;
    // Copies the named note's marks; false when the memory it named is gone or the index
    // is out of range. Any thread but the audio thread.
    virtual bool CopyRememberedCurve(const RememberedNoteRef& note, CopiedNoteCurve& out) = 0;
    // True while the memory the handle names is the one in use. Any thread.
    virtual bool IsCurrent(const RememberedNoteRef& note) const = 0;
};

// The sources alive now, by id. A source unregisters before it is destroyed; a call that
// found it has returned by then. Never the audio thread.
class RememberedNoteSources {
public:
    void Register(StableId id, RememberedNoteSource* source) {
        std::lock_guard lock(mutex_);
        sources_.emplace_back(id, source);
    }
    void Unregister(StableId id) {
        std::lock_guard lock(mutex_);
        std::erase_if(sources_, [id](const auto& entry) { return entry.first == id; });
    }
    bool CopyCurve(const RememberedNoteRef& note, CopiedNoteCurve& out) const {
        std::lock_guard lock(mutex_);
        RememberedNoteSource* source = FindLocked(note);
        return source != nullptr && source->CopyRememberedCurve(note, out);
    }
    bool IsCurrent(const RememberedNoteRef& note) const {
        std::lock_guard lock(mutex_);
        const RememberedNoteSource* source = FindLocked(note);
        return source != nullptr && source->IsCurrent(note);
    }

private:
    RememberedNoteSource* FindLocked(const RememberedNoteRef& note) const {
        if (!note.Names()) return nullptr;
        for (const auto& [id, source] : sources_)
            if (id == note.listener) return source;
        return nullptr;
    }

    mutable std::mutex mutex_;
    std::vector<std::pair<StableId, RememberedNoteSource*>> sources_;
};

}  // namespace zelvo
