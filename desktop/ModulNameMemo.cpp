/*
 * Edits a module's or a group's name in place and writes each change straight to the panels. The
 * constructor settles which of the two it is, and textChanged then leads to NameChanged or
 * GroupNameChanged. Both may put a corrected text back with setPlainText, which emits textChanged
 * and so runs the handler again, nested, before the outer call goes on. Mouse events on the
 * viewport are passed to the panel first and then handled by the editor as usual.
 */
#include "ModulNameMemo.h"

#include <QMouseEvent>
#include <QTextBlock>

#include "GUIModul.h"
#include "GroupPanel.h"
#include "MidiModul.h"
#include "StoredText.h"
#include "TColor.h"
#include "TZelvoDesktop.h"

namespace zelvo {

ModulNameMemo::ModulNameMemo(QWidget* owner, GUIModul* panel, int left, int top, int height, int width)
    : QPlainTextEdit(owner), panel_(panel) {
    // The cast is unchecked, so a null panel demands an owner that really is a GroupPanel. From
    // here on a non-null label_ selects group renaming instead of module renaming.
    if (panel_ == nullptr) {
        label_ = static_cast<GroupPanel*>(owner);
        panel_ = label_->Owner();
    }
    setGeometry(left, top, width, height);
    setFrameStyle(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    document()->setDocumentMargin(1);
    QFont f = font();
    f.setFamily(kPanelFontFamily);
    f.setBold(false);
    f.setItalic(false);
    setFont(f);
    const QString text = label_ != nullptr ? panel_->GroupName : panel_->ModuleName;
    // Filled before textChanged is connected, so that loading the stored name does not count as a
    // rename.
    setPlainText(text);
    previousText_ = text;
    SetFontSize(blockCount() < 2 ? 12 : 8);
    new StoredTextGuard(*this);  // names are stored as 8-bit text
    connect(this, &QPlainTextEdit::textChanged, this,
            [this] { label_ != nullptr ? GroupNameChanged() : NameChanged(); });
    // A scroll area gets its mouse events through the viewport, so the filter has to sit there and
    // not on the memo itself.
    viewport()->installEventFilter(this);
    SetHint(panel_->GroupState == 0 && label_ == nullptr ? kModuleHint : panel_->GroupHint);
    TakeColour(ToQColor(label_ != nullptr ? GroupPanel::kLabelColour : panel_->Color()));
    show();
}

void ModulNameMemo::SetFontSize(int points) {
    QFont f = font();
    if (f.pointSize() == points) return;
    f.setPointSize(points);
    setFont(f);
}

void ModulNameMemo::TakeColour(const QColor& c) {
    QPalette p = palette();
    p.setColor(QPalette::Base, c);
    p.setColor(QPalette::Window, c);
    setPalette(p);
}

void ModulNameMemo::SetHint(const QString& hint) {
    hint_ = hint;
    setToolTip(hintShown_ ? hint_ : QString());
}

void ModulNameMemo::SetHintShown(bool on) {
    hintShown_ = on;
    setToolTip(on ? hint_ : QString());
}

void ModulNameMemo::NameChanged() {
    const QString previous = panel_->ModuleName;
    previousText_ = previous;
    const QString text = toPlainText();
    const int lines = blockCount();
    if (lines < 2) {
        // A single line that grew keeps its font size. Joining "Lead" and "Pad" goes from 8
        // characters with the line break to 7 without it, so the large font returns.
        if (text.size() <= previous.size()) SetFontSize(12);
    } else {
        SetFontSize(8);
    }
    if (lines < 3) {
        panel_->ModuleName = text;
        return;
    }
    // A name has at most two lines.
    setPlainText(previous);
    // By now the nested run has stored the old name again and set its font size. setPlainText left
    // the caret at the start, so it goes back to the end.
    moveCursor(QTextCursor::End);
}

void ModulNameMemo::GroupNameChanged() {
    const QString previous = label_->GroupName;
    previousText_ = previous;
    const QString text = toPlainText();
    if (blockCount() < 2) {
        if (text.size() <= previous.size()) SetFontSize(12);
    } else {
        SetFontSize(8);
    }
    TZelvoDesktop& desk = panel_->Desktop();
    const int count = desk.Engine().ModuleCount();
    // Unchanged text must skip this search: the group's own members carry that name and would make
    // it look taken.
    if (text != previous) {
        for (int n = 1; n <= count; ++n) {
            const GUIModul* g = desk.PanelOf(n);
            if (g != nullptr && g->GroupName == text) {
                setPlainText(text + QStringLiteral("+"));  // runs this again with the longer name
                moveCursor(QTextCursor::End);
                // The nested run has finished the rename under the longer name; going on here
                // would put the refused one back.
                return;
            }
        }
    }
    QString hint = text + QStringLiteral("\n");
    label_->GroupName = text;
    previousText_ = text;
    // A copy, because the loop renames panel_ too, and the members after it must still be compared
    // with the old name.
    const QString old = panel_->GroupName;
    for (int n = 1; n <= count; ++n) {
        GUIModul* g = desk.PanelOf(n);
        if (g == nullptr || g->GroupName != old) continue;
        g->GroupName = text;
        hint += QStringLiteral("\n") + g->ModuleName;
    }
    // A second pass, since the hint lists the members and is complete only after the first.
    for (int n = 1; n <= count; ++n) {
        GUIModul* g = desk.PanelOf(n);
        if (g == nullptr || g->GroupName != text) continue;
        g->GroupHint = hint;
        if (g->NameMemo != nullptr) g->NameMemo->SetHint(hint);
    }
    SetHint(hint);
}

bool ModulNameMemo::eventFilter(QObject* watched, QEvent* e) {
    if (watched != viewport()) return false;
    switch (e->type()) {
        case QEvent::MouseButtonPress: {
            auto* me = static_cast<QMouseEvent*>(e);
            const QPoint p = me->position().toPoint();
            panel_->RumschiebenMouseDown(this, me->button(), me->modifiers(), p.x(), p.y());
            break;
        }
        case QEvent::MouseMove: {
            auto* me = static_cast<QMouseEvent*>(e);
            const QPoint p = me->position().toPoint();
            panel_->RumschiebenMouseMove(this, me->modifiers(), p.x(), p.y());
            break;
        }
        case QEvent::MouseButtonRelease: {
            auto* me = static_cast<QMouseEvent*>(e);
            const QPoint p = me->position().toPoint();
            panel_->RumschiebenMouseUp(this, me->button(), me->modifiers(), p.x(), p.y());
            break;
        }
        case QEvent::MouseButtonDblClick:
            panel_->ModulSelect(static_cast<QMouseEvent*>(e)->modifiers());
            break;
        default:
            break;
    }
    return false;  // the memo still places its caret and selects as usual
}

}  // namespace zelvo
