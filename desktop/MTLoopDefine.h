#pragma once
// An integer number field where 0 reads "OFF" (a loop length or count that is switched
// off); first made for the loops of the master track editor (MT = master track). GUI
// thread only.
#include "JK_TEdit_MausFunktion.h"

namespace zelvo {

class MTLoopDefine : public JK_TEdit_MausFunktion {
public:
    MTLoopDefine(QWidget* owner, int left, int top, int* bound, int min, int max);
    // The master-track editor's variant: the parent's font at size 8, and the hint
    // "OFF,  " then the range above 0.
    static MTLoopDefine* CreateIntEdit(QWidget* owner, int max, int min, int* bound, int top, int left);

    void ApplyDragDelta(int change) override;

    static QString Shown(int v) { return v == 0 ? QStringLiteral("OFF") : QString::number(v); }

protected:
    bool ValueOfText(const QString& text, int& value) const override;
    void TextChanged();

private:
    int* bound_;
};

}  // namespace zelvo
