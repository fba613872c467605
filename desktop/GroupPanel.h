#pragma once
// The label of a pile of grouped panels: a pale yellow name field on the top panel of the
// pile. Pressing, moving and double-clicking on it act on the panel it labels, so the
// pile moves and is selected through its label. GUI thread only.
#include <QFrame>
#include <QString>

namespace zelvo {

class GUIModul;
class ModulNameMemo;

class GroupPanel : public QFrame {
public:
    static constexpr uint32_t kLabelColour = 0xCAF9FF;

    // Labels `owner`, which also becomes its parent and keeps it as its group label.
    explicit GroupPanel(GUIModul* owner);
    ~GroupPanel() override;

    GUIModul* Owner() const { return owner_; }
    ModulNameMemo* NameMemo() const { return memo_; }
    QString GroupName;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    GUIModul* owner_;
    ModulNameMemo* memo_;
};

}  // namespace zelvo
