#pragma once
// What a module wired to a tempo finder's sync output takes over from it: the tempo and
// time signature found, the predicted next beat, the start window a clock arms there and
// the finder's note closes, and the stop request. The Listener implements it; a Metronome
// finds it through its control input's wiring.
#include <cstdint>

namespace zelvo {

// The start word while the finder's note starts its linked clocks: a clock's fast tick
// that sees it takes the tempo and time signature and starts.
inline constexpr int32_t kTempoStartMarker = -1111111;

// A tempo finder's hand-over words. Any engine thread but the audio thread; each word is
// read and written on its own, and an armed start window closes only by compare-and-swap.
class TempoHandOver {
public:
    // What the finder heard: the tempo and the time signature.
    struct Found {
        int32_t tempo = 0;  // bpm; 0: none found
        int32_t numerator = 4;
        int32_t denominator = 4;
    };

    virtual ~TempoHandOver() = default;
    virtual Found FoundTempo() const = 0;
    // The engine tick of the predicted next beat; 0: none.
    virtual int32_t PredictedBeat() const = 0;
    // How far (ticks) the beat may fall from the prediction.
    virtual int32_t BeatTolerance() const = 0;
    // 0: closed; kTempoStartMarker: a note is starting the clocks; else the armed deadline.
    virtual int32_t StartWindow() const = 0;
    // Arms the start window with `deadline` and takes the predicted beat.
    virtual void ArmStartWindow(int32_t deadline) = 0;
    // Closes the window armed with `deadline` unless a note claimed it meanwhile; true
    // when this call closed it.
    virtual bool CloseStartWindow(int32_t deadline) = 0;
    // True once for each stop request the finder raised.
    virtual bool TakeStopRequest() = 0;
    // Drops the tempo found and the predicted beat; a tempo dropped raises a stop request.
    virtual void ResetTempo() = 0;
};

}  // namespace zelvo
