#pragma once
// Base of every module panel: its module number (Tag), normal and selected colours,
// selection by double click, moving with the mouse (alone, with the other selected
// panels or with its pile) and the save image protocol. GUI thread only.
#include <QFrame>
#include <QString>
#include <array>
#include <cstdint>
#include <span>

#include "InOutSaveImage.h"
#include "SpiegelDescriptor.h"
#include "StoredText.h"
#include "TColor.h"
#include "WireKinds.h"

namespace zelvo {

class ByteReader;
class ByteWriter;
class MidiModul;
class TSchnappschuss;
class TZelvoDesktop;
class ModulNameMemo;
class Eingang;
class Ausgang;
class DataEingang;
class DataAusgang;
class SyncAusgang;
class AudioAusgang;
class Listener_PlayerEingang;
class Listener_PlayerAusgang;
class ListenerHarmonyAusgang;
class ListenerEinzelAusgang;
class EinzelAusgangPlayer;
class ActiveKnopf;
class MuteKnopf;
class EditKnopf;
class DeleteKnopf;
class GroupPanel;

// The base class of every module panel (GUI + Modul = module).
class GUIModul : public QFrame {
public:
    explicit GUIModul(TSchnappschuss* owner);
    ~GUIModul() override;

    // The module number: index of the engine object in the desktop's module list.
    int Tag() const { return tag_; }
    void SetTag(int t) { tag_ = t; }
    TSchnappschuss* Room() const { return room_; }
    TZelvoDesktop& Desktop() const { return desktop_; }
    // The engine object, found by Tag; null once it is gone.
    MidiModul* Module() const;

    void SetColor(TColor c);
    TColor Color() const { return colour_; }
    void SetCaption(const QString& text);
    QString Caption() const { return caption_; }

    // Selects or deselects the panel: a double click on it, its name field or its group label.
    void ModulSelect(Qt::KeyboardModifiers keys);
    // The move gesture (Rumschieben = shoving around); x and y are in the sender's coordinates.
    void RumschiebenMouseDown(QWidget* sender, Qt::MouseButton button, Qt::KeyboardModifiers keys, int x,
                              int y);
    void RumschiebenMouseMove(QWidget* sender, Qt::KeyboardModifiers keys, int x, int y);
    void RumschiebenMouseUp(QWidget* sender, Qt::MouseButton button, Qt::KeyboardModifiers keys, int x,
                            int y);

    // The Edit button: opens the module's editor window, or shows it when open.
    virtual void OpenEditor() {}
    // The connector of an indexed output list (a Listener's parameter outputs) and of an
    // individual output slot (a Player's tracks); null where the panel has none.
    virtual Ausgang* IndexedOutputConnector(int /*list*/) const { return nullptr; }
    virtual Ausgang* TrackOutputConnector(int /*slot*/) const { return nullptr; }
    // The output connector whose wires the module's list `id` (slot `slot`) holds.
    Ausgang* OutputConnectorOf(WireListId id, int slot) const;

    // Save image (Spiegel = mirror). SaveToSpiegel fills the image from the current state;
    // LoadFromSpiegel takes the state from a stored image.
    virtual SpiegelDescriptor SaveToSpiegel() { return Spiegel; }
    virtual void LoadFromSpiegel(std::span<const uint8_t> /*image*/) {}
    // The image of a panel that keeps only its place, laid out as a Midi Thru's (int32 top,
    // then int32 left), for the panels whose save image is that.
    SpiegelDescriptor PlaceOnlySpiegel() const;
    void LoadPlaceOnlySpiegel(std::span<const uint8_t> image);
    // The extra data stored after the image (Weiter = further): read and written.
    virtual void WeiterLesen(ByteReader& /*in*/) {}
    virtual void WeiterSchreiben(ByteWriter& /*out*/) {}
    // Reads a stored image tolerantly: over the current image, the smaller of the two
    // sizes; a separate image whole. Then the extra data, when given (not after a
    // separate image). False when a separate image is larger than allowed.
    bool ReadSpiegel(std::span<const uint8_t> stored, ByteReader* extra = nullptr);
    // While ReadSpiegel runs LoadFromSpiegel: how many bytes were stored, before they were
    // fitted to the current image; a panel whose image grew tells an older one by it.
    // Otherwise the image given is whole.
    size_t StoredSpiegelSize() const { return storedSpiegelSize_; }

    // A new panel laid over another would hide it: it moves from its type's place to the
    // nearest place where it covers no other panel of its room (FreePlace).
    void MoveToFreePlace();

    // Shows or hides the hint of the name field (and of the group label's name field).
    void ShowNameHint(bool on);
    void ShowLabelHint(bool on);

    int SkipNextMove = 0;
    QString ModuleName;
    ModulNameMemo* NameMemo = nullptr;
    int Selected = 0;
    int Front = 0;
    int LeftBeforeGroup = -1;
    int TopBeforeGroup = -1;
    int GroupState = 0;  // 0 none, 1 piled, 2 expanded
    GroupPanel* GroupLabel = nullptr;
    QString GroupName;
    int GroupLabelWanted = 0;
    QString GroupHint;
    int MovesWithPile = 0;
    TColor NormalColour = kWhite;

    // The standard parts; null where the panel type has none.
    Eingang* SignalInput = nullptr;
    Ausgang* MainOutput = nullptr;
    DataEingang* ControlInput = nullptr;
    DataAusgang* ControlOutput = nullptr;
    SyncAusgang* SyncOutput = nullptr;
    ListenerHarmonyAusgang* HarmonyOutput = nullptr;
    AudioAusgang* AudioOutput = nullptr;
    Listener_PlayerEingang* ListenerInput = nullptr;
    Listener_PlayerAusgang* PlayerOutput = nullptr;
    MuteKnopf* MuteButton = nullptr;
    ActiveKnopf* ActiveButton = nullptr;
    EditKnopf* EditButton = nullptr;
    DeleteKnopf* DeleteButton = nullptr;

    SpiegelDescriptor Spiegel;  // the panel's save image

protected:
    // Registers the panel's freshly built engine object under the panel's number: its
    // room, its panel, its place in the module list.
    void AddModuleToDesktop(MidiModul* m);
    // Makes the engine module of a registered type and adds it as above.
    MidiModul* AddNewModule(int32_t typeCode);
    // Connects the connectors' meters to the ids the engine module queues them under;
    // called once the panel's connectors exist.
    void AttachMeters();

    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    size_t storedSpiegelSize_ = SIZE_MAX;
    TZelvoDesktop& desktop_;
    TSchnappschuss* room_;
    int tag_ = 0;
    TColor colour_ = kWhite;
    QString caption_;
    int grabX_ = 0;
    int grabY_ = 0;
};

// Copies a panel's group fields into a save image that names them as every panel's image
// does (leftBeforeGroup, topBeforeGroup, groupState, groupName, groupLabelWanted).
template <class Image>
void StoreGroupFields(const GUIModul& g, Image& s) {
    s.leftBeforeGroup = StoredPanelPosition(g.LeftBeforeGroup);
    s.topBeforeGroup = StoredPanelPosition(g.TopBeforeGroup);
    s.groupState = g.GroupState;
    s.groupName = StoredText(g.GroupName);
    s.groupLabelWanted = g.GroupLabelWanted;
}

// The panel takes its group fields back from a save image read.
template <class Image>
void TakeGroupFields(GUIModul& g, const Image& s) {
    g.LeftBeforeGroup = s.leftBeforeGroup;
    g.TopBeforeGroup = s.topBeforeGroup;
    g.GroupState = s.groupState;
    g.GroupName = ShownText(s.groupName.c_str());
    g.GroupLabelWanted = s.groupLabelWanted;
}

}  // namespace zelvo
