#pragma once
// The small buttons of module panels: 35 x 16, font size 8, owned by and placed on their
// panel, each acting on its panel's engine module (found by the panel's Tag). A panel
// whose module was deleted keeps its buttons until it is freed; they then do nothing.
// GUI thread only.
#include <QToolButton>

namespace zelvo {

class GUIModul;
class MidiModul;

class ModulKnopf : public QToolButton {
public:
    ModulKnopf(GUIModul* owner, const QString& caption, int left, int top);
    GUIModul* Panel() const { return panel_; }

protected:
    MidiModul* Module() const;
    // Caption colour: red or black, bold or plain.
    void ShowFont(bool red, bool bold = false);

private:
    GUIModul* panel_;
};

// Two states: "Active" in red when down, the caption given at construction in black when up.
class ActiveKnopf : public ModulKnopf {
public:
    ActiveKnopf(GUIModul* owner, const QString& upCaption);
    void ActiveKnopfChange();
    // Shows the engine flag again (a real-time controller may have changed it).
    void ActiveKnopfUpdate();

    QString UpCaption;

private:
    void Show(bool down);
};

class MuteKnopf : public ModulKnopf {
public:
    explicit MuteKnopf(GUIModul* owner);
    void MuteKnopfChange();
    // Shows the engine flag again and writes it back.
    void MuteKnopfUpdate();
};

class EditKnopf : public ModulKnopf {
public:
    explicit EditKnopf(GUIModul* owner);
    void EditClick();
    void EditText(const QString& text) { setText(text); }
};

class DeleteKnopf : public ModulKnopf {
public:
    explicit DeleteKnopf(GUIModul* owner);
    // Asks, then deletes the module with every wire to and from it; the panel is freed
    // after the next application message, never inside its own button's click.
    void DeleteClick();
    void VerbindungenNachUndVonHierLoeschen();
};

}  // namespace zelvo
