#include "NumberFormat.h"

#include <QLocale>
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>

namespace zelvo {

QChar LocaleDecimalPoint() {
    const QString p = QLocale().decimalPoint();
    return p.isEmpty() ? QChar('.') : p.at(0);
}

QString DotGroupedInteger(int64_t v) {
    QString digits = QString::number(v < 0 ? -static_cast<uint64_t>(v) : static_cast<uint64_t>(v));
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, QChar('.'));
    return v < 0 ? QStringLiteral("-") + digits : digits;
}

QString WithoutDots(QString text) {
    text.remove(QChar('.'));
    return text;
}

QString GeneralNumberText(double v) {
    QLocale l;
    l.setNumberOptions(l.numberOptions() | QLocale::OmitGroupSeparator);
    const QString t = l.toString(v, 'g', 15);
    return t == QStringLiteral("1") ? QStringLiteral("1") + LocaleDecimalPoint() + QStringLiteral("0") : t;
}

namespace {

// Drops the zeros that end the fraction, and the point when nothing follows it.
std::string WithoutTrailingZeros(std::string digits) {
    if (digits.find('.') == std::string::npos) return digits;
    while (digits.back() == '0') digits.pop_back();
    if (digits.back() == '.') digits.pop_back();
    return digits;
}

}  // namespace

QString FormatFloatText(double v, int precision, int exponentDigits) {
    if (!std::isfinite(v)) return QString::number(v);
    precision = std::clamp(precision, 1, 17);
    if (v == 0.0) return QStringLiteral("0");
    // Rounded to its significant digits first: the exponent of 99.7 to two digits is 2.
    std::array<char, 64> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%.*e", precision - 1, v);
    const std::string rounded(buffer.data());
    const size_t e = rounded.find('e');
    const int exponent = std::stoi(rounded.substr(e + 1));
    std::string text;
    if (exponent < precision && std::fabs(v) >= 0.00001) {
        std::snprintf(buffer.data(), buffer.size(), "%.*f", std::max(0, precision - 1 - exponent), v);
        text = WithoutTrailingZeros(buffer.data());
    } else {
        std::string digits = std::to_string(std::abs(exponent));
        if (static_cast<int>(digits.size()) < exponentDigits)
            digits.insert(0, static_cast<size_t>(exponentDigits) - digits.size(), '0');
        text = WithoutTrailingZeros(rounded.substr(0, e)) + (exponent < 0 ? "E-" : "E+") + digits;
    }
    return QString::fromStdString(text).replace(QChar('.'), LocaleDecimalPoint());
}

QString FixedDecimalsText(double v, int decimals) {
    QLocale l;
    l.setNumberOptions(l.numberOptions() | QLocale::OmitGroupSeparator);
    return l.toString(v, 'f', decimals);
}

bool TruncatedIntOfText(const QString& text, int32_t& value) {
    bool ok = false;
    const double d = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok || std::isnan(d)) return false;
    const double t = std::trunc(d);
    value = t >= static_cast<double>(INT32_MAX)   ? INT32_MAX
            : t <= static_cast<double>(INT32_MIN) ? INT32_MIN
                                                  : static_cast<int32_t>(t);
    return true;
}

}  // namespace zelvo
