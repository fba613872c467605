#pragma once
// Number texts as the user's locale writes them: its decimal point, its thousands
// separator; and the one count written the same in every locale, with dots between its
// thousands. Every field and label that shows a number takes its text from here. GUI
// thread only (reads the default QLocale).
#include <QChar>
#include <QString>
#include <cstdint>

namespace zelvo {

// The locale's decimal point ("." or ",").
QChar LocaleDecimalPoint();
// A whole number with "." between every three digits counted from the right, whatever the
// locale: 10000000 as "10.000.000" (the Listener's memory sizes are written so).
QString DotGroupedInteger(int64_t v);
// The text with its "." characters taken out, ready to be read as digits.
QString WithoutDots(QString text);
// Up to 15 significant digits with the locale's decimal point; a whole 1 reads "1.0" (or
// "1,0"), so a factor shows that it takes fractions.
QString GeneralNumberText(double v);
// The general format with `precision` significant digits: fixed while the rounded value
// has at most `precision` digits before the point and is at least 0.00001, else
// scientific with at least `exponentDigits` exponent digits; no trailing zeros, the
// locale's decimal point. With 2 and 1: 0.3 as "0.3", 123 as "1.2E+2", 1e-7 as "1E-7".
QString FormatFloatText(double v, int precision, int exponentDigits);
// A fixed number of decimals with the locale's decimal point and no thousands separator,
// so the text reads back the way it is typed.
QString FixedDecimalsText(double v, int decimals);
// A number text (a float too) truncated to an int and saturated to the int32 range, so a
// typed 1e20 cannot overflow the conversion; false when the text is no number.
bool TruncatedIntOfText(const QString& text, int32_t& value);

}  // namespace zelvo
