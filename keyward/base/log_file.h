#pragma once
// Module log_file: the program log, log.txt in the program folder.
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

class QTimer;

// One record: "[" + "HH:MM:SS AM/PM  DD MMMM YYYY" (12-hour clock, month in the system's
// language) + "]  " + text, without the line end.
QString logLine(const QDateTime &when, const QString &text);

// A received text as a log line may hold it: control and non-ASCII characters as "?", cut to
// `length` characters with "..." after.
QString printableForLog(const QString &text, int length);

// Appends one record, ended by CR LF, to <programFolder>/log.txt. Never reports a failure:
// a line that cannot be written is lost.
void WriteLog(const QString &programFolder, const QString &text);

// The count of each kind of line within its window: the first few lines of a kind in a window
// are written, the rest only counted. A window begins with the first line of its kind and lasts
// a fixed time; once it has ended, what it left out is reported once. Times in milliseconds.
class LogRate
{
public:
    LogRate(int linesPerWindow, qint64 windowMs);

    // Whether a line of `kind` at `nowMs` is written. Report `ended` first: a line after the end
    // of its kind's window starts a new one.
    bool admit(const QString &kind, qint64 nowMs);
    // The kinds whose window has ended by `nowMs` with lines left out, and how many; each window
    // is reported once.
    QList<std::pair<QString, int>> ended(qint64 nowMs);
    // When the first window with lines left out ends; none while nothing is left out.
    std::optional<qint64> nextEnd() const;

private:
    struct Window
    {
        qint64 start = 0;
        int written = 0;
        int leftOut = 0;
    };
    int m_lines;
    qint64 m_windowMs;
    QHash<QString, Window> m_windows;
};

// The text of the line that reports what a window left out.
QString leftOutLine(const QString &kind, int count);

// A line that may come at any rate (a panel's state changes, another program's messages) goes
// through here: a few lines of each kind a minute, then one line saying how many were left out,
// written when the window ends (or when the limiter goes, at the latest).
class LogLimiter
{
public:
    static constexpr int LinesPerWindow = 5;
    static constexpr qint64 WindowMs = 60 * 1000;

    explicit LogLimiter(QString programFolder, int linesPerWindow = LinesPerWindow,
                        qint64 windowMs = WindowMs);
    ~LogLimiter();
    LogLimiter(const LogLimiter &) = delete;
    LogLimiter &operator=(const LogLimiter &) = delete;

    // Writes `text` unless its kind has had its few lines in this window.
    void write(const QString &kind, const QString &text);

private:
    void reportEnded(qint64 nowMs);
    void schedule();

    QString m_programFolder;
    LogRate m_rate;
    QElapsedTimer m_clock;
    std::unique_ptr<QTimer> m_timer;
};
