/*
 * Builds the editor window of a clock and carries its edits to that clock. Plain settings travel
 * through atomics, while the master track is read as a copy and changed inside callbacks passed to
 * EditMasterTrack. Each row of fields stands for the list entry at a fixed index, so whatever
 * replaces the list, adds an entry or removes one must call RebuildRows afterwards. The selected
 * mark in an entry links the parts: focus on a field sets it, and the delete button looks for it.
 * The groups must be built before ShowSettings runs, since that writes into their widgets.
 */
#include "TMetronomeEdit.h"

#include <QCloseEvent>
#include <QLabel>

#include "AssignControllerFeld.h"
#include "DatTempo.h"
#include "EditorWindow.h"
#include "GUIMetronome.h"
#include "MTLoopDefine.h"
#include "NumericHelpers.h"
#include "StandardLabel.h"
#include "TColor.h"
#include "TZelvoDesktop.h"
#include "UserDialogs.h"
#include "ZahlEingabeFeld.h"

namespace zelvo {

namespace {

constexpr int kRowHeight = 25;
constexpr const char* kBarsTooLong = "Can't use bars of more than 16/4!";

// Only the Base role is overwritten. The Button colour stays in the palette, so a row that was
// turned white can be given its grey back later.
void SetFieldColour(QWidget* w, bool white) {
    QPalette p = w->palette();
    p.setColor(QPalette::Base, white ? QColor(Qt::white) : w->palette().color(QPalette::Button));
    w->setPalette(p);
}

}  // namespace

// --- a master-track row's field ---

MTEintragFeld::MTEintragFeld(TMetronomeEdit* editor, QWidget* parent, int row, Kind kind, int value,
                             FieldPlace place)
    : JK_TEdit_MausFunktion(parent, 1,
                            kind == kBar           ? 1000000
                            : kind == kNumerator   ? 99
                            : kind == kDenominator ? 32
                                                   : 999),
      editor_(editor),
      row_(row),
      kind_(kind) {
    move(place.left, place.top);
    setText(QString::number(value));
    // The starting text counts as accepted, so a refused first edit has something to return to.
    lastAcceptedText_ = text();
    ApplyWidthRule();
    SetFieldColour(this, false);
    setToolTip(RangeText(min_, max_));
    // Connected last, so that setting the starting text above does not run FieldChange and write
    // the value back into the list.
    connect(this, &QLineEdit::textChanged, this, [this] { FieldChange(); });
    show();
}

void MTEintragFeld::focusInEvent(QFocusEvent* e) {
    JK_TEdit_MausFunktion::focusInEvent(e);
    FieldEnter();
}

// Turns the whole row white, not just this field, and sets the mark that DeleteEntryClick searches
// for. The speed buttons are made to take no focus, so clicking one of them does not move the
// focus out of the row.
void MTEintragFeld::FieldEnter() {
    editor_->StopClock();
    // The row number was fixed when the field was built, and Rows is empty while RebuildRows
    // works, so the index is tested before each use.
    if (static_cast<size_t>(row_) < editor_->Rows.size())
        for (MTEintragFeld* f : editor_->Rows[static_cast<size_t>(row_)]) SetFieldColour(f, true);
    if (DatTempo* t = editor_->Tempo())
        t->EditMasterTrack([this](DAT_GUI_MasterTrack& mt) {
            if (static_cast<size_t>(row_) < mt.entries.size())
                mt.entries[static_cast<size_t>(row_)].selected = 1;
        });
}

// Undoes FieldEnter: grey row, mark cleared. The mark is cleared by index, in whatever entry
// stands there now, and nothing happens if the list has become shorter.
void MTEintragFeld::FieldExit() {
    JK_TEdit_MausFunktion::FieldExit();
    if (static_cast<size_t>(row_) < editor_->Rows.size())
        for (MTEintragFeld* f : editor_->Rows[static_cast<size_t>(row_)]) SetFieldColour(f, false);
    if (DatTempo* t = editor_->Tempo())
        t->EditMasterTrack([this](DAT_GUI_MasterTrack& mt) {
            if (static_cast<size_t>(row_) < mt.entries.size())
                mt.entries[static_cast<size_t>(row_)].selected = 0;
        });
}

// Runs on every change of the text, including the changes it makes itself through setText. The
// text is parsed, tested against the field's range, tested against the rule of its kind and only
// then written to the entry. An edit therefore reaches the list keystroke by keystroke: typing 12
// into an empty numerator field first stores 1, then 12.
void MTEintragFeld::FieldChange() {
    const QString t = text();
    // Empty, or the accepted text coming back: nothing to do.
    if (t.isEmpty() || t == lastAcceptedText_) return;
    DatTempo* tempo = editor_->Tempo();
    if (tempo == nullptr) return;
    int v = 0;
    const bool parsed = ValueOfText(t, v);
    setCursorPosition(static_cast<int>(t.size()));
    const auto refuse = [this](const char* message) {
        // This setText enters FieldChange again, which returns at once because the text equals
        // lastAcceptedText_. Without that test a refusal would be judged a second time.
        setText(lastAcceptedText_);
        ApplyWidthRule();
        if (message != nullptr)
            editor_->Panel()->Desktop().Dialogs().MessageBox(message, "", DialogButtons::Ok);
    };
    // Text that is no number or lies outside the range is taken back without a message; the
    // tooltip already tells the range.
    if (!parsed || !InRange(v)) {
        refuse(nullptr);
        return;
    }
    // The rules are tested on a copy, so a message box opens here and not inside the
    // EditMasterTrack callback, where the clock's mutex is held.
    const DAT_GUI_MasterTrack track = tempo->MasterTrackCopy();
    if (static_cast<size_t>(row_) >= track.entries.size()) return;
    const DATEinMtEintrag e = track.entries[static_cast<size_t>(row_)];
    int value = v;
    switch (kind_) {
        case kBar:
            // The first entry keeps its bar number, just as DeleteEntryClick refuses to remove
            // that entry.
            if (row_ == 0) {
                refuse("Can't change barnumber of the first entry!");
                return;
            }
            break;
        case kNumerator:
            // The bar's length depends on both numbers, so the new numerator is tested with the
            // denominator already stored. If 17 over 4 is typed into an empty field, the 1 is
            // stored first, then 17 is refused and the field goes back to 1.
            if (BarTicks(v, e.denominator) > kMaxBarTicks) {
                refuse(kBarsTooLong);
                return;
            }
            break;
        case kDenominator: {
            if (v == e.denominator) return;
            // StepDenominator turns the stored and the typed number into the one to use, which may
            // differ from what was typed. The length test and the text shown afterwards must
            // therefore use value and not v.
            value = StepDenominator(e.denominator, v);
            if (BarTicks(e.numerator, value) > kMaxBarTicks) {
                refuse(kBarsTooLong);
                return;
            }
            break;
        }
        case kTempo:
            break;
    }
    tempo->EditMasterTrack([this, value](DAT_GUI_MasterTrack& mt) {
        // Tested again because the copy was taken earlier, and this callback sees the list as it
        // is now.
        if (static_cast<size_t>(row_) >= mt.entries.size()) return;
        DATEinMtEintrag& entry = mt.entries[static_cast<size_t>(row_)];
        switch (kind_) {
            case kBar:
                entry.bar = value;
                break;
            case kNumerator:
                entry.numerator = value;
                break;
            case kDenominator:
                entry.denominator = value;
                break;
            case kTempo:
                entry.tempo = value;
                break;
        }
    });
    const QString shown = QString::number(value);
    // Must be set before setText: the nested FieldChange then finds the accepted text and returns
    // instead of storing the value again.
    lastAcceptedText_ = shown;
    if (text() != shown) setText(shown);
    ApplyWidthRule();
}

// --- the window ---

TMetronomeEdit::TMetronomeEdit(GUIMetronome* panel) : QWidget(panel, Qt::Window), panel_(panel) {
    // Closing the window deletes it. The panel holds it in a QPointer, which becomes null by
    // itself.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Editor ") + panel->ModuleName);
    QFont f = font();
    f.setFamily(QString::fromLatin1(kPanelFontFamily));
    f.setPixelSize(11);
    setFont(f);
    move(76, 146);
    resize(485, 458);
    Page = EditorPage::Install(*this);
    // The variables are loaded from the clock before the groups are built, because the fields are
    // handed pointers to them. EditorOpen stays true until the destructor clears it.
    if (DatTempo* t = Tempo()) {
        t->EditorOpen = true;
        const DatTempo::InForce s = t->Settings();
        TempoShown = s.tempo;
        NumeratorShown = s.numerator;
        DenominatorShown = s.denominator;
        SwingRateShown = t->SwingRate.load();
        LoopShown = t->LoopLength.load();
    }
    BuildMetronomeGroup();
    BuildMasterTrackGroup();
    Assign = AssignControllerFeld::CreateWithHeader(Page, 220, panel, 225, 5);
    ShowSettings();
}

TMetronomeEdit::~TMetronomeEdit() {
    // The rows and the loop field go with the window: nothing refers to them any more.
    Rows.clear();
    LoopField = nullptr;
    if (DatTempo* t = Tempo()) t->EditorOpen = false;
}

// Returns null once the panel is destroyed, because panel_ is a QPointer. Callers must test the
// result each time and not keep it for later.
DatTempo* TMetronomeEdit::Tempo() const {
    return panel_ ? panel_->Tempo() : nullptr;
}

void TMetronomeEdit::BuildMetronomeGroup() {
    DatTempo* t = Tempo();
    auto* group = new QGroupBox(QStringLiteral("METRONOME"), Page);
    QFont gf = group->font();
    gf.setPointSize(10);
    group->setFont(gf);
    group->setGeometry(5, 5, 126, 200);
    StartButton = SpeedButton(group, QStringLiteral("Start"), 10, 30, 40, 21);
    ContinueButton = SpeedButton(group, QStringLiteral("Cont."), 76, 30, 40, 21);
    connect(StartButton, &QToolButton::clicked, this, [this] {
        if (panel_) panel_->StartClick();
    });
    connect(ContinueButton, &QToolButton::clicked, this, [this] {
        if (panel_) panel_->ContinueClick();
    });
    new StandardLabel(group, QStringLiteral("Tempo/Signature:"), 10, 58, -1, 8);
    // The number fields edit this window's own variables through the pointers given here; the
    // clock hears of an edit only through the PassOnToPending calls further down.
    TempoField =
        new ZahlEingabeFeld(group, {.left = 10, .top = 80}, &TempoShown, {.minimum = 1, .maximum = 999});
    TempoField->resize(30, TempoField->height());
    NumeratorField =
        new ZahlEingabeFeld(group, {.left = 50, .top = 80}, &NumeratorShown, {.minimum = 1, .maximum = 99});
    new TempoLabel(group, 68, 83, 10, QStringLiteral("/"));
    DenominatorField =
        new ZahlEingabeFeld(group, {.left = 78, .top = 80}, &DenominatorShown, {.minimum = 1, .maximum = 99});
    new StandardLabel(group, QStringLiteral("Rate:"), 50, 118, -1, 8);
    SwingRateField =
        new ZahlEingabeFeld(group, {.left = 76, .top = 115}, &SwingRateShown, {.minimum = 0, .maximum = 127});
    SwingRateField->resize(40, SwingRateField->height());
    // Without a clock the group ends here. The flag buttons need the address of one of its
    // atomics, so they stay null, which ShowSettings allows for.
    if (t == nullptr) return;
    PassOnToPending(TempoField, &TempoShown, &t->PendingTempo);
    PassOnToPending(NumeratorField, &NumeratorShown, &t->PendingNumerator);
    PassOnToPending(DenominatorField, &DenominatorShown, &t->PendingDenominator);
    // Unlike the three values above, the swing rate has no separate pending value here: an
    // accepted edit is written straight to the clock's own atomic. The loop length is bound in the
    // same way.
    PassOnToPending(SwingRateField, &SwingRateShown, &t->SwingRate);
    const int h = NumeratorField->height();
    SwingButton = new TempoFlagKnopf(group, QStringLiteral("Swing"), &t->SwingOn, 10, 115, 40, h);
    ClickButton = new TempoFlagKnopf(group, QStringLiteral("Click"), &t->AudioClick, 10, 140, 40, h);
    MarkOneButton = new TempoFlagKnopf(group, QStringLiteral("Mark 1"), &t->MarkOne, 76, 140, 40, h);
    MasterTrackButton =
        new TempoFlagKnopf(group, QStringLiteral("Mastertrack"), &t->MasterTrackOn, 10, 165, 106, h);
    for (TempoFlagKnopf* b : {SwingButton, ClickButton, MasterTrackButton})
        connect(b, &QToolButton::clicked, this, [this, b] {
            // The button has already toggled when clicked arrives, so isChecked() gives the new
            // state. The flag is stored before the notification is posted, so whoever handles it
            // reads the new value.
            b->Flag()->store(b->isChecked() ? 1 : 0, std::memory_order_relaxed);
            if (DatTempo* d = Tempo()) d->PostNotification(kTempoShowSettings);
        });
    // The panel shows no accent switch: "Mark 1" posts nothing.
    connect(MarkOneButton, &QToolButton::clicked, this, [this] {
        MarkOneButton->Flag()->store(MarkOneButton->isChecked() ? 1 : 0, std::memory_order_relaxed);
    });
}

void TMetronomeEdit::BuildMasterTrackGroup() {
    auto* group = new QGroupBox(QStringLiteral("MASTERTRACK EDIT:"), Page);
    QFont gf = group->font();
    gf.setPointSize(10);
    group->setFont(gf);
    group->setGeometry(146, 5, 320, 200);
    const int x0 = 20;
    const int y0 = 0;
    new StandardLabel(group, QStringLiteral("BAR:"), x0, y0 + 20, -1, 8);
    new StandardLabel(group, QStringLiteral("SIGNATURE:"), x0 + 50, y0 + 20, -1, 8);
    new StandardLabel(group, QStringLiteral("TEMPO:"), x0 + 135, y0 + 20, -1, 8);
    auto* loop = new StandardLabel(group, QStringLiteral("LOOP:"), x0 + 185, y0 + 20, -1, 8);
    // Each widget of this line is placed from the real width of the one before it, so the order of
    // creation matters: LOOP label, loop field, BARS label. The right edge of the last one then
    // aligns the button column.
    LoopField = MTLoopDefine::CreateIntEdit(group, {.left = loop->x() + loop->width() + 2, .top = y0 + 17},
                                            &LoopShown, {.minimum = 0, .maximum = 999});
    if (DatTempo* t = Tempo()) PassOnToPending(LoopField, &LoopShown, &t->LoopLength);
    auto* bars = new StandardLabel(group, QStringLiteral("BARS"), LoopField->x() + LoopField->width() + 2,
                                   y0 + 20, -1, 8);
    const int right = bars->x() + bars->width();
    const int h = LoopField->height();
    // The captions and the click handlers are matched by index. A new button needs an entry at the
    // same place in both arrays and a higher count in the loop below.
    const QString captions[] = {QStringLiteral("New M.Track"), QStringLiteral("New Entry"),
                                QStringLiteral("Delete Entry"), QStringLiteral("Open M.Track"),
                                QStringLiteral("Save M.T. as..")};
    void (TMetronomeEdit::*clicks[])() = {&TMetronomeEdit::NewMasterTrackClick,
                                          &TMetronomeEdit::NewEntryClick, &TMetronomeEdit::DeleteEntryClick,
                                          &TMetronomeEdit::OpenMasterTrackClick,
                                          &TMetronomeEdit::SaveMasterTrackClick};
    for (int i = 0; i < 5; ++i) {
        QToolButton* b = SpeedButton(group, captions[i], right - 80, y0 + 48 + i * h, 80, h);
        connect(b, &QToolButton::clicked, this, clicks[i]);
    }
    EntriesFrame = new QScrollArea(group);
    EntriesFrame->setGeometry(x0 - 10, y0 + 40, 200, 150);
    EntriesFrame->setFrameShape(QFrame::Box);
    // The content widget must exist before RebuildRows, which creates the fields as its children.
    // The scroll area takes ownership of it.
    rowsContent_ = new QWidget;
    EntriesFrame->setWidget(rowsContent_);
    RebuildRows();
}

// Deletes the old widgets and builds one row of four fields for each entry of a fresh copy of the
// list. Nothing is reused, so the row numbers in the fields match the list again after an entry
// was added or removed. It must not be called from inside an EditMasterTrack callback, since it
// asks the clock for the master track itself.
void TMetronomeEdit::RebuildRows() {
    // Taken out of the list first: a field that loses the focus as it goes finds no row.
    const std::vector<std::vector<MTEintragFeld*>> old = std::move(Rows);
    Rows.clear();
    for (const auto& row : old)
        for (MTEintragFeld* f : row) delete f;
    // The "/" labels are not kept in Rows, so they are found as direct children of the content
    // widget; otherwise old ones would pile up with every rebuild.
    qDeleteAll(rowsContent_->findChildren<QLabel*>(Qt::FindDirectChildrenOnly));
    DatTempo* t = Tempo();
    if (t == nullptr) return;
    const DAT_GUI_MasterTrack track = t->MasterTrackCopy();
    int i = 0;
    for (const DATEinMtEintrag& e : track.entries) {
        // Rows start 5 pixels down and are 25 apart: row 0 lies at 5, row 2 at 55.
        const int y = 5 + kRowHeight * i;
        std::vector<MTEintragFeld*> row;
        row.push_back(
            new MTEintragFeld(this, rowsContent_, i, MTEintragFeld::kBar, e.bar, {.left = 5, .top = y}));
        auto* numerator = new MTEintragFeld(this, rowsContent_, i, MTEintragFeld::kNumerator, e.numerator,
                                            {.left = 60, .top = y});
        row.push_back(numerator);
        auto* slash = new QLabel(QStringLiteral("/"), rowsContent_);
        slash->setAlignment(Qt::AlignHCenter);
        // The slash fills the gap between the numerator at 60 and the denominator at 90. A
        // numerator 20 wide leaves a label at 80 that is 10 wide; one of 30 or more would leave
        // nothing, so the width is held at 1 or above.
        slash->setGeometry(60 + numerator->width(), y + 3, IMax(1, 30 - numerator->width()), 16);
        slash->show();
        row.push_back(new MTEintragFeld(this, rowsContent_, i, MTEintragFeld::kDenominator, e.denominator,
                                        {.left = 90, .top = y}));
        row.push_back(new MTEintragFeld(this, rowsContent_, i, MTEintragFeld::kTempo, e.tempo,
                                        {.left = 145, .top = y}));
        Rows.push_back(std::move(row));
        ++i;
    }
    // No layout sizes the content widget, so its height is set by hand, or the scroll area would
    // not know how far to scroll. Three rows give 85.
    rowsContent_->resize(190, 10 + kRowHeight * i);
    // Scrolls to the last row, so an entry just appended is in sight. The content must have its
    // new size first.
    if (!Rows.empty()) EntriesFrame->ensureWidgetVisible(Rows.back().front());
    LoopShown = t->LoopLength.load();
    if (LoopField != nullptr) LoopField->setText(MTLoopDefine::Shown(LoopShown));
}

void TMetronomeEdit::ShowSettings() {
    DatTempo* t = Tempo();
    if (t == nullptr) return;
    const DatTempo::InForce s = t->Settings();
    // Must come before the fields are refreshed: NumeratorShown still holds what the user asked
    // for, and ShowInField overwrites it with the value in force.
    t->WithdrawRefusedNumerator(NumeratorShown);
    ShowInField(TempoField, s.tempo);
    ShowInField(NumeratorField, s.numerator);
    ShowInField(DenominatorField, s.denominator);
    ShowInField(SwingRateField, t->SwingRate.load());
    if (LoopField != nullptr) {
        LoopShown = t->LoopLength.load();
        const QString loop = MTLoopDefine::Shown(LoopShown);
        // The field is written only when its text differs, so a refresh leaves an unchanged field
        // alone.
        if (LoopField->text() != loop) LoopField->Show(loop);
    }
    const bool running = t->Running.load() != 0;
    // While running both read "Stop", as on the panel.
    StartButton->setText(running ? QStringLiteral("Stop") : QStringLiteral("Start"));
    ContinueButton->setText(running ? QStringLiteral("Stop") : QStringLiteral("Cont."));
    for (TempoFlagKnopf* b : {SwingButton, ClickButton, MarkOneButton, MasterTrackButton})
        if (b != nullptr) b->ShowFlag();
}

void TMetronomeEdit::StopClock() {
    if (DatTempo* t = Tempo(); t != nullptr && t->Running.load() != 0) t->Stop();
}

void TMetronomeEdit::NewMasterTrackClick() {
    // The clock is stopped before the list is replaced, as before the other buttons' changes to
    // it.
    StopClock();
    if (DatTempo* t = Tempo()) t->ReplaceMasterTrack(DAT_GUI_MasterTrack{});
    RebuildRows();
}

void TMetronomeEdit::NewEntryClick() {
    StopClock();
    if (DatTempo* t = Tempo())
        t->EditMasterTrack([](DAT_GUI_MasterTrack& mt) {
            // The new entry starts one bar after the last: after bar 9 comes bar 10, and in an
            // empty list it gets bar 1. It begins as 4/4 at tempo 120 and unselected.
            const int32_t last = mt.entries.empty() ? 0 : mt.entries.back().bar;
            mt.entries.push_back({last + 1, 4, 4, 120, 0});
        });
    RebuildRows();
}

void TMetronomeEdit::DeleteEntryClick() {
    StopClock();
    DatTempo* t = Tempo();
    if (t == nullptr) return;
    // -1 none selected, 0 the first, else deleted.
    const int found = t->EditMasterTrack([](DAT_GUI_MasterTrack& mt) {
        for (size_t i = 0; i < mt.entries.size(); ++i) {
            if (mt.entries[i].selected == 0) continue;
            if (i == 0) return 0;
            mt.entries.erase(mt.entries.begin() + static_cast<std::ptrdiff_t>(i));
            mt.entries.shrink_to_fit();
            return 1;
        }
        return -1;
    });
    // The rows behind the deleted entry have moved up by one, so their fields would otherwise
    // write to the wrong entries.
    if (found == 1) RebuildRows();
    GUIMetronome* panel = panel_;  // the panel may be gone while its editor is open
    if (panel == nullptr) return;
    UserDialogs& dialogs = panel->Desktop().Dialogs();
    if (found == 0) dialogs.MessageBox("Can't delete first entry!", "", DialogButtons::Ok);
    if (found < 0) dialogs.MessageBox("Please select an entry!", "", DialogButtons::Ok);
}

void TMetronomeEdit::OpenMasterTrackClick() {
    // The clock is stopped before the dialog opens, so it stays stopped even if the user cancels.
    StopClock();
    DatTempo* t = Tempo();
    GUIMetronome* panel = panel_;
    if (t == nullptr || panel == nullptr) return;
    TZelvoDesktop& desk = panel->Desktop();
    FileDialogRequest r;
    r.title = "Open";
    r.filter = "Mastertrack Files (*.mtr)|*.mtr";
    r.initialFolder = desk.Root().Folders().Mastertracks().string();
    r.proposedName = "*.mtr";
    const FileDialogResult chosen = desk.Dialogs().OpenFile(r);
    if (chosen.cancelled) return;
    std::string problem;
    // The file is read completely into a separate object first. The clock's master track is
    // replaced only after that succeeded, so a failed load leaves the old one in place.
    std::optional<DAT_GUI_MasterTrack> track = LoadMasterTrackFile(chosen.file, problem);
    if (!track) {
        desk.Dialogs().MessageBox("The master track could not be opened:\n" + chosen.file + "\n\n" + problem +
                                      " Nothing was changed.",
                                  "Open M.Track", DialogButtons::Ok);
        return;
    }
    t->ReplaceMasterTrack(std::move(*track));
    RebuildRows();
}

// The one master-track button that does not stop the clock: it changes nothing in the list and
// writes a copy of it to the file.
void TMetronomeEdit::SaveMasterTrackClick() {
    DatTempo* t = Tempo();
    GUIMetronome* panel = panel_;
    if (t == nullptr || panel == nullptr) return;
    TZelvoDesktop& desk = panel->Desktop();
    FileDialogRequest r;
    r.title = "Save as...";
    r.filter = "Mastertrack Files (*.mtr)|*.mtr";
    r.defaultExtension = "mtr";
    r.initialFolder = desk.Root().Folders().Mastertracks().string();
    r.proposedName = "*.mtr";
    const FileDialogResult chosen = desk.Dialogs().SaveFile(r);
    if (chosen.cancelled) return;
    if (!SaveMasterTrackFile(chosen.file, t->MasterTrackCopy()))
        desk.Dialogs().MessageBox(
            "The master track could not be saved to\n" + chosen.file +
                "\n\nThe disk may be full or the folder write-protected. Nothing was changed.",
            "Save M.T. as..", DialogButtons::Ok);
}

}  // namespace zelvo
