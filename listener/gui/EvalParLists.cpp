#include "EvalParLists.h"

#include <array>

#include "EvalLabels.h"
#include "ParameterCatalogue.h"

namespace zelvo {

namespace {
constexpr int kListHeight = 15;
constexpr int kVisibleItems = 200;

void Shape(QComboBox* list, int top, int left, int width) {
    list->setFont(EvalFont(8));
    list->setMaxVisibleItems(kVisibleItems);
    list->setGeometry(left, top, width, std::max(kListHeight, list->sizeHint().height()));
}
}  // namespace

EvalParSortierung::EvalParSortierung(QWidget* owner, int top, int left) : QComboBox(owner) {
    addItems({QStringLiteral("Sort Evaluation Type"), QStringLiteral("Sort Event Type"),
              QStringLiteral("Sort Parameter Type")});
    setCurrentIndex(0);
    Shape(this, top, left, 130);
    connect(this, &QComboBox::activated, this, [this](int entry) {
        if (SortChange) SortChange(OrderOfEntry(entry));
    });
}

int EvalParSortierung::OrderOfEntry(int entry) {
    return entry == 1 ? 1 : entry == 2 ? 2 : 3;
}

int EvalParSortierung::EntryOfOrder(int order) {
    return order == 1 ? 1 : order == 2 ? 2 : 0;
}

EvalParGoto::EvalParGoto(QWidget* owner, int top, int left) : QComboBox(owner) {
    static const std::array<const char*, kEntries> kTexts = {
        "Show 1st Main Eval. Par.",      "Show 1st Last Events Par.", "Show 1st Aux Eval. Par.",
        "Show 1st 'Melodic Notes' Par.", "Show 1st Chords Par.",      "Show 1st Groups Par.",
        "Show 1st 'Mel.+ Chords' Par.",  "Show 1st Pitch Par.",       "Show 1st Interval Par.",
        "Show 1st Velocity Par.",        "Show 1st Length Par.",      "Show 1st 'Delta Times' Par.",
        "Show 1st Activity Par.",        "Show 1st Rests Par.",       "Show 1st Gesture Par.",
        "Show 1st Special Par.",         "Show Tempo Pars.",          "Show Harmony Pars.",
        "Show Chord-Tonality",           "Show Loop Sensors",         "Show Surprise"};
    for (const char* t : kTexts) addItem(QString::fromLatin1(t));
    setCurrentIndex(0);
    Shape(this, top, left, 160);
    connect(this, &QComboBox::activated, this, [this](int entry) {
        if (GotoChange) GotoChange(entry);
    });
}

bool EvalParGoto::Selects(int entry, const ParameterDescriptor& p) {
    const int type = p.ParameterType;
    const bool special = IsSpecialParameterType(type);
    switch (entry) {
        case 0:
            return p.EvalKind == kEvalMain;
        case 1:
            return p.EvalKind == kEvalLastOrSpecial && !special;
        case 2:
            return p.EvalKind == kEvalAux;
        case 3:
        case 4:
        case 5:
        case 6:
            return p.EventType == entry - 2;
        case 7:
        case 8:
        case 9:
        case 10:
        case 11:
        case 12:
            return type / 10 == entry - 6;
        case 13:
            return type / 10 == 8;
        case 14:
            return type % 10 == 9;
        case 15:
            return special;
        case 16:
            return type / 10 == 9;
        case 17:
            return type / 10 == 10;
        case 18:
            return type == 103;
        case 19:
            return type == 94;
        case 20:
            return type == 1;
        default:
            return false;
    }
}

}  // namespace zelvo
