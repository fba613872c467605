#pragma once
// The small buttons of module panels (Knoepfe = buttons; Knopf = button): 35 x 16, font
// size 8, owned by and placed on their panel, each acting on its panel's engine module
// (found by the panel's Tag). A panel whose module was deleted keeps its buttons until it
// is freed; they then do nothing. GUI thread only.
#include <QToolButton>

namespace zelvo {

class GUIModul;
class MidiModul;

// The base of the panel buttons (Modul = module, Knopf = button).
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

// The Active button. Two states: "Active" in red when down, the caption given at
// construction in black when up.
class ActiveKnopf : public ModulKnopf {
public:
    ActiveKnopf(GUIModul* owner, const QString& upCaption);
    // A click: the engine flag follows the button.
    void ActiveKnopfChange();
    // Shows the engine flag again (a real-time controller may have changed it).
    void ActiveKnopfUpdate();

    QString UpCaption;

private:
    void Show(bool down);
};

// The Mute button: "Mute", red while the module is muted.
class MuteKnopf : public ModulKnopf {
public:
    explicit MuteKnopf(GUIModul* owner);
    // A click: the engine flag follows the button.
    void MuteKnopfChange();
    // Shows the engine flag again and writes it back.
    void MuteKnopfUpdate();
};

// The Edit button: opens the module's editor window.
class EditKnopf : public ModulKnopf {
public:
    explicit EditKnopf(GUIModul* owner);
    void EditClick();
    void EditText(const QString& text) { setText(text); }
};

// The Delete button: deletes the module after asking.
class DeleteKnopf : public ModulKnopf {
public:
    explicit DeleteKnopf(GUIModul* owner);
    // Asks, then deletes the module with every wire to and from it; the panel is freed
    // after the next application message, never inside its own button's click.
    void DeleteClick();
    // Removes every wire to and from the module ("delete connections to and from here").
    void VerbindungenNachUndVonHierLoeschen();
};

}  // namespace zelvo
