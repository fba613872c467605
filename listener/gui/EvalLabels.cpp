#include "EvalLabels.h"

#include <algorithm>

#include "TColor.h"

namespace zelvo {

EvalLabel::EvalLabel(QWidget* parent, int width, int height, int top, int left, const QString& caption)
    : QLabel(caption, parent) {
    setFont(EvalFont(font().pointSize()));
    setGeometry(left, top, width, height);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void EvalLabel::WrapWords() {
    setWordWrap(true);
    int widest = width();
    for (const QString& word : text().split(QChar(' '), Qt::SkipEmptyParts))
        widest = std::max(widest, fontMetrics().horizontalAdvance(word));
    resize(widest, std::max(height(), heightForWidth(widest)));
}

EvalPanel::EvalPanel(QWidget* parent, int width, int height, int top, int left, const QString& caption)
    : QLabel(caption, parent) {
    setFont(EvalFont(8));
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setAlignment(Qt::AlignCenter);
    setGeometry(left, top, width, height);
}

EvalMeter::EvalMeter(QWidget* parent, int top, int left) : Meter1(parent) {
    scale_ = new QLabel(QStringLiteral("0             127"), parent);
    scale_->setFont(EvalFont(6));
    // 43 x 7, or what the caption needs in the program's face.
    scale_->setGeometry(left, top + 1, std::max(43, scale_->sizeHint().width()),
                        std::max(7, scale_->sizeHint().height()));
    frame_ = new QLabel(parent);
    frame_->setGeometry(left, top + 13, 43, 7);
    FillBackground(frame_, kBlack);
    background_ = new QLabel(parent);
    background_->setGeometry(left + 1, top + 14, kBarPixels, 5);
    FillBackground(background_, kWhite);
    setGeometry(left + 1, top + 14, 0, 5);
    NeuSetColor(kRed);
    raise();
}

void EvalMeter::SetLevel(int value) {
    level_ = value;
    resize(std::clamp(value / 3, 0, kBarPixels), 5);
}

}  // namespace zelvo
