#pragma once
// An integer number field where 0 reads "OFF" (a loop length or count that is switched
// off); first made for the loops of the master track editor (MT = master track). The
// player editor's variant (CreateLinkedIntEdit) may be bound to a real-time parameter and
// paired with a partner field as the minimum and maximum of one range. GUI thread only.
#include <QPointer>
#include <cstdint>

#include "FieldPlace.h"
#include "JK_TEdit_MausFunktion.h"
#include "Relaxed.h"

namespace zelvo {

class AReceiveParameter;

// Kinds of pair of two player-editor fields.
enum LoopPairKind : int {
    kLoopUnpaired = -1,
    kLoopPlainPair = 0,  // minimum <= maximum; a typed 0 stays "0"
    kLoopOffPair = 1,    // both "OFF", or two numbers with minimum <= maximum
};

// One player-editor field and its partner, as the change rule sees them.
struct LoopPairField {
    QString text;          // the field's text now
    QString acceptedText;  // its last accepted text
    int min = 0, max = 0;  // its limits
    int value = 0;         // its bound int
};

// What a text change of a player-editor field comes to; the partner's part applies only
// when partnerChanges is set.
struct LoopPairOutcome {
    bool changes = false;  // false: an empty text, nothing happens
    bool accepted = false;
    QString text;  // the field shows it afterwards (and has accepted it when accepted)
    int value = 0;
    bool partnerChanges = false;
    QString partnerText;
    int partnerValue = 0;
};

// The player editor's change rule for a field whose text became `self.text`; `partner`
// counts only in a pair (kind not kLoopUnpaired). "o", "O" and "0" switch an unpaired field,
// and both fields of an OFF pair when typed into its maximum or while the maximum is "OFF",
// to "OFF"; a number is taken when it lies within the limits and keeps minimum <= maximum.
LoopPairOutcome PlayerFieldRule(const LoopPairField& self, int kind, bool isMinimum,
                                const LoopPairField& partner);

class MTLoopDefine : public JK_TEdit_MausFunktion {
public:
    MTLoopDefine(QWidget* owner, FieldPlace place, int* bound, ValueRange range);
    // Bound to a word an engine thread reads: each accepted value is one atomic store.
    MTLoopDefine(QWidget* owner, FieldPlace place, Relaxed<int32_t>* bound, ValueRange range);
    // The master-track editor's variant: the parent's font at size 8, and the hint
    // "OFF,  " then the range above 0.
    static MTLoopDefine* CreateIntEdit(QWidget* owner, FieldPlace place, int* bound, ValueRange range);
    // The player editor's variant: size 8 in its own font, 47 wide for limits beyond
    // 99999, the pair rule on every change (PlayerFieldChange) and, with a parameter, bound
    // to it as its panel control, or as its editor control when it has one.
    static MTLoopDefine* CreateLinkedIntEdit(QWidget* owner, AReceiveParameter* parameter, FieldPlace place,
                                             int* bound, ValueRange range);
    static MTLoopDefine* CreateLinkedIntEdit(QWidget* owner, AReceiveParameter* parameter, FieldPlace place,
                                             Relaxed<int32_t>* bound, ValueRange range);
    // Pairs two linked fields as the minimum and maximum of one range (LoopPairKind).
    static void LinkPair(MTLoopDefine* minimum, MTLoopDefine* maximum, int kind);

    void ApplyDragDelta(int change) override;
    // The player editor's change rule (PlayerFieldRule) applied to this field and its partner.
    void PlayerFieldChange();

    AReceiveParameter* Parameter() const { return parameter_; }
    MTLoopDefine* Partner() const { return partner_; }

    static QString Shown(int v) { return v == 0 ? QStringLiteral("OFF") : QString::number(v); }

    // How linked fields reach their parameter's two bound controls. The table windows
    // install both (InstallLinkedFieldBinding there), as this library sits below them;
    // without them a field binds and syncs nothing.
    struct ParameterBinding {
        void (*bind)(AReceiveParameter& parameter, QWidget* control) = nullptr;
        void (*sync)(AReceiveParameter* parameter, QWidget* changed) = nullptr;
    };
    static ParameterBinding Binding;

protected:
    bool ValueOfText(const QString& text, int& value) const override;
    void ShowCopies() override;
    void TextChanged();

private:
    void Init(FieldPlace place);
    static MTLoopDefine* MakeLinked(MTLoopDefine* field, AReceiveParameter* parameter);
    int Bound() const { return bound_ != nullptr ? *bound_ : word_->Load(); }
    void SetBound(int v);
    LoopPairField PairView() const;
    void TakeOutcome(const QString& text, bool accepted, int value);
    void Sync();

    int* bound_ = nullptr;
    Relaxed<int32_t>* word_ = nullptr;
    bool linked_ = false;
    bool applying_ = false;  // the rule's own texts do not run it again
    AReceiveParameter* parameter_ = nullptr;
    QPointer<MTLoopDefine> partner_;
    int minimumFlag_ = -1;  // 1 for the minimum and 0 for the maximum of a pair
    int pairKind_ = kLoopUnpaired;
};

}  // namespace zelvo
