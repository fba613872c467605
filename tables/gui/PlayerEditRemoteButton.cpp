/*
 * Keeps three views of one parameter's real-time control in step: the small button beside the
 * value, the ON/Off switch in its editor, and the parameter's flag with its receiver list entry. A
 * click on the button fills the desktop's table-edit request, opens the editor from it and then
 * sets the switch, which does the registering; without an editor the button registers directly. A
 * click on the switch goes the other way and updates the button without opening anything. Open
 * editors are kept in a map by parameter id, through which the button, the input refresh and the
 * destructors find them. The request fields must be filled before the editor is built, since its
 * constructor reads the parameter from there.
 */
#include "PlayerEditRemoteButton.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <filesystem>
#include <optional>
#include <unordered_map>

#include "ContrAssignFields.h"
#include "GUIModul.h"
#include "MidiModul.h"
#include "PanelLook.h"
#include "ReceiveParameter.h"
#include "RemoteButtonGlyphs.h"
#include "SyncBoundControls.h"
#include "TSchnappschuss.h"
#include "TZelvoDesktop.h"
#include "Table.h"
#include "TableEditRequest.h"

namespace zelvo {

namespace {
// The glyphs are read once per Accessories folder: an editor holds hundreds of buttons.
const RemoteButtonGlyphs& GlyphsOf(const std::filesystem::path& accessories) {
    // Only the last folder is cached. Another folder replaces the object behind the returned
    // reference, which is why the painter keeps its own copy.
    static std::optional<std::filesystem::path> folder;
    static std::optional<RemoteButtonGlyphs> glyphs;
    if (!glyphs || folder != accessories) {
        glyphs.emplace(RemoteButtonGlyphs::Load(accessories));
        folder = accessories;
    }
    return *glyphs;
}

// The search starts at `w` itself; a null `w` goes straight to the top-level windows.
TZelvoDesktop* DesktopAbove(const QWidget* w) {
    for (const QWidget* p = w; p != nullptr; p = p->parentWidget())
        if (auto* d = dynamic_cast<const TZelvoDesktop*>(p)) return const_cast<TZelvoDesktop*>(d);
    // A window of its own (an editor) need not stand below the main window.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* d = dynamic_cast<TZelvoDesktop*>(top)) return d;
    return nullptr;
}

// The button's face is one glyph, whatever the style would draw.
void PaintGlyph(QToolButton& b, const RemoteButtonGlyphs& glyphs) {
    // The order of the tests decides: a disabled button looks disabled even when checked, and a
    // checked one shows the clicked glyph while it is held down.
    RemoteButtonGlyphs::Glyph g = RemoteButtonGlyphs::Up;
    if (!b.isEnabled())
        g = RemoteButtonGlyphs::Disabled;
    else if (b.isDown())
        g = RemoteButtonGlyphs::Clicked;
    else if (b.isChecked())
        g = RemoteButtonGlyphs::Down;
    QPainter painter(&b);
    painter.drawImage(b.rect(), glyphs.Picture(g));
}

// The editors open for parameters, by the parameter's id. GUI thread only.
std::unordered_map<StableId, QPointer<RealTimeControlEditor>>& OpenEditorsByParameter() {
    // QPointer turns null when its window is destroyed, so a leftover entry reads as no editor
    // instead of a dangling pointer.
    static std::unordered_map<StableId, QPointer<RealTimeControlEditor>> editors;
    return editors;
}

// The glyph painter of the real-time control buttons.
class RemoteButtonPainter : public QObject {
public:
    // The button is the parent, so the painter is deleted together with it and needs no other
    // owner.
    RemoteButtonPainter(QToolButton* b, const RemoteButtonGlyphs& glyphs) : QObject(b), glyphs_(glyphs) {
        b->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::Paint) return false;
        PaintGlyph(*static_cast<QToolButton*>(watched), glyphs_);
        // Returning true ends the paint event here; otherwise the button would draw its style over
        // the glyph.
        return true;
    }

private:
    const RemoteButtonGlyphs glyphs_;  // shares the cached pictures
};
}  // namespace

// --- the remote-on flag and the receiver lists ---

void SetRealTimeControl(AReceiveParameter& p, bool on, int modifierIndex) {
    // The flag is written even when the parameter has no module or is already in the wanted state;
    // only the list change is conditional. Switching on twice adds one entry: the second time
    // IsRegistered is true, equals `on`, and the function returns.
    p.on.store(on ? 1 : 0, std::memory_order_relaxed);
    MidiModul* m = p.owner;
    if (m == nullptr || IsRegistered(*m, &p) == on) return;
    if (on) {
        if (modifierIndex >= 0)
            m->AddReceiverAt(modifierIndex);
        else
            m->AddReceiver(&p);
    } else {
        if (modifierIndex >= 0)
            m->RemoveReceiverAt(modifierIndex);
        else
            m->RemoveReceiver(&p);
    }
}

// --- PlayerEditRemoteButton ---

PlayerEditRemoteButton::PlayerEditRemoteButton(QWidget* owner, int left, int top, int index)
    : QToolButton(owner), GroupIndex(index + 1) {
    TZelvoDesktop* desktop = DesktopAbove(owner);
    // Without a main window the glyphs are loaded from an empty path.
    new RemoteButtonPainter(this, GlyphsOf(desktop != nullptr ? desktop->Root().Folders().Accessories()
                                                              : std::filesystem::path()));
    setGeometry(left, top + 1, RemoteButtonGlyphs::kWidth, RemoteButtonGlyphs::kHeight);
    setCheckable(true);  // its own group, all-up allowed: it toggles alone
    setFocusPolicy(Qt::NoFocus);
    // Qt emits clicked after the check state has toggled, so the handler reads the new state.
    // setChecked from code does not emit it, so synchronising the button never opens an editor.
    connect(this, &QToolButton::clicked, this, [this] { RemoteButtonClick(); });
}

PlayerEditRemoteButton* PlayerEditRemoteButton::CreateUnbound(QWidget* owner, int left, int top, int index) {
    return new PlayerEditRemoteButton(owner, left, top, index);
}

PlayerEditRemoteButton* PlayerEditRemoteButton::Create(QWidget* owner, int left, int top, int index,
                                                       AReceiveParameter& p, RealTimeControlOwner& controls) {
    auto* b = new PlayerEditRemoteButton(owner, left, top, index);
    // Set before Bind, because RebuildHint reads the parameter through Parameter() and would leave
    // the tooltip empty.
    b->parameter_ = &p;
    b->controls_ = &controls;
    b->Bind(&p);
    return b;
}

void PlayerEditRemoteButton::Bind(AReceiveParameter* p) {
    if (p == nullptr) return;
    SetHintControl(*p, this);  // the parameter's real-time control button
    setChecked(p->on.load(std::memory_order_relaxed) == 1);
    RebuildHint();
}

PlayerEditRemoteButton::~PlayerEditRemoteButton() {
    // Null after ForgetParameter, in which case the parameter may be gone and nothing of it is
    // touched.
    AReceiveParameter* p = Parameter();
    if (p == nullptr) return;
    RealTimeControlEditor* editor = RealTimeControlEditor::OfParameter(*p);
    // If the map has no editor for the parameter, the one open for its table is tried, but only if
    // it is a real-time control editor.
    if (editor == nullptr)
        if (const Table* t = p->table.load(std::memory_order_relaxed))
            editor = dynamic_cast<RealTimeControlEditor*>(TTableEditor::EditorOf(*t));
    // Deleted before the controls are released, since the editor's own destructor still uses the
    // parameter. Deleting null does nothing.
    delete editor;
    // A newer button of the same parameter (a rebuilt panel) keeps its controls.
    QWidget* hint = BoundControlsOf(*p).hint;
    if (hint != nullptr && hint != this) return;
    SetHintControl(*p, nullptr);
    SetEditorControl(*p, nullptr);
    SetPanelControl(*p, nullptr);
}

TZelvoDesktop* PlayerEditRemoteButton::Desktop() const {
    return DesktopAbove(this);
}

QWidget* RealTimeControlOwner::EditorWindow(PlayerEditRemoteButton& button) {
    // The default takes the button's direct parent; an owner can override it to name another
    // window.
    return button.parentWidget();
}

std::optional<RealTimeControlOwner::Input> RealTimeControlOwner::LastInput(
    const AReceiveParameter& /*p*/) const {
    // With no value to report, RefreshInput leaves the input display as it is.
    return std::nullopt;
}

QString PlayerEditRemoteButton::HintOf(const AReceiveParameter& p) {
    const auto allOr = [](int v) { return v == 0 ? QStringLiteral("All") : QString::number(v); };
    return QString::fromStdString(p.name) + QStringLiteral("\n - - - \n") + QStringLiteral("Realt.Ctr. ") +
           (p.on.load(std::memory_order_relaxed) == 1 ? QStringLiteral("ON") : QStringLiteral("Off")) +
           QStringLiteral("\nChannel: ") + allOr(p.channel.load(std::memory_order_relaxed)) +
           QStringLiteral("\nController: ") + allOr(p.controller.load(std::memory_order_relaxed));
}

void PlayerEditRemoteButton::RebuildHint() {
    if (const AReceiveParameter* p = Parameter()) setToolTip(HintOf(*p));
}

void PlayerEditRemoteButton::RemoteButtonClick() {
    TZelvoDesktop* desktop = Desktop();
    TableEditRequest* request = desktop != nullptr ? &desktop->Engine().TableEditRequest : nullptr;
    if (request != nullptr) {
        // Reset on each click before the early return, so values from an earlier request do not
        // carry over to this one.
        request->Direction = 0;
        request->FloatDisplay = 0;
    }
    AReceiveParameter* p = Parameter();
    if (p == nullptr || controls_ == nullptr) return;  // the MidiChords editor's button only shows its state
    RealTimeControlOwner& controls = *controls_;
    EditedTable = p->table.load(std::memory_order_relaxed);

    // Only switching on opens an editor. A request exists only together with a desktop, so this
    // test also covers the use of *desktop below.
    if (isChecked() && request != nullptr && EditedTable != nullptr) {
        request->Table = EditedTable;
        request->RemoteParameter = p;
        if (p->floatTarget != nullptr) request->FloatDisplay = 1;
        QWidget* owner = controls.EditorWindow(*this);
        // RemoteLayout is 1 only while the editor is being built, so editors made later from the
        // same request do not get this layout.
        const auto build = [&](QWidget* o, TZelvoDesktop& d) -> TTableEditor* {
            request->RemoteLayout = 1;
            RealTimeControlEditor* e = controls.MakeEditor(o, d);
            request->RemoteLayout = 0;
            return e;
        };
        if (auto* e =
                dynamic_cast<RealTimeControlEditor*>(TTableEditor::OpenRequested(owner, *desktop, build)))
            e->AttachParameter(p);
        request->Table = nullptr;  // the table may be replaced; no later opener finds it here
    }
    // Cleared once the editor has read it, so that an ordinary table editor opened next is not
    // tied to this parameter.
    if (request != nullptr) request->RemoteParameter = nullptr;

    // The switch registers on the button's behalf because it knows whether to do so by index. Its
    // check state must be set first, as SyncFromDown takes the new state from there.
    if (RealTimeControlEditor* e = RealTimeControlEditor::OfParameter(*p); e != nullptr && e->OnOffButton) {
        e->OnOffButton->setChecked(isChecked());
        e->OnOffButton->SyncFromDown();
    } else {
        // Without an editor the button alone decides.
        SetRealTimeControl(*p, isChecked());
    }
    // Comes after the registration, because the hint text reads the parameter's on flag.
    RebuildHint();
    if (controls.HintListsAssignments() && desktop != nullptr)
        UpdateRoomHintOf(desktop->PanelOfModule(p->owner));
}

// --- PlayRemAssignOnKnopf ---

PlayRemAssignOnKnopf::PlayRemAssignOnKnopf(QWidget* owner, int modifierIndex)
    : QToolButton(owner), ModifierIndex(modifierIndex) {
    setCheckable(true);  // group index + 1, all-up allowed: it toggles alone
    // Starts as ON without registering anything; the parameter is still null here and only
    // SyncFromDown changes the registration.
    setChecked(true);
    setFocusPolicy(Qt::NoFocus);
    ShowState();
    resize(23 + 20, 18);
    connect(this, &QToolButton::clicked, this, [this] { OnOffClick(); });
}

void PlayRemAssignOnKnopf::ShowState() {
    if (isChecked())
        ShowButtonLook(this, QStringLiteral("ON"), kRed, 8, true);
    else
        ShowButtonLook(this, QStringLiteral("Off"), kBlack, 8, false);
}

void PlayRemAssignOnKnopf::SyncFromDown() {
    ShowState();
    // The index is passed only with ModifierFlag set. Other editors leave ModifierIndex at 0,
    // which SetRealTimeControl would take for a valid index; -1 makes it use the parameter itself.
    if (Parameter != nullptr)
        SetRealTimeControl(*Parameter, isChecked(), ModifierFlag != 0 ? ModifierIndex : -1);
}

void PlayRemAssignOnKnopf::OnOffClick() {
    // Registered only when it is not yet: a second entry would outlive a deleted track.
    SyncFromDown();
    if (Parameter == nullptr) return;
    QWidget* button = BoundControlsOf(*Parameter).hint;
    // setChecked does not emit clicked, so RemoteButtonClick does not run and the two buttons
    // cannot trigger each other.
    if (auto* b = qobject_cast<QAbstractButton*>(button)) b->setChecked(isChecked());
    if (!isChecked() && ModifierFlag == 0)
        if (TZelvoDesktop* desktop = DesktopAbove(this))
            UpdateRoomHintOf(desktop->PanelOfModule(Parameter->owner));
    if (button != nullptr) button->setToolTip(PlayerEditRemoteButton::HintOf(*Parameter));
}

// --- RealTimeControlEditor ---

RealTimeControlEditor::RealTimeControlEditor(QWidget* owner, TZelvoDesktop& desktop,
                                             RealTimeControlOwner& controls, const Look& look)
    : TTableEditor(owner, desktop), controls_(controls) {
    // Null when the request names no parameter; the window then gets its boxes but no channel and
    // controller fields.
    AReceiveParameter* p = desktop.Engine().TableEditRequest.RemoteParameter;
    FillBackground(this, look.colour);
    InfoBox = WhiteBox(62, 260);
    // Has to precede BuildInfoBox, which takes the names, the switch's parameter and the fields
    // from Parameter.
    if (p != nullptr) AttachParameter(p);
    BuildInfoBox(look);

    // Example with the default offsets and a window 400 high: the input box starts at 200 - 30 =
    // 170 and ends at 220, and the result box starts at 200 + 40 = 240.
    InputBox = WhiteBox(height() / 2 + look.inputBoxOffset, 50);
    BoxLabel(InputBox, QStringLiteral("Input Value:"), 5, 10, 60, 140, 8);
    InputDisplay = BoxLabel(InputBox, QStringLiteral("---"), 90, 10, 60, 140, 8);

    ResultBox = WhiteBox(height() / 2 + look.resultBoxOffset, 50);
    BoxLabel(ResultBox, QStringLiteral("Result Setting:"), 5, 10, 60, 140, 8);
}

RealTimeControlEditor::~RealTimeControlEditor() {
    auto& editors = OpenEditorsByParameter();
    // Looks up the stored id rather than asking the parameter for it.
    const auto it = editors.find(parameterId_);
    // The entry goes only if it names this window or a destroyed one; an editor attached later for
    // the same parameter keeps its entry.
    if (it != editors.end() && (it->second == this || it->second.isNull())) editors.erase(it);
    if (Parameter != nullptr) SetEditorControl(*Parameter, nullptr);
    InputDisplay = nullptr;
    ResultControl = nullptr;
    Parameter = nullptr;
}

QLabel* RealTimeControlEditor::WhiteBox(int top, int height) {
    // The box is a child of the page and is deleted with it, as the labels are with their box.
    auto* box = new QLabel(Page);
    box->setGeometry(30, top, 150, height);
    box->setFrameStyle(QFrame::Panel | QFrame::Raised);
    box->setLineWidth(2);
    FillBackground(box, kWhite);
    return box;
}

QLabel* RealTimeControlEditor::BoxLabel(QWidget* box, const QString& text, int left, int top, int height,
                                        int width, int pointSize, bool bold) {
    auto* l = new QLabel(text, box);
    l->setFont(PanelFont(pointSize, bold));
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    l->setWordWrap(true);
    l->setGeometry(left, top + 3, width, height);
    return l;
}

void RealTimeControlEditor::BuildInfoBox(const Look& look) {
    TZelvoDesktop& desktop = Desktop();
    TitleLabel = BoxLabel(InfoBox, QStringLiteral("Real Time Control"), 5, 5, 50, 140, 12, true);
    // A missing room, panel or parameter gives an empty caption, so the other lines keep their
    // places.
    const QString room = desktop.ActiveRoom != nullptr ? desktop.ActiveRoom->windowTitle() : QString();
    BoxLabel(InfoBox, room, 5, 40, 50, 140, 10);
    AReceiveParameter* p = Parameter;
    const GUIModul* panel = p != nullptr ? desktop.PanelOfModule(p->owner) : nullptr;
    BoxLabel(InfoBox, panel != nullptr ? panel->ModuleName : QString(), 5, 75, 50, 140, 10);
    if (look.trackLine && p != nullptr)
        TrackLabel = BoxLabel(InfoBox, QStringLiteral("'") + look.trackName + QStringLiteral("'"), 5, 110, 60,
                              140, 10);
    BoxLabel(InfoBox, p != nullptr ? QString::fromStdString(p->name) : QString(), 5, 145, 60, 140, 10);

    BoxLabel(InfoBox, QStringLiteral("R-Contr. On/Off:"), 5, 180, 20, 100, 8);
    // The index matters only for a modifier, where it is the parameter's own index; otherwise 0 is
    // a filler that ModifierFlag 0 keeps out of use.
    OnOffButton = new PlayRemAssignOnKnopf(InfoBox, look.modifier && p != nullptr ? p->ownIndex : 0);
    OnOffButton->move(97, 180);
    OnOffButton->Parameter = p;
    OnOffButton->ModifierFlag = look.modifier ? 1 : 0;

    BoxLabel(InfoBox, QStringLiteral("Midi-Channel:"), 5, 200, 20, 100, 8);
    BoxLabel(InfoBox, QStringLiteral("Midi-Controller:"), 5, 220, 20, 100, 8);
    // ChannelField and ControllerField stay null in this case, so users of them must check.
    if (p == nullptr) return;
    // The fields keep the addresses of the parameter's own atomics and write to them directly, so
    // the parameter has to outlive them.
    ChannelField = ContrInKanalAssign::CreateForRemoteEditor(InfoBox, p, {.left = 97, .top = 200},
                                                             &p->channel, {.minimum = 0, .maximum = 16});
    ControllerField = ContrInContrNrAssign::CreateForRemoteEditor(
        InfoBox, p, {.left = 97, .top = 220}, &p->controller, {.minimum = 0, .maximum = 127});
    // Set after construction, which is early enough: the flag is read only when a later text
    // change renews the hints.
    if (look.modifier) {
        ChannelField->NotAPlayerParameter = 1;
        ControllerField->NotAPlayerParameter = 1;
    }
}

// `p` must not be null. Attaching the same parameter twice is harmless, as the entry is just
// written again.
void RealTimeControlEditor::AttachParameter(AReceiveParameter* p) {
    auto& editors = OpenEditorsByParameter();
    // Id 0 means nothing was attached yet. On a change of parameter the old entry is dropped, so
    // the window is not found under two ids.
    if (parameterId_ != 0 && parameterId_ != p->Id()) editors.erase(parameterId_);
    Parameter = p;
    parameterId_ = p->Id();
    editors[parameterId_] = this;
    // Null during construction, when BuildInfoBox passes the parameter to the switch itself.
    if (OnOffButton != nullptr) OnOffButton->Parameter = p;
}

// Needs an attached parameter; without one the control is only remembered in ResultControl.
void RealTimeControlEditor::TakeResultControl(QWidget* control) {
    ResultControl = control;
    if (control == nullptr || Parameter == nullptr) return;
    // The copy binds itself; one made while no panel showed the parameter is the copy all the same.
    if (BoundControlsOf(*Parameter).panel == control) SetPanelControl(*Parameter, nullptr);
    if (BoundControlsOf(*Parameter).editor != control) SetEditorControl(*Parameter, control);
}

RealTimeControlEditor* RealTimeControlEditor::OfParameter(const AReceiveParameter& p) {
    const auto& editors = OpenEditorsByParameter();
    // find adds no entry for an unknown id, as operator[] would; the result is also null when the
    // window has been destroyed.
    const auto it = editors.find(p.Id());
    return it != editors.end() ? it->second.data() : nullptr;
}

QLabel* RealTimeControlEditor::InputDisplayOf(const AReceiveParameter& p) {
    RealTimeControlEditor* e = OfParameter(p);
    return e != nullptr ? e->InputDisplay : nullptr;
}

void RealTimeControlEditor::RefreshInput() {
    if (Parameter == nullptr || InputDisplay == nullptr) return;
    const std::optional<RealTimeControlOwner::Input> input = controls_.LastInput(*Parameter);
    // An owner that keeps no values leaves the text unchanged.
    if (!input) return;
    // "---" stays until the first value; afterwards the last one shows.
    if (!input->fresh && InputDisplay->text() == QStringLiteral("---")) return;
    InputDisplay->setText(QString::number(input->raw));
}

// Compares each open editor's module pointer with the given one, so editors of other modules are
// left alone. The loop relies on RefreshInput not adding or removing map entries.
void RealTimeControlEditor::RefreshInputsOf(const MidiModul* module) {
    for (const auto& entry : OpenEditorsByParameter()) {
        RealTimeControlEditor* editor = entry.second.data();
        if (editor == nullptr) continue;
        const AReceiveParameter* p = editor->Parameter;
        if (p != nullptr && p->owner == module) editor->RefreshInput();
    }
}

}  // namespace zelvo
