#pragma once
// How panels and editors dress their texts: the panel face in a size, a filled background,
// a button's caption in a colour, size and weight. GUI thread only.
#include <QFont>
#include <QString>

#include "TColor.h"

class QToolButton;
class QWidget;

namespace zelvo {

// The panel face (kPanelFontFamily) in the given size, bold or plain.
QFont PanelFont(int pointSize, bool bold = false);
// Paints a widget's background in a colour.
void FillBackground(QWidget* w, TColor colour);
// Shows a button's caption in a colour, size and weight.
void ShowButtonLook(QToolButton* b, const QString& caption, TColor colour, int pointSize, bool bold);

}  // namespace zelvo
