/*
 * Builds the panel of one player module and keeps it in step with the engine. The constructor
 * creates the DatPlayer and enters itself as its View; from then on the engine's calls add, rename
 * or remove individual outputs, and the panel's height follows. IndivOutputs, IndivOutputCount and
 * IndivOutputsTop describe that column together and have to change together. A request to make
 * outputs goes to the engine, and the connectors come back through OutputAdded. The hints are
 * rebuilt whole from the tracks, and saving and loading pass through one image of engine and
 * panel.
 */
#include "GUIPlayer.h"

#include <QEvent>
#include <QHelpEvent>
#include <QToolTip>
#include <algorithm>
#include <vector>

#include "Connectors.h"
#include "DatOnePlayerTrack.h"
#include "Knoepfe.h"
#include "Meter.h"
#include "ModulNameMemo.h"
#include "NumericHelpers.h"
#include "PlayerEditRemoteButton.h"
#include "PlayerReceiveParameter.h"
#include "PlayerSaveImage.h"
#include "StandardLabel.h"
#include "StoredText.h"
#include "TPlayerEdit.h"
#include "TSchnappschuss.h"
#include "TZelvoDesktop.h"
#include "UserDialogs.h"

namespace zelvo {

namespace {

// The low byte is red and the next one green: 88 * 256 + 234 = 22762.
constexpr TColor kPlayerColour = 22762;  // red 234, green 88, blue 0
constexpr int kPanelHeight = 125;
constexpr int kControlLower = 19;
constexpr int kButtonsLower = 27;
// The first output adds 20 + 15 pixels, each later one 15. From a height of 125 the panel first
// goes to 145, the column starts at 145 + 2 = 147, and the panel ends at 160 with one output and
// at 175 with two.
constexpr int kFirstOutputGrowth = 20;
constexpr int kFirstOutputGap = 2;
constexpr int kOutputStep = 15;

// Used for real-time assignments: 0 gives "All", 7 gives "7".
std::string AllOr(int32_t v) {
    return v == 0 ? std::string("All") : std::to_string(v);
}

std::string ChanContr(const std::string& channel, const std::string& controller) {
    return "       Chan: " + channel + "  Contr. Nr.: " + controller;
}

// Shows both numbers as they are, a zero included; where zero should read "All", callers pass the
// results of AllOr to the text version instead.
std::string ChanContr(int32_t channel, int32_t controller) {
    return ChanContr(std::to_string(channel), std::to_string(controller));
}

// The hint ends in "NONE" when nothing was listed.
std::string Finished(const std::string& head, const std::string& lines) {
    return head + (lines.empty() ? std::string("\nNONE") : lines);
}

// Read with the index of a track's AlgorithmInfo record, so the texts must stand in the order of
// those records, one for each.
constexpr const char* kInfoLabels[] = {
    "Lines - Send Controller Before Every Phrase ",
    "Lines - Send Controller Before Phrase Repeat",
    "Lines - Send Controller Before Latest Phrase",
};

}  // namespace

GUIPlayer::GUIPlayer(TSchnappschuss* owner) : GUIModul(owner) {
    ProbeMemory(sizeof(DatPlayer));
    auto* player = dynamic_cast<DatPlayer*>(AddNewModule(kTypePlayer));
    // Without an engine the panel is still built, only unconnected; that is why the other methods
    // test Engine() for null.
    if (player != nullptr) {
        player->View = this;
        player->TrackFilesFolder = Desktop().RoomsFolder;
    }
    resize(width(), kPanelHeight);
    SetColor(kPlayerColour);
    NormalColour = kPlayerColour;
    QFont f = font();
    f.setBold(false);
    f.setItalic(false);
    setFont(f);

    MainOutput = new Ausgang(this);
    MainOutput->LevelMeter()->SetCaption(QStringLiteral("Midi-Nt.>>"));
    MainOutput->installEventFilter(this);
    ControlInput = new DataEingang(this);
    // Noted before the control input moves down, because the audio output takes over this height.
    const int controlTop = ControlInput->y();
    ControlInput->move(ControlInput->x(), controlTop + kControlLower);
    ControlInput->installEventFilter(this);
    // Where the control input stood, right-aligned under the main output, as wide as its caption.
    AudioOutput = new AudioAusgang(this);
    // Under the main output and ending where it ends, one pixel narrower, unless the
    // caption needs more in this font: then it grows to the left.
    const int audioWidth = std::max(MainOutput->width() - 1, AudioOutput->width());
    // The right edge stays at the main output's right edge. With the main output at x 100 and 60
    // wide, a 50 wide caption gives width 59 at x 101, and a 70 wide one gives width 70 at x 90.
    AudioOutput->setGeometry(MainOutput->x() + MainOutput->width() - audioWidth, controlTop, audioWidth,
                             AudioOutput->height());
    ListenerInput = new Listener_PlayerEingang(this);
    // Five pixels lower than built, but never lower than one line of its font, so the caption is
    // not cut off; the meter then takes the same size.
    ListenerInput->resize(ListenerInput->width(),
                          std::max(ListenerInput->height() - 5, ListenerInput->fontMetrics().height()));
    ListenerInput->LevelMeter()->resize(ListenerInput->width(), ListenerInput->height());
    IndivOutputsLabel = new StandardLabel(this, QStringLiteral("Indiv. Outputs"), 2, kPanelHeight, -1, 10);
    QFont bold = IndivOutputsLabel->font();
    bold.setBold(true);
    IndivOutputsLabel->setFont(bold);
    IndivOutputsLabel->adjustSize();
    ControlOutput = new DataAusgang(this);
    ControlOutput->SetCaption(QStringLiteral("  PA.Info>"));
    ControlOutput->setGeometry(ControlOutput->x() - 3, ControlOutput->y() + kControlLower,
                               ControlOutput->width() - 1, ControlOutput->height());
    ControlOutput->LevelMeter()->SetCaption(QStringLiteral("PA.Info>"));

    ActiveButton = new ActiveKnopf(this, QStringLiteral("Muted"));
    ActiveButton->setGeometry(ActiveButton->x() - 2, ActiveButton->y() + kButtonsLower,
                              ActiveButton->width() + 3, ActiveButton->height());
    EditButton = new EditKnopf(this);
    EditButton->move(EditButton->x(), EditButton->y() + kButtonsLower);
    // Placed from the edit button's x and the audio output's y, so both must already stand where
    // they belong.
    DeleteButton = new DeleteKnopf(this);
    DeleteButton->setGeometry(EditButton->x(), AudioOutput->y() - 2, DeleteButton->width() + 2,
                              DeleteButton->height());

    SetCaption(QString());
    ModuleName = QStringLiteral("Player ") + QString::number(Desktop().ModuleTypeCount(kTypePlayer));
    NameMemo = new ModulNameMemo(this, this, 2, 65, 38, width() - 4);
    NameMemo->setPlainText(ModuleName);
    // Made last, the memo would lie on top of its siblings; behind them, it cannot cover a
    // connector or button that it overlaps.
    NameMemo->lower();
    AttachMeters();
    IndivOutputsTop = height();
    UpdateHintInRoomAnsicht(player);
}

GUIPlayer::~GUIPlayer() {
    delete Editor;  // its panels look at the tracks, which still exist now
    // The engine must not call back into a destroyed panel, so its View is cleared while the panel
    // can still reach it.
    if (DatPlayer* p = Engine()) p->View = nullptr;
}

// Editor is a QPointer and turns null by itself when the window is destroyed, so the next call
// makes a new one; until then the same window is raised again.
void GUIPlayer::OpenEditor() {
    if (Engine() == nullptr) return;
    if (Editor == nullptr) Editor = new TPlayerEdit(this, Desktop());
    Editor->show();
    Editor->raise();
    Editor->activateWindow();
}

// Looked up afresh on each call instead of being kept, so a module that is gone or of another type
// shows as null.
DatPlayer* GUIPlayer::Engine() const {
    return dynamic_cast<DatPlayer*>(Module());
}

void GUIPlayer::UpdateHintInRoomAnsicht() {
    UpdateHintInRoomAnsicht(Engine());
}

// Collects three lists in one pass over the tracks, then adds the voices' real-time parameters in
// a second pass so that they follow every track's own. With a null player the lists stay empty and
// each hint ends in "NONE".
void GUIPlayer::UpdateHintInRoomAnsicht(DatPlayer* player) {
    std::string remote;
    std::string curves;
    std::string infos;
    if (player != nullptr) {
        // Limits the count to the size of the track table, so that the loops below cannot index
        // past it.
        const int32_t count = IClamp(0, kMaxPlayerTracks, player->TrackCount.Load());
        for (int32_t t = 0; t < count; ++t) {
            const DatOnePlayerTrack* track = player->Tracks[static_cast<size_t>(t)];
            if (track == nullptr) continue;
            const std::string& name = track->Name;
            // Each word is read on its own with relaxed order. That is enough for a text; a change
            // made meanwhile shows at the next rebuild.
            for (const auto& p : track->Parameters)
                if (p != nullptr && p->on.load(std::memory_order_relaxed) == 1)
                    remote += "\n" + name + "  " + p->name +
                              ChanContr(AllOr(p->channel.load(std::memory_order_relaxed)),
                                        AllOr(p->controller.load(std::memory_order_relaxed)));
            if (track->PbOn.Load() == 1)
                curves += "\n" + name + "  Maintrack Continous Controller: " +
                          ChanContr(track->MidiChannel.Load(), track->CurveController.Load());
            // A voice is listed only while the track's chords are on, whatever its own controller
            // switch says.
            if (track->ChordsOn.Load() == 1 && track->Rules != nullptr) {
                const auto& voices = track->Rules->Voices;
                for (size_t v = 0; v < voices.size(); ++v)
                    if (voices[v].ControllersOn == 1)
                        curves += "\n" + name + "  Chord Track " + VoiceLetter(static_cast<int>(v)) +
                                  "  Continous Controller: " +
                                  ChanContr(voices[v].MidiChannel, voices[v].ControllerNumber);
            }
            for (size_t i = 0; i < track->AlgorithmInfo.size(); ++i) {
                const AlgorithmInfoRecord& r = track->AlgorithmInfo[i];
                if (r.on.Load() == 0) continue;
                infos += "\n" + name + "  " + kInfoLabels[i] +
                         ChanContr(r.channel.Load(), r.controller.Load()) +
                         "  Value: " + std::to_string(r.value.Load());
            }
        }
        // The chord voices' parameters under real-time control, after every track's own.
        for (int32_t t = 0; t < count; ++t) {
            const DatOnePlayerTrack* track = player->Tracks[static_cast<size_t>(t)];
            if (track == nullptr) continue;
            for (size_t v = 0; v < track->VoiceParameters.size(); ++v)
                for (const auto& p : track->VoiceParameters[v]->Parameters)
                    if (p != nullptr && p->on.load(std::memory_order_relaxed) == 1)
                        remote += "\n" + track->Name + "  Chord Track " + VoiceLetter(static_cast<int>(v)) +
                                  "  " + p->name +
                                  ChanContr(p->channel.load(std::memory_order_relaxed),
                                            p->controller.load(std::memory_order_relaxed));
        }
        // The Player's global parameter belongs to no track, so its line carries no track name and
        // comes last.
        if (const PlayerReceiveParameter* g = player->GlobalActive;
            g != nullptr && g->on.load(std::memory_order_relaxed) == 1)
            remote += "\n" + g->name +
                      ChanContr(g->channel.load(std::memory_order_relaxed),
                                g->controller.load(std::memory_order_relaxed));
    }
    // A line reads, for a track "Bass" with a parameter "Volume" on channel 0 and controller 7:
    // "Bass  Volume       Chan: All  Contr. Nr.: 7".
    const std::string control = Finished("REAL TIME CONTROLABLE PARAMETERS: \n", remote);
    if (player != nullptr) player->RoomHint = control;
    ControlInput->setToolTip(ShownText(control));
    MainOutput->setToolTip(
        ShownText(Finished("TRACKS SENDING CONTINOUS CONTROLLERS (VOL/PITCHBEND) WITH NOTES: \n", curves)));
    ControlOutput->setToolTip(ShownText(Finished("TRACKS SENDING PLAYER ALGORITHM INFOS: \n", infos)));
}

// Handles tooltips of the two connectors on which the constructor installed this filter, which
// also makes the cast to QWidget valid. Returning true ends the event here, so the base filter
// does not see it; all else goes to the base.
bool GUIPlayer::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::ToolTip && (watched == MainOutput || watched == ControlInput)) {
        auto* w = static_cast<QWidget*>(watched);
        QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(), w->toolTip(), w);
        return true;
    }
    return GUIModul::eventFilter(watched, e);
}

// Mind the argument order, last before first. The panel makes no connectors here itself: the
// engine remakes the outputs and reports them to OutputAdded.
void GUIPlayer::EinzelAusgaengeHerstellen(int last, int first) {
    if (DatPlayer* player = Engine()) player->RemakeIndividualOutputs(last, first);
}

// The slot counts from 0, while output numbers count from 1. Null means a slot outside the table
// or an empty one.
Ausgang* GUIPlayer::TrackOutputConnector(int slot) const {
    if (slot < 0 || slot >= kMaxPlayerOutputs) return nullptr;
    return IndivOutputs[static_cast<size_t>(slot)];
}

// Output number n goes to slot n - 1. Its place in the column comes from the count of outputs so
// far, so outputs are expected in number order without gaps.
void GUIPlayer::OutputAdded(int32_t number, const std::string& caption, int32_t kind) {
    if (kind < kKindTrackFirst || kind > kKindTrackLast || number < 1) return;
    if (number > kMaxPlayerOutputs || IndivOutputCount >= kMaxPlayerOutputs) {
        Desktop().Dialogs().MessageBox(
            "A Player has at most " + std::to_string(kMaxPlayerOutputs) + " individual outputs.",
            "Indiv. Outputs", DialogButtons::Ok);
        return;
    }
    const auto slot = static_cast<size_t>(number - 1);
    // An output that already has its connector is left alone; otherwise the panel would grow twice
    // for one output.
    if (IndivOutputs[slot] != nullptr) return;
    if (IndivOutputCount == 0) {
        resize(width(), height() + kFirstOutputGrowth);
        IndivOutputsTop = height() + kFirstOutputGap;
    }
    resize(width(), height() + kOutputStep);
    // The caption ends with what the output carries; the track's name comes before it.
    QString text = ShownText(caption);
    QString source = text;
    // Cuts the ending off to get the source's name: "Bass Mid." gives "Bass". The last occurrence
    // is taken, so the same letters earlier in a name do not count. The caption itself keeps its
    // ending.
    for (const char* tail : {" Mid.", " Pb/Ct.", " Aud."})
        if (const qsizetype at = text.lastIndexOf(QLatin1String(tail)); at >= 0) source = text.left(at);
    // Turns the kind into 1 for MIDI, 2 for pitchbend and controllers, 3 for audio.
    const int type = kind - kKindTrackFirst + 1;
    // The count is still the old one here: with the column at 147 the first connector stands at
    // 147, the second at 162.
    auto* c =
        new EinzelAusgangPlayer(this, IndivOutputsTop + kOutputStep * IndivOutputCount, text, source,
                                type == 3 ? -1 : 0, type == 2 ? 0 : -1, 0, static_cast<int>(slot), type);
    c->setToolTip(c->HintHead);  // channel and controller come with the output's hint lines
    IndivOutputs[slot] = c;
    if (const MidiModul* m = Module())
        c->LevelMeter()->Attach(Desktop().Meters,
                                m->MeterIdOf(kMeterIndividualFirst + static_cast<uint32_t>(slot)));
    ++IndivOutputCount;
    if (Room() != nullptr) Room()->PanelsMoved();
}

// An empty text leaves the channel or controller as it was, so the two can arrive in separate
// calls.
void GUIPlayer::OutputHintChanged(int32_t number, const std::string& first, const std::string& second) {
    if (number < 1 || number > kMaxPlayerOutputs) return;
    EinzelAusgangPlayer* c = IndivOutputs[static_cast<size_t>(number - 1)];
    if (c == nullptr) return;
    // The lines are the output's channel and controller; one not written yet keeps the kind's.
    if (!first.empty()) c->ChannelText = QString::fromStdString(first);
    if (!second.empty()) c->ControllerText = QString::fromStdString(second);
    c->UpdateHintString();
}

void GUIPlayer::OutputCaptionChanged(int32_t number, const std::string& caption) {
    if (number < 1 || number > kMaxPlayerOutputs) return;
    if (EinzelAusgangPlayer* c = IndivOutputs[static_cast<size_t>(number - 1)])
        c->UpdateCaption(ShownText(caption));
}

// Closes the gap that the removed output leaves. With three outputs, deleting number 2 moves the
// third from index 2 to index 1 and 15 pixels up, and the panel shrinks from 190 to 175.
void GUIPlayer::OutputDeleted(int32_t number) {
    if (number < 1 || number > IndivOutputCount) return;
    const auto slot = static_cast<size_t>(number - 1);
    delete IndivOutputs[slot];
    const MidiModul* m = Module();
    for (auto k = slot; k + 1 < static_cast<size_t>(IndivOutputCount); ++k) {
        EinzelAusgangPlayer* c = IndivOutputs[k + 1];
        IndivOutputs[k] = c;
        if (c == nullptr) continue;
        // A moved connector also needs its new slot index and the meter id of that slot, since
        // both follow from its position.
        c->SetSlotIndex(static_cast<int>(k));
        c->move(c->x(), c->y() - kOutputStep);
        if (m != nullptr)
            c->LevelMeter()->Attach(Desktop().Meters,
                                    m->MeterIdOf(kMeterIndividualFirst + static_cast<uint32_t>(k)));
    }
    --IndivOutputCount;
    // After the shift the last connector would stand in the table twice; clearing its old place
    // keeps the slots from the count onwards empty.
    IndivOutputs[static_cast<size_t>(IndivOutputCount)] = nullptr;
    // Removing the last output takes back its first growth too: 160 - (20 + 15) = 125.
    resize(width(), height() - (IndivOutputCount == 0 ? kFirstOutputGrowth + kOutputStep : kOutputStep));
    if (Room() != nullptr) Room()->PanelsMoved();
}

void GUIPlayer::RemoteStateChanged() {
    if (ActiveButton != nullptr) ActiveButton->ActiveKnopfUpdate();
    UpdateHintInRoomAnsicht();
}

// Refreshes the inputs of this Player's open real-time editors. The hints stay, since they name
// assignments and not current values.
void GUIPlayer::RemoteValuesChanged() {
    RealTimeControlEditor::RefreshInputsOf(Engine());
}

// The engine writes its data and the panel's fields into one image; without an engine, only the
// panel's place is saved.
SpiegelDescriptor GUIPlayer::SaveToSpiegel() {
    DatPlayer* player = Engine();
    if (player == nullptr) return PlaceOnlySpiegel();
    PlayerPanelImage p;
    p.top = StoredPanelPosition(y());
    p.left = StoredPanelPosition(x());
    p.active = player->active.load(std::memory_order_relaxed);
    p.name = StoredText(ModuleName);
    p.outputCount = IndivOutputCount;
    StoreGroupFields(*this, p);
    SpiegelDescriptor d;
    d.image = WritePlayerImage(*player, p);
    // The layout its readers expect; the room file reads a separate image whole.
    static const SubRecordSizeTable sizes;
    std::vector<int32_t> words(sizes.global.begin(), sizes.global.end());
    words.insert(words.end(), sizes.track.begin(), sizes.track.end());
    // The section words run on from the first array into the second: 10 words with 8 places would
    // put 8 into sections and the other 2 into moreSections.
    const size_t inSections = std::min(words.size(), d.sections.size());
    std::copy_n(words.begin(), inSections, d.sections.begin());
    std::copy_n(words.begin() + static_cast<std::ptrdiff_t>(inSections), words.size() - inSections,
                d.moreSections.begin());
    // Must follow the copy, which has just written a size into this first word.
    d.sections[0] = static_cast<int32_t>(player_image::kFrame);  // the separate-buffer mark, 8
    return d;
}

// The engine is read first, because the button and the hints below are drawn from its loaded
// state. An empty name in the image keeps the name given at construction.
void GUIPlayer::LoadFromSpiegel(std::span<const uint8_t> image) {
    DatPlayer* player = Engine();
    if (player == nullptr) return;
    // The engine side, the individual outputs included (their connectors come through
    // OutputAdded).
    const PlayerPanelImage p = ReadPlayerImage(image, *player);
    move(p.left, p.top);
    if (!p.name.empty()) {
        ModuleName = ShownText(p.name.c_str());
        if (NameMemo != nullptr) NameMemo->setPlainText(ModuleName);
    }
    TakeGroupFields(*this, p);
    if (ActiveButton != nullptr) ActiveButton->ActiveKnopfUpdate();
    UpdateHintInRoomAnsicht(player);
    // Shown last, so that the panel is complete behind the message.
    if (!p.openMessage.empty()) Desktop().Dialogs().MessageBox(p.openMessage, "Player", DialogButtons::Ok);
}

}  // namespace zelvo
