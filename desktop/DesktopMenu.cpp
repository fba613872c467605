// The main menu and the Ctrl shortcuts of the main window.
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTextEdit>
#include <algorithm>
#include <iterator>
#include <string_view>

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
    BuildShortcuts();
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

void TZelvoDesktop::BuildShortcuts() {
    // Qt hands a key to these only when it was typed into this window (not into a dialog,
    // a message box or another window), pressed now (the repeats of a held key would open
    // dialog over dialog), and taken by no text field first: there Ctrl+A, C, V, X and Z
    // edit the text.
    const auto add = [this](char letter) {
        const auto key = static_cast<Qt::Key>(Qt::Key_A + (letter - 'A'));
        auto* shortcut = new QShortcut(QKeySequence(QKeyCombination(Qt::ControlModifier, key)), this);
        shortcut->setAutoRepeat(false);
        connect(shortcut, &QShortcut::activated, this, [this, letter] { ApplicationShortCut(letter); });
    };
    static constexpr std::string_view kLetters = "AOSCVN";
    for (const char letter : kLetters) add(letter);
    for (const ModuleTypeInfo& t : types_.Types())
        if (t.shortcut >= 'A' && t.shortcut <= 'Z' && kLetters.find(t.shortcut) == std::string_view::npos)
            add(t.shortcut);
}

bool TZelvoDesktop::ApplicationShortCut(char letter) {
    // A key typed into a text field of this window is the field's, Ctrl+S included.
    if (TypingInNotePad != 0 || QApplication::activeModalWidget() != nullptr) return false;
    const QWidget* focus = QApplication::focusWidget();
    if (focus != nullptr && focus->window() == this && EditsText(focus)) return false;
    switch (letter) {
        case 'A':
            ToggleSelectAll();
            return true;
        case 'O':
            OpenRoom1Click();
            return true;
        case 'S':
            WriteRoom(0);
            return true;
        case 'C':
            WriteRoom(2);
            return true;
        case 'V':
            Paste1Click();
            return true;
        case 'N':
            NewRoom();
            return true;
        default:
            break;
    }
    const ModuleTypeInfo* t = types_.FindByShortcut(letter);
    if (t == nullptr) return false;
    NewModuleClick(t->code);
    return true;
}

}  // namespace zelvo
