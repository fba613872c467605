#include "TTableEditor.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QScreen>
#include <QToolButton>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <filesystem>
#include <unordered_map>

#include "EditorWindow.h"
#include "NumberText.h"
#include "TColor.h"
#include "TZelvoDesktop.h"
#include "TableCurveView.h"
#include "TableEditScroller.h"
#include "TableLabel.h"
#include "TablePicture.h"
#include "TableStore.h"
#include "TableZahlEingabe.h"
#include "UserDialogs.h"
#include "WaitCursor.h"

namespace zelvo {

namespace {
constexpr int kClientWidth = 772;
constexpr int kClientHeight = 710;
constexpr int kRemoteWidth = 1016;
constexpr int kButtonLeft = 384;

QLabel* PlainLabel(QWidget* parent, const QString& text, int left, int top, int width, int pointSize) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setPointSize(pointSize);
    l->setFont(f);
    l->adjustSize();
    l->setGeometry(left, top, std::max(width, l->width()), l->height());
    return l;
}

// A row's number: what the text reads as, when it is a finite value a float can hold.
bool RowNumber(const QString& text, float& out) {
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v) || std::fabs(v) > FLT_MAX) return false;
    out = static_cast<float>(v);
    return true;
}

// The editor open on each table, by the table's id. GUI thread only.
std::unordered_map<StableId, TTableEditor*>& OpenEditors() {
    static std::unordered_map<StableId, TTableEditor*> editors;
    return editors;
}
}  // namespace

TTableEditor* TTableEditor::EditorOf(const Table& t) {
    const auto it = OpenEditors().find(t.Id());
    return it != OpenEditors().end() ? it->second : nullptr;
}

Table* TTableEditor::RequestedTable(TZelvoDesktop& desktop) {
    const TableEditRequest& r = desktop.Engine().TableEditRequest;
    if (r.Table != nullptr) return r.Table;
    const TableStore* store = desktop.Engine().Tables.get();
    if (store == nullptr || r.StoreIndex < 0 || r.StoreIndex >= store->TableCount()) return nullptr;
    return &store->At(r.StoreIndex);
}

TTableEditor* TTableEditor::OpenRequested(QWidget* owner, TZelvoDesktop& desktop, const Builder& build) {
    TableEditRequest& r = desktop.Engine().TableEditRequest;
    Table* table = RequestedTable(desktop);
    TTableEditor* editor = table != nullptr ? EditorOf(*table) : nullptr;
    if (table != nullptr && editor == nullptr) {
        editor = build ? build(owner, desktop) : new TTableEditor(owner, desktop);
        OpenEditors()[table->Id()] = editor;
    }
    r.AllowSwitch = 0;  // never left for a later editor
    if (editor != nullptr) {
        editor->show();
        editor->raise();
        editor->activateWindow();
    }
    return editor;
}

namespace {
// The main window frees its engine, and with it the table store, before its own child
// windows; an editor it would own goes with the room area instead, while the tables exist.
QWidget* OwnerWhileTablesExist(QWidget* owner, TZelvoDesktop& desktop) {
    if (owner == nullptr || owner == &desktop) return desktop.Area();
    return owner;
}
}  // namespace

TTableEditor::TTableEditor(QWidget* owner, TZelvoDesktop& desktop)
    : QWidget(OwnerWhileTablesExist(owner, desktop), Qt::Window), desktop_(desktop) {
    setAttribute(Qt::WA_DeleteOnClose);  // closing frees the window
    setObjectName(QStringLiteral("TableEditor"));
    QFont f = font();
    f.setFamily(kPanelFontFamily);
    f.setPointSize(8);
    setFont(f);
    WaitCursor wait;

    TableEditRequest& request = desktop.Engine().TableEditRequest;
    EditedTable = RequestedTable(desktop);
    if (EditedTable == nullptr) {
        // Openers check first; a request naming nothing still gets a usable table.
        ownTable_ = std::make_unique<Table>();
        EditedTable = ownTable_.get();
    }
    FloatDisplay = request.FloatDisplay;
    Direction = request.Direction;
    const bool allowSwitch = request.AllowSwitch != 0;
    request.AllowSwitch = 0;
    editedTableId_ = EditedTable->Id();
    LinkedDirection = nullptr;
    UndoCopy = *EditedTable;
    RemoteLayout = request.RemoteLayout != 0 ? 1 : 0;

    resize(RemoteLayout != 0 ? kRemoteWidth : kClientWidth, kClientHeight);
    Page = EditorPage::Install(*this);
    const int buttonLeft = RemoteLayout != 0 ? 250 : kButtonLeft;
    const int buttonDown = RemoteLayout != 0 ? 30 : 0;
    SpeedButton2 = MakeButton(QStringLiteral("Edit Support Pts."), 32, &TTableEditor::SpeedButton2Click);
    SpeedButton3 = MakeButton(QStringLiteral("Clear Table"), 64, &TTableEditor::Button2Click);
    SpeedButton7 = MakeButton(QStringLiteral("Undo All Edits"), 96, &TTableEditor::Button5Click);
    SpeedButton1 = MakeButton(QStringLiteral("Curve Interpolation"), 144, &TTableEditor::SpeedButton1Click);
    SpeedButton4 = MakeButton(QStringLiteral("Linear Interpolation"), 176, &TTableEditor::Button1Click);
    SpeedButton6 =
        MakeButton(QStringLiteral("Switch Conversion Mode"), 224, &TTableEditor::SpeedButton6Click);
    SpeedButton5 = MakeButton(QStringLiteral("Reverse True Val. Entries"), 256, &TTableEditor::Button3Click);
    SpeedButton9 = MakeButton(QStringLiteral("Open Table"), 304, &TTableEditor::SpeedButton9Click);
    SpeedButton8 = MakeButton(QStringLiteral("Save As..."), 336, &TTableEditor::Button4Click);
    for (QToolButton* b : {SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton4, SpeedButton5, SpeedButton6,
                           SpeedButton7, SpeedButton8, SpeedButton9})
        b->move(buttonLeft, b->y() + buttonDown);

    PaintBox1 = new TableCurveView(Page, [this](TableRaster& r) { DrawPicture(r); });
    PaintBox1->move(568, 24);

    if (RemoteLayout == 0) {
        SetCaptionFromName();
        DirectionLabel =
            Direction == 1 ? PlainLabel(Page, QStringLiteral("  True Value >> Scaled Value"), 157, 10, 150, 8)
                           : PlainLabel(Page, QStringLiteral("Scaled Value  >> True Value "), 67, 10, 150, 8);
        PlainLabel(Page, QStringLiteral("IN ->"), 30, height() / 2, 40, 15);
        PlainLabel(Page, QStringLiteral("OUT ->"), 340, height() / 2, 40, 15);
        if (!allowSwitch) {
            delete SpeedButton6;
            SpeedButton6 = nullptr;
        }
        Scroller = new TableEditScroller(*this, 100, 30, height() - 90);
    } else {
        const QWidget* ownerWindow = owner != nullptr ? owner->window() : nullptr;
        setWindowTitle(QStringLiteral("Player Real Time Control Edit - Table: ") +
                       QString::fromStdString(EditedTable->name) + QStringLiteral("  (from ") +
                       (ownerWindow != nullptr ? ownerWindow->windowTitle() : QString()) +
                       QStringLiteral(")"));
        Scroller = new TableEditScroller(*this, 410, 62, height() - 120);
        delete SpeedButton6;
        SpeedButton6 = nullptr;
        PaintBox1->move(PaintBox1->x() + 90, PaintBox1->y() + 30);
        PlainLabel(Page, QStringLiteral("TABLE:"), 470, 20, 40, 12);
    }
    ShowRangeLabels();

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    PaintBox1->ShowPicture();
}

TTableEditor::~TTableEditor() {
    const auto it = OpenEditors().find(editedTableId_);
    if (it != OpenEditors().end() && it->second == this) OpenEditors().erase(it);
}

UserDialogs& TTableEditor::Dialogs() const {
    return desktop_.Dialogs();
}

QToolButton* TTableEditor::MakeButton(const QString& caption, int top, void (TTableEditor::*handler)()) {
    auto* b = new QToolButton(Page);
    b->setText(caption);
    b->setFocusPolicy(Qt::NoFocus);  // a click leaves the row being typed in alone
    b->setGeometry(kButtonLeft, top, 137, 25);
    connect(b, &QToolButton::clicked, this, [this, handler] { (this->*handler)(); });
    return b;
}

void TTableEditor::SetCaptionFromName() {
    setWindowTitle(QStringLiteral("Table Edit: ") + QString::fromStdString(EditedTable->name));
}

void TTableEditor::ShowRangeLabels() {
    QWidget* list = Scroller->Content();
    static const char* const kWords[] = {"highest", "very high", "high",     "highish", "center",
                                         "lowish",  "low",       "very low", "lowest"};
    static const int kTops[] = {36, 306, 594, 882, 1170, 1458, 1746, 2034, 2322};
    (new TableLabel(list, QStringLiteral("(or higher)"), 55, 11, 70))->show();
    const int left = Direction == 1 ? -7 : 130;
    for (size_t i = 0; i < std::size(kWords); ++i)
        (new TableLabel(list, QString::fromLatin1(kWords[i]), left, kTops[i], 70))->show();
    (new TableLabel(list, QStringLiteral("(or lower)"), 55, 2347, 70))->show();
}

void TTableEditor::RefillRow(int k) {
    TableZahlEingabe* row = Rows[static_cast<size_t>(k)];
    if (row == nullptr) return;
    BuildingScope building(*this);
    row->setText(FloatDisplay != 0 ? QString::fromStdString(FormatFixed(EditedTable->TrueValue(k), 3))
                                   : QString::number(EditedTable->Scaled(k)));
}

void TTableEditor::RefillAllRows() {
    BuildingScope building(*this);
    for (int k = 0; k < kTableSize; ++k) RefillRow(k);
}

bool TTableEditor::AnySupportPoint() const {
    for (int k = 1; k <= 126; ++k)
        if (SupportPoint[static_cast<size_t>(k)] != 0) return true;
    return false;
}

bool TTableEditor::AnyInnerRowShowsText() const {
    for (int k = 1; k <= 126; ++k)
        if (Rows[static_cast<size_t>(k)] != nullptr && !Rows[static_cast<size_t>(k)]->text().isEmpty())
            return true;
    return false;
}

void TTableEditor::RowTextChanged(TableZahlEingabe& row) {
    const QString text = row.text();
    const int k = row.Index;
    if (text == QStringLiteral("-")) return;  // a sign being typed
    if (text == QStringLiteral("+")) {
        row.setText(QString());  // runs this handler with the empty text
        return;
    }
    if (text.isEmpty()) {
        SupportPoint[static_cast<size_t>(k)] = 0;
        if (Building == 0) RedrawTable();
        return;
    }
    float value = 0;
    if (!RowNumber(text, value)) {
        Dialogs().MessageBox("Numbers please! I use the old value...", "Message", DialogButtons::Ok);
        row.setText(row.OldText);  // goes through this handler again
        // The old value is no value the user set: the row is no supporting point.
        SupportPoint[static_cast<size_t>(k)] = 0;
        if (Building == 0) RedrawTable();
        return;
    }
    if (Building == 0) {
        EditedTable->SetTrueValue(k, value);
        EditedTable->SetScaled(k, ScaledFromTrue(value));
    }
    // The row shows its value in the display format; the changed text comes back here once.
    const QString shown = FloatDisplay != 0 ? QString::fromStdString(FormatFixed(value, 3))
                                            : QString::number(ScaledFromTrue(value));
    if (shown != text) row.setText(shown);
    if (Building != 0) return;
    if (AnyInnerRowShowsText()) {
        SupportPoint[static_cast<size_t>(k)] = 1;
        SupportValue[static_cast<size_t>(k)] = EditedTable->TrueValue(k);
    }
    RedrawTable();
}

bool TTableEditor::StoreRowValue(TableZahlEingabe& row) {
    float value = 0;
    if (!RowNumber(row.text(), value)) {
        Dialogs().MessageBox("Sollte hier nie landen!", "Stress", DialogButtons::Ok);
        row.setText(QString());
        return false;
    }
    EditedTable->SetTrueValue(row.Index, value);
    EditedTable->SetScaled(row.Index, ScaledFromTrue(value));
    return true;
}

void TTableEditor::DrawPicture(TableRaster& r) const {
    TablePictureState s;
    s.table = EditedTable;
    s.floatDisplay = FloatDisplay != 0;
    s.direction = Direction;
    s.remoteLayout = RemoteLayout != 0;
    s.building = Building != 0;
    s.supportPoint = &SupportPoint;
    s.supportValue = &SupportValue;
    DrawTablePicture(r, s);
}

void TTableEditor::RedrawTable() {
    PaintBox1->ShowPicture();
}

void TTableEditor::DrawFitCurve() {
    DrawPicture(Fit.CurveBitmap());
    PaintBox1->ShowRaster(Fit.CurveBitmap());
}

std::string TTableEditor::TablesFolder() const {
    const TableStore* store = desktop_.Engine().Tables.get();
    if (store != nullptr && !store->TablesFolder().empty()) return store->TablesFolder().string() + "/";
    return (std::filesystem::current_path() / "Tables").string() + "/";
}

}  // namespace zelvo
