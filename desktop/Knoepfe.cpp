#include "Knoepfe.h"

#include <QCoreApplication>
#include <QEvent>

#include "GUIModul.h"
#include "MidiModul.h"
#include "TSchnappschuss.h"
#include "TZelvoDesktop.h"
#include "UserDialogs.h"

namespace zelvo {

ModulKnopf::ModulKnopf(GUIModul* owner, const QString& caption, int left, int top)
    : QToolButton(owner), panel_(owner) {
    setText(caption);
    QFont f = font();
    f.setPointSize(8);
    setFont(f);
    setGeometry(left, top, 35, 16);
    setFocusPolicy(Qt::NoFocus);  // a speed button never takes the focus
    show();
}

MidiModul* ModulKnopf::Module() const {
    return panel_->Module();
}

void ModulKnopf::ShowFont(bool red, bool bold) {
    QPalette pal = palette();
    pal.setColor(QPalette::ButtonText, red ? QColor(Qt::red) : QColor(Qt::black));
    setPalette(pal);
    QFont f = font();
    f.setBold(bold);
    setFont(f);
}

// --- Active ---

ActiveKnopf::ActiveKnopf(GUIModul* owner, const QString& upCaption)
    : ModulKnopf(owner, upCaption, 59, 78), UpCaption(upCaption) {
    setCheckable(true);
    const MidiModul* m = Module();
    const bool down = m != nullptr && m->active.load(std::memory_order_relaxed) != 0;
    setChecked(down);
    Show(down);
    connect(this, &QToolButton::clicked, this, [this] { ActiveKnopfChange(); });
}

void ActiveKnopf::Show(bool down) {
    setText(down ? QStringLiteral("Active") : UpCaption);
    ShowFont(down);
}

void ActiveKnopf::ActiveKnopfChange() {
    MidiModul* m = Module();
    if (m == nullptr) return;
    const bool down = isChecked();
    m->SetActive(down);
    Show(down);
    m->ShowActiveState(down);
}

void ActiveKnopf::ActiveKnopfUpdate() {
    const MidiModul* m = Module();
    if (m == nullptr) return;
    const bool down = m->active.load(std::memory_order_relaxed) != 0;
    setChecked(down);
    Show(down);
}

// --- Mute ---

MuteKnopf::MuteKnopf(GUIModul* owner) : ModulKnopf(owner, QStringLiteral("Mute"), 59, 62) {
    setCheckable(true);
    const MidiModul* m = Module();
    const bool down = m != nullptr && m->mute.load(std::memory_order_relaxed) != 0;
    setChecked(down);
    ShowFont(down);
    connect(this, &QToolButton::clicked, this, [this] { MuteKnopfChange(); });
}

void MuteKnopf::MuteKnopfChange() {
    MidiModul* m = Module();
    if (m == nullptr) return;
    const bool down = isChecked();
    m->SetMute(down);
    ShowFont(down);
    m->ShowMuteState(down);
}

void MuteKnopf::MuteKnopfUpdate() {
    MidiModul* m = Module();
    if (m == nullptr) return;
    const bool down = m->mute.load(std::memory_order_relaxed) != 0;
    setChecked(down);
    ShowFont(down);
    m->SetMute(down);
}

// --- Edit ---

EditKnopf::EditKnopf(GUIModul* owner) : ModulKnopf(owner, QStringLiteral("Edit"), 5, 78) {
    connect(this, &QToolButton::clicked, this, [this] { EditClick(); });
}

void EditKnopf::EditClick() {
    if (Module() == nullptr) return;
    Panel()->OpenEditor();
}

// --- Delete ---

DeleteKnopf::DeleteKnopf(GUIModul* owner) : ModulKnopf(owner, QStringLiteral("Delete"), 5, 78) {
    connect(this, &QToolButton::clicked, this, [this] { DeleteClick(); });
}

void DeleteKnopf::VerbindungenNachUndVonHierLoeschen() {
    if (MidiModul* m = Module()) Panel()->Desktop().Engine().RemoveWiresOf(m);
}

void DeleteKnopf::DeleteClick() {
    GUIModul* panel = Panel();
    TZelvoDesktop& desktop = panel->Desktop();
    if (Module() == nullptr) return;  // deleted already, waiting to be freed
    const std::string question = "Delete " + panel->ModuleName.toStdString() + " - Are You Sure?";
    if (desktop.Dialogs().MessageBox(question, "DELETE MODULE", DialogButtons::YesNo) != DialogAnswer::Yes)
        return;

    const int n = panel->Tag();
    const bool inExpandedGroup = panel->GroupState == 2;
    VerbindungenNachUndVonHierLoeschen();
    ZelvoEngine& engine = desktop.Engine();
    engine.DeleteModule(n);
    desktop.ModuleCounter -= 1;
    // The later panels carry their module's new number.
    for (int k = n; k <= engine.ModuleCount(); ++k) {
        if (GUIModul* g = desktop.PanelOfModule(engine.Module(k))) g->SetTag(k);
    }
    if (inExpandedGroup) desktop.EraseGroupIfAlone(desktop.ActiveRoom);
    if (desktop.ActiveRoom != nullptr) desktop.ActiveRoom->RedrawAllWires();

    // A panel deleted before the previous one was freed: that one is not in any click.
    if (desktop.PendingFree != nullptr && desktop.PendingFree != panel) delete desktop.PendingFree;
    desktop.PendingFree = panel;
    // The desktop frees it after its next message; make sure one comes.
    QCoreApplication::postEvent(&desktop, new QEvent(QEvent::User));
}

}  // namespace zelvo
