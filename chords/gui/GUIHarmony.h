#pragma once
// The Harmony module's panel: caption "Harmony", an output and a signal input, no buttons;
// and the status line the module writes on the active room window. GUI thread only.
#include <QWidget>

#include "GUIModul.h"
#include "HarmonyView.h"

namespace zelvo {

class DatHarmony;
struct HarmonyStatusLine;

// The Harmony module's panel (GUI = the panel half of a module).
class GUIHarmony : public GUIModul, public HarmonyView {
public:
    explicit GUIHarmony(TSchnappschuss* owner);
    ~GUIHarmony() override;
    DatHarmony* Engine() const;
    // Draws the module's line on its room (the desktop delivered the notification).
    void ShowStatusLine(const HarmonyStatusLine& line) override;

    // 8 bytes: int32 top, int32 left.
    SpiegelDescriptor SaveToSpiegel() override;
    void LoadFromSpiegel(std::span<const uint8_t> image) override;
};

// A Harmony module's line of text on a room's drawing area: white, size 10, under the
// panels, letting the pointer through to the room. One per room; the latest line wins.
class HarmonyStatusLabel : public QWidget {
public:
    explicit HarmonyStatusLabel(QWidget* area);
    // The room's label, null when no line was drawn on it yet.
    static HarmonyStatusLabel* Of(const QWidget* area);
    void Show(const QString& text, int x, int y);
    QString Text() const { return text_; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QString text_;
};

// Draws the line on the active room window; dropped while a wire is being pulled or when
// no room window is active.
void ShowHarmonyStatus(TZelvoDesktop& desktop, const HarmonyStatusLine& line);

}  // namespace zelvo
