#pragma once
// The editable name of a module on its panel (Memo = multi-line text field; at most two
// lines), or of a group on its label (renaming the label renames the group). Pressing and
// dragging on it moves the panel, a double click selects the panel. GUI thread only.
#include <QPlainTextEdit>

namespace zelvo {

class GUIModul;
class GroupPanel;

class ModulNameMemo : public QPlainTextEdit {
public:
    // A null panel makes a group label's name field; its owner is then the GroupPanel.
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
    void GroupNameChanged();
    void SetFontSize(int points);

    GUIModul* panel_;  // the module panel, or the panel the group label labels
    GroupPanel* label_ = nullptr;
    QString previousText_;
    QString hint_;
    bool hintShown_ = true;
};

}  // namespace zelvo
