// The splash's steps: the login window loaded hidden first, the plug-in started once, the
// event-text probe, and the hand-over to the login window.
#include "keyward/base/executable_name.h"
#include "keyward/startup/login_window.h"
#include "keyward/startup/splash.h"
#include "tests/keyward/main_window/tst_main_fixture.h"

#include <QLabel>
#include <QPointer>
#include <QtTest>

using namespace fixture;

// Each slot builds its own program folder and ProgramContext, so the two runs share only the
// application object.
class Splash : public QObject
{
    Q_OBJECT

    // Runs a splash over `folder` to its end; returns the status texts it showed, in order.
    static QStringList run(ProgramContext &ctx)
    {
        // QPointer reads null once the splash is destroyed, and that is what ends the polling loop
        // below.
        QPointer<Form1> splash = new Form1(ctx);
        // The login window exists, hidden, before the splash is drawn.
        if (!ctx.login || ctx.login->isVisible())
            return {"login window not loaded hidden"};
        // The splash's version and build labels must show the same texts as the login window's
        // KW_version and KW_Build.
        if (splash->Label5->text() != ctx.login->KW_version->text() ||
            splash->Label6->text() != ctx.login->KW_Build->text())
            return {"version differs"};
        splash->show();
        // A text is added only when it differs from the last one recorded, so a text that comes
        // back later in the sequence is listed twice, as "Loading... Checking Username & Password"
        // is in the first slot.
        QStringList seen{splash->Label1->text()};
        // The 15 s bound keeps a splash that never closes from hanging the test; the caller then
        // gets the texts seen so far and its comparison fails.
        QDeadlineTimer deadline(15000);
        while (splash && !deadline.hasExpired()) {
            if (seen.last() != splash->Label1->text())
                seen << splash->Label1->text();
            QTest::qWait(2);
        }
        return seen;
    }

private slots:
    void withoutPluginAndEventTexts()
    {
        TestProgramFolder folder;
        ProgramContext ctx(folder.path());
        const QStringList seen = run(ctx);
        // No Events.xml is written here, so the XML step reports Failed, and the run must still
        // reach "Loading... Done!".
        QCOMPARE(seen, QStringList(
                           {"Loading... Checking Username & Password", "Loading...",
                            "Finding Plug-ins", "Finding XML Files", "Finding XML Files.. Failed!",
                            "Loading... Checking Username & Password", "Loading... Done!"}));
        QVERIFY(ctx.login->isVisible());
        QCOMPARE(ctx.login->KW_version->text(), QString("2.2.1"));
        delete ctx.login;
    }

    void pluginStartedOnceAndEventTextsFound()
    {
        TestProgramFolder folder;
        QFile xml(folder.file("databases/Events.xml"));
        QVERIFY(xml.open(QIODevice::WriteOnly));
        // An events file with a single event entry is enough for the probe to report Found.
        xml.write("<EVENTS><EVENT><Event_0001>x</Event_0001></EVENT></EVENTS>");
        xml.close();
        const QString plugin = folder.file("plugins/" + executableName("proxc"));
        QFile script(plugin);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // Each launch appends "started" and its argument count to started.txt beside the script,
        // so each start adds one line, and "started 0" means it was run with no arguments.
        script.write("#!/bin/sh\necho \"started $#\" >> \"$(dirname \"$0\")/started.txt\"\n");
        script.close();
        // Without the owner execute bit the plug-in could not be launched.
        QFile::setPermissions(plugin, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        ProgramContext ctx(folder.path());
        const QStringList seen = run(ctx);
        QVERIFY(seen.contains("Finding XML Files.. Found!"));
        QVERIFY(ctx.login->isVisible());
        auto started = [&] {
            QFile f(folder.file("plugins/started.txt"));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        // Waits up to 10 s for the first launch, then 200 ms more, and the file must still hold a
        // single line: a second start would have appended another.
        QTRY_COMPARE_WITH_TIMEOUT(started(), QByteArray("started 0\n"), 10000);
        QTest::qWait(200);
        QCOMPARE(started(), QByteArray("started 0\n"));
        delete ctx.login;
    }
};

QTEST_MAIN(Splash)
#include "tst_splash.moc"
