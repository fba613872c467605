#include "EvalTEdit.h"

#include <QLocale>
#include <algorithm>
#include <climits>
#include <cmath>

#include "EineEvalParameterGruppe.h"
#include "EvalLabels.h"
#include "FloatTEdit.h"
#include "NumberFormat.h"
#include "UserDialogs.h"

namespace zelvo {

namespace {
constexpr int kDefaultHeight = 21;
constexpr int kFloatLeftEdge = 100;  // float fields right of it store what is typed
constexpr int kNoRangeCheck = 1000;  // fields up to this maximum check their range
}  // namespace

QString EvalTEdit::GeneralText(double v) {
    return GeneralNumberText(v);
}

bool EvalTEdit::TruncatedInt(const QString& text, int32_t& value) {
    return TruncatedIntOfText(text, value);
}

EvalTEdit::EvalTEdit(QWidget* parent, FieldPlace place, Relaxed<int32_t>* bound, ValueRange range,
                     EineEvalParameterGruppe* group, UserDialogs& dialogs)
    : JK_TEdit_MausFunktion(parent, range.minimum, range.maximum),
      group_(group),
      boundInt_(bound),
      dialogs_(dialogs) {
    int32_t v = bound->Load();
    if (v == -1) {
        lastAcceptedText_ = QStringLiteral(" - ");
    } else {
        v = Clamped(v);
        bound->Store(v);
        lastAcceptedText_ = QString::number(v);
    }
    LastShownValue = v;
    Init(place);
}

EvalTEdit::EvalTEdit(QWidget* parent, FieldPlace place, Relaxed<double>* bound, ValueRange range,
                     EineEvalParameterGruppe* group, UserDialogs& dialogs)
    : JK_TEdit_MausFunktion(parent, range.minimum, range.maximum),
      group_(group),
      boundDouble_(bound),
      dialogs_(dialogs) {
    double v = bound->Load();
    if (!(v >= range.minimum)) v = range.minimum;
    if (v > range.maximum) v = range.maximum;
    bound->Store(v);
    lastAcceptedText_ = GeneralText(v);
    LastShownValue = static_cast<int32_t>(v);
    Init(place);
}

void EvalTEdit::Init(FieldPlace place) {
    setFont(EvalFont(8));
    if (min_ > -1 && max_ < 100)
        widthAtConstruction_ = 20;
    else if (min_ > -1 && max_ < kNoRangeCheck)
        widthAtConstruction_ = 33;
    else
        widthAtConstruction_ = 45;
    setGeometry(place.left, place.top, widthAtConstruction_, kDefaultHeight);
    setToolTip(RangeText(min_, max_));
    ShowText(lastAcceptedText_);
    OnEdit([this] { TextChanged(); });
}

void EvalTEdit::Refuse() {
    ShowText(lastAcceptedText_);
}

void EvalTEdit::TextChanged() {
    const QString t = text();
    if (t.isEmpty()) return;
    if (max_ < kNoRangeCheck) {
        setCursorPosition(static_cast<int>(t.size()));
        if (!IsFloat()) {
            bool ok = false;
            const int v = t.toInt(&ok, 10);
            if (ok && InRange(v)) {
                boundInt_->Store(v);
                lastAcceptedText_ = t;
                if (group_ != nullptr && OutputNumber >= 0 && !group_->IsCopy)
                    group_->OutputTextChanged(OutputNumber, t.toStdString(), max_ == 16);
                if (AfterStore) AfterStore();
            } else {
                Refuse();
            }
        } else {
            double d = 0.0;
            if (!FloatTEdit::ParseFinite(t, d)) {
                dialogs_.MessageBox("This is for numbers", "", DialogButtons::Ok);
                Refuse();
            } else {
                // The NOTE ACTIVITY values left of the edge only display.
                if (x() > kFloatLeftEdge) boundDouble_->Store(d);
                lastAcceptedText_ = t;
                if (AfterStore) AfterStore();
            }
        }
    } else {
        int32_t v = 0;
        if (TruncatedInt(t, v)) {
            boundInt_->Store(v);
            lastAcceptedText_ = t;
            if (AfterStore) AfterStore();
        } else {
            dialogs_.MessageBox("This is for numbers", "", DialogButtons::Ok);
            Refuse();
        }
    }
    AfterTyping();
}

void EvalTEdit::AfterTyping() {
    resize(std::max(widthAtConstruction_, static_cast<int>(text().size()) * 6 + 14), height());
    if (group_ != nullptr) group_->FieldTyped();
}

void EvalTEdit::FieldExit() {
    ShowText(lastAcceptedText_);
}

void EvalTEdit::CaptureValue() {
    if (IsFloat()) {
        double d = 0.0;
        if (FloatTEdit::ParseFinite(text(), d)) floatBase_ = d;
    } else {
        int32_t v = 0;
        if (TruncatedInt(text(), v)) intBase_ = v;
    }
}

void EvalTEdit::ApplyDragDelta(int change) {
    if (IsFloat()) {
        const double v =
            std::clamp(floatBase_ + change * 0.1, static_cast<double>(min_), static_cast<double>(max_));
        setText(FixedDecimalsText(v, 1));
    } else {
        setText(QString::number(Clamped(static_cast<long long>(intBase_) + change)));
    }
}

}  // namespace zelvo
