#pragma once
// A room (Schnappschuss = snapshot): an MDI child of the main window on which module
// panels are placed and wired. Activating it makes it the active room, the only one whose
// modules are ticked and get input. Its drawing area carries the wires of the active
// room. GUI thread only; engine threads see only the active room's number, published by
// the engine.
#include <QMdiSubWindow>
#include <QToolButton>
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "TColor.h"
#include "WireGeometry.h"
#include "WireLayer.h"

class QScrollArea;
class QFrame;

namespace zelvo {

class TZelvoDesktop;
class GUIModul;
class Ausgang;
class Eingang;
class TSchnappschuss;
class StandardLabel;
class TNotizBlockSnap;

// A place in a room computed from positions and sizes (in 64 bits, so nothing wraps),
// kept where the widgets' own position plus size arithmetic cannot wrap either.
inline int RoomCoordinate(int64_t v) {
    return static_cast<int>(std::clamp<int64_t>(v, -QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

// PaintBox1: the drawing area under the panels; they are its children.
class RoomArea : public QWidget {
public:
    explicit RoomArea(TSchnappschuss* room);
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override { return minimumSizeHint(); }

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    TSchnappschuss* room_;
};

// The room's "INFO" button, which opens its note pad (Notiz = note).
class NotizButton : public QToolButton {
public:
    explicit NotizButton(QWidget* owner);
};

// A room window.
class TSchnappschuss : public QMdiSubWindow {
public:
    explicit TSchnappschuss(TZelvoDesktop& owner);
    ~TSchnappschuss() override;

    int Tag() const { return tag_; }
    TZelvoDesktop& Desktop() const { return desktop_; }
    RoomArea* PaintBox1() const { return paintBox_; }
    NotizButton* NoteButton() const { return noteButton_; }

    // Makes this the active room and its first In module the receiver of input.
    void FormActivate();
    // Clears the drawing area and draws the wires again (at the next paint).
    void RedrawAllWires();
    // Recomputes the scrollable extent after panels moved.
    void PanelsMoved();
    // The part of the drawing area the window shows without scrolling.
    QSize VisibleSize() const;

    // The room's side of the wire gesture; x and y in drawing-area coordinates.
    void BeginWireDrag(int x, int y);
    void MoveWireDrag(int x, int y);
    // A wire drag that reached no input ("not up to the input, so delete"): the line goes.
    void NichtBisZumEingang_alsoLoeschen();
    void PaintBox1MouseMove();

    QString RoomNote;
    // The room's file image as it was last saved, or opened into the empty room (an empty
    // room's image when it was made): the room counts as changed while its image differs.
    std::vector<uint8_t> ImageAsSaved;
    std::string FileName;  // the file it was last saved to or opened from; empty for none
    int GroupExpanded = 0;
    QFrame* ExpandFrame = nullptr;         // the bar above an expanded group
    StandardLabel* ExpandLabel = nullptr;  // its caption
    // Shows the bar of an expanded group in drawing-area coordinates.
    void ShowExpandedView(int left, int top, int width, const QString& groupName, TColor colour);
    // Ends the expanded view: no bar, no expanded group.
    void EndExpandedView();
    void ScrollToTop();

    // The room's note pad ("INFO"): opens it, or brings the open one to the front.
    void ShowRoomNote();
    // The "INFO" caption: red while the note is not empty, else black.
    void UpdateNoteButton();
    TNotizBlockSnap* NotePad() const { return notePad_; }
    int NotePadOpen = 0;
    int WireDrawingShown = 0;

    static constexpr int kMaxWirePairs = 1000;
    struct WirePair {
        const Ausgang* output = nullptr;
        const Eingang* input = nullptr;
    };
    std::array<WirePair, kMaxWirePairs> WirePairs{};
    int WirePairCount = 0;

    // Paints the background, the wires of the active room (only when this is the active
    // room) and the line of a wire drag; the drawing area's paint calls it.
    void FormPaint(QPainter& p, const QRegion& exposed);
    const WireLayer& Wires() const { return wires_; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void StartDragLine();
    // Collect the wires to draw into the wire layer, remembering the pairs drawn.
    void DrawWire(const Ausgang* out, const Eingang* in);
    void DrawAllWires();
    bool WireVisible(const GUIModul* from, const GUIModul* to) const;

    TZelvoDesktop& desktop_;
    int tag_;
    QScrollArea* scroll_;
    RoomArea* paintBox_;
    QWidget* cornerPanel_;
    NotizButton* noteButton_;
    TNotizBlockSnap* notePad_ = nullptr;
    friend class TNotizBlockSnap;

    bool lineDrawn_ = false;
    bool dragStarted_ = false;
    bool moved_ = false;
    QPoint dragStart_;
    QPoint dragEnd_;
    std::vector<QPoint> dragPath_;
    bool deletePen_ = false;
    WireLayer wires_;
};

}  // namespace zelvo
