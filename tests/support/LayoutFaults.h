#pragma once
// What a user sees wrong in a window's layout: a caption or number that its widget's font
// does not fit into the part of the widget left visible, and two controls of one parent
// lying over each other. Each fault is one line naming the widgets, for a test to print.
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTextDocument>
#include <QWidget>
#include <algorithm>
#include <string>
#include <vector>

namespace zelvo::test {

namespace layout_detail {

inline QString Name(const QWidget* w) {
    QString text;
    if (auto* l = qobject_cast<const QLabel*>(w)) text = l->text();
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) text = b->text();
    if (auto* e = qobject_cast<const QLineEdit*>(w)) text = e->text();
    if (auto* g = qobject_cast<const QGroupBox*>(w)) text = g->title();
    if (auto* m = qobject_cast<const QPlainTextEdit*>(w)) text = m->toPlainText();
    QString name = QString::fromLatin1(w->metaObject()->className());
    if (!text.isEmpty()) name += " \"" + QString(text).replace('\n', "\\n") + "\"";
    const QRect g = w->geometry();
    return name + QStringLiteral(" at %1,%2 %3x%4").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height());
}

// The part of w not cut off by its parents, in w's coordinates. What a scroll bar brings
// into view counts as shown.
inline QRect VisiblePart(const QWidget* w, const QWidget* top) {
    QRect r = w->rect();
    QPoint offset(0, 0);
    bool scrollsAcross = false;
    bool scrollsDown = false;
    for (const QWidget* c = w; c != top && c->parentWidget() != nullptr && !c->isWindow();
         c = c->parentWidget()) {
        offset += c->pos();
        QRect cut = c->parentWidget()->rect().translated(-offset);
        auto* area = qobject_cast<const QAbstractScrollArea*>(c->parentWidget()->parentWidget());
        if (area != nullptr && area->viewport() == c->parentWidget()) {
            scrollsAcross = scrollsAcross || area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
            scrollsDown = scrollsDown || area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
        }
        if (scrollsAcross) cut.setLeft(r.left()), cut.setRight(r.right());
        if (scrollsDown) cut.setTop(r.top()), cut.setBottom(r.bottom());
        r &= cut;
    }
    return r;
}

// Where a text is drawn: its lines laid out in `box` as `flags` say, from the top of its
// highest glyph to the bottom of its lowest (a line's leading and unused descent may be cut).
inline QRect InkRect(const QFontMetrics& fm, const QRect& box, int flags, const QString& text) {
    const QRect laidOut = fm.boundingRect(box, flags, text);
    QRect ink;
    for (const QString& line : text.split('\n'))
        if (!line.isEmpty()) ink |= fm.tightBoundingRect(line);
    if (ink.isEmpty()) return {};
    const int top = laidOut.top() + fm.ascent() + ink.top();
    const int bottom = laidOut.bottom() + 1 - fm.descent() + ink.bottom();
    if (text.contains('\n') || (flags & Qt::TextWordWrap) != 0)
        return QRect(QPoint(laidOut.left(), top), QPoint(laidOut.right(), bottom));
    return QRect(QPoint(laidOut.left() + ink.left(), top), QPoint(laidOut.left() + ink.right(), bottom));
}

// The rectangle a widget keeps for its text and where its text is drawn, in its own
// coordinates; false when the widget shows no text.
inline bool TextPlace(const QWidget* w, QRect& box, QRect& ink) {
    const QFontMetrics fm(w->font());
    QString text;
    int flags = 0;
    if (auto* l = qobject_cast<const QLabel*>(w)) {
        if (l->textFormat() == Qt::RichText) return false;
        text = l->text();
        box = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
        flags = static_cast<int>(l->alignment()) | (l->wordWrap() ? Qt::TextWordWrap : 0);
    } else if (auto* b = qobject_cast<const QAbstractButton*>(w)) {
        text = QString(b->text()).remove('&');
        box = b->rect().adjusted(1, 1, -1, -1);  // the button's frame
        flags = Qt::AlignCenter;
    } else if (auto* e = qobject_cast<const QLineEdit*>(w)) {
        text = e->displayText();
        const int frame =
            e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, e) : 0;
        const QMargins m = e->textMargins();
        // Two more pixels each side and one above and below: the line edit keeps them free of text.
        box = e->rect().adjusted(frame + m.left() + 2, frame + m.top() + 1, -frame - m.right() - 2,
                                 -frame - m.bottom() - 1);
        flags = static_cast<int>(e->alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
    } else if (auto* m = qobject_cast<const QPlainTextEdit*>(w)) {
        text = m->toPlainText();
        const int margin = static_cast<int>(m->document()->documentMargin());
        box = m->viewport()->geometry().adjusted(margin, margin, -margin, -margin);
        flags = Qt::AlignLeft | Qt::AlignTop;
    } else if (auto* c = qobject_cast<const QComboBox*>(w); c != nullptr && !c->isEditable()) {
        // The chosen entry, left of the drop-down arrow.
        text = c->currentIndex() >= 0 ? c->currentText() : c->placeholderText();
        QStyleOptionComboBox option;
        option.initFrom(c);
        option.frame = c->hasFrame();
        option.editable = false;
        option.currentText = text;
        box = c->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, c);
        box.adjust(1, 0, -1, 0);  // the label keeps a pixel free each side
        flags = Qt::AlignLeft | Qt::AlignVCenter;
    } else if (auto* g = qobject_cast<const QGroupBox*>(w)) {
        text = g->title();
        box = g->rect();
        flags = Qt::AlignLeft | Qt::AlignTop;
    }
    if (text.trimmed().isEmpty()) return false;
    ink = InkRect(fm, box, flags, text);
    return !ink.isEmpty();
}

// What a widget hides of what lies under it: an opaque control all of itself, a label that
// does not fill its background only its text.
inline QRect Cover(const QWidget* w) {
    QRect box;
    QRect ink;
    if (qobject_cast<const QLabel*>(w) != nullptr && !w->autoFillBackground())
        return TextPlace(w, box, ink) ? ink.translated(w->pos()) : QRect();
    return w->geometry();
}

// What must stay in sight of a widget: its text, or, for a control without text, its inside
// (neighbours may share a frame line).
inline QRect Content(const QWidget* w) {
    QRect box;
    QRect ink;
    // A glyph's anti-aliased edge may touch a neighbour's.
    if (TextPlace(w, box, ink)) return ink.translated(w->pos()).adjusted(1, 0, -1, 0);
    // Frames, backgrounds, bars drawn over them.
    if (qobject_cast<const QLabel*>(w) != nullptr || w->testAttribute(Qt::WA_TransparentForMouseEvents))
        return {};
    return w->geometry().adjusted(2, 2, -2, -2);
}

// Widgets whose own children are parts of them, not controls of their own.
inline bool IsCompound(const QWidget* w) {
    return qobject_cast<const QAbstractSpinBox*>(w) != nullptr ||
           qobject_cast<const QComboBox*>(w) != nullptr ||
           (qobject_cast<const QAbstractScrollArea*>(w) != nullptr &&
            qobject_cast<const QScrollArea*>(w) == nullptr);
}

inline QString Size(const QRect& r) {
    return QStringLiteral("%1x%2").arg(std::max(0, r.width())).arg(std::max(0, r.height()));
}

inline void Walk(const QWidget* w, const QWidget* top, std::vector<std::string>& faults) {
    QRect box;
    QRect ink;
    if (w != top && TextPlace(w, box, ink)) {
        // A glyph's anti-aliased edge may stand a pixel beside its advance.
        const QRect shown = (box & VisiblePart(w, top)).adjusted(-1, 0, 1, 0);
        if (!shown.contains(ink))
            faults.push_back((Name(w) + ": its text takes " + Size(ink) + " at " + QString::number(ink.x()) +
                              "," + QString::number(ink.y()) + ", it shows " + Size(shown) + " at " +
                              QString::number(shown.x()) + "," + QString::number(shown.y()))
                                 .toStdString());
    }
    if (IsCompound(w) && w != top) return;
    std::vector<const QWidget*> children;
    for (const QObject* o : w->children()) {
        auto* c = qobject_cast<const QWidget*>(o);
        if (c == nullptr || c->isWindow() || !c->isVisibleTo(top) || VisiblePart(c, top).isEmpty()) continue;
        children.push_back(c);
    }
    for (size_t i = 0; i < children.size(); ++i) {
        for (size_t j = i + 1; j < children.size(); ++j) {
            const QWidget* a = children[i];
            const QWidget* b = children[j];
            if (((Content(a) & Cover(b)) | (Content(b) & Cover(a))).intersected(w->rect()).isEmpty())
                continue;
            faults.push_back((Name(a) + " and " + Name(b) + " overlap").toStdString());
        }
    }
    for (const QWidget* c : children) Walk(c, top, faults);
}

}  // namespace layout_detail

// Every clipped text and every pair of overlapping sibling controls in the shown parts of
// `window` (a window or any widget), each as one line.
inline std::vector<std::string> LayoutFaults(const QWidget& window) {
    std::vector<std::string> faults;
    layout_detail::Walk(&window, &window, faults);
    return faults;
}

}  // namespace zelvo::test
