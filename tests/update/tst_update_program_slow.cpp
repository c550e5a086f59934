// The built `update` program itself on a real X server (Xvfb), against a real update server on
// loopback, ended each way a person ends it: "OK", "Cancel" and the close box. Clicks are real
// pointer events (xdotool) aimed where the probe says the buttons stand; the close box's message
// is the one a window manager sends.
#include "keyward/base/executable_name.h"
#include "tests/support/probed_program.h"
#include "update_site.h"

#include <QDeadlineTimer>
#include <QJsonObject>
#include <QScopeGuard>
#include <QStandardPaths>

#include <functional>

using namespace update_site;

namespace {

// Polls done every 20 ms, with qWait letting events run, until it holds or ms passes (30 s by
// default). It returns false on timeout, and done is always checked once before the deadline.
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

    TestDisplay xvfb;
    // Set from xvfb.name in initTestCase. Every child process gets it through displayEnv, so all
    // clicks land on the Xvfb screen.
    QString display;
    ProbedProgram update;

    // A copy of the test's own environment with only DISPLAY replaced. Without it xdotool and the
    // close script would act on whatever display the test runner has.
    QProcessEnvironment displayEnv() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display);
        return env;
    }
    // True only if the program ends within 20 s, exits normally and returns 0; a timeout, crash or
    // missing program all give false. Its output goes straight to the test's own channels.
    bool run(const QString &program, const QStringList &args)
    {
        QProcess p;
        p.setProcessEnvironment(displayEnv());
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(program, args);
        return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit &&
               p.exitCode() == 0;
    }
    QJsonObject ask(const QString &request) { return update.ask(request); }
    // A control counts as shown only when the probe reports no error and it is both seen and
    // enabled. This keeps click from aiming at a disabled or hidden button.
    bool shows(const QString &path)
    {
        const QJsonObject c = ask("find " + path);
        return !c.contains("error") && c["seen"].toBool() && c["enabled"].toBool();
    }
    // Waits up to 30 s for the control, asks again for its rectangle and moves the pointer to its
    // centre (x 100, w 80 gives 140). --sync waits for the pointer to arrive before button 1 is
    // clicked there.
    bool click(const QString &path)
    {
        if (!until([&] { return shows(path); }))
            return false;
        const QJsonObject r = ask("find " + path);
        return run("xdotool",
                   {"mousemove", "--sync", QString::number(r["x"].toInt() + r["w"].toInt() / 2),
                    QString::number(r["y"].toInt() + r["h"].toInt() / 2)}) &&
               run("xdotool", {"click", "1"});
    }

private slots:
    // Fails at once with a readable message if Xvfb or xdotool is not on PATH, before trying to
    // start a 1024x768 24-bit display.
    void initTestCase()
    {
        QVERIFY2(!QStandardPaths::findExecutable("Xvfb").isEmpty(), "Xvfb is not installed");
        QVERIFY2(!QStandardPaths::findExecutable("xdotool").isEmpty(), "xdotool is not installed");
        QVERIFY(xvfb.start("1024x768x24"));
        display = xvfb.name;
    }

    void cleanupTestCase() { xvfb.stop(); }

    // Builds 0008 lead to Frame3 and 0009 to Frame4, or to Frame6 after installing. An empty
    // "started" means Keyward must not be started at all and must keep its old bytes.
    void endedEachWay_data()
    {
        QTest::addColumn<QString>("build");      // the build the server offers
        QTest::addColumn<QString>("page");       // the page shown when it is ended
        QTest::addColumn<QString>("ending");     // a button to click, or "close box"
        QTest::addColumn<QByteArray>("started"); // what the started Keyward notes, or nothing
        QTest::newRow("close box on the new-version page") << "0009"
                                                           << "Frame4"
                                                           << "close box" << QByteArray();
        QTest::newRow("OK on the no-update page") << "0008"
                                                  << "Frame3"
                                                  << "zbButtons_H2" << QByteArray("old\n");
        QTest::newRow("OK after installing") << "0009"
                                             << "Frame6"
                                             << "zbButtons_H6" << QByteArray("new\n");
        QTest::newRow("Cancel on the new-version page") << "0009"
                                                        << "Frame4"
                                                        << "zbButtons_H4" << QByteArray();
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
        // The same bytes are served and signed, so the signature matches and installing can
        // succeed.
        site.serveSettings("2.0.1", build, "Latest",
                           site.serveProgram(site.newProgram, site.newProgram));
        // The built program, in a program folder of its own.
        const QString program = ProbedProgram::place("update", site.program.path());
        QVERIFY(!program.isEmpty());
        // Stops the probed program on every way out, including a failed QVERIFY that returns
        // early.
        auto stop = qScopeGuard([&] { update.stop(); });
        QVERIFY(update.start(program, display));

        // Frame6 is reached only by clicking zbButtons_H3 first; the other rows wait on the page
        // that comes up by itself.
        if (page == "Frame6")
            QVERIFY(click("Form1/zbButtons_H3"));
        QVERIFY2(until([&] { return shows("Form1/" + page); }, 60000), qPrintable(page));
        // Checked while the program runs, so the later check that settings.xml is gone shows the
        // program itself deleted it.
        QVERIFY(QFile::exists(site.program.filePath("settings.xml")));
        // The picture is named after the row with spaces turned to underscores, e.g.
        // update_program_OK_after_installing.png.
        QVERIFY(ask("shot " + QDir(KW_ARTEFACT_DIR)
                                  .filePath("update_program_" +
                                            QString(QTest::currentDataTag()).replace(' ', '_') +
                                            ".png"))["saved"]
                    .toBool());
        if (ending == "close box") {
            // The window id from the probe is handed to the script, which sends the close request
            // the way a window manager does.
            const QString window = ask("find Form1")["winid"].toString();
            QVERIFY(!window.isEmpty());
            const auto closeBox = [&] {
                return run(
                    "python3",
                    {QDir(KW_SOURCE_DIR).filePath("tests/support/x_close_window.py"), window});
            };
            QVERIFY(closeBox());
        } else {
            QVERIFY(click("Form1/" + ending));
        }

        // Every way ends the program on its own, cleanly, with settings.xml deleted.
        QVERIFY(until([&] { return update.process.state() == QProcess::NotRunning; }));
        update.probe.abort();
        QCOMPARE(update.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(update.process.exitCode(), 0);
        QVERIFY(!QFile::exists(site.program.filePath("settings.xml")));
        // With no start expected, it waits 500 ms so a wrongly started script would have time to
        // write started.txt, then checks there is none and the old program is untouched. Otherwise
        // it polls up to 20 s for the word the started script writes next to itself.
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
