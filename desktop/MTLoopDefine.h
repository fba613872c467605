#pragma once
// An integer number field where 0 reads "OFF" (a loop length or count that is switched
// off); first made for the loops of the master track editor (MT = master track). GUI
// thread only.
#include "JK_TEdit_MausFunktion.h"

namespace zelvo {

class MTLoopDefine : public JK_TEdit_MausFunktion {
public:
    MTLoopDefine(QWidget* owner, int left, int top, int* bound, int min, int max);

    void ApplyDragDelta(int change) override;
    void CaptureValue() override;

    const QString& LastAcceptedText() const { return lastAcceptedText_; }
    static QString Shown(int v) { return v == 0 ? QStringLiteral("OFF") : QString::number(v); }

protected:
    void focusOutEvent(QFocusEvent* e) override;
    void TextChanged();

private:
    int min_;
    int max_;
    int* bound_;
    QString lastAcceptedText_;
};

}  // namespace zelvo
