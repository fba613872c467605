#pragma once
// The plain parts of the Listener's parameter window: its labels, panels and the small
// level meter of a value row, and the fonts they share. GUI thread only.
#include <QLabel>

#include "Meter.h"
#include "PanelLook.h"
#include "TColor.h"

namespace zelvo {

// The panel face in the given size, bold or plain, as the parameter window calls it.
inline QFont EvalFont(int pointSize, bool bold = false) {
    return PanelFont(pointSize, bold);
}

// A label of the parameter window: plain, placed and sized by its arguments.
class EvalLabel : public QLabel {
public:
    EvalLabel(QWidget* parent, int width, int height, int top, int left, const QString& caption);
    // Breaks the caption into lines at its blanks and grows as the lines need: as wide as
    // the longest word, as high as the lines.
    void WrapWords();
};

// A panel with a caption in size 8 (the comparison panel of a box).
class EvalPanel : public QLabel {
public:
    EvalPanel(QWidget* parent, int width, int height, int top, int left, const QString& caption);
};

// A value row's level bar: 0..127 in 41 pixels under a scale "0 ... 127".
class EvalMeter : public Meter1 {
public:
    EvalMeter(QWidget* parent, int top, int left);
    // Bar width = value / 3, at most 41; nothing below 3.
    void SetLevel(int value);
    int Level() const { return level_; }

    static constexpr int kBarPixels = 41;

private:
    QLabel* scale_;
    QLabel* frame_;
    QLabel* background_;
    int level_ = 0;
};

}  // namespace zelvo
