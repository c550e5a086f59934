// Idle cost of Keyward: the real windows from the splash to a main window that is logged in and
// connected to a fake panel, then left alone; prints the CPU time and peak resident memory of
// the idle period. In the same period a bare Qt program (this one, started with --bare) shows a
// main window of the same size with the same menu bar titles, holds a socket connected to a
// fake panel of its own, runs the same timers with empty handlers and, when Keyward's focus
// is in a text box, a focused box of the same size, font and text whose caret blinks as
// Keyward's does; the ratio of the
// two CPU times is printed beside. The panel and the reference run in processes of their own,
// started without QProcess, so that the measured process holds only what Keyward itself holds.
// Each of several rounds compares the two; the median ratio is the figure. The read and write
// system calls of both (the kernel's count), their wake-ups and the kernel's part of their CPU
// time are printed beside. A last round, outside the figures, times every event both programs
// deliver and prints the CPU time by receiver (each timer by its interval and name), so the
// part of the gap each tick holds shows at once.
// Usage: idle_bench [seconds [users [rounds]]]   (default 10 s, no users, 5 rounds)
#include "keyward/base/heap.h"
#include "keyward/main_window/main_window.h"
#include "keyward/panel/panel_connection.h"
#include "keyward/startup/login_window.h"
#include "keyward/startup/program_context.h"
#include "keyward/startup/splash.h"
#include "keyward/startup/template_database.h"
#include "platform/dao/dao.h"
#include "tests/support/fake_panel.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QSaveFile>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <map>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Where an idle program's CPU time goes: while `timing` is on, each event the application
// delivers (not those delivered within another) is timed on the thread's CPU clock, by
// receiver. Only a round of its own runs with it, so the compared rounds carry no probe.
class TimedApplication : public QApplication
{
public:
    using QApplication::QApplication;
    bool timing = false;
    std::map<QByteArray, std::pair<long long, long long>> spent; // ns and events, by receiver

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (!timing || m_depth > 0)
            return QApplication::notify(receiver, event);
        // Named first: the event may delete its receiver.
        QByteArray key;
        if (auto *timer = qobject_cast<QTimer *>(receiver); timer && event->type() == QEvent::Timer)
            key = "timer " + QByteArray::number(timer->interval()) + " ms " +
                  timer->objectName().toLatin1();
        else
            key = QByteArray(receiver->metaObject()->className()) + " event " +
                  QByteArray::number(int(event->type()));
        ++m_depth;
        const long long t0 = threadNs();
        const bool done = QApplication::notify(receiver, event);
        const long long ns = threadNs() - t0;
        --m_depth;
        auto &[total, count] = spent[key];
        total += ns;
        ++count;
        return done;
    }

    // One line a receiver, the costliest first: total, events, each.
    QByteArray report() const
    {
        std::vector<std::pair<long long, QByteArray>> lines;
        for (const auto &[key, value] : spent)
            lines.push_back(
                {value.first,
                 QByteArray::number(double(value.first) / 1e6, 'f', 3) + " ms in " +
                     QByteArray::number(value.second) + " x " +
                     QByteArray::number(double(value.first) / 1e3 / double(value.second), 'f', 1) +
                     " us: " + key + '\n'});
        std::sort(lines.rbegin(), lines.rend());
        QByteArray text;
        for (const auto &line : lines)
            text += "  " + line.second;
        return text;
    }

private:
    static long long threadNs()
    {
        timespec t{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return t.tv_sec * 1'000'000'000LL + t.tv_nsec;
    }
    int m_depth = 0;
};

TimedApplication *timedApp()
{
    return static_cast<TimedApplication *>(qApp);
}

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The part of it spent in the kernel.
double systemSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_stime.tv_sec) + double(u.ru_stime.tv_usec) / 1e6;
}

// Read and write system calls so far (the kernel's count in /proc/self/io).
long long systemCalls()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    long long n = 0;
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("syscr:") || line.startsWith("syscw:"))
            n += line.mid(6).trimmed().toLongLong();
    return n;
}

// Voluntary context switches so far: how often the process slept and woke.
long long wakeUps()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_nvcsw;
}

long peakRssKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Runs the event loop until `done` or the time is up.
template<class F> bool runUntil(F done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

void idle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Every running timer of the program's windows, by interval.
QStringList runningTimers()
{
    QStringList intervals;
    for (QWidget *w : QApplication::topLevelWidgets())
        for (QTimer *t : w->findChildren<QTimer *>())
            if (t->isActive())
                intervals << QString::number(t->interval());
    intervals.sort();
    return intervals;
}

// Starts this program again with the given arguments, without any pipe or process watcher in
// this process; its output goes where ours goes.
pid_t startSelf(const QStringList &arguments)
{
    QList<QByteArray> args{QFile::encodeName(QCoreApplication::applicationFilePath())};
    for (const QString &a : arguments)
        args << a.toLocal8Bit();
    std::vector<char *> argv;
    for (QByteArray &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    return ::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

// Waits up to `ms` for a file to hold text; returns it.
QByteArray waitForFile(const QString &path, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray text = f.readAll();
            if (text.endsWith('\n'))
                return text.trimmed();
        }
        ::usleep(20000);
    }
    return {};
}

void writeFile(const QString &path, const QByteArray &text)
{
    QSaveFile f(path);
    if (f.open(QIODevice::WriteOnly)) {
        f.write(text + '\n');
        f.commit();
    }
}

// What the reference shows of Keyward's focused text box: "-" for none, else
// "width,height|font|text".
QString describeBox(const QLineEdit *box)
{
    if (!box || !box->isVisible() || box->isReadOnly())
        return QStringLiteral("-");
    return QStringLiteral("%1,%2|%3|%4")
        .arg(box->width())
        .arg(box->height())
        .arg(box->font().toString(), box->text());
}

// The bare reference: a main window of the given size with a menu bar of the given titles, a
// socket connected to the fake panel and the given timers, with a focused text box as
// described, idle for `ms`; writes its CPU seconds to `result` (and, when `timed`, where they
// went to `result`.spent).
int bare(int ms, QSize size, const QStringList &intervals, const QString &boxText,
         const QString &result, quint16 port, const QStringList &menus, bool timed)
{
    QMainWindow window;
    window.resize(size);
    for (const QString &title : menus)
        window.menuBar()->addMenu(title);
    auto *central = new QWidget(&window);
    window.setCentralWidget(central);
    QTcpSocket socket;
    QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [&socket] { socket.readAll(); });
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(30000))
        return 1;
    if (boxText != QLatin1String("-")) {
        auto *box = new QLineEdit(central);
        QFont font;
        font.fromString(boxText.section('|', 1, 1));
        box->setFont(font);
        box->setText(boxText.section('|', 2));
        box->setGeometry(10, 10, boxText.section('|', 0, 0).section(',', 0, 0).toInt(),
                         boxText.section('|', 0, 0).section(',', 1, 1).toInt());
        box->setFocus();
    }
    window.show();
    window.activateWindow();
    int ticks = 0;
    for (const QString &i : intervals) {
        auto *t = new QTimer(&window);
        QObject::connect(t, &QTimer::timeout, [&ticks] { ++ticks; });
        t->start(i.toInt());
    }
    idle(300);
    const double cpu0 = cpuSeconds(), sys0 = systemSeconds();
    const long long calls0 = systemCalls(), wakes0 = wakeUps();
    timedApp()->timing = timed;
    idle(ms);
    timedApp()->timing = false;
    const double cpu = cpuSeconds() - cpu0;
    if (timed)
        writeFile(result + QStringLiteral(".spent"), timedApp()->report());
    writeFile(result, QByteArray::number(cpu, 'f', 6) + ' ' +
                          QByteArray::number(systemCalls() - calls0) + ' ' +
                          QByteArray::number(wakeUps() - wakes0) + ' ' +
                          QByteArray::number(systemSeconds() - sys0, 'f', 6));
    return 0;
}

// The fake panels, in a process of their own until it is ended: one for Keyward, one for the
// reference (a panel serves one client and drops the older one); writes their ports to
// `portFile` and `portFile`.reference.
int panelProcess(const QString &portFile)
{
    FakePanel panel, referencePanel;
    writeFile(portFile + QStringLiteral(".reference"), referencePanel.portText().toLatin1());
    writeFile(portFile, panel.portText().toLatin1());
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char **argv)
{
    TimedApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() > 8 && args[1] == QLatin1String("--bare"))
        return bare(args[2].toInt(),
                    QSize(args[3].section('x', 0, 0).toInt(), args[3].section('x', 1, 1).toInt()),
                    args[4].split(',', Qt::SkipEmptyParts), args[5], args[6],
                    quint16(args[7].toUInt()), args[8].split('\n', Qt::SkipEmptyParts),
                    args.value(9) == QLatin1String("--timed"));
    if (args.size() > 2 && args[1] == QLatin1String("--panel"))
        return panelProcess(args[2]);
    keepFreedHeap(); // as the program starts
    app.setQuitOnLastWindowClosed(false);
    const int seconds = args.size() > 1 ? args[1].toInt() : 10;
    const int users = args.size() > 2 ? args[2].toInt() : 0;
    const int rounds = std::max(1, args.size() > 3 ? args[3].toInt() : 5);

    QTemporaryDir folder;
    const QString portFile = QDir(folder.path()).filePath(QStringLiteral("panel.port"));
    const pid_t panel = startSelf({QStringLiteral("--panel"), portFile});
    const QByteArray port = waitForFile(portFile, 30000);
    const QByteArray referencePort = waitForFile(portFile + QStringLiteral(".reference"), 30000);
    if (panel < 0 || port.isEmpty()) {
        std::fprintf(stderr, "the fake panel did not start\n");
        return 1;
    }
    QDir(folder.path()).mkpath(QStringLiteral("databases"));
    QDir(folder.path()).mkpath(QStringLiteral("plugins"));
    const QString site = QDir(folder.path()).filePath(QStringLiteral("databases/Default.mdb"));
    {
        ProgramContext probe(folder.path());
        if (!writeTemplateDatabase(site)) {
            std::fprintf(stderr, "cannot write the site file\n");
            return 1;
        }
        dao::Recordset rs = dao::Workspace::first()
                                .OpenDatabase(site, probe.databasePassword())
                                .OpenRecordset(QStringLiteral("KW_connection"));
        rs.MoveFirst();
        rs.Edit();
        rs.SetField(QStringLiteral("ip1"), QStringLiteral("127.0.0.1"));
        rs.SetField(QStringLiteral("port1"), QString::fromLatin1(port));
        rs.Update();
        dao::Recordset people = dao::Workspace::first()
                                    .OpenDatabase(site, probe.databasePassword())
                                    .OpenRecordset(QStringLiteral("KW_users"));
        for (int n = 0; n < users; ++n) {
            people.AddNew();
            people.SetField(QStringLiteral("first_name"), QStringLiteral("First"));
            people.SetField(QStringLiteral("last_name"), QStringLiteral("Last %1").arg(n));
            people.SetField(QStringLiteral("user_number"),
                            QStringLiteral("%1").arg(n + 2, 3, 10, QLatin1Char('0')));
            people.SetField(QStringLiteral("user_code"), QStringLiteral("123456"));
            people.SetField(QStringLiteral("area_access"), QStringLiteral("10000000"));
            people.Update();
        }
    }

    ProgramContext ctx(folder.path());
    QPointer<Form1> splash = new Form1(ctx);
    splash->show();
    if (!runUntil([&] { return !splash && ctx.login && ctx.login->isVisible(); }, 30000)) {
        std::fprintf(stderr, "the login window did not come\n");
        return 1;
    }
    ctx.login->endProgram = [] {};
    ctx.login->txtuser->setText(QStringLiteral("quilt"));
    ctx.login->txtpass->setText(QStringLiteral("quilt"));
    ctx.login->login_Click();
    if (!ctx.main || !runUntil([&] { return ctx.main->Winsock1->isConnected(); }, 30000)) {
        std::fprintf(stderr, "not logged in and connected\n");
        return 1;
    }
    ctx.main->endProgram = [] {};
    idle(1000); // let the load's own work settle

    // Each round a bare reference starts and idles through the same period as Keyward.
    const QStringList timers = runningTimers();
    const QString box = describeBox(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
    QStringList menus;
    for (const QAction *menu : ctx.main->menuBar()->actions())
        menus << menu->text();
    const QString resultFile = QDir(folder.path()).filePath(QStringLiteral("bare.result"));
    QList<double> ratios;
    double cpuSum = 0, bareSum = 0, elapsedSum = 0, sysSum = 0, bareSysSum = 0;
    long long callsSum = 0, bareCallsSum = 0, wakesSum = 0, bareWakesSum = 0;
    const auto startReference = [&](bool timed) {
        QFile::remove(resultFile);
        QStringList arguments{
            QStringLiteral("--bare"),
            QString::number(seconds * 1000),
            QStringLiteral("%1x%2").arg(ctx.main->width()).arg(ctx.main->height()),
            timers.join(','),
            box,
            resultFile,
            QString::fromLatin1(referencePort),
            menus.join('\n')};
        if (timed)
            arguments << QStringLiteral("--timed");
        return startSelf(arguments);
    };
    for (int round = 0; round < rounds; ++round) {
        const pid_t reference = startReference(false);
        idle(300); // as the reference settles

        const double cpu0 = cpuSeconds(), sys0 = systemSeconds();
        const long long calls0 = systemCalls(), wakes0 = wakeUps();
        QElapsedTimer wall;
        wall.start();
        idle(seconds * 1000);
        const double cpu = cpuSeconds() - cpu0, sys = systemSeconds() - sys0;
        const long long calls = systemCalls() - calls0, wakes = wakeUps() - wakes0;
        const double elapsed = double(wall.elapsed()) / 1000.0;
        const QList<QByteArray> bare = waitForFile(resultFile, 30000).split(' ');
        ::waitpid(reference, nullptr, 0);
        const double bareCpu = bare.value(0).toDouble();
        const double ratio = bareCpu > 0 ? cpu / bareCpu : 0.0;
        ratios << ratio;
        cpuSum += cpu;
        bareSum += bareCpu;
        elapsedSum += elapsed;
        callsSum += calls;
        wakesSum += wakes;
        bareCallsSum += bare.value(1).toLongLong();
        bareWakesSum += bare.value(2).toLongLong();
        sysSum += sys;
        bareSysSum += bare.value(3).toDouble();
        std::printf("round %d: Keyward %.3f s (kernel %.3f), bare %.3f s (kernel %.3f) of cpu: "
                    "%.2fx; read/write system calls %lld / %lld\n",
                    round + 1, cpu, sys, bareCpu, bare.value(3).toDouble(), ratio, calls,
                    bare.value(1).toLongLong());
    }
    std::sort(ratios.begin(), ratios.end());
    const double medianRatio = ratios[ratios.size() / 2];

    // One more round, timed event by event in both, shows which receiver holds the gap.
    {
        const pid_t reference = startReference(true);
        idle(300);
        app.timing = true;
        idle(seconds * 1000);
        app.timing = false;
        waitForFile(resultFile, 30000);
        ::waitpid(reference, nullptr, 0);
        QFile spent(resultFile + QStringLiteral(".spent"));
        spent.open(QIODevice::ReadOnly);
        std::printf("CPU by receiver over a timed round of %d s (not in the figures above)\n"
                    "Keyward:\n%sbare Qt:\n%s",
                    seconds, app.report().constData(), spent.readAll().chopped(1).constData());
    }

    // What the account-rule tick costs while the site file stays as it is.
    QElapsedTimer t;
    t.start();
    constexpr int ticks = 1000;
    for (int i = 0; i < ticks; ++i)
        ctx.main->user_codes_Timer();
    const double tickUs = double(t.nsecsElapsed()) / 1000.0 / ticks;

    const bool online = ctx.main->Winsock1->isConnected();
    const double share = 100.0 * cpuSum / elapsedSum;
    const long rssKb = peakRssKb();
    std::printf("user records: %d\n", users);
    std::printf("running timers (ms): %s; focus in a text box: %s\n", qPrintable(timers.join(' ')),
                qPrintable(box));
    std::printf("idle %d x %.1f s: cpu %.3f s = %.3f%% of one core (target <= 0.5%%)\n", rounds,
                elapsedSum / rounds, cpuSum, share);
    std::printf("bare Qt reference, same window size and timers: cpu %.3f s = %.3f%% of one "
                "core\n",
                bareSum, 100.0 * bareSum / elapsedSum);
    std::printf("of it in the kernel: Keyward %.3f s, bare Qt %.3f s\n", sysSum, bareSysSum);
    std::printf("Keyward / bare Qt: median %.2fx, min %.2fx, max %.2fx over %d rounds "
                "(target <= 1.10x median)\n",
                medianRatio, ratios.first(), ratios.last(), rounds);
    std::printf("read/write system calls per second: Keyward %.1f, bare Qt %.1f\n",
                double(callsSum) / elapsedSum, double(bareCallsSum) / elapsedSum);
    std::printf("wake-ups (voluntary context switches) per second: Keyward %.1f, bare Qt %.1f\n",
                double(wakesSum) / elapsedSum, double(bareWakesSum) / elapsedSum);
    std::printf("peak resident memory: %.1f MB (target < 80 MB)\n", double(rssKb) / 1024.0);
    std::printf("account-rule tick, site file unchanged: %.1f us\n", tickUs);
    std::printf("still connected: %s\n", online ? "yes" : "no");
    ::kill(panel, SIGTERM);
    ::waitpid(panel, nullptr, 0);
    delete ctx.login;
    dao::Workspace::first().closeAll();
    return share <= 0.5 && medianRatio <= 1.10 && rssKb < 80 * 1024 && online ? 0 : 2;
}
