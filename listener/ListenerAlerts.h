#pragma once
// The notices of a Listener's memory and evaluation. Engine threads only post a code (the
// protective action has already happened); the GUI thread shows the text while debug
// alerts are on.
#include <string>

namespace zelvo {

// The notices of the memory and the evaluation.
enum class ListenerAlert {
    TooMuchInput,          // the input backlog passed 400 entries
    DuplicateDropped,      // an entry was dropped as a duplicate
    SecondTrackerNoteOn,   // the tracker sent a Note-On while its note was held
    PendingNotesFull,      // 200 held notes: a further one has no pending entry
    UnmatchedNoteOff,      // a Note-Off matched a pending entry while none was counted
    PitchBendNotFound,     // no pitch-bend mark reaches the note's onset
    ControllerNotFound,    // no controller mark reaches the note's onset
    PitchBendBufferFull,   // 100000 pitch-bend marks: the buffer was emptied
    ControllerBufferFull,  // 100000 controller marks: the buffer was emptied
    PolyphonicMarks,       // marks while more than one note is held: both buffers emptied
    WrapProblemForward,    // a ring walk stepped past the newest slot before the first wrap
    WrapProblemBack,       // a ring walk stepped before slot 0 before the first wrap
};

// The message box of a notice: its text and title, as the user sees them.
struct ListenerAlertText {
    std::string text;
    std::string title;
};

// `moduleName` is the Listener's name, which one of the texts names. Any thread.
ListenerAlertText TextOfListenerAlert(ListenerAlert alert, const std::string& moduleName);

}  // namespace zelvo
