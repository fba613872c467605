// The 8-bit text of names and notes (Windows-1252) as widgets show it and back.
#include <gtest/gtest.h>

#include "EightBitText.h"
#include "StoredText.h"

namespace zelvo::test {
namespace {

TEST(StoredTextTest, EveryByteComesBackAndShowsItsCharacter) {
    // Byte 0 is included: the one-character constructor keeps it in the string, where a C string
    // would end, and it must also show as one character.
    for (int b = 0; b < 256; ++b) {
        const std::string stored(1, static_cast<char>(b));
        const QString shown = ShownText(stored);
        ASSERT_EQ(shown.size(), 1) << b;
        EXPECT_TRUE(FirstUnstorableCharacter(shown).isEmpty()) << b;
        EXPECT_EQ(StoredText(shown), stored) << b;
    }
    // The round trip alone would pass with a wrong but consistent table, so fixed pairs pin the
    // characters. Windows-1252 assigns nothing to 0x81, 0x8D, 0x8F, 0x90 and 0x9D; they show as
    // the control character of the same number and so can be stored again.
    const struct {
        unsigned char byte;
        char16_t shown;
    } cases[] = {{'A', u'A'},    {0x80, u'€'}, {0x81, 0x0081}, {0x8D, 0x008D}, {0x8F, 0x008F},
                 {0x90, 0x0090}, {0x96, u'–'}, {0x97, u'—'},   {0x9D, 0x009D}, {0x9F, u'Ÿ'},
                 {0xA0, 0x00A0}, {0xDF, u'ß'}, {0xF6, u'ö'},   {0xFF, u'ÿ'}};
    for (const auto& c : cases)
        EXPECT_EQ(ShownText(std::string(1, static_cast<char>(c.byte))), QString(QChar(c.shown)))
            << int(c.byte);
}

// File names take the text as the widgets show it.
TEST(StoredTextTest, TheTextAsAFileNameIsTheTextAsShown) {
    std::string all;
    // Starts at 1 because a file name cannot contain a zero byte.
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(QString::fromStdString(Utf8OfStoredText(all)), ShownText(all));
}

TEST(StoredTextTest, ACharacterTheTextCannotHoldIsNamed) {
    // An empty second field means that the whole text can be stored. The last case lies outside
    // the 16-bit range: QString holds it as two units, and both must come back.
    const struct {
        QString shown;
        QString unstorable;
    } cases[] = {
        {QStringLiteral("Grüße € –"), QString()},
        {QStringLiteral("aΩb–c"), QStringLiteral("Ω")},
        {QString(QChar(0x0080)), QString(QChar(0x0080))},  // its byte holds "€"
        {QStringLiteral("x\U0001D11Ey"), QStringLiteral("\U0001D11E")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FirstUnstorableCharacter(c.shown), c.unstorable) << c.shown.toStdString();
    EXPECT_EQ(StoredText(QStringLiteral("Flöte")), "Fl\xF6te");
}

}  // namespace
}  // namespace zelvo::test
