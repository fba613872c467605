#include "NumberFormat.h"

#include <QLocale>
#include <climits>
#include <cmath>

namespace zelvo {

QChar LocaleDecimalPoint() {
    const QString p = QLocale().decimalPoint();
    return p.isEmpty() ? QChar('.') : p.at(0);
}

QString GroupedInteger(int64_t v) {
    QLocale l;
    // The C locale leaves the separator out by default; a long count needs it to be read.
    l.setNumberOptions(l.numberOptions() & ~QLocale::OmitGroupSeparator);
    return l.toString(static_cast<qlonglong>(v));
}

QString WithoutGroupSeparators(QString text) {
    const QString sep = QLocale().groupSeparator();
    if (!sep.isEmpty()) text.remove(sep);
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
