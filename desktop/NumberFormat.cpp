#include "NumberFormat.h"

#include <QLocale>
#include <climits>
#include <cmath>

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
