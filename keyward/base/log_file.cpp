/*
 * Formats timestamped records, appends them to log.txt, and limits how many lines of each kind get
 * written. LogRate keeps one window per kind, keyed by the kind's name. LogLimiter drives it with
 * a monotonic clock. Each write first reports windows that have ended, then admits or counts the
 * line, then arms a single-shot timer for the earliest window that left lines out. That timer gets
 * the "left out" line written even when no later line arrives, and the destructor reports whatever
 * is still pending.
 */
#include "keyward/base/log_file.h"

#include "platform/file_watch/own_file.h"

#include <QDir>
#include <QLocale>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace {
QString two(int v)
{
    return QString::number(v).rightJustified(2, QLatin1Char('0'));
}
} // namespace

QString logLine(const QDateTime &when, const QString &text)
{
    const QTime t = when.time();
    const QDate d = when.date();
    // Maps the 24-hour clock onto 1–12: hour 0 gives 12 AM, hour 12 gives 12 PM, and hour 13 gives
    // 01 PM.
    const int hour12 = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    const QString ampm = t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
    const QString month = QLocale::system().monthName(d.month(), QLocale::LongFormat);
    return QStringLiteral("[%1:%2:%3 %4  %5 %6 %7]  %8")
        .arg(two(hour12), two(t.minute()), two(t.second()), ampm, two(d.day()), month,
             QString::number(d.year()), text);
}

void WriteLog(const QString &programFolder, const QString &text)
{
    // Made for the user alone: it names people and sites.
    own_file::append(
        QDir(programFolder).filePath(QStringLiteral("log.txt")),
        (logLine(QDateTime::currentDateTime(), text) + QStringLiteral("\r\n")).toUtf8());
}

LogRate::LogRate(int linesPerWindow, qint64 windowMs)
    : m_lines(linesPerWindow)
    , m_windowMs(windowMs)
{}

bool LogRate::admit(const QString &kind, qint64 nowMs)
{
    auto it = m_windows.find(kind);
    // Inserting over an ended window resets its counts. For example, with a 60000 ms window
    // started at 0, a line at 70000 opens a fresh window at 70000.
    if (it == m_windows.end() || nowMs - it->start >= m_windowMs)
        it = m_windows.insert(kind, Window{nowMs, 0, 0});
    if (it->written < m_lines) {
        ++it->written;
        return true;
    }
    ++it->leftOut;
    return false;
}

QList<std::pair<QString, int>> LogRate::ended(qint64 nowMs)
{
    QList<std::pair<QString, int>> out;
    for (auto it = m_windows.begin(); it != m_windows.end();) {
        // Windows that are still running are kept untouched.
        if (nowMs - it->start < m_windowMs) {
            ++it;
            continue;
        }
        if (it->leftOut > 0)
            out.append({it.key(), it->leftOut});
        // Every ended window is erased, even one that left nothing out, so the next line of that
        // kind opens a new window.
        it = m_windows.erase(it);
    }
    // Sorting by kind, then count, puts several reports that are due at once in a fixed order.
    std::sort(out.begin(), out.end());
    return out;
}

std::optional<qint64> LogRate::nextEnd() const
{
    std::optional<qint64> first;
    for (const Window &w : m_windows) {
        // Only windows that left lines out need a report, so only they set a timer.
        if (w.leftOut > 0 && (!first || w.start + m_windowMs < *first))
            first = w.start + m_windowMs;
    }
    return first;
}

QString leftOutLine(const QString &kind, int count)
{
    return QStringLiteral("%1 more \"%2\" lines were left out").arg(count).arg(kind);
}

LogLimiter::LogLimiter(QString programFolder, int linesPerWindow, qint64 windowMs)
    : m_programFolder(std::move(programFolder))
    , m_rate(linesPerWindow, windowMs)
{
    m_clock.start();
}

LogLimiter::~LogLimiter()
{
    // Nothing left out goes unmentioned.
    reportEnded(std::numeric_limits<qint64>::max() / 2);
}

void LogLimiter::write(const QString &kind, const QString &text)
{
    const qint64 now = m_clock.elapsed();
    // Reporting first matters because admit would replace an ended window and lose its left-out
    // count.
    reportEnded(now);
    if (m_rate.admit(kind, now))
        WriteLog(m_programFolder, text);
    // The line just counted may be the first one left out, which needs a timer.
    schedule();
}

void LogLimiter::reportEnded(qint64 nowMs)
{
    for (const auto &[kind, count] : m_rate.ended(nowMs))
        WriteLog(m_programFolder, leftOutLine(kind, count));
}

void LogLimiter::schedule()
{
    const std::optional<qint64> end = m_rate.nextEnd();
    if (!end) {
        if (m_timer)
            m_timer->stop();
        return;
    }
    if (!m_timer) {
        m_timer = std::make_unique<QTimer>();
        m_timer->setSingleShot(true);
        // The timer is also the connection's context, so the lambda cannot run once the limiter
        // has destroyed the timer.
        QObject::connect(m_timer.get(), &QTimer::timeout, m_timer.get(), [this] {
            reportEnded(m_clock.elapsed());
            schedule();
        });
    }
    // If the end has already passed, the delay is clamped to zero and the report fires at once.
    m_timer->start(int(std::max<qint64>(0, *end - m_clock.elapsed())));
}

QString printableForLog(const QString &text, int length)
{
    QString shown = text.left(length);
    // For example, "a\tb" with length 5 becomes "a?b".
    for (QChar &c : shown)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            c = QLatin1Char('?');
    // For example, "hello" with length 3 becomes "hel...".
    return text.size() > length ? shown + QStringLiteral("...") : shown;
}
