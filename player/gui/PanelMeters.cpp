/*
 * Finds the player editor by walking up the parents from the row itself, then connects the row's
 * meters to that editor's desktop; a meter's index doubles as its TrackMeterKind, so the array's
 * order must match that enumeration.
 */
#include "PanelMeters.h"

#include "DatOnePlayerTrack.h"
#include "DatPlayer.h"
#include "Meter.h"
#include "TPlayerEdit.h"
#include "TZelvoDesktop.h"

namespace zelvo {

void AttachPanelMeters(QWidget* row, const std::array<Meter*, 3>& meters, const DatOnePlayerTrack& track,
                       int voice) {
    TPlayerEdit* editor = nullptr;
    for (QWidget* p = row; p != nullptr && editor == nullptr; p = p->parentWidget())
        editor = dynamic_cast<TPlayerEdit*>(p);
    if (editor == nullptr) return;
    for (uint32_t k = 0; k < meters.size(); ++k)
        if (meters[k] != nullptr)
            meters[k]->Attach(editor->Desktop().Meters,
                              track.Player.MeterIdOf(track.MeterSlot(voice, static_cast<TrackMeterKind>(k))));
}

}  // namespace zelvo
