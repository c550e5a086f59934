/*
 * Turns byte counts into text scaled by 1024 with two decimals, one formatter serving both sizes
 * and speeds, and orders version texts as plain text.
 */
#include "update/byte_texts.h"

#include <QLocale>

namespace {

QString byteText(const QVariant &value, const char *const units[4])
{
    bool ok = false;
    // Any QVariant is read through its text, so the number 1536 and the text " 1536 " both give
    // 1.50 with the KB unit, with the system locale's decimal sign.
    const double v = value.toString().trimmed().toDouble(&ok);
    if (!ok)
        return QStringLiteral("0") + QLatin1String(units[3]);
    const QLocale locale = QLocale::system();
    auto twoDecimals = [&](double x) {
        QLocale l = locale;
        l.setNumberOptions(QLocale::OmitGroupSeparator);
        return l.toString(x, 'f', 2);
    };
    if (v >= 1073741824.0)
        return twoDecimals(v / 1024 / 1024 / 1024) + QLatin1String(units[0]);
    if (v >= 1048576.0)
        return twoDecimals(v / 1024 / 1024) + QLatin1String(units[1]);
    if (v >= 1024.0)
        return twoDecimals(v / 1024) + QLatin1String(units[2]);
    // Below 1024 the count is cut to a whole number: 512.7 shows as 512.
    return QString::number(qint64(v)) + QLatin1String(units[3]);
}

} // namespace

QString SetBytes(const QVariant &value)
{
    static const char *const units[4] = {" GB", " MB", " KB", " Bytes"};
    return byteText(value, units);
}

QString SetBytes1(const QVariant &value)
{
    static const char *const units[4] = {" gb/s", " mb/s", " kb/s", " Bytes /s"};
    return byteText(value, units);
}

bool versionIsOlder(const QString &installed, const QString &server)
{
    // Plain code-by-code order, so "2.0.10" sorts below "2.0.9", since '1' comes before '9'.
    return QString::compare(installed, server, Qt::CaseSensitive) < 0;
}
