// The main menu and the Ctrl shortcuts of the main window.
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <algorithm>
#include <iterator>

#include "GUIModul.h"
#include "ModulNameMemo.h"
#include "TSchnappschuss.h"
#include "TZelvoDesktop.h"

namespace zelvo {

namespace {
QAction* Item(QMenu* menu, const char* caption, std::function<void()> handler, bool enabled = true) {
    QAction* a = menu->addAction(QString::fromUtf8(caption));
    a->setEnabled(enabled);
    if (handler) QObject::connect(a, &QAction::triggered, menu, [h = std::move(handler)] { h(); });
    return a;
}

// A field that edits text, or a part of one (a spin box's line).
bool EditsText(const QWidget* w) {
    for (; w != nullptr && !w->isWindow(); w = w->parentWidget()) {
        const auto* combo = qobject_cast<const QComboBox*>(w);
        if (qobject_cast<const QLineEdit*>(w) != nullptr || qobject_cast<const QTextEdit*>(w) != nullptr ||
            qobject_cast<const QPlainTextEdit*>(w) != nullptr ||
            qobject_cast<const QAbstractSpinBox*>(w) != nullptr || (combo != nullptr && combo->isEditable()))
            return true;
    }
    return false;
}
}  // namespace

void TZelvoDesktop::BuildMenus() {
    // The captions carry their blanks; no item has a shortcut of its own: the Ctrl keys
    // are taken by ApplicationShortCut.
    QMenuBar* bar = menuBar();
    QMenu* file = bar->addMenu(QStringLiteral("     File     "));
    Item(file, "Open Room (Ctr+O)", [this] { OpenRoom1Click(); });
    Item(file, "Save Room as...  (Ctr+S)", [this] { SaveRoomAs1Click(); });
    Item(file, "Save selected Modules", [this] { SaveselectedModules1Click(); });
    Item(file, "New Room (Ctr+N)", [this] { NewRoom1Click(); });

    QMenu* edit = bar->addMenu(QStringLiteral("Edit Room     "));
    Item(edit, "Copy Selected Modules (Ctr+C)", [this] { CopySelected1Click(); });
    Item(edit, "Paste (Ctr+V)", [this] { Paste1Click(); });
    Item(edit, "Create Group of Selected Modules", [this] { MakeGroupofSelectedModules1Click(); });
    Item(edit, "Expand Selected Group", [this] { ExpandselectedGroup1Click(); });
    Item(edit, "Restore View before last Expand", [this] { RestoreViewbeforelastExpand1Click(); });
    Item(edit, "Select/Deselect All (Ctr+A)", [this] { SelectAll1Click(); });
    Item(edit, "Delete Selected Modules", nullptr, false);
    wiringItem_ = Item(edit, "Show complete Wiring", [this] { ShowcompleteWiring1Click(); });

    // The menu's items stand in their order whether or not their module types are
    // registered; an item whose type is not registered stays disabled. A registered type
    // with an item of another caption is added at the end.
    static const char* const kModuleItems[] = {
        "Player",        "Listener",    "Modifier (Ctr+M)", "Metronome", "Audio/Midi In",   "Audio/Midi Out",
        "Audio to Midi", "Midi Chords", "Control Manager",  "Harmony",   "Rhythmical Stuff"};
    QMenu* modules = bar->addMenu(QStringLiteral("Modules     "));
    const auto addType = [this, modules](const char* caption) {
        const ModuleTypeInfo* t = types_.FindByCaption(caption);
        if (t == nullptr || !t->makePanel) {
            Item(modules, caption, nullptr, false);
            return;
        }
        const int32_t code = t->code;
        Item(modules, caption, [this, code] { NewModuleClick(code); });
    };
    for (const char* caption : kModuleItems) addType(caption);
    for (const ModuleTypeInfo& t : types_.Types()) {
        const bool listed = std::any_of(std::begin(kModuleItems), std::end(kModuleItems),
                                        [&t](const char* c) { return t.menuCaption == c; });
        if (!t.menuCaption.empty() && !listed) addType(t.menuCaption.c_str());
    }

    QMenu* extras = bar->addMenu(QStringLiteral("Extras     "));
    Item(extras, "Global Audio and Midi In Settings", [this] { HardwareSettings1Click(); });
}

QMenu* TZelvoDesktop::TopMenu(int index) const {
    const QList<QAction*> tops = menuBar()->actions();
    if (index < 0 || index >= tops.size()) return nullptr;
    return tops[index]->menu();
}

QAction* TZelvoDesktop::MenuItem(const QString& caption) const {
    for (QAction* top : menuBar()->actions()) {
        if (top->text() == caption) return top;
        if (top->menu() == nullptr) continue;
        for (QAction* a : top->menu()->actions())
            if (a->text() == caption) return a;
    }
    return nullptr;
}

// --- File ---

void TZelvoDesktop::OpenRoom1Click() {
    OpenInNewRoom = 0;
    ReadRoom();
    if (OpenInNewRoom != 0) {
        NewRoom();
        ReadRoom();  // shows the open dialog again, with the file just chosen
        OpenInNewRoom = 0;
    }
}

void TZelvoDesktop::SaveRoomAs1Click() {
    WriteRoom(0);
}
void TZelvoDesktop::SaveselectedModules1Click() {
    WriteRoom(1);
}
void TZelvoDesktop::NewRoom1Click() {
    NewRoom();
}

// --- Edit Room ---

void TZelvoDesktop::CopySelected1Click() {
    WriteRoom(2);
}

void TZelvoDesktop::Paste1Click() {
    PasteRequested = 1;
    ReadRoom();  // a request to open in a new room is not followed when pasting
}

void TZelvoDesktop::ShowcompleteWiring1Click() {
    ShowCompleteWiring = ShowCompleteWiring != 0 ? 0 : 1;
    wiringItem_->setText(ShowCompleteWiring != 0 ? QStringLiteral("Hide redundant Wiring")
                                                 : QStringLiteral("Show complete Wiring"));
    if (ActiveRoom != nullptr) ActiveRoom->RedrawAllWires();
}

void TZelvoDesktop::SetSelected(GUIModul* g, bool on) {
    g->Selected = on ? 1 : 0;
    g->SetColor(on ? SelectedColour : g->NormalColour);
    if (g->GroupState == 0) g->ShowNameHint(!on);
}

void TZelvoDesktop::ToggleSelectAll() {
    const std::vector<GUIModul*> panels = PanelsOfRoom(ActiveRoom);
    bool metSelected = false;
    for (GUIModul* g : panels) {
        if (g->Selected != 0) {
            metSelected = true;
            break;
        }
        SetSelected(g, true);
    }
    if (metSelected) DeselectAll();
}

void TZelvoDesktop::DeselectAll() {
    for (GUIModul* g : PanelsOfRoom(ActiveRoom)) SetSelected(g, false);
}

// --- shortcuts ---

bool TZelvoDesktop::ApplicationShortCut(const QKeyEvent& e) {
    // The key of this message decides, pressed now: a held key's repeats would open one
    // dialog over the other, and a key remembered as held would act again later.
    if (e.isAutoRepeat() || TypingInNotePad != 0) return false;
    const Qt::KeyboardModifiers keys = e.modifiers();
    if ((keys & Qt::ControlModifier) == 0 || (keys & (Qt::AltModifier | Qt::MetaModifier)) != 0) return false;
    // A key meant for an open dialog, or for a field of this window that edits text (where
    // Ctrl+A, C, V, X and Z edit the text), is not a shortcut.
    if (QApplication::activeModalWidget() != nullptr) return false;
    const QWidget* focus = QApplication::focusWidget();
    if (focus != nullptr && focus->window() == this && EditsText(focus)) return false;
    switch (e.key()) {
        case Qt::Key_A:
            ToggleSelectAll();
            return true;
        case Qt::Key_O:
            OpenRoom1Click();
            return true;
        case Qt::Key_S:
            WriteRoom(0);
            return true;
        case Qt::Key_C:
            WriteRoom(2);
            return true;
        case Qt::Key_V:
            Paste1Click();
            return true;
        case Qt::Key_N:
            NewRoom();
            return true;
        default:
            break;
    }
    if (e.key() < Qt::Key_A || e.key() > Qt::Key_Z) return false;
    const ModuleTypeInfo* t = types_.FindByShortcut(static_cast<char>('A' + (e.key() - Qt::Key_A)));
    if (t == nullptr) return false;
    NewModuleClick(t->code);
    return true;
}

}  // namespace zelvo
