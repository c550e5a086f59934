// Idle cost of Keyward: the real windows from the splash to a main window that is logged in and
// connected to a fake panel, then left alone; prints the CPU time and peak resident memory of
// the idle period. Usage: idle_bench [seconds [users]]   (default 20 s, no user records)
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
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <sys/resource.h>

namespace {

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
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

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    const int seconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 20;
    const int users = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 0;

    QTemporaryDir folder;
    QDir(folder.path()).mkpath(QStringLiteral("databases"));
    QDir(folder.path()).mkpath(QStringLiteral("plugins"));
    const QString site = QDir(folder.path()).filePath(QStringLiteral("databases/Default.mdb"));
    FakePanel panel;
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
        rs.SetField(QStringLiteral("port1"), panel.portText());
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
    if (!ctx.main ||
        !runUntil([&] { return ctx.main->Winsock1->isConnected() && panel.hasClient(); }, 30000)) {
        std::fprintf(stderr, "not logged in and connected\n");
        return 1;
    }
    ctx.main->endProgram = [] {};
    idle(1000); // let the load's own work settle

    const double cpu0 = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    idle(seconds * 1000);
    const double cpu = cpuSeconds() - cpu0;
    const double elapsed = double(wall.elapsed()) / 1000.0;

    // What a reopen of the site file costs now, as the 100 ms timers do it.
    QElapsedTimer t;
    t.start();
    constexpr int reopens = 1000;
    for (int i = 0; i < reopens; ++i)
        dao::Workspace::first().OpenDatabase(site, ctx.databasePassword());
    const double reopenUs = double(t.nsecsElapsed()) / 1000.0 / reopens;

    const bool online = ctx.main->Winsock1->isConnected();
    const double share = 100.0 * cpu / elapsed;
    const long rssKb = peakRssKb();
    std::printf("user records: %d\n", users);
    std::printf("idle %.1f s: cpu %.3f s = %.2f%% of one core (target < 2%%)\n", elapsed, cpu,
                share);
    std::printf("peak resident memory: %.1f MB (target < 80 MB)\n", double(rssKb) / 1024.0);
    std::printf("site file reopen: %.1f us\n", reopenUs);
    std::printf("still connected: %s; frames the panel received: %lld\n", online ? "yes" : "no",
                qlonglong(panel.lines().size()));
    delete ctx.login;
    dao::Workspace::first().closeAll();
    return share < 2.0 && rssKb < 80 * 1024 && online ? 0 : 2;
}
