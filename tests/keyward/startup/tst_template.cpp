/*
 * Checks the encrypted site database the program starts from: writeTemplateDatabase must write
 * templateDatabase()'s bytes unchanged and refuse existing or unreachable paths, and the written
 * file, opened with the context's database password, must hold the expected tables, column order
 * and types, indexes and first rows. initTestCase writes one site into a folder shared by the
 * object, and every later slot reads that same file. The shell helper feeds the key and a query to
 * the command-line sqlcipher tool and returns its output lines, errors included. The dao layer is
 * then run on the same file for password refusal, case-insensitive lookup and the 50-character
 * limit. The last two slots check the program folder the build's cmake script lays out.
 */
#include "keyward/startup/program_context.h"
#include "keyward/startup/template_database.h"
#include "platform/dao/dao.h"
#include "tests/support/program_folder.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

namespace {

// The number is the outer loop, so numbered({"ip%1", "port%1"}, 1, 2) gives ip1, port1, ip2,
// port2; when from is greater than to the list is empty.
QStringList numbered(const QStringList &patterns, int from, int to)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        for (const QString &p : patterns)
            out << p.arg(i);
    return out;
}

} // namespace

class Template : public QObject
{
    Q_OBJECT

    TestProgramFolder m_folder;
    // Read from ProgramContext in initTestCase and used by both the shell and the dao layer.
    QString m_password;
    // The site file written once in initTestCase; every later slot reads it and none changes its
    // rows except the failing update.
    QString m_site;

    // Runs Debian's sqlcipher shell on the site file; returns its output lines.
    QStringList shell(const QString &commands, const QString &password)
    {
        // When the tool is not on PATH the helper returns one explanatory line, so each comparison
        // fails with that text showing.
        const QString exe = QStandardPaths::findExecutable(QStringLiteral("sqlcipher"));
        if (exe.isEmpty())
            return {QStringLiteral("no sqlcipher shell")};
        QProcess p;
        // In batch mode the shell reads commands from standard input without prompts.
        p.start(exe, {QStringLiteral("-batch"), m_site});
        if (!p.waitForStarted())
            return {QStringLiteral("sqlcipher did not start")};
        p.write(QStringLiteral("PRAGMA key = '%1';\n.mode list\n.nullvalue NULL\n%2\n")
                    .arg(password, commands)
                    .toUtf8());
        // Closing standard input ends the shell after the last command; otherwise waitForFinished
        // would wait out its 60 s.
        p.closeWriteChannel();
        if (!p.waitForFinished(60000))
            return {QStringLiteral("sqlcipher did not finish")};
        // Standard error is appended after standard output, so an error such as a wrong key shows
        // up in the returned lines; empty lines are dropped.
        return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private slots:
    void initTestCase()
    {
        // The context is built only to learn the password the program uses for its databases.
        ProgramContext ctx(m_folder.path());
        m_password = ctx.databasePassword();
        QCOMPARE(m_password, QStringLiteral(KW_DEFAULT_DATABASE_PASSWORD));
        m_site = m_folder.file(QStringLiteral("databases/Default.mdb"));
        // Written once here for all slots; the folder lives as long as the test object.
        QVERIFY(writeTemplateDatabase(m_site));
    }

    void writtenByteForByte()
    {
        const QByteArray bytes = templateDatabase();
        QVERIFY(bytes.size() > 1024);
        // An unencrypted SQLite file would start with this header.
        QVERIFY(!bytes.startsWith("SQLite format 3")); // encrypted from the first byte
        QFile f(m_site);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), bytes);
        f.close();

        // An existing file is never overwritten; a folder that does not exist gets nothing.
        const QString other = m_folder.file(QStringLiteral("databases/Other.mdb"));
        // Opening for writing creates an empty file, so the next call meets a file that is already
        // there.
        QVERIFY(QFile(other).open(QIODevice::WriteOnly));
        QVERIFY(!writeTemplateDatabase(other));
        QCOMPARE(QFileInfo(other).size(), 0);
        // The nowhere folder is never created, so the write must fail and leave no file.
        QVERIFY(!writeTemplateDatabase(m_folder.file(QStringLiteral("nowhere/New.mdb"))));
        QVERIFY(!QFile::exists(m_folder.file(QStringLiteral("nowhere/New.mdb"))));
    }

    void tablesInTheShell()
    {
        // The NOT LIKE 'sqlite%' filter leaves out the engine's internal tables.
        QCOMPARE(shell(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND "
                                      "name NOT LIKE 'sqlite%' ORDER BY name;"),
                       m_password),
                 QStringList(
                     {"KW_Future", "KW_connection", "KW_logins", "KW_master_codes", "KW_users"}));
        // Nothing else of the program's: no views, no triggers.
        QCOMPARE(shell(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type IN "
                                      "('view', 'trigger');"),
                       m_password),
                 QStringList{"0"});
    }

    void columnsInOrder_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("columns");
        // Eleven named columns plus Future_2 to Future_10 make 20, the count checked in the slot.
        QTest::newRow("KW_users") << "KW_users"
                                  << (QStringList{"ID", "first_name", "last_name", "middle_name",
                                                  "Phone_number", "Fax_number", "email_address",
                                                  "user_number", "user_code", "area_access",
                                                  "Future_1"} +
                                      numbered({"Future_%1"}, 2, 10));
        QTest::newRow("KW_logins")
            << "KW_logins" << QStringList{"ID", "username", "password", "type"};
        // ID and ten ip/port/connection_name triples: 1 + 30 = 31 columns.
        QTest::newRow("KW_connection")
            << "KW_connection"
            << (QStringList{"ID"} + numbered({"ip%1", "port%1", "connection_name%1"}, 1, 10));
        // ID, ten master/show_code pairs and date_format: 1 + 20 + 1 = 22 columns.
        QTest::newRow("KW_master_codes")
            << "KW_master_codes"
            << (QStringList{"ID"} + numbered({"master%1", "show_code%1"}, 1, 10) +
                QStringList{"date_format"});
        QTest::newRow("KW_Future")
            << "KW_Future" << (QStringList{"ID"} + numbered({"Future%1"}, 1, 20));
    }
    void columnsInOrder()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, columns);
        // cid|name|type|notnull|default|pk
        const QStringList info =
            shell(QStringLiteral("PRAGMA table_info(%1);").arg(table), m_password);
        QStringList names;
        for (const QString &line : info) {
            // Field 1 is the name, 2 the declared type, 3 the not-null flag and 5 the primary-key
            // position, 0 for columns outside the key.
            const QStringList f = line.split(QLatin1Char('|'));
            QCOMPARE(f.size(), 6);
            names << f.at(1);
            if (f.at(1) == QLatin1String("ID")) {
                QCOMPARE(f.at(2), QStringLiteral("INTEGER"));
                // The key is ID alone, in first place.
                QCOMPARE(f.at(5), QStringLiteral("1"));
            } else {
                QCOMPARE(f.at(2), QStringLiteral("TEXT"));
                QCOMPARE(f.at(3), QStringLiteral("0")); // not required
            }
        }
        QCOMPARE(names, columns);
        // The counts catch a list that is wrong in the data rows as well as in the file.
        const QMap<QString, int> sizes{{"KW_users", 20},
                                       {"KW_logins", 4},
                                       {"KW_connection", 31},
                                       {"KW_master_codes", 22},
                                       {"KW_Future", 21}};
        QCOMPARE(names.size(), sizes.value(table));
        const QStringList sql =
            shell(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = '%1';").arg(table),
                  m_password);
        // The primary key must be declared as a named constraint, not inline on the column.
        QVERIFY(sql.join(QLatin1Char('\n'))
                    .contains(QStringLiteral("CONSTRAINT \"PrimaryKey\" PRIMARY KEY")));
    }

    void indexNames()
    {
        // Names sort as text, so show_code11 to show_code18 come before any show_code2; there is
        // no index named show_code2 to show_code10.
        QCOMPARE(shell(QStringLiteral("SELECT name || ' ' || tbl_name FROM sqlite_master WHERE "
                                      "type = 'index' AND name NOT LIKE 'sqlite%' ORDER BY name;"),
                       m_password),
                 QStringList({"show_code KW_master_codes", "show_code1 KW_master_codes",
                              "show_code11 KW_master_codes", "show_code12 KW_master_codes",
                              "show_code13 KW_master_codes", "show_code14 KW_master_codes",
                              "show_code15 KW_master_codes", "show_code16 KW_master_codes",
                              "show_code17 KW_master_codes", "show_code18 KW_master_codes",
                              "user_code KW_users"}));
        // Which column each index covers.
        const QStringList covered = {"show_code1", "show_code2", "show_code3", "show_code4",
                                     "show_code5", "show_code6", "show_code7", "show_code8",
                                     "show_code9", "show_code10"};
        // Listed in the order the query above returns them and paired by position with covered:
        // the index named show_code covers show_code1, show_code1 covers show_code2, and
        // show_code18 covers show_code10.
        const QStringList names = {"show_code",   "show_code1",  "show_code11", "show_code12",
                                   "show_code13", "show_code14", "show_code15", "show_code16",
                                   "show_code17", "show_code18"};
        // index_info prints seqno|cid|name; with the columns ordered ID, master1, show_code1,
        // master2, show_code2, column show_codeN sits at cid 2N, so i = 0 gives cid 2 and i = 9
        // gives cid 20.
        for (int i = 0; i < names.size(); ++i)
            QCOMPARE(shell(QStringLiteral("PRAGMA index_info(%1);").arg(names.at(i)), m_password),
                     QStringList{QStringLiteral("0|%1|%2").arg(2 * i + 2).arg(covered.at(i))});
        // user_code is the ninth column (ID, first_name, last_name, middle_name, Phone_number,
        // Fax_number, email_address, user_number, user_code), so its cid is 8.
        QCOMPARE(shell(QStringLiteral("PRAGMA index_info(user_code);"), m_password),
                 QStringList{"0|8|user_code"});
    }

    void factoryRows()
    {
        // Two statements print two lines, one count each.
        QCOMPARE(
            shell(QStringLiteral("SELECT count(*) FROM KW_users; SELECT count(*) FROM KW_Future;"),
                  m_password),
            QStringList({"0", "0"}));
        const QStringList logins = shell(QStringLiteral("SELECT * FROM KW_logins;"), m_password);
        QCOMPARE(logins.size(), 1);
        const QStringList login = logins.first().split(QLatin1Char('|'));
        QCOMPARE(login.size(), 4);
        QCOMPARE(login.at(0), QStringLiteral("1"));
        QCOMPARE(login.at(1), QStringLiteral("quilt"));
        // The stored password is not the plain word, yet dao::verifyPassword accepts "quilt"
        // against it.
        QVERIFY(login.at(2) != QLatin1String("quilt"));
        QVERIFY(dao::verifyPassword(QStringLiteral("quilt"), login.at(2)));
        // The type field is empty, and .nullvalue prints it as NULL.
        QCOMPARE(login.at(3), QStringLiteral("NULL"));

        // ID and the first triple are filled; the other 27 of the 31 columns are null.
        const QString nulls27 = QStringList(27, QStringLiteral("NULL")).join(QLatin1Char('|'));
        QCOMPARE(shell(QStringLiteral("SELECT * FROM KW_connection;"), m_password),
                 QStringList{QStringLiteral("1|192.168.0.251|2101|Tavlin|") + nulls27});
        // ID, master1 and show_code1 are filled, then 18 nulls, then date_format last, making 22
        // fields.
        const QString nulls18 = QStringList(18, QStringLiteral("NULL")).join(QLatin1Char('|'));
        QCOMPARE(
            shell(QStringLiteral("SELECT * FROM KW_master_codes;"), m_password),
            QStringList{QStringLiteral("2|583914|1|") + nulls18 + QStringLiteral("|DD/MM/YY")});
    }

    void anotherPasswordIsRefused()
    {
        // With the wrong key the shell's error reaches the returned lines through standard error.
        QVERIFY(shell(QStringLiteral("SELECT count(*) FROM KW_logins;"), QStringLiteral("x"))
                    .join(QLatin1Char(' '))
                    .contains(QStringLiteral("not a database")));
        auto &ws = dao::Workspace::first();
        try {
            // The layer must refuse the wrong password by throwing, and the error number must be
            // NotValidPassword.
            ws.OpenDatabase(m_site, QStringLiteral("2049513092416"));
            QFAIL("opened with another password");
        } catch (const dao::Error &e) {
            QCOMPARE(e.number(), int(dao::NotValidPassword));
        }
    }

    void throughTheLayer()
    {
        dao::Database db = dao::Workspace::first().OpenDatabase(m_site, m_password);
        // The default login counts as Administrator: its type has no value.
        dao::Recordset logins = db.OpenRecordset(QStringLiteral("Select * from KW_logins"));
        logins.MoveLast();
        logins.MoveFirst();
        QCOMPARE(logins.RecordCount(), 1);
        QVERIFY(logins.Field(QStringLiteral("type")).isNull());
        // Queries compare text without regard to case; what they return is stored as written.
        dao::Recordset byName =
            db.OpenRecordset(QStringLiteral("SELECT * FROM KW_logins WHERE username = ?"),
                             {QStringLiteral("QUILT")});
        QCOMPARE(byName.RecordCount(), 1);
        QCOMPARE(byName.Text(QStringLiteral("username")), QStringLiteral("quilt"));
        // A text longer than 50 characters cannot be stored, not even past the layer.
        try {
            db.Execute(QStringLiteral("UPDATE KW_connection SET ip1 = ?"),
                       {QString(51, QLatin1Char('1'))});
            QFAIL("stored 51 characters");
        } catch (const dao::Error &e) {
            // The error must be FieldTooSmall, not just any failure of the update.
            QCOMPARE(e.number(), int(dao::FieldTooSmall));
        }
    }

    // The build's first site, as the start command lays it out, is its user's alone; one that is
    // there already is left as it is.
    void programFolderSiteIsItsUsersAlone()
    {
        // A fresh folder, apart from m_folder, so the layout built here starts from nothing.
        TestProgramFolder folder;
        const QString templ = folder.file("template.mdb");
        QFile t(templ);
        // The script takes its template from this file, filled from templateDatabase().
        QVERIFY(t.open(QIODevice::WriteOnly) && t.write(templateDatabase()) > 0);
        t.close();
        const QString program = folder.file("program");
        const QString script =
            QStringLiteral(KW_SOURCE_DIR "/keyward/resources/program_folder.cmake");
        auto layOut = [&] {
            // Script mode runs the cmake file directly; the result is the exit code, so 0 means
            // success.
            return QProcess::execute(
                "cmake", {"-DTEMPLATE=" + templ, "-DPROGRAM_DIR=" + program, "-P", script});
        };
        QCOMPARE(layOut(), 0);
        const QString site = program + "/databases/Default.mdb";
        // ReadUser and WriteUser describe the current user and are masked off; what remains must
        // be exactly owner read and write, with no group or other bits.
        QCOMPARE(int(QFile::permissions(site) & ~(QFile::ReadUser | QFile::WriteUser)),
                 int(QFile::ReadOwner | QFile::WriteOwner));
        // Widens the file's permissions so the second run can show it leaves an existing site
        // alone.
        QVERIFY(QFile::setPermissions(site, QFile::ReadOwner | QFile::WriteOwner |
                                                QFile::ReadGroup | QFile::ReadOther));
        QCOMPARE(layOut(), 0);
        // The widened read-for-others bit survives the second run, so the file was not replaced or
        // reset.
        QVERIFY(QFile::permissions(site) & QFile::ReadOther);
    }

    void programFolderSite()
    {
        // The build lays out the program folder with a site made from the template.
        const QString site = QStringLiteral(KW_PROGRAM_DIR "/databases/Default.mdb");
        // Built by the build into KW_PROGRAM_DIR, not by this test, so it reads whatever the build
        // produced.
        QVERIFY(QFile::exists(site));
        QVERIFY(QFileInfo(QStringLiteral(KW_PROGRAM_DIR "/plugins")).isDir());
        dao::Database db = dao::Workspace::first().OpenDatabase(site, m_password);
        QVERIFY(db.OpenRecordset(QStringLiteral("KW_logins")).RecordCount() >= 1);
    }
};

// The GUI-less main is enough, since no slot here opens a window.
QTEST_GUILESS_MAIN(Template)
#include "tst_template.moc"
