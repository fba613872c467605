/*
 * Builds the panel of one Modifier module together with its engine object and keeps the two in
 * step. The constructor registers the panel as the engine's View, so notifications arrive in
 * Notice and the binding of tables leads to SnapTablesEinsortieren. Saving gathers the engine's
 * settings and the panel's own fields into an image; loading applies the settings at once but
 * holds the image in loaded_ until the engine has bound its tables. The engine is looked up anew
 * through Engine() and can be null, so its users test it first.
 */
#include "GUIModifier.h"

#include <QEvent>

#include "Connectors.h"
#include "InOutSaveImage.h"
#include "Knoepfe.h"
#include "Meter.h"
#include "Modifier.h"
#include "ModifierRemoteEditor.h"
#include "ModifierSaveImage.h"
#include "ModulNameMemo.h"
#include "NumericHelpers.h"
#include "StoredText.h"
#include "TEditModifier.h"
#include "TZelvoDesktop.h"
#include "UserDialogs.h"

namespace zelvo {

namespace {
constexpr TColor kModifierColour = 9098999;  // red 247, green 214, blue 138
constexpr int kPanelHeight = 132;
constexpr int kButtonsLower = 33;
}  // namespace

GUIModifier::GUIModifier(TSchnappschuss* owner) : GUIModul(owner) {
    ProbeMemory(sizeof(Modifier));
    MidiModul* m = AddNewModule(kTypeModifier);
    // The cast gives null when no Modifier came back; the panel then stands without an engine and
    // receives no notifications.
    if (auto* engine = dynamic_cast<Modifier*>(m)) engine->View = this;
    SignalInput = new Eingang(this);
    SignalInput->installEventFilter(this);
    MainOutput = new Ausgang(this);
    MainOutput->SetCaption(QStringLiteral("All Midi>"));
    MainOutput->LevelMeter()->SetCaption(QStringLiteral("All Midi>"));
    ControlInput = new DataEingang(this);
    AudioOutput = new AudioAusgang(this);
    AudioOutput->move(AudioOutput->x(), AudioOutput->y() + 15);
    MuteButton = new MuteKnopf(this);
    ActiveButton = new ActiveKnopf(this, QStringLiteral("Thru"));
    EditButton = new EditKnopf(this);
    DeleteButton = new DeleteKnopf(this);
    for (QWidget* b : {static_cast<QWidget*>(MuteButton), static_cast<QWidget*>(ActiveButton)})
        b->setGeometry(b->x() - 1, b->y() + kButtonsLower, b->width() + 2, b->height());
    EditButton->setGeometry(EditButton->x(), EditButton->y() + kButtonsLower, EditButton->width() + 1,
                            EditButton->height());
    // Placed last because it takes its left edge from EditButton and its top from MuteButton, both
    // already moved.
    DeleteButton->setGeometry(EditButton->x(), MuteButton->y(), DeleteButton->width() + 1,
                              DeleteButton->height());
    resize(width(), kPanelHeight);
    const QString name =
        QStringLiteral("Modifier ") + QString::number(Desktop().ModuleTypeCount(kTypeModifier));
    ModuleName = name;
    SetCaption(QString());
    SetColor(kModifierColour);
    NormalColour = kModifierColour;
    // Below the audio output, as wide as the panel allows.
    NameMemo = new ModulNameMemo(this, this, 2, AudioOutput->geometry().bottom() + 2, 28, width() - 4);
    AttachMeters();
}

GUIModifier::~GUIModifier() {
    // A deleted module's engine goes before its panel.
    if (Modifier* m = Engine(); m != nullptr && m->View == this) m->View = nullptr;
    // An editor that has outlived the engine is told so before it is deleted, so that its teardown
    // can leave the engine's memory alone.
    if (!Editor.isNull() && Engine() == nullptr) Editor->ForgetEngine();
    delete Editor.data();
}

void GUIModifier::OpenEditor() {
    if (Engine() == nullptr) return;
    if (Editor.isNull()) {
        Editor = new TEditModifier(this);
        Editor->setWindowTitle(QStringLiteral("Editor ") + ModuleName);
    }
    Editor->show();
    Editor->raise();
    Editor->activateWindow();
}

Modifier* GUIModifier::Engine() const {
    return dynamic_cast<Modifier*>(Module());
}

QString GUIModifier::LastInHint() const {
    const Modifier* m = Engine();
    if (m == nullptr || !m->lastReceived.valid.load()) return QStringLiteral("Last In:");
    const auto& l = m->lastReceived;
    return QStringLiteral("Last In:\nChan.: %1\nStat.: %2\nPitch/Contr.-Nr.: %3\nVel./Contr.Val.: %4")
        .arg(l.channel.load())
        .arg(l.status.load())
        .arg(l.data1.load())
        .arg(l.data2.load());
}

// The text is set before the event travels on, so the hint that Qt then shows is already the new
// one.
bool GUIModifier::eventFilter(QObject* watched, QEvent* e) {
    // Formatted here, on the GUI thread, only when the hint is asked for.
    if (watched == SignalInput && e->type() == QEvent::ToolTip) SignalInput->setToolTip(LastInHint());
    return GUIModul::eventFilter(watched, e);
}

void GUIModifier::Notice(int code) {
    UserDialogs& dialogs = Desktop().Dialogs();
    // The setting silences only the two message boxes; refreshes and button updates run whatever
    // its value.
    const bool alerts = Desktop().Engine().Settings.DebugAlerts.load();
    switch (code) {
        case kNoticeSecondAudioNote:
            if (alerts)
                dialogs.MessageBox("Can't process 2 notes from the same source together",
                                   "Modifier-Problem -<:>-", DialogButtons::Ok);
            break;
        case kNoticeAudioFeedback:
            if (alerts)
                dialogs.MessageBox("Audio-Feedback detected: I block the cycle ", "Modifier-Problem",
                                   DialogButtons::Ok);
            break;
        case kNoticeRefreshEditor:
            ModifierRemoteEditor::RefreshInputsOf(Engine());
            if (!Editor.isNull()) Editor->RefreshEditorValues();
            break;
        case kNoticeActiveRawValue:
        case kNoticeMuteRawValue:
            ModifierRemoteEditor::RefreshInputsOf(Engine());
            break;
        case kNoticeActiveChanged:
            if (ActiveButton != nullptr) ActiveButton->ActiveKnopfUpdate();
            break;
        case kNoticeMuteChanged:
            if (MuteButton != nullptr) MuteButton->MuteKnopfUpdate();
            break;
        default:
            break;
    }
}

SpiegelDescriptor GUIModifier::SaveToSpiegel() {
    ModifierSaveImage s;
    // Without an engine the image still carries the panel's position, name and group fields.
    if (const Modifier* m = Engine()) s.TakeFrom(*m);
    s.top = StoredPanelPosition(y());
    s.left = StoredPanelPosition(x());
    s.name = StoredText(ModuleName);
    StoreGroupFields(*this, s);
    SpiegelDescriptor d;
    d.image = s.Write();
    return d;
}

void GUIModifier::LoadFromSpiegel(std::span<const uint8_t> image) {
    // Kept on the heap because it can outlive this call, waiting in loaded_ for the tables.
    auto s = std::make_unique<ModifierSaveImage>(ModifierSaveImage::Read(image));
    move(s->left, s->top);
    if (!s->name.empty()) {
        ModuleName = ShownText(s->name);
        if (NameMemo != nullptr) NameMemo->setPlainText(ModuleName);
    }
    if (Modifier* m = Engine()) {
        // The settings go in before the buttons are updated, since the buttons show the engine's
        // state.
        s->ApplyTo(*m);
        if (ActiveButton != nullptr) ActiveButton->ActiveKnopfUpdate();
        if (MuteButton != nullptr) MuteButton->MuteKnopfUpdate();
    }
    TakeGroupFields(*this, *s);
    // A second load before the binding replaces the waiting image, so only the newest tables are
    // applied.
    loaded_ = std::move(s);
    // Tables already bound (a paste after the binding): applied now, else once bound.
    if (Modifier* m = Engine(); m != nullptr && m->TablesBound()) SnapTablesEinsortieren();
}

// Called after a load and after the binding; whichever comes second does the work. Dropping the
// image afterwards makes a repeated call do nothing, so later edits to the tables are not
// overwritten.
void GUIModifier::SnapTablesEinsortieren() {
    Modifier* m = Engine();
    if (m == nullptr || loaded_ == nullptr) return;
    loaded_->ApplyTablesTo(*m);
    loaded_.reset();
}

}  // namespace zelvo
