#pragma once
// What a module that plays back what another one heard reads of it: the remembered notes
// by handle with their chord and group marks, where the note ring is written and whether
// it wrapped, the groups (phrases) it marked and the current words of its evaluation
// blocks. The Listener implements it; a reader finds it through its wiring.
#include <cstdint>
#include <vector>

#include "EineAudioNote.h"
#include "RememberedNoteLookup.h"
#include "RememberedNotes.h"

namespace zelvo {

// A remembered note's words as one read found them.
struct RememberedNoteWords {
    int32_t onset = 0;  // engine tick
    int32_t pitch = 0;
    int32_t velocity = 0;
    int32_t length = 0;         // ticks; 0 while held
    int32_t ticksToNext = 0;    // onset distance to the following note
    int32_t restBefore = 0;     // ticks between the previous note's end and this onset
    int32_t chordSize = 0;      // notes of its chord once complete; 0: no chord note
    int32_t chordPosition = 0;  // 0: single; 1, 2, ...: arrival order in its chord
    int32_t chordOrder = 0;     // the slot at chord position k names the k-th highest note
    bool melody = false;        // a single note or the top of a chord
    int32_t groupNumber = 0;    // the number of the group this note starts, else 0
    bool hasAudio = false;
};

// A finished group: its first and last slot; first -1: none.
struct PhraseGroup {
    int32_t first = -1;
    int32_t last = -1;
};

// Where a note ring stands.
struct PhraseRing {
    uint64_t generation = 0;       // of the memory in use; 0: none
    int32_t capacity = 0;          // slots 0..capacity-1
    int32_t writeIndex = 0;        // the slot of the newest note
    bool wrapped = false;          // written round once: slots past writeIndex hold older notes
    int32_t nextGroupStart = 1;    // the first slot of the group in progress, else of the next one
    int32_t heldNotes = 0;         // notes still sounding: writeIndex - heldNotes is the newest finished one
    int32_t oldestAudioNote = -1;  // the oldest slot whose note still has audio; -1: none
    int32_t groupCount = 0;        // groups closed since the memory was made
    PhraseGroup live;              // the group in progress, its last slot the newest note; first -1: none
};

// Whether a source's memory records sound: itself, through the memory whose audio notes it
// received (linked), or not at all.
enum class RecordedAudio : int { None, Records, Linked };

// Where a read copies a remembered note's sound and marks; the reader keeps it and reuses it.
struct RecordedNoteCopy {
    std::vector<float> samples;
    NoteInfo marks;
};

// The evaluation blocks whose words a source publishes, addressed by the source's word
// numbers.
enum class PhraseBlock : int { Main, Aux, Live };

// A source of phrases. Any thread but the audio thread; the slow thread writes while one
// reads, word by word: a note is whole only while its handle is current (IsCurrent).
class PhraseSource : public RememberedNoteSource {
public:
    // The handle of slot `index` in the memory in use now.
    virtual RememberedNoteRef NoteRef(int32_t index) = 0;
    virtual PhraseRing Ring() const = 0;
    // Copies the words of the note the handle names; false when its memory is gone or the
    // index is out of range.
    virtual bool ReadNote(const RememberedNoteRef& note, RememberedNoteWords& out) const = 0;
    // The `back`-th newest finished group kept (0: the newest); first -1 past the oldest.
    virtual PhraseGroup GroupBack(int back) const = 0;
    // Word `word` of a block; -1 when out of range.
    virtual int32_t EvaluationValue(PhraseBlock block, int word) const = 0;
    // True while the memory is being replaced (forgotten or resized): readers leave it alone.
    virtual bool Rebuilding() const = 0;
    // Whether the memory in use records sound or links to one that does.
    virtual RecordedAudio AudioState() const { return RecordedAudio::None; }
    // The source whose memory the memory in use links to (its notes were asked of that
    // one's recordings), while that source is in the engine; null otherwise. What it gives
    // stays valid until the caller's read section ends.
    virtual PhraseSource* LinkedSource() const { return nullptr; }
    // Copies the recorded sound and marks of the note the handle names into `copy` and
    // describes them in `out` (which points into `copy`); false when the note has no sound
    // now or its memory is gone. Not the audio thread.
    virtual bool ReadNoteAudio(const RememberedNoteRef& /*note*/, RecordedNoteCopy& /*copy*/,
                               RememberedNoteAudio& /*out*/) const {
        return false;
    }
};

}  // namespace zelvo
