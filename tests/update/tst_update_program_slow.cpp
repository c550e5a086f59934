// The built `update` program itself on a real X server (Xvfb), against a real update server on
// loopback, ended each way a person ends it: "OK", "Cancel" and the close box. Clicks are real
// pointer events (xdotool) aimed where the probe says the buttons stand; the close box's message
// is the one a window manager sends.
#include "keyward/base/executable_name.h"
#include "update_site.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <unistd.h>

#include <functional>

using namespace update_site;

namespace {

bool until(const std::function<bool()> &done, int ms = 30000)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(20);
    }
    return true;
}

} // namespace

class TestUpdateProgram : public QObject
{
    Q_OBJECT

    QProcess xvfb;
    QString display;
    QLocalSocket probe;

    QProcessEnvironment displayEnv() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display);
        return env;
    }
    bool run(const QString &program, const QStringList &args)
    {
        QProcess p;
        p.setProcessEnvironment(displayEnv());
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(program, args);
        return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit &&
               p.exitCode() == 0;
    }
    QJsonObject ask(const QString &request)
    {
        if (probe.state() != QLocalSocket::ConnectedState)
            return {{"error", "no probe"}};
        probe.write(request.toUtf8() + '\n');
        QDeadlineTimer deadline(10000);
        while (!probe.canReadLine() && !deadline.hasExpired())
            probe.waitForReadyRead(50);
        if (!probe.canReadLine())
            return {{"error", "no answer"}};
        return QJsonDocument::fromJson(probe.readLine()).object();
    }
    bool shows(const QString &path)
    {
        const QJsonObject c = ask("find " + path);
        return !c.contains("error") && c["seen"].toBool() && c["enabled"].toBool();
    }
    bool click(const QString &path)
    {
        if (!until([&] { return shows(path); }))
            return false;
        const QJsonObject r = ask("find " + path);
        return run("xdotool", {"mousemove", "--sync",
                               QString::number(r["x"].toInt() + r["w"].toInt() / 2),
                               QString::number(r["y"].toInt() + r["h"].toInt() / 2)}) &&
               run("xdotool", {"click", "1"});
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!QStandardPaths::findExecutable("Xvfb").isEmpty(), "Xvfb is not installed");
        QVERIFY2(!QStandardPaths::findExecutable("xdotool").isEmpty(), "xdotool is not installed");
        // -displayfd 1: the server takes a free display and writes its number to stdout.
        xvfb.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                            "-noreset"});
        QVERIFY(xvfb.waitForStarted(10000));
        QVERIFY(until([&] { return xvfb.canReadLine(); }, 20000));
        display = ":" + QString::fromLatin1(xvfb.readLine()).trimmed();
    }

    void cleanupTestCase()
    {
        xvfb.terminate();
        if (!xvfb.waitForFinished(10000)) {
            xvfb.kill();
            xvfb.waitForFinished(5000);
        }
    }

    void endedEachWay_data()
    {
        QTest::addColumn<QString>("build");   // the build the server offers
        QTest::addColumn<QString>("page");    // the page shown when it is ended
        QTest::addColumn<QString>("ending");  // a button to click, or "close box"
        QTest::addColumn<QByteArray>("started"); // what the started Keyward notes, or nothing
        QTest::newRow("close box on the new-version page") << "0009" << "Frame4" << "close box"
                                                           << QByteArray();
        QTest::newRow("OK on the no-update page") << "0008" << "Frame3" << "zbButtons_H2"
                                                  << QByteArray("old\n");
        QTest::newRow("OK after installing") << "0009" << "Frame6" << "zbButtons_H6"
                                             << QByteArray("new\n");
        QTest::newRow("Cancel on the new-version page") << "0009" << "Frame4" << "zbButtons_H4"
                                                        << QByteArray();
    }
    void endedEachWay()
    {
        QFETCH(QString, build);
        QFETCH(QString, page);
        QFETCH(QString, ending);
        QFETCH(QByteArray, started);
        Site site;
        QVERIFY(site.server->isRunning());
        site.writeSettings(site.server->url());
        site.serveSettings("2.0.1", build, "Latest",
                           site.serveProgram(site.newProgram, site.newProgram));
        // The built program, in a program folder of its own.
        const QString program = site.program.filePath(executableName("update"));
        const QString built = QDir(KW_PROGRAM_DIR).filePath(executableName("update"));
        if (::link(QFile::encodeName(built).constData(), QFile::encodeName(program).constData()) !=
            0)
            QVERIFY(QFile::copy(built, program));

        const QString probeName = QStringLiteral("kwprobe-update-%1-%2")
                                      .arg(QCoreApplication::applicationPid())
                                      .arg(QRandomGenerator::global()->generate());
        QProcessEnvironment env = displayEnv();
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("QT_QPA_GENERIC_PLUGINS", "kwprobe");
        env.insert("QT_PLUGIN_PATH", KW_TESTPLUGIN_DIR);
        env.insert("KW_PROBE_SOCKET", probeName);
        QProcess update;
        update.setProcessEnvironment(env);
        update.setProcessChannelMode(QProcess::ForwardedChannels);
        update.start(program, {});
        QVERIFY(update.waitForStarted(30000));
        QVERIFY(until(
            [&] {
                probe.abort();
                probe.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
                probe.connectToServer(probeName);
                return probe.waitForConnected(200);
            },
            60000));

        if (page == "Frame6")
            QVERIFY(click("Form1/zbButtons_H3"));
        QVERIFY2(until([&] { return shows("Form1/" + page); }, 60000), qPrintable(page));
        QVERIFY(QFile::exists(site.program.filePath("settings.xml")));
        QVERIFY(ask("shot " + QDir(KW_ARTEFACT_DIR)
                                  .filePath("update_program_" + QString(QTest::currentDataTag())
                                                                    .replace(' ', '_') +
                                            ".png"))["saved"]
                    .toBool());
        if (ending == "close box") {
            const QString window = ask("find Form1")["winid"].toString();
            QVERIFY(!window.isEmpty());
            const auto closeBox = [&] {
                return run("python3",
                           {QDir(KW_SOURCE_DIR).filePath("tests/support/x_close_window.py"), window});
            };
            QVERIFY(closeBox());
        } else {
            QVERIFY(click("Form1/" + ending));
        }

        // Every way ends the program on its own, cleanly, with settings.xml deleted.
        QVERIFY(until([&] { return update.state() == QProcess::NotRunning; }));
        probe.abort();
        QCOMPARE(update.exitStatus(), QProcess::NormalExit);
        QCOMPARE(update.exitCode(), 0);
        QVERIFY(!QFile::exists(site.program.filePath("settings.xml")));
        if (started.isEmpty()) {
            QTest::qWait(500);
            QVERIFY(!QFile::exists(site.program.filePath("started.txt")));
            QCOMPARE(readFile(site.program.filePath(executableName("Keyward"))), site.oldProgram);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(readFile(site.program.filePath("started.txt")), started,
                                      20000);
        }
    }
};

QTEST_MAIN(TestUpdateProgram)
#include "tst_update_program_slow.moc"
