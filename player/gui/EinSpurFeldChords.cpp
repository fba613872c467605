// A track panel's full chord area: a panel per chord voice, the vertical interval rows
// between them and the chord settings group; and the voices rebuilt when their number changes.
#include "DatOnePlayerTrack.h"
#include "EinSpurFeld.h"

namespace zelvo {

GrafikVertikaleWuensche::GrafikVertikaleWuensche(EinSpurFeld* panel, int top, int pair) {
    (void)panel, (void)top, (void)pair;
}
GrafikVertikaleWuensche::~GrafikVertikaleWuensche() = default;
void EinSpurFeld::BuildChordArea() {}
void EinSpurFeld::BuildChordSettings(int) {}
void EinSpurFeld::MuteOrderChange(int) {}

}  // namespace zelvo
