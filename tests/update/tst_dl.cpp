/*
 * Drives DL against a TestHttpServer that serves two files from one temporary folder, while
 * downloads land in a second temporary folder shared by every test. Each test builds its own DL
 * and starts Download with an address, a destination and sometimes an id. It then waits up to 30
 * seconds on the Completed spy and checks the destination file, the text failure() holds for the
 * id, and the signals' arguments. Completed's first argument is read as a byte count and its
 * second as the id; Progress's first two are read as bytes so far and total. When no id is passed,
 * results are read under "Id".
 */
#include "tests/support/http_server.h"
#include "update/dl.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Called inside tests: a failed QVERIFY returns from this helper only, so the calling test keeps
// running with the failure already recorded.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Gives an empty array for a missing or unreadable file, so comparing against the expected bytes
// also catches a file that was never written.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The download control against a real HTTP server on loopback.
class TestDL : public QObject
{
    Q_OBJECT
    QTemporaryDir served, local;
    // Created once in initTestCase, after the served files exist, and deleted in cleanupTestCase;
    // every test builds its addresses through url().
    TestHttpServer *server = nullptr;

private slots:
    void initTestCase()
    {
        // a.bin is 200000 bytes, enough for the slow, truncated and stalled paths to cut into;
        // b.bin is 3 bytes, for quick second downloads.
        writeFile(served.filePath("a.bin"), QByteArray(200000, 'a'));
        writeFile(served.filePath("b.bin"), QByteArray("bee"));
        server = new TestHttpServer(served.path());
        // Every test depends on this server, so the whole run stops here if it did not start.
        QVERIFY(server->isRunning());
    }
    void cleanupTestCase() { delete server; }

    void downloadsUnderTheDefaultIdAndCanReuseIt()
    {
        DL dl;
        QSignalSpy done(&dl, &DL::Completed);
        QSignalSpy progress(&dl, &DL::Progress);
        const QString dest = local.filePath("a1.bin");
        dl.Download(server->url("/a.bin"), dest);
        QVERIFY(done.wait(30000));
        QCOMPARE(done.count(), 1);
        // With no id given, the whole 200000 bytes are counted and the signal carries the default
        // "Id".
        QCOMPARE(done.at(0).at(0).toLongLong(), 200000);
        QCOMPARE(done.at(0).at(1).toString(), QString("Id"));
        QVERIFY(!progress.isEmpty());
        // The last Progress reports the full size both as received and as total.
        QCOMPARE(progress.last().at(0).toLongLong(), 200000);
        QCOMPARE(progress.last().at(1).toLongLong(), 200000);
        QCOMPARE(readFile(dest), QByteArray(200000, 'a'));
        // An empty failure text is how success shows under an id.
        QCOMPARE(dl.failure("Id"), QString());
        // Only the file itself is left in the folder: no temporary file.
        QCOMPARE(QDir(local.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a1.bin"});
        // The id can be used again.
        dl.Download(server->url("/b.bin"), local.filePath("b1.bin"));
        // done.wait returns on the second signal; the short wait afterwards catches any extra
        // Completed, so a count of 2 proves one signal for each download.
        QVERIFY(done.wait(30000));
        QCOMPARE(readFile(local.filePath("b1.bin")), QByteArray("bee"));
        QTest::qWait(50);
        QCOMPARE(done.count(), 2);
    }

    void aSecondDownloadUnderARunningIdKeepsTheFirstDestination()
    {
        DL dl;
        QSignalSpy done(&dl, &DL::Completed);
        dl.Download(server->url("/slow/a.bin"), local.filePath("first.bin"), "x");
        dl.Download(server->url("/b.bin"), local.filePath("second.bin"), "x");
        // Only the first download's Completed arrives, carrying "x". first.bin holds a.bin and
        // second.bin is absent, so the second call under the busy id neither replaced the
        // destination nor wrote the other file.
        QVERIFY(done.wait(30000));
        QCOMPARE(done.at(0).at(1).toString(), QString("x"));
        QCOMPARE(readFile(local.filePath("first.bin")), QByteArray(200000, 'a'));
        QVERIFY(!QFile::exists(local.filePath("second.bin")));
    }

    void anExistingDestinationIsLeftAlone()
    {
        DL dl;
        QSignalSpy done(&dl, &DL::Completed);
        const QString dest = local.filePath("exists.bin");
        writeFile(dest, "old");
        dl.Download(server->url("/a.bin"), dest);
        QVERIFY(done.wait(30000));
        // The old three bytes survive and a failure is recorded, so an existing file is never
        // overwritten.
        QCOMPARE(readFile(dest), QByteArray("old"));
        QVERIFY(!dl.failure("Id").isEmpty());
    }

    void anErrorAnswerWritesNoFile()
    {
        DL dl;
        QSignalSpy done(&dl, &DL::Completed);
        QSignalSpy progress(&dl, &DL::Progress);
        const QString dest = local.filePath("missing.bin");
        dl.Download(server->url("/no-such-file"), dest);
        QVERIFY(done.wait(30000));
        QVERIFY(!QFile::exists(dest));
        // The failure text is built from the HTTP status, here 404; the destination is never
        // created.
        QCOMPARE(dl.failure("Id"), QString("The server answered 404."));
        // The error page's body is no download: no progress, no bytes.
        QCOMPARE(progress.count(), 0);
        QCOMPARE(done.at(0).at(0).toLongLong(), 0);
    }

    void aTruncatedDownloadWritesNoFile()
    {
        DL dl;
        QSignalSpy done(&dl, &DL::Completed);
        const QString dest = local.filePath("cut.bin");
        // The test expects the /truncate/ path to end the body early: no partial file may stay and
        // the failure must mention "incomplete".
        dl.Download(server->url("/truncate/a.bin"), dest);
        QVERIFY(done.wait(30000));
        QVERIFY(!QFile::exists(dest));
        QVERIFY(dl.failure("Id").contains("incomplete"));
    }

    void aReadThatCannotStartRaisesNothing()
    {
        DL dl;
        QSignalSpy done(&dl, &DL::Completed);
        // An empty address fails before any request is made, so no signal arrives and the reason
        // is stored under the default id.
        dl.Download(QString(), local.filePath("never.bin"));
        // A fixed wait, since there is no signal to wait for; 200 ms gives any queued Completed
        // time to show up.
        QTest::qWait(200);
        QCOMPARE(done.count(), 0);
        QVERIFY(!dl.isReading());
        QCOMPARE(dl.failure("Id"), QString("There is no address to download from."));
    }

    void cancelPassesOnItsError()
    {
        DL dl;
        QSignalSpy done(&dl, &DL::Completed);
        // Cancelling an id with nothing running returns an error text, not an empty string.
        QCOMPARE(dl.CancelDownload("x"), QString("No download is running under the id \"x\"."));
        dl.Download(server->url("/slow/a.bin"), local.filePath("cancelled.bin"), "x");
        QVERIFY(dl.isReading("x"));
        // Cancelling a running download returns empty and stops it at once; a second cancel on the
        // now idle id gives an error again.
        QCOMPARE(dl.CancelDownload("x"), QString());
        QVERIFY(!dl.isReading("x"));
        QVERIFY(!dl.CancelDownload("x").isEmpty());
        // The destination stays recorded under the id: a new download goes to the first one.
        dl.Download(server->url("/b.bin"), local.filePath("other.bin"), "x");
        QVERIFY(done.wait(30000));
        // A count of one shows the cancelled read sent no Completed of its own before the second
        // download finished.
        QCOMPARE(done.count(), 1);
        QCOMPARE(readFile(local.filePath("cancelled.bin")), QByteArray("bee"));
        QVERIFY(!QFile::exists(local.filePath("other.bin")));
        // No temporary file named after either destination is left behind by the cancel or by the
        // download that followed.
        QCOMPARE(
            QDir(local.path()).entryList({"*cancelled*", "*other*"}, QDir::Files | QDir::Hidden),
            QStringList{"cancelled.bin"});
    }

    void stallsAndOversizeFailWithTheirReason_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason");
        // The limit is passed to setLimits as its first argument, with 500 as the second; reasons
        // are matched as prefixes, so each row fixes only the start of the text.
        QTest::addColumn<qint64>("limit");
        // Whether progress must be shown (1), must not (0), or may be (-1): an endless body can
        // pass the limit within its first read.
        QTest::addColumn<int>("progressShown");
        // Limit 0 sets no size cap, as the 3 MiB download in dataArrivingKeepsTheStallWatchOff
        // shows, so this row can fail only by stalling.
        QTest::newRow("stall") << "/stall/a.bin"
                               << "The download stopped: nothing arrived for 0" << qint64(0) << 1;
        // a.bin announces 200000 bytes, above the 100000 limit, so the answer is refused at its
        // headers and no progress may appear (0).
        QTest::newRow("length over the limit")
            << "/a.bin"
            << "The download is larger than the limit of 97" << qint64(100000) << 0;
        // A small compressed body that unpacks to much more is refused on that ratio rather than
        // on the size limit.
        QTest::newRow("gzip unpacking past the limit")
            << "/gzip/300/x"
            << "The download was refused: its compressed body unpacks to far more than arrived."
            << qint64(100000) << -1;
        QTest::newRow("endless") << "/endless/x"
                                 << "The download is larger than the limit of 97" << qint64(100000)
                                 << -1;
    }
    void stallsAndOversizeFailWithTheirReason()
    {
        QFETCH(QString, path);
        QFETCH(QString, reason);
        QFETCH(qint64, limit);
        QFETCH(int, progressShown);
        DL dl;
        // The second argument is the stall watch in milliseconds, as watchMs below shows; 500 ms
        // keeps the stall row quick.
        dl.setLimits(limit, 500);
        QSignalSpy done(&dl, &DL::Completed);
        QSignalSpy progress(&dl, &DL::Progress);
        const QString dest = local.filePath("limited.bin");
        dl.Download(server->url(path), dest);
        QVERIFY(done.wait(30000));
        QVERIFY2(dl.failure("Id").startsWith(reason), qPrintable(dl.failure("Id")));
        // Whatever the path, the counted bytes stay within the 200000-byte file plus 256 KiB,
        // which bounds how far a read may run past a limit before it is stopped.
        QVERIFY(done.at(0).at(0).toLongLong() <= 200000 + 256 * 1024);
        // What arrived before a stall was shown; an answer refused at its headers shows nothing.
        if (progressShown >= 0)
            QCOMPARE(!progress.isEmpty(), progressShown == 1);
        // A failure leaves neither the destination nor any hidden or temporary file with "limited"
        // in its name.
        QVERIFY(!QFile::exists(dest));
        QCOMPARE(QDir(local.path()).entryList({"*limited*"}, QDir::Files | QDir::Hidden),
                 QStringList());
    }

    // The stall watch counts from the last data, not from the start: a download that keeps
    // arriving runs well past the watch's time and completes.
    void dataArrivingKeepsTheStallWatchOff()
    {
        // At the served rate, 3 MiB takes about three seconds, three times the 1000 ms watch.
        const QByteArray big(3 * 1024 * 1024, 'l');
        writeFile(served.filePath("long.bin"), big);
        DL dl;
        const int watchMs = 1000;
        // A size limit of 0 means none, so only the watch could stop this download.
        dl.setLimits(0, watchMs);
        QSignalSpy done(&dl, &DL::Completed);
        const QString dest = local.filePath("long.bin");
        QElapsedTimer took;
        took.start();
        // About 1 MiB a second: three seconds of steady data.
        dl.Download(server->url("/slow/long.bin"), dest);
        QVERIFY(done.wait(60000));
        QCOMPARE(dl.failure("Id"), QString());
        // More than 2000 ms passed, twice the watch, and still no stall was reported, because the
        // watch restarts on each arrival.
        QVERIFY(took.elapsed() > 2 * watchMs);
        QCOMPARE(done.at(0).at(0).toLongLong(), big.size());
        QCOMPARE(readFile(dest), big);
    }

    // Redirects are followed within one download: never to less safety, never round a loop,
    // at most a few hops.
    void redirects_data()
    {
        // path is an address on the plain server, or one of the markers "https" and "https->http"
        // that redirects() turns into addresses across two servers.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason"); // "" when the file arrives
        QTest::newRow("301") << "/redirect/301?to=/b.bin"
                             << "";
        QTest::newRow("302") << "/redirect/302?to=/b.bin"
                             << "";
        QTest::newRow("307") << "/redirect/307?to=/b.bin"
                             << "";
        QTest::newRow("308") << "/redirect/308?to=/b.bin"
                             << "";
        QTest::newRow("five hops") << "/hops/5/b.bin"
                                   << "";
        // Five hops pass and six fail, so at most five redirects are followed.
        QTest::newRow("six hops") << "/hops/6/b.bin"
                                  << "The server redirected the download more than 5 times.";
        QTest::newRow("loop") << "/loop/0"
                              << "The server's redirects go round in a loop.";
        // The test expects the target's scheme to be refused; the reason goes on to name the
        // address, so only its start is matched.
        QTest::newRow("to a file: address")
            << "/redirect/302?to=file:///etc/passwd"
            << "The server moved the download to an address that cannot be downloaded from";
        QTest::newRow("to https") << "https"
                                  << "";
        QTest::newRow("https to http") << "https->http"
                                       << "The server moved the download from https to http";
    }
    void redirects()
    {
        QFETCH(QString, path);
        QFETCH(QString, reason);
        QString address = server->url(path);
        std::unique_ptr<TestHttpServer> secure;
        // For the two https rows, a second server speaking TLS is started on the same folder.
        // "https" redirects from the plain server to it, and "https->http" redirects from it back
        // to the plain server.
        if (path.startsWith("https")) {
            secure = TestHttpServer::https(served.path(), local.path());
            QVERIFY(secure && secure->isRunning());
            if (path == "https")
                address = server->url("/redirect/302?to=" +
                                      QUrl::toPercentEncoding(secure->url("/b.bin")));
            else
                address = secure->url("/redirect/302?to=" +
                                      QUrl::toPercentEncoding(server->url("/b.bin")));
        }
        DL dl;
        // A 1000000-byte limit and a 20 s watch leave room for every row, so only the redirect
        // rules can make one fail.
        dl.setLimits(1000000, 20000);
        QSignalSpy done(&dl, &DL::Completed);
        const QString dest = local.filePath("moved.bin");
        // A file left by an earlier row would otherwise trip the rule against overwriting and fail
        // this row for the wrong reason.
        QFile::remove(dest);
        dl.Download(address, dest);
        QVERIFY(done.wait(30000));
        QCOMPARE(done.count(), 1);
        if (reason.isEmpty()) {
            QCOMPARE(dl.failure("Id"), QString());
            QCOMPARE(readFile(dest), QByteArray("bee"));
            // Completed counts only b.bin's 3 bytes, not the bodies of the redirect answers.
            QCOMPARE(done.at(0).at(0).toLongLong(), 3);
        } else {
            QVERIFY2(dl.failure("Id").startsWith(reason), qPrintable(dl.failure("Id")));
            QVERIFY(!QFile::exists(dest));
        }
    }

    void replacingWithAVerifiedFile()
    {
        DL dl;
        QSignalSpy done(&dl, &DL::Completed);
        const QString dest = local.filePath("prog");
        writeFile(dest, "old program");
        QString seen;
        // The rule is handed the downloaded file before it replaces dest, and an empty return
        // accepts it; with true as the third argument, the installed file must end up executable.
        dl.setInstallRule(
            "Id",
            [&](const QString &file) {
                seen = file;
                return QString();
            },
            true);
        dl.Download(server->url("/b.bin"), dest);
        QVERIFY(done.wait(30000));
        QCOMPARE(readFile(dest), QByteArray("bee"));
        QVERIFY(QFileInfo(dest).isExecutable());
        // The file the rule saw lies in the destination's own folder.
        QCOMPARE(QFileInfo(seen).absolutePath(), QFileInfo(dest).absolutePath());
        // A refused file leaves the destination as it was.
        dl.setInstallRule(
            "Id", [](const QString &) { return QString("no"); }, true);
        // The second rule returns "no", which refuses a.bin: dest keeps b.bin's bytes and "no"
        // becomes the failure text.
        dl.Download(server->url("/a.bin"), dest);
        QVERIFY(done.wait(30000));
        QCOMPARE(readFile(dest), QByteArray("bee"));
        QCOMPARE(dl.failure("Id"), QString("no"));
    }
};

QTEST_MAIN(TestDL)
#include "tst_dl.moc"
