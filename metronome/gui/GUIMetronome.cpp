/*
 * Builds the Metronome's panel and connects it with its engine module. A typed number goes from
 * the field to a `...Shown` member and on to the engine's pending value, while a button writes its
 * flag straight into the engine. Clicks then post a settings notification, and the Show methods
 * bring the engine's state back to the widgets. Loading takes two steps in fixed order:
 * LoadFromSpiegel keeps the entry count that WeiterLesen needs for the records. The engine may be
 * absent, so methods that use it test Tempo() first.
 */
#include "GUIMetronome.h"

#include <cctype>
#include <string>

#include "Connectors.h"
#include "InOutSaveImage.h"
#include "Knoepfe.h"
#include "Meter.h"
#include "MetronomeSaveImage.h"
#include "NumericHelpers.h"
#include "ReceiveParameter.h"
#include "TMetronomeEdit.h"
#include "TZelvoDesktop.h"
#include "TableStore.h"
#include "UserDialogs.h"
#include "WaitCursor.h"
#include "ZahlEingabeFeld.h"

namespace zelvo {

namespace {

constexpr TColor kMetronomeColour = 1985192;  // red 168, green 74, blue 30
constexpr int kPanelWidth = 200;

// The store table that serves parameter n: its name is the prefix, the number n, then a blank.
bool ServesParameter(const std::string& name, int n) {
    const std::string prefix = kTempoTablePrefix;
    if (name.compare(0, prefix.size(), prefix) != 0) return false;
    const size_t blank = name.find(' ', prefix.size());
    // Without a blank behind the number the name serves no parameter.
    if (blank == std::string::npos) return false;
    const std::string number = name.substr(prefix.size(), blank - prefix.size());
    // The number is compared as a whole, so parameter 1 does not take the table of 12, and "01"
    // matches nothing.
    return !number.empty() && number == std::to_string(n);
}

// Caption in font size 8, place and size; a speed button never takes the focus.
void ShapeSpeedButton(QToolButton& b, const QString& caption, int left, int top, int width, int height) {
    b.setText(caption);
    QFont f = b.font();
    f.setPointSize(8);
    b.setFont(f);
    b.setGeometry(left, top, width, height);
    b.setFocusPolicy(Qt::NoFocus);
}

}  // namespace

QToolButton* SpeedButton(QWidget* owner, const QString& caption, int left, int top, int width, int height) {
    auto* b = new QToolButton(owner);
    ShapeSpeedButton(*b, caption, left, top, width, height);
    // Qt keeps a child hidden when it is added to a parent that is already visible, so it is shown
    // explicitly.
    b->show();
    return b;
}

TempoLabel::TempoLabel(QWidget* owner, int left, int top, int width, const QString& text)
    : QLabel(text, owner) {
    QFont f = font();
    f.setPointSize(10);
    setFont(f);
    setAlignment(Qt::AlignRight | Qt::AlignTop);
    // The height comes from the font's metrics, so the font has to be set before this line.
    setGeometry(left, top, width, fontMetrics().height());
    show();
}

// The button keeps a bare pointer to the flag, which therefore has to outlive it.
TempoFlagKnopf::TempoFlagKnopf(QWidget* owner, const QString& caption, std::atomic<int32_t>* flag, int left,
                               int top, int width, int height)
    : QToolButton(owner), flag_(flag) {
    ShapeSpeedButton(*this, caption, left, top, width, height);
    // Must come before ShowFlag: Qt ignores setChecked on a button that is not checkable.
    setCheckable(true);
    ShowFlag();
    show();
}

void TempoFlagKnopf::ShowFlag() {
    const bool down = flag_->load(std::memory_order_relaxed) != 0;
    // setChecked emits toggled but not clicked, so showing a flag does not run the click handler
    // that stores it.
    if (isChecked() != down) setChecked(down);
}

void PassOnToPending(JK_TEdit_MausFunktion* field, int* shown, std::atomic<int32_t>* pending) {
    // textChanged also fires when code sets the text, so changes made while the field is Showing()
    // are not passed on as input. The field is the connection's context, which ends the connection
    // with it; `shown` and `pending` must live at least as long.
    QObject::connect(field, &QLineEdit::textChanged, field, [field, shown, pending] {
        if (!field->Showing()) pending->store(*shown, std::memory_order_relaxed);
    });
}

void ShowInField(ZahlEingabeFeld* field, int value) {
    // A field that already has this text is left alone, so repeated refreshes do not rewrite it.
    if (field->text() != QString::number(value)) field->ShowNumber(value);
}

GUIMetronome::GUIMetronome(TSchnappschuss* owner) : GUIModul(owner) {
    QFont plain = font();
    plain.setBold(false);
    setFont(plain);
    ProbeMemory(sizeof(DatTempo));
    MidiModul* m = AddNewModule(kTypeTempo);
    DatTempo* t = Tempo();
    // The members get the engine's values before the fields that point at them are built.
    if (t != nullptr) {
        TempoShown = t->PendingTempo.load();
        NumeratorShown = t->PendingNumerator.load();
        DenominatorShown = t->PendingDenominator.load();
    }

    const QString name =
        QStringLiteral("Metronome ") + QString::number(Desktop().ModuleTypeCount(kTypeTempo));
    SetCaption(name);
    ModuleName = name;
    resize(kPanelWidth, height());

    BarLabel = new TempoLabel(this, 60, 5, 20, {});
    BeatLabel = new TempoLabel(this, 80, 5, 20, {});
    EighthLabel = new TempoLabel(this, 100, 5, 20, {});
    NumeratorField =
        new ZahlEingabeFeld(this, {.left = 95, .top = 67}, &NumeratorShown, {.minimum = 1, .maximum = 99});
    new TempoLabel(this, 113, 70, 10, QStringLiteral("/"));
    DenominatorField =
        new ZahlEingabeFeld(this, {.left = 123, .top = 67}, &DenominatorShown, {.minimum = 1, .maximum = 99});
    TempoField =
        new ZahlEingabeFeld(this, {.left = 55, .top = 67}, &TempoShown, {.minimum = 1, .maximum = 999});
    TempoField->resize(30, TempoField->height());
    EditButton = new EditKnopf(this);
    EditButton->setGeometry(10, 73, 35, 17);
    // The flag buttons point at atomics inside the engine, so without an engine they are not made.
    // That is why the loops that refresh them test for null.
    if (t != nullptr) {
        PassOnToPending(TempoField, &TempoShown, &t->PendingTempo);
        PassOnToPending(NumeratorField, &NumeratorShown, &t->PendingNumerator);
        PassOnToPending(DenominatorField, &DenominatorShown, &t->PendingDenominator);
        SwingButton = new TempoFlagKnopf(this, QStringLiteral("Swing"), &t->SwingOn, 10, 56, 35, 17);
        MasterTrackButton =
            new TempoFlagKnopf(this, QStringLiteral("M.-Tr."), &t->MasterTrackOn, 155, 56, 35, 17);
        ClickButton = new TempoFlagKnopf(this, QStringLiteral("Click"), &t->AudioClick, 155, 73, 35, 17);
        for (TempoFlagKnopf* b : {SwingButton, MasterTrackButton, ClickButton})
            connect(b, &QToolButton::clicked, this, [this, b] {
                // Qt changes the check state before it emits clicked, so isChecked() is already
                // the new state.
                b->Flag()->store(b->isChecked() ? 1 : 0, std::memory_order_relaxed);
                if (DatTempo* d = Tempo()) d->PostNotification(kTempoShowSettings);
            });
    }
    StartButton = SpeedButton(this, QStringLiteral("Start"), 60, 24, 35, 17);
    ContinueButton = SpeedButton(this, QStringLiteral("Cont."), 100, 24, 35, 17);
    connect(StartButton, &QToolButton::clicked, this, [this] { StartClick(); });
    connect(ContinueButton, &QToolButton::clicked, this, [this] { ContinueClick(); });

    SyncOutput = new SyncAusgang(this);
    ControlInput = new DataEingang(this);
    ControlInput->move(ControlInput->x(), 5);
    ControlOutput = new DataAusgang(this);
    ControlOutput->SetCaption(QStringLiteral("  Md.Click>"));
    ControlOutput->AlignRight();
    ControlOutput->move(ControlOutput->x() - 8, ControlOutput->y());
    ControlOutput->LevelMeter()->SetCaption(QStringLiteral("Md.Click>"));
    ControlOutput->ShowLastMessageInHint();
    DeleteButton = new DeleteKnopf(this);
    // Its default place is the Edit button's: it goes to the free left column above Swing.
    DeleteButton->move(10, 37);

    // Needs the module added above, because it fills that module's table slots.
    TablesSuchen();
    SetColor(kMetronomeColour);
    NormalColour = kMetronomeColour;
    AttachMeters();
    // The clicks' meter is the click output's.
    if (m != nullptr) ControlOutput->LevelMeter()->Attach(Desktop().Meters, m->MeterIdOf(kMeterMainOutput));
    // The view is set last, when the labels and fields that the Show methods use without a null
    // test exist.
    if (t != nullptr) t->SetView(this);
}

GUIMetronome::~GUIMetronome() {
    // The editor goes first, while the panel it was built on is still whole; then the engine lets
    // go of its pointer to this view.
    if (Editor) delete Editor.data();
    if (DatTempo* t = Tempo()) t->SetView(nullptr);
}

DatTempo* GUIMetronome::Tempo() const {
    // Gives null both for no module and for a module of another type.
    return dynamic_cast<DatTempo*>(Module());
}

// Gives each parameter a table in its slot, parameter n using slot n - 1. The first store table
// whose name serves the parameter is copied; if there is none, the store is asked to restore the
// missing one into the slot.
void GUIMetronome::TablesSuchen() {
    DatTempo* t = Tempo();
    TableStore* store = Desktop().Engine().Tables.get();
    if (t == nullptr || store == nullptr) return;
    for (int n = 1; n <= kTempoParameters; ++n) {
        std::unique_ptr<Table>& slot = t->tables2[static_cast<size_t>(n - 1)];
        const Table* found = nullptr;
        for (const std::unique_ptr<Table>& candidate : store->Tables())
            if (ServesParameter(candidate->name, n)) {
                found = candidate.get();
                break;
            }
        // The slot holds its own copy, so values a room image later writes into it do not change
        // the store's table.
        if (found != nullptr)
            slot = std::make_unique<Table>(*found);
        else
            store->RestoreMissingTable(kTempoTablePrefix + std::to_string(n), slot);
        // The release order makes the table's contents visible to a thread that loads this pointer
        // with acquire.
        t->Parameters()[static_cast<size_t>(n - 1)]->table.store(slot.get(), std::memory_order_release);
    }
}

void GUIMetronome::UpdateStartKnopf(bool running) {
    StartButton->setText(running ? QStringLiteral("Stop") : QStringLiteral("Start"));
}

void GUIMetronome::UpdateContKnopf(bool running) {
    // "Pause" appears after a click on this button or after loading; ShowSettings writes "Stop" on
    // both buttons.
    ContinueButton->setText(running ? QStringLiteral("Pause") : QStringLiteral("Cont."));
}

void GUIMetronome::StartClick() {
    DatTempo* t = Tempo();
    if (t == nullptr) return;
    // The engine's running state decides, not the caption, since the engine can also be set
    // running from elsewhere, as ApplyTo does.
    if (t->Running.load() != 0) {
        t->Stop();
        UpdateStartKnopf(false);
    } else {
        t->Start();
        UpdateStartKnopf(true);
    }
    t->PostNotification(kTempoShowSettings);
}

void GUIMetronome::ContinueClick() {
    DatTempo* t = Tempo();
    if (t == nullptr) return;
    // Either button stops a running engine; they differ only in how they set a stopped one going,
    // here with Continue().
    if (t->Running.load() != 0) {
        t->Stop();
        UpdateContKnopf(false);
    } else {
        t->Continue();
        UpdateContKnopf(true);
    }
    t->PostNotification(kTempoShowSettings);
}

void GUIMetronome::OpenEditor() {
    DatTempo* t = Tempo();
    if (t == nullptr) return;
    // There is one editor per panel: a second call brings the open one to the front.
    if (Editor) {
        Editor->show();
        Editor->raise();
        return;
    }
    Editor = new TMetronomeEdit(this);
    Editor->show();
}

// --- the view ---

void GUIMetronome::ShowCounters() {
    const DatTempo* t = Tempo();
    if (t == nullptr) return;
    BarLabel->setText(QString::number(t->BarCounter.load()));
    // The quarter and eighth counters start at 0 and are shown from 1, so 0 reads as 1; the bar
    // counter is shown as it is.
    BeatLabel->setText(QString::number(t->QuarterCounter.load() + 1));
    EighthLabel->setText(QString::number(t->EighthCounter.load() + 1));
}

// Shows the settings in force, which may differ from the pending numbers the user typed.
void GUIMetronome::ShowSettings() {
    DatTempo* t = Tempo();
    if (t == nullptr) return;
    const DatTempo::InForce s = t->Settings();
    // Called before the fields are rewritten, while NumeratorShown still has the number from the
    // field.
    t->WithdrawRefusedNumerator(NumeratorShown);
    ShowInField(TempoField, s.tempo);
    ShowInField(NumeratorField, s.numerator);
    ShowInField(DenominatorField, s.denominator);
    const bool running = t->Running.load() != 0;
    if (running) {
        // Both captions read "Stop" because a click on either button stops a running engine.
        StartButton->setText(QStringLiteral("Stop"));
        ContinueButton->setText(QStringLiteral("Stop"));
    } else {
        UpdateStartKnopf(false);
        UpdateContKnopf(false);
    }
    for (TempoFlagKnopf* b : {SwingButton, MasterTrackButton, ClickButton})
        if (b != nullptr) b->ShowFlag();
    if (Editor) Editor->ShowSettings();
}

// Reports the case in which MasterTrackCheck returns ok = false.
void GUIMetronome::ShowEqualBarsMessage() {
    Desktop().Dialogs().MessageBox("Mastertrack: Two entries with equal bar-numbers", "Message",
                                   DialogButtons::Ok);
}

void GUIMetronome::RebuildMasterTrackRows() {
    if (!Editor) return;
    // A master track can have up to 100000 entries, so building the rows may take a while.
    WaitCursor wait;
    Editor->RebuildRows();
}

// --- the save image ---

SpiegelDescriptor GUIMetronome::SaveToSpiegel() {
    MetronomeSaveImage s;
    s.top = StoredPanelPosition(y());
    s.left = StoredPanelPosition(x());
    if (DatTempo* t = Tempo()) {
        // This count has to match the records WeiterSchreiben writes after the image: the reader
        // uses it to tell where the entries end and the loop length begins.
        s.entries = static_cast<int32_t>(t->MasterTrackCopy().entries.size());
        s.pendingTempo = t->PendingTempo.load();
        s.pendingNumerator = t->PendingNumerator.load();
        s.pendingDenominator = t->PendingDenominator.load();
        // The comparison comes before the narrowing to one byte; a flag of 256 would otherwise be
        // stored as 0.
        s.audioClick = t->AudioClick.load() != 0 ? 1 : 0;
        s.markOne = t->MarkOne.load() != 0 ? 1 : 0;
        s.running = t->Running.load() != 0 ? 1 : 0;
        s.masterTrack = t->MasterTrackOn.load() != 0 ? 1 : 0;
        s.swing = t->SwingOn.load() != 0 ? 1 : 0;
        s.swingRate = t->SwingRate.load();
        for (int slot = 0; slot < kMetronomeTableImages; ++slot) {
            const Table* table = t->tables2[static_cast<size_t>(slot)].get();
            if (table == nullptr) continue;
            MetronomeTableImage image;
            image.name = table->name;
            for (int i = 0; i < kTableSize; ++i) {
                image.trueValues[static_cast<size_t>(i)] = table->TrueValue(i);
                image.scaled[static_cast<size_t>(i)] = table->Scaled(i);
            }
            // Empty slots are left out, so an image's place in the list is not its slot. Tables in
            // slots 0 and 2 give two images, and this number leads the second back to slot 2.
            image.slot = slot;
            s.tables.push_back(std::move(image));
        }
    }
    StoreGroupFields(*this, s);
    SpiegelDescriptor d;
    d.image = s.Write();
    return d;
}

void GUIMetronome::LoadFromSpiegel(std::span<const uint8_t> image) {
    const MetronomeSaveImage s = MetronomeSaveImage::Read(image);
    move(s.left, s.top);
    // Kept for WeiterLesen, which gets only the bytes behind the image and could not tell the
    // number of records from them.
    storedEntries_ = s.entries;
    TakeGroupFields(*this, s);
    DatTempo* t = Tempo();
    if (t == nullptr) return;
    // ShowSettingsFields displays these members, so they are set before it runs; ApplyTo gives the
    // engine the same numbers.
    TempoShown = s.pendingTempo;
    NumeratorShown = s.pendingNumerator;
    DenominatorShown = s.pendingDenominator;
    s.ApplyTo(*t);
    ShowSettingsFields();
}

void GUIMetronome::WeiterSchreiben(ByteWriter& out) {
    if (DatTempo* t = Tempo()) WriteMasterTrackRecords(out, t->MasterTrackCopy());
}

void GUIMetronome::WeiterLesen(ByteReader& in) {
    DatTempo* t = Tempo();
    if (t == nullptr) return;
    // LoadFromSpiegel must have run before, or the count would not belong to these records.
    // Missing data gives fewer entries, and none at all gives a new master track.
    t->ReplaceMasterTrack(ReadMasterTrackRecords(in, storedEntries_));
    // An editor that is already open would otherwise keep the rows of the replaced list.
    RebuildMasterTrackRows();
}

// Shows the pending numbers just loaded, where ShowSettings shows those in force.
void GUIMetronome::ShowSettingsFields() {
    ShowInField(TempoField, TempoShown);
    ShowInField(NumeratorField, NumeratorShown);
    ShowInField(DenominatorField, DenominatorShown);
    for (TempoFlagKnopf* b : {SwingButton, MasterTrackButton, ClickButton})
        if (b != nullptr) b->ShowFlag();
    const DatTempo* t = Tempo();
    // A panel without an engine counts as stopped.
    const bool running = t != nullptr && t->Running.load() != 0;
    UpdateStartKnopf(running);
    UpdateContKnopf(running);
}

}  // namespace zelvo
