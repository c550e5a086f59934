/*
 * Holds the process-wide state behind the hidden windows: the counted message target and the
 * control's previous window procedure. ControlWindowProc lets the previous procedure store each
 * WM_SETTEXT text, then reads the text back, parses it into mode, sender key and message, and
 * passes these to the target's Message. TimerProc fires once so that the target can run
 * ProcessMessages. The log helpers build a daily file next to the executable and append
 * timestamped lines, swallowing any error.
 */
#include "messaging/m_app_messager.h"

#include "platform/file_watch/own_file.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringList>

#include <cstring>
#include <limits>

namespace mAppMessager {

namespace {
Postwick2::_IAppMessage *g_target = nullptr;
winmsg::WNDPROC g_oldControlProc = nullptr;

QString componentFile()
{
    // Taking WriteLogFile's address names the library this code is built into, not the main
    // program.
    return component::moduleFileName(reinterpret_cast<const void *>(&WriteLogFile));
}
} // namespace

Postwick2::_IAppMessage *MessageTarget()
{
    return g_target;
}

void SetMessageTarget(Postwick2::_IAppMessage *target)
{
    // Adding the new reference before releasing the old one keeps a target alive when it is set
    // again as its own replacement.
    if (target)
        target->AddRef();
    Postwick2::_IAppMessage *old = g_target;
    g_target = target;
    if (old)
        old->Release();
}

winmsg::WNDPROC OldControlProc()
{
    return g_oldControlProc;
}

void SetOldControlProc(winmsg::WNDPROC proc)
{
    g_oldControlProc = proc;
}

winmsg::LRESULT AppWindowProc(winmsg::HWND hwnd, quint32 msg, winmsg::WPARAM wParam,
                              winmsg::LPARAM lParam)
{
    return winmsg::DefWindowProc(hwnd, msg, wParam, lParam);
}

bool ParseMessageText(const QString &text, Parsed &out)
{
    // Example: "12|app|a|b" splits into four fields and yields mode 12, sender "app" and message
    // "a|b", because fields past the second are joined back with "|". "x|app|m" yields mode 0,
    // since no digits lead its first field.
    const QStringList fields = text.split(QLatin1Char('|'));
    if (fields.size() < 3)
        return false;
    // The leading number of the first field; none counts as 0, one beyond 32 bits drops it.
    const QString first = fields.at(0).trimmed();
    qsizetype k = 0;
    bool negative = false;
    if (k < first.size() && (first.at(k) == QLatin1Char('-') || first.at(k) == QLatin1Char('+')))
        negative = first.at(k++) == QLatin1Char('-');
    qint64 value = 0;
    for (; k < first.size() && first.at(k).isDigit() && first.at(k).unicode() < 128; ++k) {
        value = value * 10 + (first.at(k).unicode() - '0');
        // The check runs on each digit, so the value cannot overflow. 2^31 itself passes here so
        // that "-2147483648" can be negated into range, while "2147483648" fails the range check
        // below.
        if (value > qint64(1) << 31)
            return false;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<qint32>::max() || value < std::numeric_limits<qint32>::min())
        return false;
    out.mode = qint32(value);
    out.from = fields.at(1);
    out.message = fields.mid(2).join(QLatin1Char('|'));
    return true;
}

winmsg::LRESULT ControlWindowProc(winmsg::HWND hwnd, quint32 msg, winmsg::WPARAM wParam,
                                  winmsg::LPARAM lParam)
{
    // The control stores the text itself; its answer goes back to the sender in every case.
    const winmsg::LRESULT result =
        winmsg::CallWindowProc(g_oldControlProc, hwnd, msg, wParam, lParam);
    if (msg != winmsg::WM_SETTEXT)
        return result;
    try {
        char buffer[MaxReadChars + 1];
        const int n = winmsg::GetWindowText(hwnd, buffer, int(sizeof buffer));
        // qBound turns a negative or oversized count into 0..MaxReadChars, so at most 99 bytes are
        // kept.
        QByteArray raw(buffer, qBound(0, n, MaxReadChars));
        // Embedded NUL bytes are dropped before the bytes are decoded as Latin-1.
        raw.replace('\0', QByteArray());
        Postwick2::_IAppMessage *target = g_target;
        if (!target)
            return result;
        Parsed parsed;
        if (!ParseMessageText(QString::fromLatin1(raw), parsed))
            return result;
        // The target may be replaced (and released) while its handler runs.
        component::Ptr<Postwick2::_IAppMessage> hold;
        target->AddRef();
        *hold.putTyped() = target;
        hold->Message(parsed.mode, parsed.from, parsed.message);
    } catch (...) {
        // A failing receiver drops the message; the sender still gets the control's answer.
    }
    return result;
}

void TimerProc(winmsg::HWND hwnd, quint32, quintptr, quint32)
{
    // The timer is killed first, so it acts as a one-shot delivery even if ProcessMessages throws.
    winmsg::KillTimer(hwnd, AsyncTimerId);
    try {
        if (Postwick2::_IAppMessage *target = g_target) {
            component::Ptr<Postwick2::_IAppMessage> hold;
            target->AddRef();
            *hold.putTyped() = target;
            hold->ProcessMessages();
        }
    } catch (...) {
    }
}

winmsg::WNDPROC FunctionAddress(winmsg::WNDPROC proc)
{
    return proc;
}

QString GetLogFolder()
{
    // Order of preference: the resolved executable path, then Qt's application path, then the
    // folder of this component's own library.
    QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    if (exe.isEmpty() && QCoreApplication::instance())
        exe = QCoreApplication::applicationFilePath();
    if (!exe.isEmpty())
        return QFileInfo(exe).absolutePath();
    return QFileInfo(componentFile()).absolutePath();
}

QString LogFilePath(const QDate &day)
{
    const QString name = QFileInfo(componentFile()).completeBaseName();
    return GetLogFolder() + QLatin1Char('/') + name + QLatin1Char('_') +
           day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".txt");
}

void WriteLogFile(const QString &text)
{
    try {
        const QDateTime now = QDateTime::currentDateTime();
        // The general date format: the short date and the time with its seconds.
        const QLocale locale = QLocale::system();
        QString timeFormat = locale.timeFormat(QLocale::LongFormat);
        // Removes the time-zone part "t" and the double space it leaves, so the stamp keeps only
        // the locale's time pattern.
        timeFormat.remove(QLatin1Char('t')).replace(QStringLiteral("  "), QStringLiteral(" "));
        const QString stamp = locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                              locale.toString(now.time(), timeFormat.trimmed());
        // The user's alone: it holds the texts sent, codes among them.
        own_file::append(
            LogFilePath(now.date()),
            (QLatin1Char('[') + stamp + QStringLiteral("]  ") + text + QStringLiteral("\r\n"))
                .toLocal8Bit());
    } catch (...) {
    }
}

} // namespace mAppMessager
