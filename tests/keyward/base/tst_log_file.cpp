#include "keyward/base/log_file.h"
#include "tests/support/program_folder.h"

#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTextStream>
#include <QtTest>

#include <sys/stat.h>

class LogFile : public QObject
{
    Q_OBJECT
private slots:
    // The month name follows the system's language (set to English in main), not the
    // program's default locale.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::German)); }

    void lineFormat_data()
    {
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("line");
        QTest::newRow("afternoon")
            << QDateTime(QDate(2026, 12, 14), QTime(15, 7, 9)) << "Software Loaded"
            << "[03:07:09 PM  14 December 2026]  Software Loaded";
        QTest::newRow("midnight") << QDateTime(QDate(2026, 1, 5), QTime(0, 0, 1)) << ""
                                  << "[12:00:01 AM  05 January 2026]  ";
        QTest::newRow("noon") << QDateTime(QDate(2026, 7, 31), QTime(12, 30, 0)) << "x"
                              << "[12:30:00 PM  31 July 2026]  x";
    }
    void lineFormat()
    {
        QFETCH(QDateTime, when);
        QFETCH(QString, text);
        QFETCH(QString, line);
        QCOMPARE(logLine(when, text), line);
    }

    // The month is in the system's language, whatever the program's default locale: the line
    // of the afternoon row as a second run of this program writes it under another language.
    void monthInTheSystemLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("line");
        QTest::newRow("German") << "de_DE.UTF-8"
                                << "[03:07:09 PM  14 Dezember 2026]  Software Loaded";
        QTest::newRow("French") << "fr_FR.UTF-8"
                                << "[03:07:09 PM  14 décembre 2026]  Software Loaded";
    }
    void monthInTheSystemLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, line);
        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"LC_ALL", "LC_TIME", "LANG"})
            env.insert(name, language);
        run.setProcessEnvironment(env);
        run.start(QCoreApplication::applicationFilePath(), {"--line"});
        QVERIFY(run.waitForFinished(60000));
        QCOMPARE(run.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(run.readAllStandardOutput()), line);
    }

    void appendsLinesWithCrLf()
    {
        TestProgramFolder folder;
        QVERIFY(!QFile::exists(folder.file("log.txt")));
        WriteLog(folder.path(), "one");
        WriteLog(folder.path(), "two");
        QFile f(folder.file("log.txt"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().split('\n');
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines[0].endsWith("]  one\r"));
        QVERIFY(lines[1].endsWith("]  two\r"));
        QVERIFY(lines[2].isEmpty());
    }

    // The log names people and sites: made for its user alone; one that is there keeps its mode.
    void madeForItsUserAlone()
    {
        TestProgramFolder folder;
        const QByteArray log = QFile::encodeName(folder.file("log.txt"));
        WriteLog(folder.path(), "one");
        struct stat st;
        QCOMPARE(::stat(log.constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 07777), 0600);
        QCOMPARE(::chmod(log.constData(), 0644), 0);
        WriteLog(folder.path(), "two");
        QCOMPARE(::stat(log.constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 07777), 0644);
    }

    void readOnlyFolderLosesTheLineSilently()
    {
        if (geteuid() == 0)
            QSKIP("root writes into read-only folders");
        TestProgramFolder folder;
        QVERIFY(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner));
        WriteLog(folder.path(), "lost");
        QVERIFY(!QFile::exists(folder.file("log.txt")));
        QFile::setPermissions(folder.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void unwritableLogIsLostSilently()
    {
        // A folder in place of log.txt cannot be opened for appending, even by root.
        TestProgramFolder folder;
        QVERIFY(QDir(folder.path()).mkdir("log.txt"));
        WriteLog(folder.path(), "lost");
        QVERIFY(QFileInfo(folder.file("log.txt")).isDir());
    }

    // Five lines of a kind in a minute: the sixth and later are counted, reported once when
    // the minute is over, and a new minute writes again. Kinds are counted apart.
    void rateOfAKind()
    {
        LogRate rate(5, 60000);
        QList<bool> admitted;
        for (qint64 t = 1000; t < 1020; ++t)
            admitted << rate.admit("mode", t);
        QCOMPARE(admitted.count(true), 5);
        QVERIFY(admitted.mid(0, 5) == QList<bool>(5, true));
        QVERIFY(rate.admit("plug-in", 1020)); // another kind has its own count
        QVERIFY(rate.nextEnd() == qint64(61000));

        QVERIFY(rate.ended(60999).isEmpty());
        QVERIFY(!rate.admit("mode", 60999));
        using Counts = QList<std::pair<QString, int>>;
        QCOMPARE(rate.ended(61000), (Counts{{"mode", 16}}));
        QVERIFY(rate.ended(61000).isEmpty()); // reported once
        // The plug-in window ended with nothing left out: nothing to report.
        QCOMPARE(rate.ended(200000), Counts{});
        QVERIFY(!rate.nextEnd());

        // A new window writes its five again.
        for (int k = 0; k < 5; ++k)
            QVERIFY(rate.admit("mode", 200000 + k));
        QVERIFY(!rate.admit("mode", 200010));
        QCOMPARE(rate.ended(260000), (Counts{{"mode", 1}}));
        QCOMPARE(leftOutLine("mode", 16), QStringLiteral("16 more \"mode\" lines were left out"));
    }

    // The limiter on a real log.txt: the lines left out are reported when the window ends,
    // with no further line to trigger it, and when the limiter goes.
    void limiterReportsWhatItLeftOut()
    {
        TestProgramFolder folder;
        auto lines = [&] {
            QFile f(folder.file("log.txt"));
            if (!f.open(QIODevice::ReadOnly))
                return QStringList();
            QStringList out;
            const QString text = QString::fromUtf8(f.readAll());
            for (const QString &l : text.split("\r\n", Qt::SkipEmptyParts))
                out << l.mid(l.indexOf("]  ") + 3);
            return out;
        };
        {
            LogLimiter log(folder.path(), 2, 300);
            for (int k = 0; k < 10; ++k)
                log.write("toggle", QString("toggle %1").arg(k));
            log.write("other", "other 0");
            QCOMPARE(lines(), (QStringList{"toggle 0", "toggle 1", "other 0"}));
            QTRY_COMPARE(lines().size(), 4);
            QCOMPARE(lines().last(), leftOutLine("toggle", 8));
            log.write("toggle", "toggle 10");
            log.write("toggle", "toggle 11");
            log.write("toggle", "toggle 12");
            QCOMPARE(lines().size(), 6);
        }
        QCOMPARE(lines().mid(4), (QStringList{"toggle 10", "toggle 11", leftOutLine("toggle", 1)}));
    }
};

int main(int argc, char **argv)
{
    if (argc == 2 && qstrcmp(argv[1], "--line") == 0) {
        // The second run: the system's language comes from its environment, and the program's
        // default is set to English.
        QCoreApplication app(argc, argv);
        QLocale::setDefault(QLocale(QLocale::English));
        QTextStream(stdout) << logLine(QDateTime(QDate(2026, 12, 14), QTime(15, 7, 9)),
                                       "Software Loaded");
        return 0;
    }
    // What the system's language is read from, before anything reads it.
    qputenv("LC_ALL", "en_US.UTF-8");
    qputenv("LC_TIME", "en_US.UTF-8");
    qputenv("LANG", "en_US.UTF-8");
    QCoreApplication app(argc, argv);
    LogFile test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_log_file.moc"
