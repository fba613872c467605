#include "StoredText.h"

#include <QEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <algorithm>

#include "EightBitText.h"

namespace zelvo {

namespace {

// The length of the character at i: a surrogate pair counts as one.
qsizetype LengthAt(const QString& s, qsizetype i) {
    return s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate() ? 2 : 1;
}

}  // namespace

QString ShownText(std::string_view stored) {
    QString shown(static_cast<qsizetype>(stored.size()), Qt::Uninitialized);
    for (size_t i = 0; i < stored.size(); ++i)
        shown[static_cast<qsizetype>(i)] = QChar(CharacterOfStoredByte(static_cast<uint8_t>(stored[i])));
    return shown;
}

std::string StoredText(const QString& shown) {
    std::string stored;
    stored.reserve(static_cast<size_t>(shown.size()));
    for (qsizetype i = 0; i < shown.size(); i += LengthAt(shown, i)) {
        const int byte = StoredByteOf(shown[i].unicode());
        stored += byte < 0 ? '?' : static_cast<char>(byte);
    }
    return stored;
}

QString FirstUnstorableCharacter(const QString& shown) {
    for (qsizetype i = 0; i < shown.size(); i += LengthAt(shown, i))
        if (StoredByteOf(shown[i].unicode()) < 0) return shown.mid(i, LengthAt(shown, i));
    return {};
}

StoredTextGuard::StoredTextGuard(QPlainTextEdit& edit) : QObject(&edit), edit_(edit) {
    connect(&edit_, &QPlainTextEdit::textChanged, this, [this] { TextChanged(); });
    edit_.installEventFilter(this);
}

StoredTextGuard::~StoredTextGuard() {
    delete word_.data();
}

void StoredTextGuard::TextChanged() {
    if (refusing_) return;
    const QString text = edit_.toPlainText();
    QString refused;
    QTextCursor cursor(edit_.document());
    refusing_ = true;
    cursor.beginEditBlock();
    // From the end, so that the positions still ahead stay where they were.
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        const qsizetype start =
            i > 0 && text[i].isLowSurrogate() && text[i - 1].isHighSurrogate() ? i - 1 : i;
        const qsizetype length = LengthAt(text, start);
        if (StoredByteOf(text[start].unicode()) < 0) {
            refused = text.mid(start, length);
            cursor.setPosition(static_cast<int>(start));
            cursor.setPosition(static_cast<int>(start + length), QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        }
        i = start;
    }
    cursor.endEditBlock();
    refusing_ = false;
    if (refused.isEmpty())
        HideWord();
    else
        ShowWord(refused);
}

void StoredTextGuard::ShowWord(const QString& refused) {
    // Plain pointers from here on: the optimiser cannot follow a QPointer's checks.
    QWidget& window = *edit_.window();
    QLabel* word = word_.data();
    if (word == nullptr || word->parentWidget() != &window) {
        delete word;
        word = new QLabel(&window);
        word_ = word;
        word->setObjectName(QStringLiteral("UnstorableCharacterWord"));
        word->setAutoFillBackground(true);
        QPalette p = word->palette();
        p.setColor(QPalette::Window, QColor(255, 255, 225));
        p.setColor(QPalette::WindowText, Qt::black);
        word->setPalette(p);
        word->setFrameStyle(QFrame::Box | QFrame::Plain);
    }
    word->setText(QStringLiteral("\"%1\" cannot be stored").arg(refused));
    word->adjustSize();
    // Under the edit, kept inside the window.
    const QPoint under = edit_.mapTo(&window, QPoint(0, edit_.height()));
    const int left = std::max(0, std::min(under.x(), window.width() - word->width()));
    const int top = std::max(0, std::min(under.y(), window.height() - word->height()));
    word->move(left, top);
    word->raise();
    word->show();
}

void StoredTextGuard::HideWord() {
    if (word_ != nullptr) word_->hide();
}

bool StoredTextGuard::eventFilter(QObject* watched, QEvent* e) {
    if (watched == &edit_ && e->type() == QEvent::FocusOut) HideWord();
    return false;
}

}  // namespace zelvo
