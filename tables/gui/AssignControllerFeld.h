#pragma once
// The real-time controller assignment panel (Feld = field, here a panel): one row per
// real-time parameter of a module, with its on/off button, MIDI channel, controller
// number and a button that opens its value table. A full layout with caption, heads and a
// scrolling list, and a compact one without heads. It edits the module's parameters and
// receiver table. GUI thread only.
#include <QGroupBox>
#include <QPointer>
#include <QScrollArea>
#include <vector>

#include "GUIModul.h"

namespace zelvo {

class MidiModul;
class AReceiveParameter;
class AssignOnKnopf;
class ContrInKanalAssign;
class ContrInContrNrAssign;
class TableEditKnopf;
class AssignControllerFeld;

// The controls of one parameter's row (Eine ... Zeile = one row).
struct EineGUIParameterZeile {
    AssignOnKnopf* OnButton = nullptr;
    ContrInKanalAssign* Channel = nullptr;
    ContrInContrNrAssign* Controller = nullptr;
    TableEditKnopf* TableButton = nullptr;
};

// The frame that holds the rows and scrolls them (AssContr = assign controller).
class AssContrScrollFrame : public QScrollArea {
public:
    // Scrolling variant (layout flag 0): rows with their labels, height from the rows and the limit.
    AssContrScrollFrame(AssignControllerFeld* parent, int heightLimit, int top, int left);
    // Fixed variant (layout flag 1): compact rows, the group box's height.
    AssContrScrollFrame(AssignControllerFeld* parent, int top, int left);

    int LayoutFlag() const { return layoutFlag_; }
    QWidget* Content() const { return content_; }
    GUIModul* OwnerPanel() const;
    // The module, found by the panel's Tag; null once it is gone.
    MidiModul* Module() const;

protected:
    void enterEvent(QEnterEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    void BuildRows();
    void FullRow(AReceiveParameter& p, int index);
    void CompactRow(AReceiveParameter& p, int index);

    AssignControllerFeld* box_;
    int layoutFlag_;
    QWidget* content_;
};

// The assignment panel itself: a group box around the rows' frame.
class AssignControllerFeld : public QGroupBox {
public:
    static AssignControllerFeld* CreateWithHeader(QWidget* parent, int height, GUIModul* ownerPanel, int top,
                                                  int left);
    static AssignControllerFeld* CreateWithoutHeader(QWidget* parent, int height, GUIModul* ownerPanel,
                                                     int top, int left);

    GUIModul* OwnerPanel() const { return ownerPanel_; }
    AssContrScrollFrame* Frame() const { return frame_; }
    std::vector<EineGUIParameterZeile>& Rows() { return rows_; }

    // Column positions (x in pixels).
    static constexpr int kNameColumn = 10;
    static constexpr int kOnOffColumn = 190;
    static constexpr int kChannelColumn = 240;
    static constexpr int kTableColumn = 280;
    static constexpr int kRightEdge = 380;

private:
    AssignControllerFeld(QWidget* parent, GUIModul* ownerPanel);

    QPointer<GUIModul> ownerPanel_;  // the module's panel; its Tag finds the module
    AssContrScrollFrame* frame_ = nullptr;
    std::vector<EineGUIParameterZeile> rows_;
};

}  // namespace zelvo
