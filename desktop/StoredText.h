#pragma once
// Names and notes are kept as 8-bit text, in memory and in files, in the Windows-1252
// encoding (it holds the accented letters, "€" and "–"; its table is in EightBitText.h).
// These turn such bytes into what a widget shows and back; every byte survives the round trip. A character
// the encoding cannot hold is refused as it is typed (StoredTextGuard), so it never reaches a stored text.
// GUI thread only.
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <string>
#include <string_view>

class QPlainTextEdit;

namespace zelvo {

// The stored bytes as a widget shows them; the five bytes the encoding leaves undefined show
// as the control characters of the same number.
QString ShownText(std::string_view stored);
// The bytes to store for a shown text. A character the encoding cannot hold becomes "?":
// typed text never has one (see StoredTextGuard).
std::string StoredText(const QString& shown);
// The first character of the text the encoding cannot hold, empty when it holds them all.
QString FirstUnstorableCharacter(const QString& shown);

// Watches an edit whose text is stored: a character the encoding cannot hold is taken out
// again as it arrives (typed or pasted), and a word in the edit's window says which one.
// The word goes with the next accepted change or when the edit loses the focus. Made before
// the edit's own textChanged handlers, so that they see the text as it is kept.
class StoredTextGuard : public QObject {
public:
    explicit StoredTextGuard(QPlainTextEdit& edit);
    ~StoredTextGuard() override;

    // The word; null until something was refused.
    QLabel* Word() const { return word_.data(); }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void TextChanged();
    void ShowWord(const QString& refused);
    void HideWord();

    QPlainTextEdit& edit_;
    QPointer<QLabel> word_;
    bool refusing_ = false;
};

}  // namespace zelvo
