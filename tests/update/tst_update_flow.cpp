#include "update_site.h"

#include "keyward/controls/uc_progress_bar.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>

using namespace update_site;

// The updater's window against a real HTTP server on loopback, with real files.
class TestUpdateFlow : public QObject
{
    Q_OBJECT

    static bool onPage(Form1 &form, const char *frame)
    {
        return child<QFrame>(form, frame)->isVisible();
    }

private slots:
    void newerVersionIsOfferedInstalledAndStarted()
    {
        Site site;
        QVERIFY(site.server->isRunning());
        site.writeSettings(site.server->url());
        const QString fragment = site.serveProgram(site.newProgram, site.newProgram);
        QVERIFY(fragment.contains("<signature>"));
        site.serveSettings("2.0.1", "0009", "Latest", fragment);

        Form1 form(site.program.path(), UpdateSettings::load(site.program.path()));
        form.show();
        QVERIFY(onPage(form, "Frame2"));
        QTRY_VERIFY_WITH_TIMEOUT(onPage(form, "Frame4"), 20000);
        QCOMPARE(child<QLabel>(form, "Label8")->text(), QString("2.0.1 - 0008"));
        QCOMPARE(child<QLabel>(form, "Label9")->text(), QString("2.0.1 - 0009"));
        QVERIFY(QFile::exists(site.program.filePath("settings.xml")));
        form.grab().save(QDir(KW_ARTEFACT_DIR).filePath("update_new_version.png"));

        child<QPushButton>(form, "zbButtons_H3")->click();
        QVERIFY(onPage(form, "Frame5"));
        QTRY_VERIFY_WITH_TIMEOUT(onPage(form, "Frame6"), 20000);
        QCOMPARE(readFile(site.program.filePath("Keyward")), site.newProgram);
        QVERIFY(QFileInfo(site.program.filePath("Keyward")).isExecutable());
        form.grab().save(QDir(KW_ARTEFACT_DIR).filePath("update_complete.png"));
        QTRY_COMPARE(child<QLabel>(form, "Label16")->text(), QString("100%"));
        QVERIFY(child<QLabel>(form, "downloaded_data_value")->text().contains(" of "));
        // Nothing but the installed program, the settings and settings.xml in the folder.
        QCOMPARE(QDir(site.program.path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"Keyward", "settings.xml", "update.ini"}));

        QSignalSpy end(&form, &Form1::endProgram);
        child<QPushButton>(form, "zbButtons_H6")->click();
        QCOMPARE(end.count(), 1);
        QVERIFY(!QFile::exists(site.program.filePath("settings.xml")));
        QTRY_COMPARE_WITH_TIMEOUT(readFile(site.program.filePath("started.txt")),
                                  QByteArray("new\n"), 20000);
    }

    void noUpdatePageShowsTheServersText_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("build");
        QTest::newRow("equal") << "2.0.1"
                               << "0008";
        QTest::newRow("10.0.0 - 0001") << "10.0.0"
                                       << "0001";
        QTest::newRow("empty build") << "2.0.1"
                                     << "";
    }
    void noUpdatePageShowsTheServersText()
    {
        QFETCH(QString, version);
        QFETCH(QString, build);
        Site site;
        site.writeSettings(site.server->url());
        site.serveSettings(version, build, "You have the latest version.", QString());
        Form1 form(site.program.path(), UpdateSettings::load(site.program.path()));
        form.show();
        QTRY_VERIFY_WITH_TIMEOUT(onPage(form, "Frame3"), 20000);
        QVERIFY(!onPage(form, "Frame4"));
        QCOMPARE(child<QLabel>(form, "Label4")->text(), QString("You have the latest version."));
        QCOMPARE(child<QLabel>(form, "Label9")->text(), version + " - " + build);
    }

    void noServerShowsTheNoUpdatePageEmptyAndOkStartsKeyward()
    {
        Site site;
        // A port nobody listens on.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const int port = probe.serverPort();
        probe.close();
        site.writeSettings(QString("http://127.0.0.1:%1").arg(port));
        // A settings.xml left by an earlier run offers a newer version: it must not count.
        writeFile(site.program.filePath("settings.xml"),
                  "<k><version><version>9.9.9</version><build>1</build></version>"
                  "<msg><latest_installed>stale</latest_installed></msg></k>");
        Form1 form(site.program.path(), UpdateSettings::load(site.program.path()));
        form.show();
        QTRY_VERIFY_WITH_TIMEOUT(onPage(form, "Frame3"), 20000);
        QCOMPARE(child<QLabel>(form, "Label4")->text(), QString());
        QCOMPARE(child<QLabel>(form, "Label9")->text(), QString(" - "));

        QSignalSpy end(&form, &Form1::endProgram);
        child<QPushButton>(form, "zbButtons_H2")->click();
        QCOMPARE(end.count(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(readFile(site.program.filePath("started.txt")),
                                  QByteArray("old\n"), 20000);
        QCOMPARE(readFile(site.program.filePath("Keyward")), site.oldProgram);
    }

    void refusedDownloadsLeaveKeywardUntouched_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("tampered program") << "tampered"
                                          << "signature does not match";
        QTest::newRow("wrong key") << "wrong key"
                                   << "signature does not match";
        QTest::newRow("missing signature") << "missing"
                                           << "no signature";
        QTest::newRow("server closes early") << "truncated"
                                             << "incomplete";
        QTest::newRow("not on the server") << "404"
                                           << "404";
    }
    void refusedDownloadsLeaveKeywardUntouched()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        Site site;
        site.writeSettings(site.server->url());
        QByteArray tampered = site.newProgram;
        tampered[20] = 'X';
        QString fragment;
        if (kind == "tampered")
            fragment = site.serveProgram(tampered, site.newProgram);
        else if (kind == "wrong key")
            fragment =
                site.serveProgram(site.newProgram, site.newProgram, "/Keyward-new", "other.pem");
        else if (kind == "missing")
            fragment = "<file_location><file1>" + site.server->url("/Keyward-new") +
                       "</file1></file_location>\n";
        else if (kind == "truncated")
            fragment = site.serveProgram(site.newProgram, site.newProgram, "/truncate/Keyward-new");
        else
            fragment = site.serveProgram(site.newProgram, site.newProgram, "/gone");
        if (kind == "missing")
            writeFile(site.served.filePath("Keyward-new"), site.newProgram);
        site.serveSettings("2.0.1", "0009", "Latest", fragment);

        Form1 form(site.program.path(), UpdateSettings::load(site.program.path()));
        form.show();
        QTRY_VERIFY_WITH_TIMEOUT(onPage(form, "Frame4"), 20000);
        auto *status = child<QLabel>(form, "Label13");
        const QString waiting = status->text();
        child<QPushButton>(form, "zbButtons_H3")->click();
        QTRY_VERIFY_WITH_TIMEOUT(status->text() != waiting, 20000);
        QVERIFY2(status->text().contains(reason), qPrintable(status->text()));
        QVERIFY(onPage(form, "Frame5"));
        QCOMPARE(readFile(site.program.filePath("Keyward")), site.oldProgram);
        QCOMPARE(QDir(site.program.path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"Keyward", "settings.xml", "update.ini"}));

        // "Cancel" still ends the updater.
        QSignalSpy end(&form, &Form1::endProgram);
        child<QPushButton>(form, "zbButtons_H5")->click();
        QCOMPARE(end.count(), 1);
        QVERIFY(!QFile::exists(site.program.filePath("settings.xml")));
    }

    void closingTheWindowDeletesSettingsXml()
    {
        Site site;
        site.writeSettings(site.server->url());
        site.serveSettings("2.0.1", "0008", "x", QString());
        Form1 form(site.program.path(), UpdateSettings::load(site.program.path()));
        form.show();
        QTRY_VERIFY_WITH_TIMEOUT(onPage(form, "Frame3"), 20000);
        QVERIFY(QFile::exists(site.program.filePath("settings.xml")));
        form.close();
        QVERIFY(!QFile::exists(site.program.filePath("settings.xml")));
    }
};

QTEST_MAIN(TestUpdateFlow)
#include "tst_update_flow.moc"
