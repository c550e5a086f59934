/*
 * Tests the updater's download limit and its memory use by running the updater window in a second
 * copy of this same executable. main picks the role: with "--updater <folder>" it runs runUpdater,
 * and otherwise it runs the QTest suite. runUpdater waits for the offer, resets the peak-memory
 * counter, clicks install and prints key=value lines. runChild parses those lines into a map, and
 * largeDownloads checks from it whether the program was installed, how many bytes arrived and how
 * far the peak grew.
 */
#include "update/dl.h"
#include "update/signature.h"
#include "update_site.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

using namespace update_site;

namespace {

// A figure of /proc/self/status in bytes ("VmRSS", "VmHWM").
qint64 statusBytes(const char *field)
{
    // Returns -1 if the file cannot be opened or the field is missing. Values are in kB, so
    // "VmRSS: 2048 kB" becomes 2048 * 1024 = 2097152 bytes.
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        // Appending ':' keeps a request from matching a longer field name that merely starts with
        // the same letters.
        if (line.startsWith(QByteArray(field) + ':'))
            return line.mid(qstrlen(field) + 1).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

// Polls done, processing events for up to 50 ms on each pass so the updater's window and network
// keep running. Returns false once more than ms has elapsed and done is still false.
bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

// The child: the updater's window in a process of its own, so that its peak memory is the
// updater's alone. It offers, installs and prints what happened and the peak during the download.
int runUpdater(int argc, char **argv)
{
    QApplication app(argc, argv);
    // argv[2] is the folder that runChild passes; main only calls here when argc is 3.
    const QString folder = QString::fromLocal8Bit(argv[2]);
    Form1 form(folder, UpdateSettings::load(folder));
    form.show();
    qint64 bytes = -1;
    // Stays -1 if Completed is never emitted.
    QObject::connect(form.findChild<DL *>("DL2"), &DL::Completed,
                     [&](qint64 b, const QString &) { bytes = b; });
    auto *offered = form.findChild<QFrame *>("Frame4");
    auto *complete = form.findChild<QFrame *>("Frame6");
    auto *status = form.findChild<QLabel *>("Label13");
    // Exit code 3 means no offer appeared within 30 s; the test expects exit 0.
    if (!waitFor([&] { return offered->isVisible(); }, 30000))
        return 3;
    // From here on the peak is the download's: the kernel restarts VmHWM at the current size.
    QFile clear("/proc/self/clear_refs");
    // If clear_refs cannot be opened, VmHWM keeps the earlier peak, so growth may include memory
    // used before the offer.
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    clear.close();
    // growth is reported as VmHWM minus this, which is how far the peak rose above the resident
    // size at the click.
    const qint64 before = statusBytes("VmRSS");
    // Keeping the waiting text lets any status change, such as a refusal message, end the wait,
    // not only the completion frame appearing.
    const QString waiting = status->text();
    form.findChild<QPushButton *>("zbButtons_H3")->click();
    // The wait's result is ignored; the outcome is read from the frame and the label below.
    waitFor([&] { return complete->isVisible() || status->text() != waiting; }, 240000);
    QTextStream out(stdout);
    out << "installed=" << (complete->isVisible() ? 1 : 0) << "\n"
        << "reason=" << status->text() << "\n"
        << "bytes=" << bytes << "\n"
        << "growth=" << statusBytes("VmHWM") - before << "\n";
    return 0;
}

} // namespace

// Large and endless downloads: refused at the limit, verified in pieces, with the updater's
// memory far below the size of what it received.
class TestUpdateLimits : public QObject
{
    Q_OBJECT

    static QMap<QString, QString> runChild(const QString &folder)
    {
        // Runs this executable with --updater and kills it after 300 s. Its stderr goes to the
        // test log, while its stdout is captured for parsing.
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Freed memory is held back under the address sanitizer; it would count as peak.
        env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":quarantine_size_mb=0");
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {"--updater", folder});
        if (!child.waitForFinished(300000)) {
            child.kill();
            child.waitForFinished();
        }
        QMap<QString, QString> result;
        for (const QString &line : QString::fromUtf8(child.readAllStandardOutput()).split('\n')) {
            // eq > 0 skips lines without '=' and lines with an empty key; values may still contain
            // '='.
            const int eq = line.indexOf('=');
            if (eq > 0)
                result.insert(line.left(eq), line.mid(eq + 1));
        }
        // Inserted last, so this overrides any "exit" line the child printed.
        result.insert("exit", QString::number(child.exitCode()));
        return result;
    }

private slots:
    // The digest the publisher signs: SHA-256 of the whole file, however many pieces it is read in.
    void fileDigestIsTheFilesSha256_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("sha256");
        QTest::newRow("empty") << QByteArray()
                               << QByteArray("e3b0c44298fc1c149afbf4c8996fb924"
                                             "27ae41e4649b934ca495991b7852b855");
        QTest::newRow("abc") << QByteArray("abc")
                             << QByteArray("ba7816bf8f01cfea414140de5dae2223"
                                           "b00361a396177a9cb410ff61f20015ad");
        QTest::newRow("a million a") << QByteArray(1000000, 'a')
                                     << QByteArray("cdc76e5c9914fb9281a1c7e284d73e67"
                                                   "f1809a48a497200e046d39ccc7112cd0");
    }
    void fileDigestIsTheFilesSha256()
    {
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, sha256);
        QTemporaryDir dir;
        const QString path = dir.filePath("program");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(content) == content.size());
        f.close();
        QCOMPARE(fileDigest(path).toHex(), sha256);
        // A missing file yields an empty QByteArray rather than a digest.
        QCOMPARE(fileDigest(dir.filePath("missing")), QByteArray());
    }

    void largeDownloads_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("limitMiB");
        QTest::addColumn<int>("programMiB");
        // programMiB 0 serves only the script; the second row serves 128 MiB under a 256 MiB
        // limit.
        QTest::newRow("no length, over the limit") << "/endless/Keyward" << 48 << 0;
        QTest::newRow("a large signed program under the limit") << "/Keyward-new" << 256 << 128;
    }
    void largeDownloads()
    {
        QFETCH(QString, path);
        QFETCH(int, limitMiB);
        QFETCH(int, programMiB);
        Site site;
        site.writeSettings(site.server->url(), {{"update/max_download_mib", limitMiB}});
        // The large program is written and signed in pieces; nothing here holds it whole.
        const QString served = site.served.filePath("Keyward-new");
        {
            QFile f(served);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The script comes first, then programMiB pieces of 1 MiB each, so 128 pieces add
            // 134217728 bytes.
            f.write(script("new"));
            const QByteArray piece(1024 * 1024, 'p');
            for (int i = 0; i < programMiB; ++i)
                QVERIFY(f.write(piece) == piece.size());
        }
        const QString fragment = Site::fileLocation(
            runSignTool({site.keyFile(), served, "2.0.1", "0009", site.server->url(path)}));
        QVERIFY(fragment.contains("<signature>"));
        site.serveSettings("2.0.1", "0009", "Latest", fragment);

        const QMap<QString, QString> r = runChild(site.program.path());
        QCOMPARE(r.value("exit"), QString("0"));
        // For example, 48 MiB is 50331648 bytes.
        const qint64 limit = qint64(limitMiB) * 1024 * 1024;
        const qint64 growth = r.value("growth").toLongLong();
        const qint64 bytes = r.value("bytes").toLongLong();
        qInfo("received %lld bytes, peak grew by %lld bytes", bytes, growth);
        if (programMiB > 0) {
            QVERIFY2(r.value("installed") == "1", qPrintable(r.value("reason")));
            QCOMPARE(fileDigest(site.program.filePath("Keyward")), fileDigest(served));
            // Strictly greater, because the script precedes the pieces.
            QVERIFY(bytes > qint64(programMiB) * 1024 * 1024);
        } else {
            QCOMPARE(r.value("installed"), QString("0"));
            QVERIFY2(r.value("reason").contains("larger than the limit of 48.00 MB"),
                     qPrintable(r.value("reason")));
            // After a refusal, the installed program must be unchanged.
            QCOMPARE(readFile(site.program.filePath("Keyward")), site.oldProgram);
            // Refused as soon as it passed the limit.
            QVERIFY(bytes > limit);
            // For 48 MiB, bytes must fall between 50331648 and 54525952.
            QVERIFY(bytes < limit + 4 * 1024 * 1024);
        }
        QVERIFY(growth >= 0);
        // Far below what arrived: only the reader's pieces are ever held.
        QVERIFY2(growth < 16 * 1024 * 1024 && growth < bytes / 3,
                 qPrintable(QString::number(growth)));
        QStringList files{"Keyward", "settings.xml", "update.ini"};
        if (programMiB > 0)
            files.prepend(Form1::kInstalledRecord);
        // The folder must hold exactly these files. The installed record appears only after an
        // install.
        QCOMPARE(QDir(site.program.path()).entryList(QDir::Files | QDir::Hidden), files);
    }
};

int main(int argc, char **argv)
{
    // The child role is chosen only for exactly two arguments, the first being --updater.
    if (argc == 3 && qstrcmp(argv[1], "--updater") == 0)
        return runUpdater(argc, argv);
    QApplication app(argc, argv);
    TestUpdateLimits test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_update_limits.moc"
