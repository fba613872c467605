#pragma once
// How each kind of wire shows on the desktop, beside the engine's table of kinds
// (WireKinds.h): the pen its wires are drawn with, the caption of the output connector that
// makes it, and what the user is told when the engine refuses a wire. GUI thread.
#include <array>
#include <cstdint>

#include "TColor.h"
#include "UserDialogs.h"
#include "WireKinds.h"

namespace zelvo {

// How a wire of one kind is drawn.
struct WirePen {
    TColor colour;
    int width;
    bool Green() const { return colour == kGreen; }
};

// The kinds first..last.
struct WireLook {
    int32_t first = 0;
    int32_t last = 0;
    TColor colour = kWhite;
    int width = 3;
    bool greenIntoControl = true;  // a wire into an input numbered 1 is green
    // The output connector's text and its meter's; null where each connector is given its own.
    const char* caption = nullptr;
    const char* meterCaption = nullptr;
};

inline constexpr std::array kWireLooks = {
    WireLook{.first = kKindNotes, .last = kKindNotes, .caption = "Midi-Nt>", .meterCaption = " "},
    WireLook{
        .first = kKindControl, .last = kKindControl, .caption = "  Control>", .meterCaption = "Control>"},
    WireLook{.first = kKindMetronomeSync,
             .last = kKindMetronomeSync,
             .colour = kBlack,
             .greenIntoControl = false,
             .caption = "Sync>",
             .meterCaption = " "},
    WireLook{.first = kKindListenerSync,
             .last = kKindListenerSync,
             .colour = kBlack,
             .greenIntoControl = false,
             .caption = "Metronm>",
             .meterCaption = " "},
    WireLook{.first = kKindListenerToPlayer,
             .last = kKindListenerToPlayer,
             .colour = kYellow,
             .width = 10,
             .greenIntoControl = false,
             .caption = "Player>",
             .meterCaption = " "},
    WireLook{.first = kKindHarmony, .last = kKindHarmony, .caption = "Harmony>", .meterCaption = " "},
    WireLook{.first = kKindAudio,
             .last = kKindAudioFromIn,
             .colour = kBlue,
             .greenIntoControl = false,
             .caption = "Audio   >",
             .meterCaption = "Audio   >"},
    WireLook{.first = kKindTrackFirst, .last = kKindTrackFirst, .greenIntoControl = false},
    WireLook{.first = kKindTrackFirst + 1,
             .last = kKindTrackFirst + 1,
             .colour = kLightGreen,
             .greenIntoControl = false},
    WireLook{.first = kKindTrackLast, .last = kKindTrackLast, .colour = kBlue, .greenIntoControl = false},
};

// The look of a kind; any kind the table does not name looks like a notes wire without
// its captions.
const WireLook& WireLookOf(int32_t kind);
// The pen for an output kind into input `inputNumber`.
WirePen WirePenFor(int32_t outputKind, int32_t inputNumber);
// Tells the user why the engine refused a wire ("Message" box); says nothing otherwise.
void SayWhyWireRefused(UserDialogs& dialogs, WireResult result);

}  // namespace zelvo
