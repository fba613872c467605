#include "MTLoopDefine.h"

namespace zelvo {

namespace {

const QString kOff = QStringLiteral("OFF");

bool IsOffKey(const QString& t) {
    return t == QStringLiteral("o") || t == QStringLiteral("O") || t == QStringLiteral("0");
}

bool ReadValue(const QString& t, int& value) {
    if (t == kOff) {
        value = 0;
        return true;
    }
    bool ok = false;
    const int v = t.toInt(&ok, 10);
    if (ok) value = v;
    return ok;
}

bool InLimits(const LoopPairField& f, int v) {
    return v >= f.min && v <= f.max;
}

LoopPairOutcome Refused(const LoopPairField& self) {
    LoopPairOutcome out;
    out.changes = true;
    out.text = self.acceptedText;
    out.value = self.value;
    return out;
}

}  // namespace

LoopPairOutcome PlayerFieldRule(const LoopPairField& self, int kind, bool isMinimum,
                                const LoopPairField& partner) {
    if (self.text.isEmpty()) return {};
    const bool paired = kind != kLoopUnpaired;
    const bool offPair = kind == kLoopOffPair;
    if (IsOffKey(self.text) && (!paired || (offPair && (!isMinimum || partner.text == kOff)))) {
        // An OFF pair switches off as a whole, so it never reads "OFF" above a number.
        if (!InLimits(self, 0) || (paired && !InLimits(partner, 0))) return Refused(self);
        LoopPairOutcome out;
        out.changes = out.accepted = true;
        out.text = kOff;
        out.partnerChanges = paired;
        out.partnerText = kOff;
        return out;
    }
    // A number in the maximum of a switched-off pair switches the minimum on at 0.
    const bool raisesMinimum = offPair && !isMinimum && self.text != kOff && partner.text == kOff;
    const int partnerValue = raisesMinimum ? 0 : partner.value;
    int v = 0;
    bool ok = ReadValue(self.text, v) && InLimits(self, v);
    if (ok && paired) ok = isMinimum ? partnerValue >= v : partnerValue <= v;
    if (!ok) return Refused(self);
    LoopPairOutcome out;
    out.changes = out.accepted = true;
    out.text = self.text;
    out.value = v;
    if (raisesMinimum) {
        out.partnerChanges = true;
        out.partnerText = QStringLiteral("0");
    }
    return out;
}

MTLoopDefine::ParameterBinding MTLoopDefine::Binding;

MTLoopDefine::MTLoopDefine(QWidget* owner, FieldPlace place, int* bound, ValueRange range)
    : JK_TEdit_MausFunktion(owner, range.minimum, range.maximum), bound_(bound) {
    Init(place);
}

MTLoopDefine::MTLoopDefine(QWidget* owner, FieldPlace place, Relaxed<int32_t>* bound, ValueRange range)
    : JK_TEdit_MausFunktion(owner, range.minimum, range.maximum), word_(bound) {
    Init(place);
}

void MTLoopDefine::SetBound(int v) {
    if (bound_ != nullptr)
        *bound_ = v;
    else
        word_->Store(v);
}

void MTLoopDefine::Init(FieldPlace place) {
    move(place.left, place.top);
    SetBound(Clamped(Bound()));
    setText(Shown(Bound()));
    lastAcceptedText_ = text();
    resize(max_ > 999 ? 45 : 40, sizeHint().height());
    setToolTip(RangeText(min_, max_));
    OnEdit([this] {
        if (linked_)
            PlayerFieldChange();
        else
            TextChanged();
    });
    show();
}

MTLoopDefine* MTLoopDefine::CreateIntEdit(QWidget* owner, FieldPlace place, int* bound, ValueRange range) {
    auto* field = new MTLoopDefine(owner, place, bound, range);
    QFont f = owner->font();
    f.setPointSize(8);
    field->setFont(f);
    field->setToolTip(QStringLiteral("OFF,  ") + RangeText(field->min_ + 1, field->max_));
    return field;
}

MTLoopDefine* MTLoopDefine::CreateLinkedIntEdit(QWidget* owner, AReceiveParameter* parameter,
                                                FieldPlace place, int* bound, ValueRange range) {
    return MakeLinked(new MTLoopDefine(owner, place, bound, range), parameter);
}

MTLoopDefine* MTLoopDefine::CreateLinkedIntEdit(QWidget* owner, AReceiveParameter* parameter,
                                                FieldPlace place, Relaxed<int32_t>* bound, ValueRange range) {
    return MakeLinked(new MTLoopDefine(owner, place, bound, range), parameter);
}

MTLoopDefine* MTLoopDefine::MakeLinked(MTLoopDefine* field, AReceiveParameter* parameter) {
    field->linked_ = true;
    QFont f = field->font();
    f.setPointSize(8);
    field->setFont(f);
    if (field->max_ > 99999) field->resize(47, field->height());
    field->setToolTip(QStringLiteral("OFF,  ") + RangeText(field->min_ + 1, field->max_));
    field->parameter_ = parameter;
    if (parameter != nullptr && Binding.bind != nullptr) Binding.bind(*parameter, field);
    return field;
}

void MTLoopDefine::LinkPair(MTLoopDefine* minimum, MTLoopDefine* maximum, int kind) {
    minimum->partner_ = maximum;
    maximum->partner_ = minimum;
    minimum->minimumFlag_ = 1;
    maximum->minimumFlag_ = 0;
    minimum->pairKind_ = maximum->pairKind_ = kind;
}

bool MTLoopDefine::ValueOfText(const QString& text, int& value) const {
    if (text == kOff) {
        value = 0;
        return true;
    }
    return JK_TEdit_MausFunktion::ValueOfText(text, value);
}

void MTLoopDefine::ApplyDragDelta(int change) {
    setText(Shown(Clamped(static_cast<long long>(intBase_) + change)));
}

void MTLoopDefine::TextChanged() {
    const QString t = text();
    if (t.isEmpty()) return;
    if (IsOffKey(t)) {
        setText(kOff);  // runs this again with "OFF"
        return;
    }
    int v = 0;
    if (ValueOfText(t, v) && InRange(v)) {
        SetBound(v);
        lastAcceptedText_ = t;
        return;
    }
    setText(lastAcceptedText_);
}

LoopPairField MTLoopDefine::PairView() const {
    return {text(), lastAcceptedText_, min_, max_, Bound()};
}

void MTLoopDefine::PlayerFieldChange() {
    if (applying_) return;
    MTLoopDefine* partner = pairKind_ != kLoopUnpaired ? partner_.data() : nullptr;
    const LoopPairOutcome out =
        PlayerFieldRule(PairView(), partner != nullptr ? pairKind_ : kLoopUnpaired, minimumFlag_ == 1,
                        partner != nullptr ? partner->PairView() : LoopPairField{});
    if (!out.changes) return;
    if (out.partnerChanges && partner != nullptr) {
        partner->TakeOutcome(out.partnerText, true, out.partnerValue);
        partner->Sync();
    }
    TakeOutcome(out.text, out.accepted, out.value);
    Sync();
}

void MTLoopDefine::TakeOutcome(const QString& t, bool accepted, int value) {
    applying_ = true;
    if (text() != t) setText(t);
    setCursorPosition(static_cast<int>(t.size()));
    if (accepted) {
        SetBound(value);
        lastAcceptedText_ = t;
    }
    applying_ = false;
}

void MTLoopDefine::ShowCopies() {
    Sync();
}

void MTLoopDefine::Sync() {
    if (parameter_ != nullptr && Binding.sync != nullptr) Binding.sync(parameter_, this);
}

}  // namespace zelvo
