#include "GUIListener.h"

#include <QFont>
#include <algorithm>

#include "DatListener.h"
#include "ListenerSaveImage.h"
#include "Memory.h"
#include "Meter.h"
#include "ModulNameMemo.h"
#include "NumericHelpers.h"
#include "StoredText.h"
#include "TSchnappschuss.h"
#include "TZelvoDesktop.h"

namespace zelvo {

namespace {

constexpr TColor kListenerColour = 0xB6A26B;  // RGB 107, 162, 182
constexpr int kExtraHeight = 35;              // above the base panel
constexpr int kWideButton = 38;               // 3 px wider than the base Edit button
constexpr int kOutputStep = 15;               // each parameter output's height
constexpr int kFirstOutputExtra = 3;

}  // namespace

// --- Forget ---

ForgetKnopf::ForgetKnopf(QWidget* parent, GUIModul* panel)
    : ModulKnopf(panel, QStringLiteral("Forget"), 5, 53) {
    if (parent != panel) setParent(parent);
    ForgetKnopfShowForget(0);
    connect(this, &QToolButton::clicked, this, [this] { ForgetKnopfClick(); });
    show();
}

void ForgetKnopf::ForgetKnopfShowForget(int flag) {
    blank_ = flag != 0;
    setText(blank_ ? QStringLiteral("Blank") : QStringLiteral("Forget"));
    ShowFont(blank_, blank_);
}

void ForgetKnopf::ForgetKnopfClick() {
    auto* listener = dynamic_cast<DatListener*>(Module());
    if (listener == nullptr) return;
    listener->Forget();
    if (Memory* memory = listener->CurrentMemory()) memory->Suspended = 1;
    ForgetKnopfShowForget(1);
    if (listener->View != nullptr) listener->View->ShowForgetBlank(true);
}

// --- parameter outputs ---

void ListenerParameterConnector::MoveToSlot(int slot) {
    slot_ = slot;
    kind_ = kKindIndexedBase + slot;
}

// --- the panel ---

GUIListener::GUIListener(TSchnappschuss* owner) : GUIModul(owner) {
    QFont f = font();
    f.setBold(false);
    setFont(f);
}

GUIListener::~GUIListener() {
    if (DatListener* l = Listener()) l->View = nullptr;
    window_.reset();  // the window goes before the panel's parts it looks at
}

DatListener* GUIListener::Listener() const {
    return dynamic_cast<DatListener*>(Module());
}

void GUIListener::BuildWindow() {
    if (ListenerParameterWindowMaker()) window_ = ListenerParameterWindowMaker()(*this);
}

void GUIListener::OpenEditor() {
    if (window_ == nullptr) BuildWindow();
    if (window_ == nullptr || window_->Window() == nullptr) return;
    QWidget* w = window_->Window();
    w->show();
    w->raise();
    w->activateWindow();
}

Ausgang* GUIListener::IndexedOutputConnector(int list) const {
    if (list < 0 || static_cast<size_t>(list) >= ParameterOutputs.size()) return nullptr;
    return ParameterOutputs[static_cast<size_t>(list)];
}

void GUIListener::ListenerEvaluated() {
    if (window_ != nullptr) window_->Refresh();
}

void GUIListener::ShowListening(bool on) {
    if (ActiveButton != nullptr) ActiveButton->ActiveKnopfUpdate();
    if (window_ != nullptr) window_->ShowListening(on);
}

void GUIListener::ShowForgetBlank(bool blank) {
    if (ForgetButton != nullptr) ForgetButton->ForgetKnopfShowForget(blank ? 1 : 0);
    if (window_ != nullptr) window_->ShowForgetBlank(blank);
}

void GUIListener::ParameterOutputAdded(int slot) {
    const DatListener* l = Listener();
    const ListenerParameterOutput* out = l != nullptr ? l->ParameterOutput(slot) : nullptr;
    if (out == nullptr || slot < 0 || static_cast<size_t>(slot) >= ParameterOutputs.size()) return;
    if (slot == 0) {
        resize(width(), height() + kFirstOutputExtra);
        BaseHeight += kFirstOutputExtra;
    }
    resize(width(), height() + kOutputStep);
    auto* c = new ListenerParameterConnector(
        this, BaseHeight + kOutputStep * slot, QString::fromStdString(out->caption),
        QString::fromStdString(out->name), out->channel, out->controller, out->parameter, slot);
    ParameterOutputs[static_cast<size_t>(slot)] = c;
    if (Room() != nullptr) Room()->PanelsMoved();
}

void GUIListener::ParameterOutputSent(int slot) {
    const DatListener* l = Listener();
    const ListenerParameterOutput* out = l != nullptr ? l->ParameterOutput(slot) : nullptr;
    ListenerParameterConnector* c = static_cast<ListenerParameterConnector*>(IndexedOutputConnector(slot));
    if (out == nullptr || c == nullptr) return;
    // The value is shown at once; the meter then falls back by itself.
    c->LevelMeter()->Set(IClamp(0, 127, out->meter.target.load(std::memory_order_relaxed)));
    c->LastValueText = QString::fromStdString(out->lastValueText);
    c->ChannelText =
        out->channelText.empty() ? QString::number(out->channel) : QString::fromStdString(out->channelText);
    c->ControllerText = out->controllerText.empty() ? QString::number(out->controller)
                                                    : QString::fromStdString(out->controllerText);
    c->UpdateHintString();
}

std::string GUIListener::StoredModuleName() const {
    return StoredText(ModuleName);
}

void GUIListener::RemoveSwitchedOffOutputs() {
    DatListener* l = Listener();
    if (l == nullptr) return;
    const std::vector<int32_t> removed = l->RemoveSwitchedOffOutputs();
    if (removed.empty()) return;
    size_t kept = 0;
    for (size_t i = 0; i < ParameterOutputs.size(); ++i) {
        ListenerParameterConnector* c = ParameterOutputs[i];
        ParameterOutputs[i] = nullptr;
        if (c == nullptr) continue;
        if (std::find(removed.begin(), removed.end(), static_cast<int32_t>(i)) != removed.end()) {
            delete c;
            continue;
        }
        // Its place on the panel stays; its list and kind follow the output.
        c->MoveToSlot(static_cast<int>(kept));
        ParameterOutputs[kept++] = c;
    }
    if (Room() != nullptr) Room()->RedrawAllWires();
}

SpiegelDescriptor GUIListener::SaveToSpiegel() {
    SpiegelDescriptor d;
    DatListener* l = Listener();
    if (l == nullptr) {
        d.image = image_;
        return d;
    }
    RemoveSwitchedOffOutputs();
    if (window_ != nullptr) window_->StoreState();
    ListenerPanelImage p;
    p.top = StoredPanelPosition(y());
    p.left = StoredPanelPosition(x());
    p.name = StoredText(ModuleName);
    StoreGroupFields(*this, p);
    WriteListenerImage(image_, *l, p);
    d.image = image_;
    return d;
}

void GUIListener::LoadFromSpiegel(std::span<const uint8_t> image) {
    DatListener* l = Listener();
    if (l == nullptr) return;
    // The next save writes over these bytes: words no writer fills keep what they hold.
    image_.assign(image.begin(), image.end());
    const ListenerPanelImage p = ReadListenerImage(image, *l);
    move(p.left, p.top);
    if (!p.name.empty()) {
        ModuleName = ShownText(p.name.c_str());
        if (NameMemo != nullptr) NameMemo->setPlainText(ModuleName);
    }
    TakeGroupFields(*this, p);
    if (window_ != nullptr) window_->ApplyLoadedState();
    if (ActiveButton != nullptr) ActiveButton->ActiveKnopfUpdate();
}

// --- type 8 ---

GUILokalMemListener::GUILokalMemListener(TSchnappschuss* owner) : GUIListener(owner) {
    ProbeMemory(sizeof(DatListener));
    auto* l = dynamic_cast<DatListener*>(AddNewModule(kTypeListener));
    SetColor(kListenerColour);
    NormalColour = kListenerColour;
    if (l != nullptr) l->View = this;
    resize(width(), height() + kExtraHeight);

    SignalInput = new Eingang(this);
    SignalInput->move(SignalInput->x(), SignalInput->y() + kExtraHeight);
    ControlInput = new DataEingang(this);
    // Shorter than elsewhere, yet never shorter than its caption.
    ControlInput->setGeometry(ControlInput->x(), ControlInput->y() + kExtraHeight - 2, ControlInput->width(),
                              std::max(ControlInput->height() - 5, ControlInput->fontMetrics().height()));
    ControlInput->LevelMeter()->resize(ControlInput->width(), ControlInput->height());
    SyncOutput = new SyncAusgang(this);
    SyncOutput->move(SyncOutput->x(), 95);
    HarmonyOutput = new ListenerHarmonyAusgang(this);
    HarmonyOutput->move(HarmonyOutput->x(), 95 - 18);
    PlayerOutput = new Listener_PlayerAusgang(this);
    PlayerOutput->move(PlayerOutput->x(), PlayerOutput->y() + kExtraHeight);

    ActiveButton = new ActiveKnopf(this, QStringLiteral("deaf"));
    ActiveButton->move(ActiveButton->x(), ActiveButton->y() + kExtraHeight);
    EditButton = new EditKnopf(this);
    EditButton->setGeometry(EditButton->x(), EditButton->y() + kExtraHeight, kWideButton,
                            EditButton->height());
    ForgetButton = new ForgetKnopf(this, this);
    ForgetButton->setGeometry(ForgetButton->x(), EditButton->y() - 19, kWideButton, EditButton->height());
    DeleteButton = new DeleteKnopf(this);
    DeleteButton->setGeometry(ForgetButton->x(), EditButton->y() - 38, kWideButton, EditButton->height());

    SetCaption(QString());
    ModuleName =
        QStringLiteral("Listener ") + QString::number(Desktop().Engine().ModuleTypeCount(kTypeListener));
    NameMemo = new ModulNameMemo(this, this, 2, 2, 38, width() - 4);
    NameMemo->setPlainText(ModuleName);
    NameMemo->lower();
    AttachMeters();

    if (l != nullptr) l->BindControlTables();
    BuildWindow();
    BaseHeight = height();
}

}  // namespace zelvo
