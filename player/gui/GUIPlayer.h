#pragma once
// The Player module's panel: it builds the Player and carries its connectors (">Control",
// ">Listr.", "Midi-Nt>" with its "Midi-Nt.>>" meter, "  PA.Info>", "Audio   >"), the Active
// ("Muted" while off), Edit (idle until the player editor comes) and Delete buttons, no
// Mute; below them a growing column of the tracks' and chord voices' individual outputs.
// Three connector hints list the real-time assignments, the tracks sending controllers
// with their notes and the LINES info sends. Its save image (a separate buffer) holds the
// whole Player: rooms and the module clipboard keep it. GUI thread only.
#include <QPointer>
#include <array>
#include <string>

#include "ContrAssignFields.h"
#include "DatPlayer.h"
#include "GUIModul.h"
#include "PlayerView.h"

namespace zelvo {

class StandardLabel;
class TPlayerEdit;

// The Player panel (GUI = the panel half of a module).
class GUIPlayer : public GUIModul, public PlayerView, public RoomHintOwner {
public:
    explicit GUIPlayer(TSchnappschuss* owner);
    ~GUIPlayer() override;

    // The engine; null once it is gone.
    DatPlayer* Engine() const;

    // Rebuilds the hints of the control input (also kept as the Player's RoomHint), the
    // main output and the data output from the Player's tracks and parameters (Ansicht =
    // view: the room's view of the module).
    void UpdateHintInRoomAnsicht(DatPlayer* player);
    void UpdateHintInRoomAnsicht() override;

    // Makes the individual outputs numbered first + 1 .. last, in number order, each track
    // in list order (its MIDI, controller and audio outputs, then its voices'), so that
    // numbers with gaps close up (Einzelausgaenge herstellen = make the individual outputs).
    // Never beyond the connector table, whatever the numbers say.
    void EinzelAusgaengeHerstellen(int last, int first);

    Ausgang* TrackOutputConnector(int slot) const override;
    // The Edit button: opens the player editor, or brings the open one to the front.
    void OpenEditor() override;

    // The Player's save image (Spiegel = mirror) with the panel's place, name and group,
    // marked as a separate buffer; reading it rebuilds the tracks and the individual outputs.
    SpiegelDescriptor SaveToSpiegel() override;
    void LoadFromSpiegel(std::span<const uint8_t> image) override;

    // --- PlayerView ---
    void OutputAdded(int32_t number, const std::string& caption, int32_t kind) override;
    void OutputHintChanged(int32_t number, const std::string& first, const std::string& second) override;
    void OutputCaptionChanged(int32_t number, const std::string& caption) override;
    void OutputDeleted(int32_t number) override;
    void RemoteStateChanged() override;
    void RemoteValuesChanged() override;

    StandardLabel* IndivOutputsLabel = nullptr;
    // Where the column of individual outputs starts: the panel's bottom until the first
    // output is made, then 2 pixels below the grown panel's bottom.
    int IndivOutputsTop = 0;
    int IndivOutputCount = 0;
    // Individual output n stands at index n - 1.
    std::array<EinzelAusgangPlayer*, kMaxPlayerOutputs> IndivOutputs{};
    // The open player editor (a window of its own that this panel owns); null while closed.
    QPointer<TPlayerEdit> Editor;

protected:
    // Shows the connectors' own hints where the base shows the last message.
    bool eventFilter(QObject* watched, QEvent* e) override;
};

}  // namespace zelvo
