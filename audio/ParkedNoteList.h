#pragma once
// Notes the voice mixer has finished with, waiting for the slow thread to free them. The
// list runs through each note's own link, so parking never allocates and the list never
// fills: no finished note is lost. Threads: any thread parks (the audio thread above
// all), lock-free; one thread at a time frees (the slow thread).
#include <atomic>
#include <cstddef>

#include "EineAudioNote.h"

namespace zelvo {

// Finished audio notes waiting for the slow thread to free them.
class ParkedNoteList {
public:
    ParkedNoteList() = default;
    ParkedNoteList(const ParkedNoteList&) = delete;
    ParkedNoteList& operator=(const ParkedNoteList&) = delete;
    ~ParkedNoteList() { FreeAll(); }

    void Park(EineAudioNote* note) {
        if (note == nullptr) return;
        EineAudioNote* head = head_.load(std::memory_order_relaxed);
        do {
            note->parkedNext = head;
        } while (
            !head_.compare_exchange_weak(head, note, std::memory_order_release, std::memory_order_relaxed));
    }

    // Frees every note parked so far; returns how many. Taking the whole list at once
    // leaves nothing for a concurrent park to race with.
    size_t FreeAll() {
        EineAudioNote* note = head_.exchange(nullptr, std::memory_order_acquire);
        size_t freed = 0;
        while (note != nullptr) {
            EineAudioNote* next = note->parkedNext;
            delete note;
            note = next;
            ++freed;
        }
        return freed;
    }

    bool Empty() const { return head_.load(std::memory_order_relaxed) == nullptr; }

private:
    std::atomic<EineAudioNote*> head_{nullptr};
};

}  // namespace zelvo
