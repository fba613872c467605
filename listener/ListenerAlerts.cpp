/*
 * Maps an alert code to the text and title of its message box through one switch, with no state
 * kept between calls and new strings built each time.
 */
#include "ListenerAlerts.h"

namespace zelvo {

ListenerAlertText TextOfListenerAlert(ListenerAlert alert, const std::string& moduleName) {
    // There is no default label, so compilers that warn about unhandled enumerators can point out
    // a new code that has no text here.
    switch (alert) {
        case ListenerAlert::TooMuchInput:
            return {"Too much Listener Input", "Message"};
        case ListenerAlert::DuplicateDropped:
            // A module named L1 gives a second line reading 'L1', quotes included.
            return {"CheckAufBufferDoubletten failed in Module \n'" + moduleName + "'", "Memory"};
        case ListenerAlert::SecondTrackerNoteOn:
            return {"PTM hätte erst OFF senden müssen", "Zwei Mal PTM-On"};
        case ListenerAlert::PendingNotesFull:
            return {"Memory PendingNotes Full", "Message"};
        case ListenerAlert::UnmatchedNoteOff:
            return {"ThruOffProblem -neu", "Message"};
        case ListenerAlert::PitchBendNotFound:
            return {"PB überhaupt nicht gefunden", "Message"};
        case ListenerAlert::ControllerNotFound:
            return {"Controller überhaupt nicht gefunden", "Message"};
        case ListenerAlert::PitchBendBufferFull:
            return {"PBbuffer voll", "Memory-Problem"};
        case ListenerAlert::ControllerBufferFull:
            return {"Controllerbuffer voll", "Memory-Problem"};
        case ListenerAlert::PolyphonicMarks:
            return {"Polyphoner Midiinput und Controller geht nicht!", "Memory-Problem"};
        case ListenerAlert::WrapProblemForward:
            return {"Wrap-Problem Eval++", "Message"};
        case ListenerAlert::WrapProblemBack:
            return {"Wrap-Problem Eval--", "Message"};
    }
    // Reached only by a value outside the enumerators, since every case returns; text and title
    // are then both empty.
    return {};
}

}  // namespace zelvo
