#include "Knoepfe.h"

#include "GUIModul.h"

namespace zelvo {

ModulKnopf::ModulKnopf(GUIModul* owner, const QString& caption, int left, int top)
    : QToolButton(owner), panel_(owner) {
    setText(caption);
    QFont f = font();
    f.setPointSize(8);
    setFont(f);
    setGeometry(left, top, 35, 16);
    setFocusPolicy(Qt::NoFocus);  // a speed button never takes the focus
    show();
}

}  // namespace zelvo
