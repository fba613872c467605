#pragma once
// The level meters of the player editor's rows: a track panel's and its chord voices'.
#include <array>

class QWidget;

namespace zelvo {

class DatOnePlayerTrack;
class Meter;

// Connects a row's meters (MIDI, Pb/Ct., audio; null ones are skipped) to the ids under
// which the track's emission queues the levels of the track itself (voice -1) or of chord
// voice `voice`. `row` lies in a player editor; elsewhere the meters stay unconnected. A
// meter leaves the desktop's registry when it is destroyed. GUI thread.
void AttachPanelMeters(QWidget* row, const std::array<Meter*, 3>& meters, const DatOnePlayerTrack& track,
                       int voice);

}  // namespace zelvo
