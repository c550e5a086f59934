/*
 * Runs the updater window Form1 from start to end against the loopback server of update_site's
 * Site, which provides a program folder, a served settings file, and signed or altered programs.
 * Each test writes the site's settings and builds Form1 from the program folder and the settings
 * loaded from it. It then waits with QTRY for a page frame: Frame2 at start, Frame3 when nothing
 * is offered, Frame4 for an offer, Frame5 while downloading and Frame6 when done. Buttons are
 * clicked by object name. The tests then check the Keyward file, the record of the installed
 * version, settings.xml and the folder's listing.
 */
#include "update_site.h"

#include "keyward/controls/uc_progress_bar.h"
#include "update/dl.h"

#include <QFrame>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QTcpServer>
#include <QTimer>

#include <sys/stat.h>

using namespace update_site;

// The updater's window against a real HTTP server on loopback, with real files.
class TestUpdateFlow : public QObject
{
    Q_OBJECT

private slots:
    void newerVersionIsOfferedInstalledAndStarted()
    {
        Site site;
        QVERIFY(site.server->isRunning());
        site.writeSettings(site.server->url());
        // serveProgram returns the file_location fragment for the settings file, carrying a
        // signature tag.
        const QString fragment = site.serveProgram(site.newProgram, site.newProgram);
        QVERIFY(fragment.contains("<signature>"));
        site.serveSettings("2.0.1", "0009", "Latest", fragment);
        // The tool announces the version it signed.
        QVERIFY(runSignTool({site.keyFile(), site.keys.filePath("signed"), "2.0.1", "0009"})
                    .startsWith("<version>\n  <version>2.0.1</version>\n  <build>0009</build>\n"
                                "</version>\n<file_location>\n"));
        // A main program left in the folder is deleted at start, and again before the download.
        const QString main = site.program.filePath("main");
        writeFile(main, "left over");

        Form1 form(site.program.path(), UpdateSettings::load(site.program.path()));
        // The constructor alone removes the leftover file, before the window is shown.
        QVERIFY(!QFile::exists(main));
        form.show();
        QVERIFY(onPage(form, "Frame2"));
        QTRY_VERIFY_WITH_TIMEOUT(onPage(form, "Frame4"), 20000);
        // Label8 shows the built-in installed version, 2.0.1 - 0008, and Label9 shows the version
        // and build the server offers.
        QCOMPARE(child<QLabel>(form, "Label8")->text(), QString("2.0.1 - 0008"));
        QCOMPARE(child<QLabel>(form, "Label9")->text(), QString("2.0.1 - 0009"));
        // The fetched settings are kept in the folder as settings.xml while the window is open.
        QVERIFY(QFile::exists(site.program.filePath("settings.xml")));
        form.grab().save(QDir(KW_ARTEFACT_DIR).filePath("update_new_version.png"));

        writeFile(main, "left over");
        // zbButtons_H3 starts the download, and Frame5 is shown at once, before any data arrives.
        child<QPushButton>(form, "zbButtons_H3")->click();
        QVERIFY(!QFile::exists(main));
        QVERIFY(onPage(form, "Frame5"));
        QTRY_VERIFY_WITH_TIMEOUT(onPage(form, "Frame6"), 20000);
        // The new program replaces Keyward and is made executable.
        QCOMPARE(readFile(site.program.filePath("Keyward")), site.newProgram);
        QVERIFY(QFileInfo(site.program.filePath("Keyward")).isExecutable());
        form.grab().save(QDir(KW_ARTEFACT_DIR).filePath("update_complete.png"));
        QTRY_COMPARE(child<QLabel>(form, "Label16")->text(), QString("100%"));
        QVERIFY(child<QLabel>(form, "downloaded_data_value")->text().contains(" of "));
        // Nothing but the installed program, the record of its version, the settings and
        // settings.xml in the folder.
        QCOMPARE(QDir(site.program.path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{Form1::kInstalledRecord, "Keyward", "settings.xml", "update.ini"}));
        // The record holds version and build in the same "version - build" form the labels show,
        // ending in a newline.
        QCOMPARE(readFile(site.program.filePath(Form1::kInstalledRecord)),
                 QByteArray("2.0.1 - 0009\n"));

        QSignalSpy end(&form, &Form1::endProgram);
        // zbButtons_H6 on the finished page emits endProgram once, removes settings.xml and starts
        // Keyward; started.txt reading "new" shows it was the new program that ran.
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
        // A higher version with a lower build, 10.0.0 - 0001, must not be offered either.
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
        // Label9 joins the server's version and build with " - ", even when the build is empty.
        QCOMPARE(child<QLabel>(form, "Label9")->text(), version + " - " + build);
    }

    void noSettingsShowsTheNoUpdatePageEmptyAndOkStartsKeyward_data()
    {
        QTest::addColumn<bool>("stalls");
        QTest::newRow("no server") << false;
        QTest::newRow("server stalls") << true;
    }
    void noSettingsShowsTheNoUpdatePageEmptyAndOkStartsKeyward()
    {
        QFETCH(bool, stalls);
        Site site;
        if (stalls) {
            // The stall row fetches its settings from /stall with a 1 s stall timeout, so the
            // check fails by timing out.
            site.serveSettings("9.9.9", "1", "stalled", QString());
            site.writeSettings(site.server->url("/stall"), {{"update/stall_timeout_seconds", 1}});
        } else {
            // A port nobody listens on.
            QTcpServer probe;
            // Listening and then closing gives a port that was free a moment ago, so the
            // connection is refused.
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            const int port = probe.serverPort();
            probe.close();
            site.writeSettings(QString("http://127.0.0.1:%1").arg(port));
        }
        // A settings.xml left by an earlier run offers a newer version: it must not count.
        writeFile(site.program.filePath("settings.xml"),
                  "<k><version><version>9.9.9</version><build>1</build></version>"
                  "<msg><latest_installed>stale</latest_installed></msg></k>");
        Form1 form(site.program.path(), UpdateSettings::load(site.program.path()));
        form.show();
        QTRY_VERIFY_WITH_TIMEOUT(onPage(form, "Frame3"), 20000);
        // With no settings read, the message is empty and Label9 shows only the separator; the
        // stale settings.xml's 9.9.9 is not used.
        QCOMPARE(child<QLabel>(form, "Label4")->text(), QString());
        QCOMPARE(child<QLabel>(form, "Label9")->text(), QString(" - "));

        QSignalSpy end(&form, &Form1::endProgram);
        // zbButtons_H2 on the no-update page ends the updater and starts the existing Keyward,
        // which writes "old".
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
        // Whether the answer is refused before any of it counts: the bar and figures stay.
        QTest::addColumn<bool>("barStays");
        QTest::newRow("tampered program") << "tampered"
                                          << "signature does not match" << false;
        QTest::newRow("wrong key") << "wrong key"
                                   << "signature does not match" << false;
        // This program is signed for build 0007 but offered as 0009, so the signature does not
        // cover the offered version.
        QTest::newRow("older build under a higher version") << "replayed"
                                                            << "signature does not match" << false;
        QTest::newRow("missing signature") << "missing"
                                           << "no signature" << false;
        QTest::newRow("server closes early") << "truncated"
                                             << "incomplete" << false;
        QTest::newRow("server stalls") << "stall"
                                       << "nothing arrived for 1 s" << false;
        QTest::newRow("not on the server") << "404"
                                           << "The server answered 404." << true;
        // "huge" announces a length over the 1 MiB limit and is refused at its headers, so the bar
        // stays. "endless" sends no length and is stopped only after data has counted.
        QTest::newRow("announced over the limit") << "huge"
                                                  << "larger than the limit of 1.00 MB" << true;
        QTest::newRow("no length, over the limit") << "endless"
                                                   << "larger than the limit of 1.00 MB" << false;
        QTest::newRow("redirect loop") << "loop"
                                       << "The server's redirects go round in a loop." << true;
        QTest::newRow("no file1") << "no file1"
                                  << "There is no address to download from." << true;
        // A file1 that is not an address is quoted in the reason.
        QTest::newRow("file1 no address") << "nonsense"
                                          << "cannot be downloaded from: nonsense" << true;
    }
    void refusedDownloadsLeaveKeywardUntouched()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QFETCH(bool, barStays);
        Site site;
        // A 1 MiB limit and a 1 s stall timeout keep the huge, endless and stall rows short.
        site.writeSettings(site.server->url(),
                           {{"update/max_download_mib", 1}, {"update/stall_timeout_seconds", 1}});
        QByteArray tampered = site.newProgram;
        // One changed byte is enough; the altered program is served while the signature stays that
        // of the original.
        tampered[20] = 'X';
        const QString plain = site.serveProgram(site.newProgram, site.newProgram);
        // Only the file1 address in the good fragment is swapped, and its signature is kept, so
        // each row changes a single thing.
        const auto withFile1 = [&](const QString &file1) {
            return QString(plain).replace(site.server->url("/Keyward-new"), file1);
        };
        QString fragment = plain;
        if (kind == "tampered")
            fragment = site.serveProgram(tampered, site.newProgram);
        else if (kind == "wrong key")
            fragment =
                site.serveProgram(site.newProgram, site.newProgram, "/Keyward-new", "other.pem");
        else if (kind == "replayed")
            fragment = site.serveProgram(site.newProgram, site.newProgram, "/Keyward-new",
                                         "publisher.pem", "2.0.1", "0007");
        else if (kind == "missing")
            fragment = "<file_location><file1>" + site.server->url("/Keyward-new") +
                       "</file1></file_location>\n";
        else if (kind == "truncated")
            fragment = withFile1(site.server->url("/truncate/Keyward-new"));
        else if (kind == "stall" || kind == "huge" || kind == "endless")
            fragment = withFile1(site.server->url("/" + kind + "/Keyward-new"));
        else if (kind == "loop")
            fragment = withFile1(site.server->url("/loop/0"));
        else if (kind == "404")
            fragment = withFile1(site.server->url("/gone"));
        else if (kind == "no file1")
            fragment = withFile1(QString());
        else if (kind == "nonsense")
            fragment = withFile1("nonsense");
        site.serveSettings("2.0.1", "0009", "Latest", fragment);

        Form1 form(site.program.path(), UpdateSettings::load(site.program.path()));
        form.show();
        QTRY_VERIFY_WITH_TIMEOUT(onPage(form, "Frame4"), 20000);
        auto *status = child<QLabel>(form, "Label13");
        // The status text from before the click; waiting for it to change catches the failure
        // message whenever it arrives.
        const QString waiting = status->text();
        child<QPushButton>(form, "zbButtons_H3")->click();
        QTRY_VERIFY_WITH_TIMEOUT(status->text() != waiting, 20000);
        QVERIFY2(status->text().contains(reason), qPrintable(status->text()));
        // A refused download stays on the download page rather than going back to the offer.
        QVERIFY(onPage(form, "Frame5"));
        if (barStays) {
            // The short wait lets any late progress arrive before the bar, percentage and figures
            // are checked at their starting values.
            QTest::qWait(100);
            QCOMPARE(child<XP_ProgressBar>(form, "XP_ProgressBar1")->Value(), 0);
            QCOMPARE(child<QLabel>(form, "Label16")->text(), QString("0%"));
            QCOMPARE(child<QLabel>(form, "downloaded_data_value")->text(), QString("unknown"));
        }
        form.grab().save(
            QDir(KW_ARTEFACT_DIR)
                .filePath("update_refused_" + QString(kind).replace(' ', '_') + ".png"));
        // Keyward is untouched, and no record, partial download or temporary file is left beside
        // it.
        QCOMPARE(readFile(site.program.filePath("Keyward")), site.oldProgram);
        QCOMPARE(QDir(site.program.path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"Keyward", "settings.xml", "update.ini"}));

        // "Cancel" still ends the updater.
        QSignalSpy end(&form, &Form1::endProgram);
        // zbButtons_H5 is the Cancel button; ending this way still removes settings.xml, as ending
        // after an install does.
        child<QPushButton>(form, "zbButtons_H5")->click();
        QCOMPARE(end.count(), 1);
        QVERIFY(!QFile::exists(site.program.filePath("settings.xml")));
    }

    // Settings and program both behind redirects: the check and the install follow them.
    void installsBehindRedirects()
    {
        Site site;
        // The settings are fetched through two hops and the program through one 302.
        site.writeSettings(site.server->url("/hops/2"));
        const QString fragment =
            site.serveProgram(site.newProgram, site.newProgram, "/redirect/302?to=/Keyward-new");
        site.serveSettings("2.0.1", "0009", "Latest", fragment);
        Form1 form(site.program.path(), UpdateSettings::load(site.program.path()));
        form.show();
        QTRY_VERIFY_WITH_TIMEOUT(onPage(form, "Frame4"), 20000);
        child<QPushButton>(form, "zbButtons_H3")->click();
        QTRY_VERIFY_WITH_TIMEOUT(onPage(form, "Frame6"), 20000);
        QCOMPARE(readFile(site.program.filePath("Keyward")), site.newProgram);
    }

    // The installed signed version is recorded; an older signed release offered again later
    // (a replay) is not offered, a newer one is.
    void aReplayedOlderReleaseIsNotOffered_data()
    {
        QTest::addColumn<QString>("offered");
        QTest::addColumn<bool>("isOffered");
        QTest::newRow("older") << "0009" << false;
        QTest::newRow("the same") << "0010" << false;
        QTest::newRow("newer") << "0011" << true;
    }
    void aReplayedOlderReleaseIsNotOffered()
    {
        QFETCH(QString, offered);
        QFETCH(bool, isOffered);
        Site site;
        site.writeSettings(site.server->url());
        const QByteArray release10 = script("release 10", 1000);
        site.serveSettings("2.0.1", "0010", "Latest",
                           site.serveProgram(release10, release10, "/Keyward-new", "publisher.pem",
                                             "2.0.1", "0010"));
        {
            // Release 0010 is installed first through its own window; the braces destroy that form
            // before the second one is built.
            Form1 form(site.program.path(), UpdateSettings::load(site.program.path()));
            form.show();
            QTRY_VERIFY_WITH_TIMEOUT(onPage(form, "Frame4"), 20000);
            child<QPushButton>(form, "zbButtons_H3")->click();
            QTRY_VERIFY_WITH_TIMEOUT(onPage(form, "Frame6"), 20000);
        }
        QCOMPARE(readFile(site.program.filePath("Keyward")), release10);

        // The server now offers a signed release, as published once.
        const QByteArray other = script("release " + offered.toLatin1(), 1000);
        site.serveSettings(
            "2.0.1", offered, "You have the latest version.",
            site.serveProgram(other, other, "/Keyward-new", "publisher.pem", "2.0.1", offered));
        Form1 form(site.program.path(), UpdateSettings::load(site.program.path()));
        form.show();
        // Label8 still shows the built-in 0008 although 0010 is recorded; the record affects only
        // what is offered.
        QCOMPARE(child<QLabel>(form, "Label8")->text(), QString("2.0.1 - 0010"));
        QTRY_VERIFY_WITH_TIMEOUT(onPage(form, "Frame3") || onPage(form, "Frame4"), 20000);
        // Whichever page comes up, the offer page may appear only for a build above the recorded
        // 0010: 0009 and 0010 are refused and 0011 is offered.
        QCOMPARE(onPage(form, "Frame4"), isOffered);
        if (isOffered) {
            child<QPushButton>(form, "zbButtons_H3")->click();
            QTRY_VERIFY_WITH_TIMEOUT(onPage(form, "Frame6"), 20000);
            QCOMPARE(readFile(site.program.filePath("Keyward")), other);
            // After the install, the record moves on to the new build.
            QCOMPARE(readFile(site.program.filePath(Form1::kInstalledRecord)),
                     "2.0.1 - " + offered.toLatin1() + "\n");
        } else {
            QCOMPARE(child<QLabel>(form, "Label4")->text(),
                     QString("You have the latest version."));
            QCOMPARE(readFile(site.program.filePath("Keyward")), release10);
        }
    }

    // The installed version is the later of the built-in one (0008) and the record: a stale
    // record, or one that cannot be read, never lets an older signed release in.
    void installedVersionIsTheLaterOfBuiltInAndRecord_data()
    {
        // "dir", "pipe": a folder or a named pipe in the record's place, neither read nor written
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("offered");
        QTest::addColumn<bool>("isOffered");
        // Installed is the later of 0006 and the built-in 0008, which is 0008. So 0007 is not
        // offered and 0009 is.
        QTest::newRow("stale record, older release")
            << QByteArray("2.0.1 - 0006\n") << "0007" << false;
        QTest::newRow("stale record, newer release")
            << QByteArray("2.0.1 - 0006\n") << "0009" << true;
        QTest::newRow("blank record") << QByteArray(" \n\n") << "0007" << false;
        QTest::newRow("unreadable record") << QByteArray("dir") << "0007" << false;
        QTest::newRow("no record") << QByteArray() << "0007" << false;
        QTest::newRow("no record, newer release") << QByteArray() << "0009" << true;
        QTest::newRow("pipe") << QByteArray("pipe") << "0007" << false;
        QTest::newRow("pipe, newer release") << QByteArray("pipe") << "0009" << true;
        QTest::newRow("folder, newer release") << QByteArray("dir") << "0009" << true;
    }
    void installedVersionIsTheLaterOfBuiltInAndRecord()
    {
        QFETCH(QByteArray, record);
        QFETCH(QString, offered);
        QFETCH(bool, isOffered);
        Site site;
        site.writeSettings(site.server->url());
        const QByteArray release = script("release " + offered.toLatin1(), 1000);
        site.serveSettings(
            "2.0.1", offered, "You have the latest version.",
            site.serveProgram(release, release, "/Keyward-new", "publisher.pem", "2.0.1", offered));
        const QString recordPath = site.program.filePath(Form1::kInstalledRecord);
        const QByteArray native = QFile::encodeName(recordPath);
        // "dir" makes a folder and "pipe" makes a named pipe in the record's place; any other
        // non-empty value is written as the record's text.
        if (record == "dir")
            QVERIFY(QDir().mkdir(recordPath));
        else if (record == "pipe")
            QCOMPARE(::mkfifo(native.constData(), 0600), 0);
        else if (!record.isEmpty())
            QVERIFY(writeFile(recordPath, record));

        Form1 form(site.program.path(), UpdateSettings::load(site.program.path()));
        form.show();
        // Even with a newer record in place, Label8 shows the built-in version.
        QCOMPARE(child<QLabel>(form, "Label8")->text(), QString("2.0.1 - 0008"));
        QTRY_VERIFY_WITH_TIMEOUT(onPage(form, "Frame3") || onPage(form, "Frame4"), 20000);
        QCOMPARE(onPage(form, "Frame4"), isOffered);
        if (isOffered) {
            child<QPushButton>(form, "zbButtons_H3")->click();
            QTRY_VERIFY_WITH_TIMEOUT(onPage(form, "Frame6"), 20000);
            QCOMPARE(readFile(site.program.filePath("Keyward")), release);
            struct stat st;
            // lstat does not follow links and shows what now stands at the record's path.
            QCOMPARE(::lstat(native.constData(), &st), 0);
            if (record == "dir" || record == "pipe") {
                // A folder or pipe in the record's place is left as it was after the install and
                // is not replaced by a file.
                QVERIFY(record == "dir" ? S_ISDIR(st.st_mode) : S_ISFIFO(st.st_mode));
            } else {
                QCOMPARE(readFile(recordPath), "2.0.1 - " + offered.toLatin1() + "\n");
                // A record created fresh gets mode 0600, so only its owner can read and write it.
                if (record.isEmpty())
                    QCOMPARE(int(st.st_mode & 07777), 0600);
            }
        } else {
            QCOMPARE(child<QLabel>(form, "Label4")->text(),
                     QString("You have the latest version."));
            QCOMPARE(readFile(site.program.filePath("Keyward")), site.oldProgram);
        }
    }

    // settings.xml has a limit of its own; a long message is cut to what its label shows.
    void largeSettingsFiles_data()
    {
        QTest::addColumn<int>("messageBytes");
        QTest::addColumn<bool>("refused");
        QTest::newRow("a long message under the limit") << 200000 << false;
        QTest::newRow("over the limit") << 1100000 << true;
    }
    void largeSettingsFiles()
    {
        QFETCH(int, messageBytes);
        QFETCH(bool, refused);
        Site site;
        // Here settings.xml may be at most 1 MiB: 1100000 bytes of message go over that, and
        // 200000 do not.
        site.writeSettings(site.server->url(), {{"update/max_settings_mib", 1}});
        // "Up to date. " is 12 characters, so 200000 / 12 = 16666 repeats give 199992 characters,
        // about the requested size.
        const QString message = QString("Up to date. ").repeated(messageBytes / 12);
        // A newer version: the refused file must not offer it.
        site.serveSettings("2.0.1", refused ? "0009" : "0008", message, QString());
        Form1 form(site.program.path(), UpdateSettings::load(site.program.path()));
        form.show();
        QTRY_VERIFY_WITH_TIMEOUT(onPage(form, "Frame3") || onPage(form, "Frame4"), 20000);
        QVERIFY(onPage(form, "Frame3"));
        auto *shown = child<QLabel>(form, "Label4");
        if (refused) {
            // A refused file counts as no settings: the message is empty, Label9 shows only the
            // separator, and nothing is kept on disk.
            QCOMPARE(shown->text(), QString());
            QCOMPARE(child<QLabel>(form, "Label9")->text(), QString(" - "));
            QVERIFY(!QFile::exists(site.program.filePath("settings.xml")));
        } else {
            // The long message is cut and ends in "...". Its kept part is a prefix of the
            // original, more than 20 characters long, and fits the label's height when wrapped to
            // its width.
            QVERIFY(shown->text().endsWith("..."));
            QVERIFY(message.startsWith(shown->text().chopped(3)));
            QVERIFY(shown->text().size() > 20);
            const QRect needed = shown->fontMetrics().boundingRect(
                QRect(0, 0, shown->width(), 10000), Qt::TextWordWrap, shown->text());
            QVERIFY(needed.height() <= shown->height());
            form.grab().save(QDir(KW_ARTEFACT_DIR).filePath("update_long_message.png"));
        }
    }

    // A version text is a few characters ("2.0.1", "0009"): one of megabytes under the file's
    // limit is no offer, and is neither kept nor shown.
    void aVersionTextTooLongIsNoOffer_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("build");
        // 0009 followed by 3 MiB of nines, so only the length of the version text itself can
        // refuse it.
        const QString megabytes = "0009" + QString(3 * 1024 * 1024, QLatin1Char('9'));
        QTest::newRow("build") << "2.0.1" << megabytes;
        QTest::newRow("version") << "9" + megabytes << "0009";
        // 4 + 29 = 33 characters, which this row expects to be refused.
        QTest::newRow("just over") << "2.0.1"
                                   << "0009" + QString(29, QLatin1Char('9'));
    }
    void aVersionTextTooLongIsNoOffer()
    {
        QFETCH(QString, version);
        QFETCH(QString, build);
        Site site;
        site.writeSettings(site.server->url());
        site.serveSettings(version, build, "Latest", QString());
        Form1 form(site.program.path(), UpdateSettings::load(site.program.path()));
        form.show();
        QTRY_VERIFY_WITH_TIMEOUT(onPage(form, "Frame3") || onPage(form, "Frame4"), 20000);
        QVERIFY(onPage(form, "Frame3"));
        // A refused version text leaves both parts blank; it is never shown cut down.
        QCOMPARE(child<QLabel>(form, "Label9")->text(), QString(" - "));
        QCOMPARE(child<QLabel>(form, "Label4")->text(), QString());
    }

    void serverTextsAreShownAsTheyStand_data()
    {
        QTest::addColumn<QString>("build");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("label");
        QTest::newRow("message") << "0008"
                                 << "<img src=\"/etc/passwd\"><b>Up to date</b>"
                                 << "Label4";
        QTest::newRow("version") << "<i>0009</i>"
                                 << "Latest"
                                 << "Label9";
    }
    void serverTextsAreShownAsTheyStand()
    {
        QFETCH(QString, build);
        QFETCH(QString, message);
        QFETCH(QString, label);
        Site site;
        site.writeSettings(site.server->url());
        // The texts are escaped for the XML so they arrive as literal markup; the label must show
        // that markup as text rather than render it.
        site.serveSettings("2.0.1", build.toHtmlEscaped(), message.toHtmlEscaped(), QString());
        Form1 form(site.program.path(), UpdateSettings::load(site.program.path()));
        form.show();
        QTRY_VERIFY_WITH_TIMEOUT(onPage(form, "Frame3") || onPage(form, "Frame4"), 20000);
        auto *shown = child<QLabel>(form, qPrintable(label));
        QVERIFY(shown->isVisible());
        QCOMPARE(shown->text(), label == "Label4" ? message : "2.0.1 - " + build);
        QCOMPARE(shown->textFormat(), Qt::PlainText);
    }

    // The download page's figures for known byte counts at known moments: the progress of the
    // download, the snapshot each second (Timer3), the difference (Timer4) and its text as the
    // speed (Timer5).
    void downloadFiguresAndSpeed_data()
    {
        QTest::addColumn<qint64>("atSnapshot");
        QTest::addColumn<qint64>("aSecondLater");
        QTest::addColumn<QString>("speed");
        QTest::newRow("1536 bytes a second") << qint64(1000) << qint64(2536) << "1.50 kb/s";
        QTest::newRow("512 bytes a second") << qint64(0) << qint64(512) << "512 Bytes /s";
        QTest::newRow("nothing gained") << qint64(5000) << qint64(5000) << "0 Bytes /s";
        QTest::newRow("1 MiB a second") << qint64(2097152) << qint64(3145728) << "1.00 mb/s";
    }
    void downloadFiguresAndSpeed()
    {
        QFETCH(qint64, atSnapshot);
        QFETCH(qint64, aSecondLater);
        QFETCH(QString, speed);
        Site site;
        site.writeSettings(site.server->url());
        Form1 form(site.program.path(), UpdateSettings::load(site.program.path()));
        // DL2 is the form's DL. Its Progress is emitted by hand, so the figures come from known
        // numbers with no server involved.
        auto *dl2 = child<DL>(form, "DL2");
        QVERIFY(dl2);
        // Fires a timer's timeout signal by name, so each step of the second runs on demand.
        const auto tick = [&](const char *timer) {
            return QMetaObject::invokeMethod(child<QTimer>(form, timer), "timeout");
        };
        // The expected texts are written with "." and then given the system decimal point.
        const QString point = QLocale::system().decimalPoint();

        // 1536 / 1024 = 1.50 KB and 3145728 / 1048576 = 3.00 MB, each shown with two decimals.
        emit dl2->Progress(1536, 3145728, "Id");
        QCOMPARE(child<QLabel>(form, "downloaded_data_value")->text(),
                 QString("1.50 KB of 3.00 MB").replace(".", point));
        emit dl2->Progress(atSnapshot, 3145728, "Id");
        QVERIFY(tick("Timer3"));
        emit dl2->Progress(aSecondLater, 3145728, "Id");
        QVERIFY(tick("Timer4"));
        QVERIFY(tick("Timer5"));
        // For the first row, 2536 − 1000 = 1536 bytes, shown as 1.50 kb/s. Below 1024 bytes it
        // stays "512 Bytes /s", and 3145728 − 2097152 = 1048576 bytes gives 1.00 mb/s.
        QCOMPARE(child<QLabel>(form, "Label15")->text(), speed.replace(".", point));
    }

    // In the windows' fonts, every text of every page fits its label, with the widest figures,
    // and no text runs into another text, the progress bar or a button.
    void pagesTextsFitAndDoNotOverlap()
    {
        Site site;
        site.writeSettings(site.server->url());
        Form1 form(site.program.path(), UpdateSettings::load(site.program.path()));
        // These widest figures are set before any page is checked, so each label is measured with
        // its longest text.
        child<QLabel>(form, "Label9")->setText("2.0.1 - 0009");
        child<QLabel>(form, "Label16")->setText("100%");
        child<QLabel>(form, "downloaded_data_value")->setText("1023.99 MB of 1023.99 MB");
        child<QLabel>(form, "Label15")->setText("1023.99 kb/s");
        for (const char *name : {"Frame2", "Frame3", "Frame4", "Frame5", "Frame6"}) {
            auto *page = child<QFrame>(form, name);
            QList<QPair<QString, QRect>> boxes;
            for (QWidget *w : page->findChildren<QWidget *>()) {
                const QRect inPage(w->mapTo(page, QPoint(0, 0)), w->size());
                // Widgets hidden within the page, or whose top-left corner lies outside it, are
                // skipped.
                if (!w->isVisibleTo(page) || !page->rect().contains(inPage.topLeft()))
                    continue;
                auto *l = qobject_cast<QLabel *>(w);
                if (!l) {
                    // Buttons and the progress bar join the overlap check with their whole box;
                    // other widgets that are not labels are ignored.
                    if (qobject_cast<QPushButton *>(w) || qobject_cast<XP_ProgressBar *>(w))
                        boxes.append({w->objectName(), inPage});
                    continue;
                }
                // Empty and word-wrapped labels are skipped, because a wrapped text has no
                // single-line width to measure.
                if (l->text().isEmpty() || l->wordWrap())
                    continue;
                const QSize text(l->fontMetrics().horizontalAdvance(l->text()),
                                 l->fontMetrics().height());
                QVERIFY2(text.width() <= l->contentsRect().width() &&
                             text.height() <= l->contentsRect().height(),
                         qPrintable(l->objectName()));
                // The text's box is its one-line width and font height, placed inside the label by
                // its alignment, so overlaps are judged on the text and not on the whole label.
                boxes.append({l->objectName(),
                              QStyle::alignedRect(Qt::LeftToRight, l->alignment(), text, inPage)});
            }
            // Every pair of boxes on the page is compared once.
            for (int i = 0; i < boxes.size(); ++i)
                for (int j = i + 1; j < boxes.size(); ++j)
                    QVERIFY2(!boxes[i].second.intersects(boxes[j].second),
                             qPrintable(boxes[i].first + " / " + boxes[j].first));
        }
    }

    // Each page has its picture, 6390 x 2880 twips at its top left, behind everything else on
    // it; the picture's own drawing (all that is not the plain wash) lies clear of every text.
    void pagesHaveTheirPictureBehindTheTexts()
    {
        Site site;
        site.writeSettings(site.server->url());
        Form1 form(site.program.path(), UpdateSettings::load(site.program.path()));
        child<QLabel>(form, "Label9")->setText("2.0.1 - 0009");
        child<QLabel>(form, "downloaded_data_value")->setText("1023.99 MB of 1023.99 MB");
        child<QLabel>(form, "Label15")->setText("1023.99 kb/s");
        // Three sentences give a long wrapped message, which is also checked against the drawing.
        child<QLabel>(form, "Label4")
            ->setText(QString("No updates are available at this time. ").repeated(3));
        for (const char *name : {"Frame2", "Frame3", "Frame4", "Frame5", "Frame6"}) {
            auto *page = child<QFrame>(form, name);
            auto *picture = page->findChild<QLabel *>("background", Qt::FindDirectChildrenOnly);
            QVERIFY2(picture, name);
            // 6390 by 2880 twips at 15 twips a pixel is 426 by 192 pixels.
            QCOMPARE(picture->geometry(), QRect(0, 0, 6390 / 15, 2880 / 15));
            QVERIFY(picture->isVisibleTo(page));
            // As the page's first direct child, the picture is painted beneath all its siblings.
            QCOMPARE(page->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).value(0), picture);
            const QImage image = picture->pixmap().toImage();
            QCOMPARE(image.size(), picture->size());

            // The wash is the same across each row; what differs is the drawing.
            QRect drawn;
            // A pixel that differs from the first pixel of its row belongs to the drawing, and
            // their union bounds it.
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (image.pixel(x, y) != image.pixel(0, y))
                        drawn |= QRect(x, y, 1, 1);
            // The drawing must cover at least 16 by 16 pixels, so a plain wash with nothing drawn
            // fails.
            QVERIFY2(drawn.width() >= 16 && drawn.height() >= 16, name);
            for (QLabel *l : page->findChildren<QLabel *>()) {
                if (l == picture || l->text().isEmpty() || !l->isVisibleTo(page))
                    continue;
                const QRect inPage(l->mapTo(page, QPoint(0, 0)), l->size());
                // The text's box takes the label's alignment and wrapping into account, as the
                // text is drawn.
                const QRect text = l->fontMetrics().boundingRect(
                    inPage, int(l->alignment()) | (l->wordWrap() ? Qt::TextWordWrap : 0),
                    l->text());
                QVERIFY2(!text.intersects(drawn),
                         qPrintable(QString(name) + "/" + l->objectName()));
            }
        }
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.grab().save(QDir(KW_ARTEFACT_DIR).filePath("update_checking.png"));
    }

    void titleLabelSaysWhetherSettingsXmlExists()
    {
        Site site;
        site.writeSettings(site.server->url());
        site.serveSettings("2.0.1", "0008", "x", QString());
        Form1 form(site.program.path(), UpdateSettings::load(site.program.path()));
        form.show();
        // The title's message box is modal, so mouseClick returns only after the box closes. The
        // zero-delay timer runs inside the box's event loop, where it reads the text and accepts
        // the box.
        const auto clickTitle = [&] {
            QString shown;
            QTimer::singleShot(0, [&] {
                QTRY_VERIFY(qobject_cast<QMessageBox *>(QApplication::activeModalWidget()));
                auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                shown = box->text();
                box->accept();
            });
            QTest::mouseClick(child<QLabel>(form, "Label1"), Qt::LeftButton);
            return shown;
        };
        // Before the check finishes, settings.xml does not exist and the title reports False; once
        // Frame3 shows, it exists and the title reports True.
        QCOMPARE(clickTitle(), QString("False"));
        QTRY_VERIFY_WITH_TIMEOUT(onPage(form, "Frame3"), 20000);
        QCOMPARE(clickTitle(), QString("True"));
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
        // Closing the window removes settings.xml, just as the end buttons do.
        form.close();
        QVERIFY(!QFile::exists(site.program.filePath("settings.xml")));
    }
};

QTEST_MAIN(TestUpdateFlow)
#include "tst_update_flow.moc"
