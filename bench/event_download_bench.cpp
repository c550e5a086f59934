// A full "All Events" download (512 entries) from the fake panel on loopback, through the real
// main window (shown), with an Events.xml of 400 texts and 199 users in the site file; beside it
// a bare client doing the same 512 request/reply exchanges in the same run; every panel is a
// fake panel on loopback in a process of its own. Once with the panel
// answering at once, once with a 5 ms answer delay. Prints each run's times and ratio, then
// min / median / max of the 5 ms ratio and of Keyward's own cost per entry at no delay.
// Usage: event_download_bench [runs]   (default 5)
#include "keyward/protocol/event_descriptions.h"
#include "keyward/protocol/tavlin_checksum.h"
#include "keyward/protocol/xml.h"
#include "keyward/site/site_file.h"
#include "tests/keyward/panel/tst_event_main.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kEntries = 512;

QByteArray entryReply(int k)
{
    // A mix of described codes: user form (site file look-up), file texts, built-in texts.
    static const char *codes[] = {"1174", "1101", "1317", "1146", "1200", "1020", "1240", "1350"};
    const QString code = QLatin1String(codes[k % 8]);
    const QString number = QString::number(1 + k % 199).rightJustified(3, u'0');
    return ldReply(code, number, "1", QString::number(k % 24).rightJustified(2, u'0'), "30", "11",
                   "09", "14");
}

// Makes the panel answer every "ld" request after `delayMs` (0: at once).
void answerWithDelay(FakePanel &panel, int delayMs)
{
    panel.answer = [&panel, delayMs](const QString &message) -> QByteArray {
        const int k = requestedEntry(message);
        if (k < 1 || k > kEntries)
            return {};
        if (delayMs == 0)
            return entryReply(k);
        QTimer::singleShot(delayMs, Qt::PreciseTimer, &panel,
                           [&panel, k] { panel.send(entryReply(k)); });
        return {};
    };
}

// The bare client: connect, then request 001 .. 512, each after the previous reply has come.
double bareClient(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(5000))
        return -1;
    QElapsedTimer clock;
    QEventLoop loop;
    int next = 1;
    QByteArray buffer;
    const auto request = [&] {
        socket.write(eventRequest(QString::number(next).rightJustified(3, u'0')).toLatin1());
    };
    QObject::connect(&socket, &QTcpSocket::readyRead, &loop, [&] {
        buffer += socket.readAll();
        while (buffer.contains("\r\n")) {
            buffer.remove(0, buffer.indexOf("\r\n") + 2);
            if (++next > kEntries) {
                loop.quit();
                return;
            }
            request();
        }
    });
    clock.start();
    request();
    loop.exec();
    return clock.nsecsElapsed() / 1e6;
}

// Stops the clock when the event-log window is shown, and closes it.
class ShownWatch : public QObject
{
public:
    QElapsedTimer clock;
    double ms = -1;
    int rows = 0;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Show && ms < 0) {
            if (auto *log = qobject_cast<show_log *>(o)) {
                ms = clock.nsecsElapsed() / 1e6;
                rows = log->ListView1->topLevelItemCount();
                QTimer::singleShot(0, log, [log] { emit log->Pelk_Button2->Click(); });
            }
        }
        return false;
    }
};

double keyward(EventRoad &road)
{
    ShownWatch watch;
    qApp->installEventFilter(&watch);
    road.main->event_date_format = QStringLiteral("DD/MM/YY");
    watch.clock.start();
    road.main->eventItems[7]->trigger(); // "All Events"
    qApp->removeEventFilter(&watch);
    if (watch.rows != kEntries)
        std::fprintf(stderr, "rows: %d\n", watch.rows);
    return watch.ms;
}

} // namespace

// A panel in a process of its own, as a real panel is: its answers do not wait behind the
// program's drawing. The child prints its port and answers until it is ended.
class PanelProcess
{
public:
    bool start(int delayMs)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--panel"), QString::number(delayMs)});
        if (!m_process.waitForReadyRead(10000))
            return false;
        port = quint16(m_process.readLine().trimmed().toUInt());
        return port != 0;
    }
    ~PanelProcess()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    quint16 port = 0;

private:
    QProcess m_process;
};

int panelChild(int delayMs)
{
    FakePanel panel;
    answerWithDelay(panel, delayMs);
    std::printf("%u\n", unsigned(panel.port()));
    std::fflush(stdout);
    return QCoreApplication::exec();
}

// Points the site's connection at `port` and connects the main window there.
bool connectTo(EventRoad &road, quint16 port)
{
    try {
        dao::Recordset c = dao::Workspace::first()
                               .OpenDatabase(road.site, road.ctx.databasePassword())
                               .OpenRecordset(QStringLiteral("KW_connection"));
        c.MoveFirst();
        c.Edit();
        c.SetField(QStringLiteral("port1"), QString::number(port));
        c.Update();
    } catch (const dao::Error &) {
        return false;
    }
    road.main->Connect_to_tavlin();
    QTest::qWait(50);
    return road.waitConnected();
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    }
    // A private settings home: no component registered elsewhere is loaded.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    if (argc > 2 && QByteArray(argv[1]) == "--panel") {
        QCoreApplication::setApplicationName(QStringLiteral("panel"));
        return panelChild(QString::fromLocal8Bit(argv[2]).toInt());
    }
    const int runs = std::max(1, argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 5);

    QList<SiteUser> users;
    for (int n = 1; n <= 199; ++n)
        users << SiteUser{QStringLiteral("First%1").arg(n), QStringLiteral("Last%1").arg(n),
                          QString::number(n).rightJustified(3, u'0')};
    QList<std::pair<QString, QString>> texts;
    for (int c = 1001; c <= 1400; ++c)
        texts << std::pair{QString::number(c), QStringLiteral("Event text number %1").arg(c)};

    EventRoad road;
    if (!road.start(QStringLiteral("DD/MM/YY"), users, texts)) {
        std::fprintf(stderr, "set-up failed\n");
        return 1;
    }

    road.main->show();
    if (!QTest::qWaitForWindowExposed(road.main.get())) {
        std::fprintf(stderr, "the main window was never shown\n");
        return 1;
    }

    // Each client talks to a panel of its own, in a process of its own, for each delay: a second
    // client would push the first off.
    PanelProcess keywardPanel[2], barePanel[2];
    for (int d = 0; d < 2; ++d) {
        if (!keywardPanel[d].start(d * 5) || !barePanel[d].start(d * 5)) {
            std::fprintf(stderr, "the panel processes did not start\n");
            return 1;
        }
    }
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::printf("platform %s, main window shown, %d runs\n",
                qPrintable(QGuiApplication::platformName()), runs);
    std::printf("%-4s %-6s %12s %12s %8s %16s\n", "run", "delay", "Keyward ms", "bare ms", "ratio",
                "own ms/entry");
    QList<double> ratios, own;
    for (int run = 1; run <= runs; ++run) {
        for (int delay : {0, 5}) {
            if (!connectTo(road, keywardPanel[delay ? 1 : 0].port)) {
                std::fprintf(stderr, "not connected\n");
                return 1;
            }
            const double bare = bareClient(barePanel[delay ? 1 : 0].port);
            const double kw = keyward(road);
            std::printf("%-4d %-6s %12.1f %12.1f %8.3f %16.3f\n", run, delay ? "5 ms" : "none", kw,
                        bare, kw / bare, (kw - bare) / kEntries);
            if (delay)
                ratios << kw / bare;
            else
                own << (kw - bare) / kEntries;
        }
    }
    const auto spread = [](QList<double> v, const char *what, const char *format,
                           const char *target) {
        std::sort(v.begin(), v.end());
        std::printf("%-36s min ", what);
        std::printf(format, v.first());
        std::printf("  median ");
        std::printf(format, v[v.size() / 2]);
        std::printf("  max ");
        std::printf(format, v.last());
        std::printf("   (target %s)\n", target);
    };
    spread(ratios, "512 events at 5 ms, x the bare client", "%.3f", "median <= 1.10");
    spread(own, "own cost per entry at no delay, ms", "%.3f", "median <= 0.4, max <= 0.6");

    // Where an entry's cost goes: the two look-ups every entry may make.
    QElapsedTimer clock;
    const QString events = road.ctx.path(QStringLiteral("databases/Events.xml"));
    KeptXmlFile kept;
    clock.start();
    for (int k = 0; k < kEntries; ++k)
        kept.value(events, QStringLiteral("EVENT"), QStringLiteral("Event_1350"));
    const double xml = clock.nsecsElapsed() / 1e6 / kEntries;
    clock.restart();
    for (int k = 0; k < kEntries; ++k)
        site::LookupUserName(road.site, road.ctx.databasePassword(), QStringLiteral("150"));
    const double user = clock.nsecsElapsed() / 1e6 / kEntries;
    std::printf("per call: event text (kept file) %.4f ms, LookupUserName %.4f ms\n", xml, user);
    return 0;
}
