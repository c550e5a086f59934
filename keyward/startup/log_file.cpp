/*
 * Writes the program log: logLine formats one timestamped record, and WriteLog opens log.txt in
 * append mode for each record and writes it.
 */
#include "keyward/startup/log_file.h"

#include <QDir>
#include <QFile>
#include <QLocale>

namespace {
// Pads to two digits with a leading zero: 7 gives "07", while 12 stays "12".
QString two(int v)
{
    return QString::number(v).rightJustified(2, QLatin1Char('0'));
}
} // namespace

QString logLine(const QDateTime &when, const QString &text)
{
    const QTime t = when.time();
    const QDate d = when.date();
    // Converts to the 12-hour clock: hour 0 gives 12 AM, 12 gives 12 PM, and 13 gives 1 PM.
    const int hour12 = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    const QString ampm = t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
    const QString month = QLocale::system().monthName(d.month(), QLocale::LongFormat);
    return QStringLiteral("[%1:%2:%3 %4  %5 %6 %7]  %8")
        .arg(two(hour12), two(t.minute()), two(t.second()), ampm, two(d.day()), month,
             QString::number(d.year()), text);
}

void WriteLog(const QString &programFolder, const QString &text)
{
    QFile f(QDir(programFolder).filePath(QStringLiteral("log.txt")));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    f.write((logLine(QDateTime::currentDateTime(), text) + QStringLiteral("\r\n")).toUtf8());
}
