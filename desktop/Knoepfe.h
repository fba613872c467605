#pragma once
// The small buttons of module panels: 35 x 16, font size 8, owned by and placed on their
// panel. GUI thread only. What the Delete button does comes with module deletion.
#include <QToolButton>

namespace zelvo {

class GUIModul;

class ModulKnopf : public QToolButton {
public:
    ModulKnopf(GUIModul* owner, const QString& caption, int left, int top);
    GUIModul* Panel() const { return panel_; }

private:
    GUIModul* panel_;
};

class DeleteKnopf : public ModulKnopf {
public:
    explicit DeleteKnopf(GUIModul* owner) : ModulKnopf(owner, QStringLiteral("Delete"), 5, 78) {}
};

}  // namespace zelvo
