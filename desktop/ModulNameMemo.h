#pragma once
// The editable name of a module on its panel: at most two lines. Pressing and dragging
// on it moves the panel, a double click selects the panel. GUI thread only.
// Group labels use the same memo once groups exist.
#include <QPlainTextEdit>

namespace zelvo {

class GUIModul;

class ModulNameMemo : public QPlainTextEdit {
public:
    ModulNameMemo(QWidget* owner, GUIModul* panel, int left, int top, int height, int width);

    static inline const QString kModuleHint =
        QStringLiteral("Edit Module Name\nclick and move Mouse to move the Module\ndouble-click to select");

    void SetHintShown(bool on);
    bool HintShown() const { return hintShown_; }
    void SetHint(const QString& hint);
    QString Hint() const { return hint_; }
    int LineCount() const { return blockCount(); }
    // Follows the panel's colour.
    void TakeColour(const QColor& c);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void NameChanged();
    void SetFontSize(int points);

    GUIModul* panel_;
    QString previousText_;
    QString hint_;
    bool hintShown_ = true;
};

}  // namespace zelvo
