/*
 * Sets up the Harmony panel and puts the engine's status text on the active room. The constructor
 * enters the panel as the engine's View and the destructor withdraws it, so that the engine is not
 * left pointing at a dead panel. ShowStatusLine hands a line to ShowHarmonyStatus, which keeps one
 * label per drawing area and moves it for each new line. Saving and loading cover the panel's
 * place alone.
 */
#include "GUIHarmony.h"

#include <QPainter>

#include "Connectors.h"
#include "DatHarmony.h"
#include "TSchnappschuss.h"
#include "TZelvoDesktop.h"

namespace zelvo {

namespace {
constexpr TColor kHarmonyColour = 1406790;
}  // namespace

GUIHarmony::GUIHarmony(TSchnappschuss* owner) : GUIModul(owner) {
    MidiModul* m = AddNewModule(kTypeHarmony);
    MainOutput = new Ausgang(this);
    SignalInput = new Eingang(this);
    QFont f = font();
    f.setBold(true);
    setFont(f);
    // Only the caption is bold; the connectors read as on every other panel.
    for (QWidget* connector : {static_cast<QWidget*>(MainOutput), static_cast<QWidget*>(SignalInput)}) {
        // Qt passes the panel's bold font down to its children, so both connectors need an
        // explicit weight of their own. Starting from the connector's current font keeps its point
        // size.
        QFont plain = connector->font();
        plain.setBold(false);
        connector->setFont(plain);
    }
    SetCaption(QStringLiteral("Harmony"));
    ModuleName = QStringLiteral("Harmony");
    SetColor(kHarmonyColour);
    NormalColour = kHarmonyColour;
    if (auto* h = dynamic_cast<DatHarmony*>(m)) h->View = this;
    AttachMeters();
}

GUIHarmony::~GUIHarmony() {
    // A deleted module's engine goes before its panel.
    if (DatHarmony* h = Engine(); h != nullptr && h->View == this) h->View = nullptr;
}

void GUIHarmony::ShowStatusLine(const HarmonyStatusLine& line) {
    ShowHarmonyStatus(Desktop(), line);
}

DatHarmony* GUIHarmony::Engine() const {
    return dynamic_cast<DatHarmony*>(Module());
}

SpiegelDescriptor GUIHarmony::SaveToSpiegel() {
    return PlaceOnlySpiegel();
}

void GUIHarmony::LoadFromSpiegel(std::span<const uint8_t> image) {
    LoadPlaceOnlySpiegel(image);
}

namespace {
const QString kStatusLabelName = QStringLiteral("HarmonyStatusLine");
}  // namespace

HarmonyStatusLabel::HarmonyStatusLabel(QWidget* area) : QWidget(area) {
    setObjectName(kStatusLabelName);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont f = font();
    f.setPointSize(10);
    setFont(f);
}

HarmonyStatusLabel* HarmonyStatusLabel::Of(const QWidget* area) {
    // Found by name: the class has no meta-object of its own to be found by.
    return dynamic_cast<HarmonyStatusLabel*>(
        area->findChild<QWidget*>(kStatusLabelName, Qt::FindDirectChildrenOnly));
}

void HarmonyStatusLabel::Show(const QString& text, int x, int y) {
    text_ = text;
    // The box is measured from the text in the label's own font, with 2 pixels to spare in width,
    // because paintEvent draws inside rect() and a widget's painting is clipped to its bounds.
    setGeometry(x, y, fontMetrics().horizontalAdvance(text_) + 2, fontMetrics().height());
    lower();  // panels stay above it, as above anything drawn on the room
    show();
    update();
}

void HarmonyStatusLabel::paintEvent(QPaintEvent* /*e*/) {
    QPainter p(this);
    p.setPen(ToQColor(kWhite));
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignTop, text_);
}

void ShowHarmonyStatus(TZelvoDesktop& desktop, const HarmonyStatusLine& line) {
    TSchnappschuss* room = desktop.ActiveRoom;
    if (room == nullptr || desktop.WirePending != 0) return;
    QWidget* area = room->PaintBox1();
    HarmonyStatusLabel* label = HarmonyStatusLabel::Of(area);
    // With the drawing area as parent, Of finds the label again for the next line, and Qt deletes
    // it together with the area.
    if (label == nullptr) label = new HarmonyStatusLabel(area);
    label->Show(QString::fromLatin1(line.text.data()), line.x, line.y);
}

}  // namespace zelvo
