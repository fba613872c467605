#include "SyncBoundControls.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSlider>
#include <QToolButton>

#include "ReceiveParameter.h"

namespace zelvo::test {
namespace {

// A bound two-state button: its click applies the state; mode buttons carry a number.
class StateButton : public QToolButton, public BoundStateButton {
public:
    explicit StateButton(int mode = 0) : mode_(mode) { setCheckable(true); }
    void ApplyBoundState() override {
        ++applied;
        setText(isChecked() ? QStringLiteral("Active") : QStringLiteral("Muted"));
        QPalette pal = palette();
        pal.setColor(QPalette::ButtonText, isChecked() ? Qt::red : Qt::black);
        setPalette(pal);
        QFont f = font();
        f.setBold(isChecked());
        setFont(f);
    }
    int ModeNumber() const override { return mode_; }
    int applied = 0;

private:
    int mode_;
};

class SyncBoundControlsTest : public ::testing::Test {
protected:
    void Bind(ControlKind kind, QWidget* panel, QWidget* editor) {
        p.controlKind = kind;
        SetPanelControl(p, panel);
        SetEditorControl(p, editor);
    }
    AReceiveParameter p;
};

TEST_F(SyncBoundControlsTest, TextFieldsTakeTheChangedText) {
    for (ControlKind kind : {ControlKind::NumberField, ControlKind::LongNumberField, ControlKind::FloatField,
                             ControlKind::FilterValueField}) {
        QLineEdit panel, editor;
        Bind(kind, &panel, &editor);
        editor.setText(QStringLiteral("12"));
        SyncBoundControls(&p, &editor);
        EXPECT_EQ(panel.text(), QStringLiteral("12")) << static_cast<int>(kind);
        panel.setText(QStringLiteral("7"));
        SyncBoundControls(&p, &panel);
        EXPECT_EQ(editor.text(), QStringLiteral("7")) << static_cast<int>(kind);
    }
}

TEST_F(SyncBoundControlsTest, TrackBarsTakeTheChangedPosition) {
    QSlider panel, editor;
    Bind(ControlKind::PriorityBar, &panel, &editor);
    editor.setValue(40);
    SyncBoundControls(&p, &editor);
    EXPECT_EQ(panel.value(), 40);
    panel.setValue(9);
    SyncBoundControls(&p, &panel);
    EXPECT_EQ(editor.value(), 9);
}

TEST_F(SyncBoundControlsTest, StateButtonsApplyThroughThePanelButton) {
    StateButton panel, editor;
    Bind(ControlKind::ActiveToggle, &panel, &editor);
    editor.setChecked(true);  // pressed in the editor: the panel applies it, the editor looks like it
    SyncBoundControls(&p, &editor);
    EXPECT_TRUE(panel.isChecked());
    EXPECT_EQ(panel.applied, 1);
    EXPECT_EQ(editor.text(), QStringLiteral("Active"));
    EXPECT_TRUE(editor.font().bold());
    EXPECT_EQ(editor.palette().color(QPalette::ButtonText), QColor(Qt::red));

    panel.setChecked(false);
    panel.ApplyBoundState();
    SyncBoundControls(&p, &panel);  // changed on the panel: the editor takes state and look
    EXPECT_FALSE(editor.isChecked());
    EXPECT_EQ(editor.text(), QStringLiteral("Muted"));
    EXPECT_EQ(editor.applied, 0);
    SyncBoundControls(&p, &panel);  // equal states: nothing
    EXPECT_EQ(panel.applied, 2);
}

TEST_F(SyncBoundControlsTest, AModeCannotBeReleasedFromTheEditor) {
    StateButton panel(3), editor;
    panel.setChecked(true);
    editor.setChecked(true);
    Bind(ControlKind::Toggle, &panel, &editor);
    editor.setChecked(false);
    SyncBoundControls(&p, &editor);
    EXPECT_TRUE(editor.isChecked());
    EXPECT_TRUE(panel.isChecked());
    EXPECT_EQ(panel.applied, 0);

    Bind(ControlKind::ActiveToggle, &panel, &editor);  // without the mode rule it is released
    editor.setChecked(false);
    SyncBoundControls(&p, &editor);
    EXPECT_FALSE(panel.isChecked());
    EXPECT_EQ(panel.applied, 1);
}

TEST_F(SyncBoundControlsTest, NothingWithoutBothControls) {
    QLineEdit panel;
    Bind(ControlKind::NumberField, &panel, nullptr);
    SyncBoundControls(&p, &panel);
    SyncBoundControls(nullptr, &panel);
    EXPECT_EQ(panel.text(), QString());
}

TEST_F(SyncBoundControlsTest, AClosedControlCountsAsNoneAndEachParameterKeepsItsOwn) {
    QLineEdit panel, otherPanel, otherEditor;
    auto* editor = new QLineEdit;
    Bind(ControlKind::NumberField, &panel, editor);
    AReceiveParameter other;
    other.controlKind = ControlKind::NumberField;
    SetPanelControl(other, &otherPanel);
    SetEditorControl(other, &otherEditor);
    delete editor;  // its editor window closed
    EXPECT_EQ(BoundControlsOf(p).editor, nullptr);
    panel.setText(QStringLiteral("5"));
    SyncBoundControls(&p, &panel);  // must not reach the closed editor
    otherPanel.setText(QStringLiteral("8"));
    SyncBoundControls(&other, &otherPanel);
    EXPECT_EQ(otherEditor.text(), QStringLiteral("8"));
    EXPECT_EQ(BoundControlsOf(other).panel, &otherPanel);
}

}  // namespace
}  // namespace zelvo::test
