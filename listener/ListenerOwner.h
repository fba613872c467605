#pragma once
// What a Listener's memory and evaluation need of the Listener that owns them, so both
// can be built and tested without the module itself.
#include <cstdint>

#include "ListenerAlerts.h"

namespace zelvo {

class ZelvoEngine;
class MidiModul;
class Memory;
class Evaluation;
struct Asio_IO_Info;

// The memory a Listener starts with: notes, and samples of audio.
inline constexpr int32_t kDefaultMemoryNotes = 1000;
inline constexpr int32_t kDefaultAudioSamples = 10'000'000;

// Notification codes a Listener's memory and evaluation post to their Listener.
inline constexpr int kListenerEvaluated = 2;  // an evaluation cycle ended: refresh the window
inline constexpr int kListenerForget = 6;     // forget the memory
inline constexpr int kListenerSuspended = 7;  // input arrived while the memory is suspended

// The Listener as its memory and evaluation see it.
class ListenerOwner {
public:
    virtual ~ListenerOwner() = default;
    // Clock, settings, meter queue, table store and dialogs. Any thread.
    virtual ZelvoEngine& OwnerEngine() = 0;
    // The listening flag (the module's active flag). Any thread.
    virtual bool Listening() const = 0;
    // Posts a notification to the Listener on the GUI thread. Any engine thread but the
    // audio thread.
    virtual void PostToListener(int code) = 0;
    // Posts a notice that the GUI thread shows while debug alerts are on. As PostToListener.
    virtual void PostAlert(ListenerAlert alert) = 0;
    // Two notes whose onsets lie closer than this many ms form a chord; 0: no chords.
    // Any thread.
    virtual int32_t ChordDeltaTime() const = 0;
    // The panel's input meter. Any engine thread.
    virtual void QueueInputMeter(int32_t target, int32_t deadline, int32_t steps) = 0;
    // The Listener's current memory and its evaluation; null while being built. Any
    // thread that the Listener lets reach them.
    virtual Memory* CurrentMemory() = 0;
    virtual Evaluation* Analysis() = 0;
    // The audio stream record; null when the program has no audio engine. Any thread.
    virtual const Asio_IO_Info* AudioStream() const = 0;
    // The module whose sync output leads to the linked Metronomes; null when the Listener
    // is no module. Any engine thread, inside its read section.
    virtual MidiModul* OwnerModule() { return nullptr; }
};

}  // namespace zelvo
