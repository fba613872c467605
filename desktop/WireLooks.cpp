/*
 * Finds a wire's look by its kind and words the engine's refusals for the user. The pen takes its
 * colour and width from the matching table row, unless the input number turns it green.
 */
#include "WireLooks.h"

namespace zelvo {

const WireLook& WireLookOf(int32_t kind) {
    for (const WireLook& l : kWireLooks)
        if (kind >= l.first && kind <= l.last) return l;
    // Static, because the returned reference must outlive the call.
    static constexpr WireLook plain{};
    return plain;
}

WirePen WirePenFor(int32_t kind, int32_t inputNumber) {
    const WireLook& l = WireLookOf(kind);
    return {l.greenIntoControl && inputNumber == kInputControl ? kGreen : l.colour, l.width};
}

void SayWhyWireRefused(UserDialogs& dialogs, WireResult result) {
    const char* text = nullptr;
    switch (result) {
        case WireResult::MetronomeTaken:
            text = "Only one metronome for each sync-input!";
            break;
        case WireResult::PlayerListenerTaken:
            text = "Only one Listener for each Player!";
            break;
        case WireResult::SyncListenerTaken:
            text = "Only one Listener for each metronome-sync-input!";
            break;
        case WireResult::Done:
        case WireResult::NoWire:
            return;
    }
    // Reached only with a text set; Done and NoWire returned above.
    dialogs.MessageBox(text, "Message");
}

}  // namespace zelvo
