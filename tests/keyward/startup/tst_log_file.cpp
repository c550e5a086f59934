/*
 * Checks the line format produced by logLine, and WriteLog's appending to log.txt in a program
 * folder, including cases where the line cannot be written. main sets the system language to US
 * English through the environment before the application starts, while initTestCase makes German
 * the program's default locale. An English month name therefore shows that the date follows the
 * system language. Each file-writing test makes its own TestProgramFolder.
 */
#include "keyward/startup/log_file.h"
#include "tests/support/program_folder.h"

#include <QFile>
#include <QLocale>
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
        // The hour runs from 1 to 12 with AM or PM, and two blanks separate the date from the
        // text; for example 15:07:09 becomes 03:07:09 PM.
        QTest::newRow("afternoon")
            << QDateTime(QDate(2026, 12, 14), QTime(15, 7, 9)) << "Software Loaded"
            << "[03:07:09 PM  14 December 2026]  Software Loaded";
        // Midnight reads as 12 AM and noon as 12 PM. An empty text still leaves the two trailing
        // blanks after the bracket.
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

    void appendsLinesWithCrLf()
    {
        TestProgramFolder folder;
        QVERIFY(!QFile::exists(folder.file("log.txt")));
        WriteLog(folder.path(), "one");
        WriteLog(folder.path(), "two");
        QFile f(folder.file("log.txt"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Splitting on LF leaves a CR at the end of each line and an empty piece after the final
        // CRLF, which gives three pieces for two lines.
        const QList<QByteArray> lines = f.readAll().split('\n');
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines[0].endsWith("]  one\r"));
        QVERIFY(lines[1].endsWith("]  two\r"));
        QVERIFY(lines[2].isEmpty());
    }

    void readOnlyFolderLosesTheLineSilently()
    {
        // Root ignores a missing write permission on the folder, so the check would prove nothing
        // there.
        if (geteuid() == 0)
            QSKIP("root writes into read-only folders");
        TestProgramFolder folder;
        // Read and execute only: the folder can be listed, but log.txt cannot be created in it.
        QVERIFY(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner));
        WriteLog(folder.path(), "lost");
        QVERIFY(!QFile::exists(folder.file("log.txt")));
        // Write permission is given back at the end of the test.
        QFile::setPermissions(folder.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void unwritableLogIsLostSilently()
    {
        // A folder in place of log.txt cannot be opened for appending, even by root.
        TestProgramFolder folder;
        QVERIFY(QDir(folder.path()).mkdir("log.txt"));
        WriteLog(folder.path(), "lost");
        // log.txt is still the folder made above, and WriteLog returned without stopping the test.
        QVERIFY(QFileInfo(folder.file("log.txt")).isDir());
    }
};

int main(int argc, char **argv)
{
    // What the system's language is read from, before anything reads it.
    qputenv("LC_ALL", "en_US.UTF-8");
    // LC_ALL takes precedence over the other two. All three are set so the locale comes out
    // English whichever one is read.
    qputenv("LC_TIME", "en_US.UTF-8");
    qputenv("LANG", "en_US.UTF-8");
    QCoreApplication app(argc, argv);
    LogFile test;
    // Records the source folder for QFINDTESTDATA, a step that QTEST_MAIN would otherwise perform.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_log_file.moc"
