#include "TPlayerEdit.h"

#include <QCloseEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <algorithm>

#include "AktivKnopf.h"
#include "DatOnePlayerTrack.h"
#include "DatPlayer.h"
#include "EditorWindow.h"
#include "EinPlayAlgEditFeld.h"
#include "EinSpurFeld.h"
#include "GUIPlayer.h"
#include "Knoepfe.h"
#include "PanelLook.h"
#include "PlayerEditRemoteButton.h"
#include "PlayerEditWidgets.h"
#include "PlayerNotePads.h"
#include "PlayerReceiveParameter.h"
#include "PlayerRemoteEditor.h"
#include "PlayerTrackFile.h"
#include "SyncBoundControls.h"
#include "TSchnappschuss.h"
#include "TZelvoDesktop.h"
#include "TrackParameters.h"

namespace zelvo {

namespace {

constexpr int kButtonsTop = 6;
constexpr int kButtonsHeight = 22;
constexpr int kCommandWidth = 82 + 10;
constexpr int kScrollerTop = 30;
constexpr int kScrollerBottomGap = 40;
// The panels and a margin right of them: the list scrolls sideways only when the window is
// narrower than that.
constexpr int kContentWidth = kTrackPanelLeft + kTrackPanelWidth + kTrackPanelLeft;

EditPAKnopf* CommandButton(QWidget* owner, CommandRole role, int left) {
    auto* b = new EditPAKnopf(owner, role, left, kButtonsTop);
    b->resize(kCommandWidth, b->height());
    QFont f = b->font();
    f.setFamily(QString::fromLatin1(kPanelFontFamily));
    b->setFont(f);
    return b;
}

}  // namespace

// --- PlayerEditScroller ---

PlayerEditScroller::PlayerEditScroller(TPlayerEdit* owner, int left, int top, int height)
    : ChordsScroller(owner, height, top, left), Editor(owner) {
    FillBackground(this, kPlayerEditScrollerColour);
    FillBackground(viewport(), kPlayerEditScrollerColour);
    FillBackground(Content(), kPlayerEditScrollerColour);
    resize(owner->width() - left, height);
    Content()->resize(kContentWidth, height);
    // The wheel still scrolls; a passing mouse no longer takes the focus from a field.
    FocusOnMouseMove = false;
}

void PlayerEditScroller::CreateTrackPanels() {
    DatPlayer* player = Editor->Player;
    if (player == nullptr) return;
    int top = kTrackPanelsTop;
    const int count = std::min<int>(player->TrackCount.Load(), kMaxPlayerTracks);
    for (int i = 0; i < count; ++i) {
        CreateTrackPanel(i, top);
        top += Panels[static_cast<size_t>(i)]->height() + kTrackPanelsGap;
    }
}

void PlayerEditScroller::CreateTrackPanel(int index, int top) {
    DatPlayer* player = Editor->Player;
    if (player == nullptr || index < 0 || index >= kMaxPlayerTracks) return;
    DatOnePlayerTrack* track = player->Tracks[static_cast<size_t>(index)];
    if (track == nullptr) return;
    auto* panel = new EinSpurFeld(this, track, top);
    Panels[static_cast<size_t>(index)] = panel;
    panel->show();
}

void PlayerEditScroller::ArrangeTrackFields() {
    verticalScrollBar()->setValue(0);
    int top = kTrackPanelsTop;
    for (EinSpurFeld* panel : Panels) {
        if (panel == nullptr) break;
        panel->move(panel->x(), top);
        top += panel->height() + kTrackPanelsGap;
    }
    Content()->resize(Content()->width(), std::max(top, viewport()->height()));
    verticalScrollBar()->setValue(0);
}

int PlayerEditScroller::SlotOf(const DatOnePlayerTrack* track) const {
    for (size_t i = 0; i < Panels.size() && Panels[i] != nullptr; ++i)
        if (Panels[i]->Track() == track) return static_cast<int>(i);
    return -1;
}

// --- TPlayerEdit ---

TPlayerEdit::TPlayerEdit(GUIPlayer* owner, TZelvoDesktop& desktop)
    : QWidget(owner, Qt::Window), desktop_(desktop), panel_(owner) {
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_QuitOnClose, false);
    Player = owner->Engine();
    const QString room = desktop.ActiveRoom != nullptr ? desktop.ActiveRoom->windowTitle() : QString();
    setWindowTitle(QStringLiteral("Player Editor - - Room: ") + room + QStringLiteral(" - Module: ") +
                   owner->ModuleName);
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    move(5, 2);
    resize(1001, 724);
    KeepOnScreenWhenShown(*this);
    if (Player != nullptr) {
        Player->Editor = this;
        Player->EditorOpen = 1;
    }

    GlobalActiveButton = PlayerRemoteEditor::ButtonFor(this, 78, kButtonsTop, NextGroupIndex(this),
                                                       Player != nullptr ? Player->GlobalActive : nullptr);
    GlobalActiveButton->resize(GlobalActiveButton->width(), kButtonsHeight);

    static std::atomic<int32_t> noFlag{0};  // a Player gone before its editor
    ActiveButton =
        new AktivKnopf(this, Player != nullptr ? &Player->active : &noFlag, 1, kButtonsTop, 78,
                       QStringLiteral("Active"), QStringLiteral("Muted"), SwitchGroup::ModuleActive);
    ActiveButton->resize(ActiveButton->width(), kButtonsHeight);
    if (Player != nullptr && Player->GlobalActive != nullptr) {
        // Linked both ways: a real-time control editor's copy keeps in step with it.
        ActiveButton->BecomePanelControl(*Player->GlobalActive);
    }
    ActiveButton->RefreshOwnerButton = [owner] {
        if (owner->ActiveButton != nullptr) owner->ActiveButton->ActiveKnopfUpdate();
    };

    const int first = GlobalActiveButton->x() + GlobalActiveButton->width() + 1;
    NewTrackButton = CommandButton(this, CommandRole::NewTrack, first);
    OpenTrackfileButton = CommandButton(this, CommandRole::OpenTrackfile, first + kCommandWidth);
    PlayerInfoButton = CommandButton(this, CommandRole::PlayerInfo, first + 2 * kCommandWidth);
    PlayerNotePad.Button = PlayerInfoButton;
    ColourNoteButton(*PlayerInfoButton, Player != nullptr && !Player->NoteText.empty());

    Scroller = new PlayerEditScroller(this, 0, kScrollerTop, height() - 90);
    Scroller->CreateTrackPanels();
    Scroller->ArrangeTrackFields();
}

TPlayerEdit::~TPlayerEdit() {
    LeavePlayer();
}

void TPlayerEdit::LeavePlayer() {
    // The panels go now, while their tracks exist: each clears its track's reference.
    delete Scroller;
    Scroller = nullptr;
    if (Player == nullptr) return;
    if (Player->Editor == this) {
        Player->Editor = nullptr;
        Player->EditorOpen = 0;
    }
    Player = nullptr;
}

void TPlayerEdit::FitScroller() {
    if (Scroller == nullptr) return;
    // As wide as the window, so that its scroll bars stay inside it.
    Scroller->resize(width() - Scroller->x(), height() - (Scroller->y() + kScrollerBottomGap));
}

void TPlayerEdit::ShowNewTrack(DatOnePlayerTrack* track) {
    if (Player == nullptr || Scroller == nullptr || track == nullptr) return;
    const int index = Player->IndexOfTrack(track);
    if (index < 0) return;
    Scroller->CreateTrackPanel(index, 0);
    Scroller->ArrangeTrackFields();
}

void TPlayerEdit::NewTrackClick() {
    if (Player == nullptr) return;
    // The guarded append: null when the list is full (the Player said so).
    DatOnePlayerTrack* track = Player->AddTrack();
    if (track == nullptr) return;
    ShowNewTrack(track);
}

void TPlayerEdit::OpenTrackfileClick() {
    if (Player == nullptr) return;
    DatOnePlayerTrack* track = OpenTrackFileAsNewTrack(*Player, desktop_.Dialogs(), Player->TrackFilesFolder);
    if (track == nullptr) return;
    ShowNewTrack(track);
    panel_->UpdateHintInRoomAnsicht(Player);
}

void TPlayerEdit::PlayerInfoClick() {
    if (Player == nullptr) return;
    ShowNotePad(PlayerNotePad, [this] {
        auto* pad = new TNotizBlockGanzerPlayer(desktop_, PlayerNotePad, *Player, panel_->ModuleName);
        // The window holds it: it goes when the editor closes.
        pad->setParent(this, pad->windowFlags());
        pad->show();
    });
}

void TPlayerEdit::TrackGoing(DatOnePlayerTrack* track) {
    if (Scroller == nullptr) return;
    const int slot = Scroller->SlotOf(track);
    if (slot < 0) return;
    delete Scroller->Panels[static_cast<size_t>(slot)];
    auto& panels = Scroller->Panels;
    std::move(panels.begin() + slot + 1, panels.end(), panels.begin() + slot);
    panels.back() = nullptr;
}

void TPlayerEdit::TracksChanged() {
    if (Scroller != nullptr) Scroller->ArrangeTrackFields();
}

void TPlayerEdit::AlgorithmAreaClosed(DatOnePlayerTrack* track) {
    auto* panel = static_cast<EinSpurFeld*>(track->Panel);
    if (Scroller == nullptr || panel == nullptr || panel->AlgorithmArea == nullptr) return;
    // The click that closed it has already made the panel lower.
    delete panel->AlgorithmArea;
    panel->AlgorithmArea = nullptr;
    // A shown chord area moves up under the rows that stay.
    if (track->ChordAreaShown.Load() != 0 && panel->ChordAreaBuilt != 0) {
        panel->ClearChordArea();
        panel->BuildChordArea();
    }
    Scroller->ArrangeTrackFields();
}

namespace {

// Clears the changed marks of a track's parameters and its voices'; true when one was set.
bool TakeChangedMarks(DatOnePlayerTrack& track) {
    bool changed = false;
    const auto take = [&changed](PlayerReceiveParameter* p) {
        if (p == nullptr || p->Changed.Load() == 0) return;
        p->Changed = 0;
        changed = true;
    };
    for (const auto& p : track.Parameters) take(p.get());
    for (const auto& voice : track.VoiceParameters)
        if (voice != nullptr)
            for (const auto& p : voice->Parameters) take(p.get());
    return changed;
}

}  // namespace

void TPlayerEdit::RefreshAfterRemote() {
    if (Player == nullptr || Scroller == nullptr) return;
    if (Player->GlobalActive != nullptr) Player->GlobalActive->Changed = 0;
    ShowActiveState();
    // Only the panels of tracks a controller changed: the marks are cleared first, so a
    // value arriving meanwhile is marked again and shown by the next refresh.
    for (EinSpurFeld* panel : Scroller->Panels) {
        if (panel == nullptr) break;
        if (TakeChangedMarks(*panel->Track())) panel->RefreshFromTrack();
    }
}

void TPlayerEdit::ShowActiveState() {
    if (Player == nullptr) return;
    const bool down = Player->active.load(std::memory_order_relaxed) != 0;
    if (ActiveButton->isChecked() == down &&
        ActiveButton->text() == (down ? ActiveButton->CaptionDown : ActiveButton->CaptionUp))
        return;
    ActiveButton->setChecked(down);
    ActiveButton->ApplyState();
}

void TPlayerEdit::PlayerGoing() {
    LeavePlayer();
    delete this;
}

void TPlayerEdit::closeEvent(QCloseEvent* e) {
    QWidget::closeEvent(e);
    // The window frees itself later (WA_DeleteOnClose); the Player no longer reaches it.
    if (e->isAccepted()) LeavePlayer();
}

void TPlayerEdit::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    FitScroller();
}

}  // namespace zelvo
