#include "EinPlayAlgEditFeld.h"

#include "EinSpurFeld.h"

namespace zelvo {

EinPlayAlgEditFeld::EinPlayAlgEditFeld(EinSpurFeld* panel, int left, int top, int width, int height)
    : QLabel(panel) {
    setGeometry(left, top, width, height);
}
void EinPlayAlgEditFeld::ChordRuleChange(int item) {
    (void)item;
}

}  // namespace zelvo
