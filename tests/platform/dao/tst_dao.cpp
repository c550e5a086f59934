#include "platform/dao/dao.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlcipher/sqlite3.h>

#include <cstdio>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

const QString kPassword = QStringLiteral(KW_DEFAULT_DATABASE_PASSWORD);

// A small site file made straight through SQLCipher, so the layer is tested against a real file
// it did not write itself.
void makeSite(const QString &path, const QString &password)
{
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
             SQLITE_OK);
    const QByteArray key = password.toUtf8();
    sqlite3_key(db, key.constData(), int(key.size()));
    const char *sql = R"(
        BEGIN;
        CREATE TABLE KW_users (ID INTEGER PRIMARY KEY AUTOINCREMENT,
            first_name TEXT COLLATE NOCASE, last_name TEXT COLLATE NOCASE,
            user_number TEXT COLLATE NOCASE, user_code TEXT COLLATE NOCASE);
        CREATE TABLE KW_logins (ID INTEGER PRIMARY KEY AUTOINCREMENT,
            username TEXT COLLATE NOCASE, password TEXT COLLATE NOCASE, type TEXT COLLATE NOCASE);
        INSERT INTO KW_users (first_name, last_name, user_number, user_code) VALUES
            ('Ann', 'Smith', '002', '1234'),
            ('Pat', 'O''Brien', '003', NULL),
            ('Lee', '50%', '004', '5555'),
            ('Kim', 'a_b', '005', '6666'),
            ('Joe', 'axb', '006', '7777'),
            ('Eve', '''; DROP TABLE KW_users; --', '007', '8888');
        INSERT INTO KW_logins (username, password, type) VALUES ('quilt', 'x', NULL);
        COMMIT;
    )";
    char *err = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    const QString error = QString::fromUtf8(err ? err : "");
    sqlite3_free(err);
    sqlite3_close(db);
    QVERIFY2(rc == SQLITE_OK, qPrintable(error));
}

// Another program's own connection to a site file, straight through SQLCipher.
class OtherProgram
{
public:
    explicit OtherProgram(const QString &path)
    {
        opened = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE,
                                 nullptr);
        const QByteArray key = kPassword.toUtf8();
        sqlite3_key(m_db, key.constData(), int(key.size()));
    }
    ~OtherProgram() { sqlite3_close(m_db); }
    OtherProgram(const OtherProgram &) = delete;
    OtherProgram &operator=(const OtherProgram &) = delete;

    int exec(const char *sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr); }

    int opened = SQLITE_ERROR; // what the open returned

private:
    sqlite3 *m_db = nullptr;
};

template<class F> int errorOf(F &&f)
{
    try {
        f();
    } catch (const dao::Error &e) {
        return e.number();
    }
    return 0;
}

int countRows(const dao::Database &db, const QString &table)
{
    return db.OpenRecordset(QStringLiteral("SELECT count(*) AS n FROM ") + table, {})
        .Field(QStringLiteral("n"))
        .toInt();
}

} // namespace

class Dao : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_site;

    dao::Database open() { return dao::Workspace::first().OpenDatabase(m_site, kPassword); }

private slots:
    void init()
    {
        dao::Workspace::first().closeAll();
        m_site = m_dir.filePath(QStringLiteral("%1.mdb").arg(QTest::currentTestFunction()));
        QFile::remove(m_site);
        makeSite(m_site, kPassword);
    }

    void openErrors()
    {
        auto &ws = dao::Workspace::first();
        QCOMPARE(errorOf([&] { ws.OpenDatabase(m_dir.filePath("missing.mdb"), kPassword); }),
                 int(dao::FileNotFound));
        QVERIFY(!QFile::exists(m_dir.filePath("missing.mdb")));
        QCOMPARE(errorOf([&] { ws.OpenDatabase(m_site, QStringLiteral("2049513092418")); }),
                 int(dao::NotValidPassword));
        QCOMPARE(errorOf([&] { ws.OpenDatabase(m_site, QString()); }), int(dao::NotValidPassword));
        // The right password still opens it after the refusals.
        QCOMPARE(open().OpenRecordset(QStringLiteral("KW_users")).RecordCount(), 6);
        QCOMPARE(errorOf([] { dao::Database().OpenRecordset(QStringLiteral("KW_users")); }),
                 int(dao::ObjectNotSet));
    }

    void missingTableAndField()
    {
        dao::Database db = open();
        QCOMPARE(errorOf([&] { db.OpenRecordset(QStringLiteral("KW_nothing")); }),
                 int(dao::TableNotFound));
        QCOMPARE(errorOf([&] { db.OpenRecordset(QStringLiteral("Select * from KW_nothing"), {}); }),
                 int(dao::TableNotFound));
        dao::Recordset rs = db.OpenRecordset(QStringLiteral("KW_users"));
        QCOMPARE(errorOf([&] { rs.Field(QStringLiteral("no_such_field")); }),
                 int(dao::ItemNotFound));
        // Field names are not case-sensitive, values are returned as stored.
        QCOMPARE(rs.Text(QStringLiteral("LAST_NAME")), QStringLiteral("Smith"));
    }

    void movesAndCounts()
    {
        dao::Database db = open();
        dao::Recordset empty =
            db.OpenRecordset(QStringLiteral("SELECT * FROM KW_users WHERE user_number = ?"),
                             {QStringLiteral("199")});
        QVERIFY(empty.BOF() && empty.EOF_());
        QCOMPARE(empty.RecordCount(), 0);
        QCOMPARE(errorOf([&] { empty.MoveFirst(); }), int(dao::NoCurrentRecord));
        QCOMPARE(errorOf([&] { empty.MoveLast(); }), int(dao::NoCurrentRecord));
        QCOMPARE(errorOf([&] { empty.Field(QStringLiteral("last_name")); }),
                 int(dao::NoCurrentRecord));

        dao::Recordset rs = db.OpenRecordset(QStringLiteral("Select * from KW_users"));
        QVERIFY(!rs.BOF() && !rs.EOF_());
        rs.MoveLast();
        QCOMPARE(rs.Text("user_number"), QStringLiteral("007"));
        rs.MoveFirst();
        QCOMPARE(rs.RecordCount(), 6);
        QStringList numbers;
        while (!rs.EOF_()) {
            numbers << rs.Text("user_number");
            rs.MoveNext();
        }
        QCOMPARE(numbers, QStringList({"002", "003", "004", "005", "006", "007"}));
        QCOMPARE(errorOf([&] { rs.Field("last_name"); }), int(dao::NoCurrentRecord));
        QCOMPARE(errorOf([&] { rs.MoveNext(); }), int(dao::NoCurrentRecord));
        rs.MovePrevious();
        QCOMPARE(rs.Text("user_number"), QStringLiteral("007"));
        rs.MoveFirst();
        rs.MovePrevious();
        QVERIFY(rs.BOF() && !rs.EOF_());
        QCOMPARE(errorOf([&] { rs.MovePrevious(); }), int(dao::NoCurrentRecord));
    }

    void nullFields()
    {
        dao::Recordset rs =
            open().OpenRecordset(QStringLiteral("SELECT * FROM KW_users WHERE user_number = ?"),
                                 {QStringLiteral("003")});
        QVERIFY(rs.Field("user_code").isNull());
        QCOMPARE(rs.Text("user_code"), QString());
        QVERIFY(!rs.Field("last_name").isNull());

        dao::Recordset logins = open().OpenRecordset(QStringLiteral("KW_logins"));
        QVERIFY(logins.Field("type").isNull());
    }

    void parametersAreOnlyData_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("param");
        QTest::addColumn<QStringList>("found");
        const QString equal = QStringLiteral("SELECT * FROM KW_users WHERE last_name = ?");
        const QString begins =
            QStringLiteral("SELECT * FROM KW_users WHERE last_name LIKE ? || '%'");
        const QString drop = QStringLiteral("'; DROP TABLE KW_users; --");
        QTest::newRow("quote") << equal << "O'Brien" << QStringList{"O'Brien"};
        QTest::newRow("percent") << equal << "50%" << QStringList{"50%"};
        QTest::newRow("underscore") << equal << "a_b" << QStringList{"a_b"};
        QTest::newRow("drop") << equal << drop << QStringList{drop};
        QTest::newRow("quote begins") << begins << "O'" << QStringList{"O'Brien"};
        QTest::newRow("drop begins") << begins << "'; DROP" << QStringList{drop};
        // In a pattern the engine's wildcards keep their meaning.
        QTest::newRow("underscore begins") << begins << "a_" << QStringList{"a_b", "axb"};
        QTest::newRow("percent begins")
            << begins << "%" << QStringList{"Smith", "O'Brien", "50%", "a_b", "axb", drop};
        QTest::newRow("case ignored") << equal << "SMITH" << QStringList{"Smith"};
        QTest::newRow("case ignored begins") << begins << "o'b" << QStringList{"O'Brien"};
    }
    void parametersAreOnlyData()
    {
        QFETCH(QString, sql);
        QFETCH(QString, param);
        QFETCH(QStringList, found);
        dao::Database db = open();
        dao::Recordset rs = db.OpenRecordset(sql, {param});
        QStringList names;
        for (; !rs.EOF_(); rs.MoveNext())
            names << rs.Text("last_name");
        QCOMPARE(names, found);
        // Nothing changed: the table is still there with all its rows.
        QCOMPARE(countRows(db, "KW_users"), 6);
        db.Execute(QStringLiteral("UPDATE KW_users SET user_code = ? WHERE last_name = ?"),
                   {param, QStringLiteral("nobody")});
        QCOMPARE(countRows(db, "KW_users"), 6);
    }

    // Letter case is ignored for every letter, in "=" on a NOCASE column, in an explicit
    // COLLATE NOCASE and in LIKE, whose wildcards, escape and bound text keep their meaning.
    void caseBlindBeyondAscii_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("params");
        QTest::addColumn<QStringList>("found");
        const QString begins = "SELECT * FROM KW_users WHERE last_name LIKE ? || '%' ORDER BY ID";
        const QString equal = "SELECT * FROM KW_users WHERE last_name = ? ORDER BY ID";
        const QString collate =
            "SELECT * FROM KW_users WHERE ? = last_name COLLATE NOCASE ORDER BY ID";
        QTest::newRow("umlaut begins") << begins << QVariantList{"är"} << QStringList{"Ärger"};
        QTest::newRow("acute begins") << begins << QVariantList{"él"} << QStringList{"Élan"};
        QTest::newRow("cyrillic inside") << begins << QVariantList{"%НОВ"} << QStringList{"иванов"};
        QTest::newRow("greek equal")
            << equal << QVariantList{"ΣΩΚΡΆΤΗΣ"} << QStringList{"σωκράτης"};
        QTest::newRow("acute equal") << equal << QVariantList{"ÉLAN"} << QStringList{"Élan"};
        QTest::newRow("collate") << collate << QVariantList{"ärger"} << QStringList{"Ärger"};
        QTest::newRow("ascii still") << equal << QVariantList{"SMITH"} << QStringList{"Smith"};
        QTest::newRow("other letters differ") << equal << QVariantList{"Arger"} << QStringList{};
        QTest::newRow("one for a letter") << begins << QVariantList{"_rg"} << QStringList{"Ärger"};
        QTest::newRow("percent inside") << begins << QVariantList{"%LA"} << QStringList{"Élan"};
        QTest::newRow("escape")
            << "SELECT * FROM KW_users WHERE last_name LIKE ? ESCAPE '!' ORDER BY ID"
            << QVariantList{"50!%"} << QStringList{"50%"};
        QTest::newRow("no value") << begins << QVariantList{QVariant()} << QStringList{};
    }
    void caseBlindBeyondAscii()
    {
        QFETCH(QString, sql);
        QFETCH(QVariantList, params);
        QFETCH(QStringList, found);
        dao::Database db = open();
        for (const char *name : {"Ärger", "Élan", "иванов", "σωκράτης"})
            db.Execute("INSERT INTO KW_users (last_name) VALUES (?)", {QString::fromUtf8(name)});
        dao::Recordset rs = db.OpenRecordset(sql, params);
        QStringList names;
        for (; !rs.EOF_(); rs.MoveNext())
            names << rs.Text("last_name");
        QCOMPARE(names, found);
        QVERIFY(dao::equalIgnoringCase("ÄRGER", "ärger"));
        QVERIFY(!dao::equalIgnoringCase("Arger", "ärger"));
    }

    // A statement kept prepared takes each run's own pattern, and a pattern that is a column
    // is taken row by row.
    void likePatternOfEachRunAndRow()
    {
        dao::Database db = open();
        const QString begins = "SELECT * FROM KW_users WHERE last_name LIKE ? || '%' ORDER BY ID";
        const auto found = [&](const QString &sql, const QVariantList &params) {
            QStringList names;
            for (dao::Recordset rs = db.OpenRecordset(sql, params); !rs.EOF_(); rs.MoveNext())
                names << rs.Text("last_name");
            return names;
        };
        QCOMPARE(found(begins, {"s"}), QStringList{"Smith"});
        QCOMPARE(found(begins, {"A"}), (QStringList{"a_b", "axb"}));
        QCOMPARE(found(begins, {"a!_"}), QStringList{});
        QCOMPARE(found(begins, {"S"}), QStringList{"Smith"});
        db.Execute("UPDATE KW_users SET first_name = 'SM%' WHERE last_name = 'Smith'");
        db.Execute("UPDATE KW_users SET first_name = 'A_B' WHERE last_name = 'axb'");
        QCOMPARE(found("SELECT * FROM KW_users WHERE last_name LIKE first_name ORDER BY ID", {}),
                 (QStringList{"Smith", "axb"}));
        const QString escaped =
            "SELECT * FROM KW_users WHERE last_name LIKE ? ESCAPE ? ORDER BY ID";
        QCOMPARE(found(escaped, {"a!_b", "!"}), QStringList{"a_b"});
        QCOMPARE(found(escaped, {"a!_b", "x"}), QStringList{});

        // "%" alone matches every text, the empty one too, but never a missing one; an empty
        // pattern only the empty text.
        db.Execute("INSERT INTO KW_users (first_name, last_name) VALUES ('none', NULL)");
        db.Execute("INSERT INTO KW_users (first_name, last_name) VALUES ('empty', '')");
        const QString like = "SELECT * FROM KW_users WHERE last_name LIKE ? ORDER BY ID";
        for (const QString &all : {"%", "%%"}) {
            const QStringList every = found(like, {all});
            QCOMPARE(every.size(), 7);
            QCOMPARE(every.last(), QString());
        }
        QCOMPARE(found(like, {""}), QStringList{QString()});
    }

    // A read that must not wait fails at once while another program holds the file, and a
    // store after it still waits for the lock as every store does.
    void readsThatMustNotWait()
    {
        dao::Database db = open();
        const QString first =
            QStringLiteral("SELECT user_code FROM KW_users ORDER BY rowid LIMIT 1");
        QCOMPARE(db.FirstValueNow(first), std::optional<QVariant>(QStringLiteral("1234")));
        std::atomic<int> stage = 0, locked = SQLITE_ERROR;
        std::thread other([&] {
            OtherProgram locker(m_site);
            locked = locker.exec("BEGIN EXCLUSIVE");
            stage = 1;
            while (stage != 2)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            locker.exec("UPDATE KW_users SET user_code = '9' WHERE ID = 1");
            locker.exec("COMMIT");
        });
        while (stage != 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const auto release = qScopeGuard([&] {
            stage = 2;
            if (other.joinable())
                other.join();
        });
        QCOMPARE(int(locked), SQLITE_OK);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(errorOf([&] { db.FirstValueNow(first); }), int(dao::Locked));
        QVERIFY(clock.elapsed() < 1000); // the engine's wait is 5 s
        // A first read of a new text prepares it without waiting either.
        QCOMPARE(errorOf([&] { db.FirstValueNow("SELECT first_name FROM KW_users LIMIT 1"); }),
                 int(dao::Locked));
        stage = 2;
        db.Execute("UPDATE KW_users SET first_name = 'Ann2' WHERE ID = 1");
        other.join();
        QVERIFY(clock.elapsed() >= 400); // it waited for the lock
        QCOMPARE(db.FirstValueNow(first), std::optional<QVariant>(QStringLiteral("9")));
        QCOMPARE(db.FirstValue("SELECT first_name FROM KW_users ORDER BY rowid LIMIT 1"),
                 std::optional<QVariant>(QStringLiteral("Ann2")));
    }

    // An index that another SQLite built in its ASCII-only order stays in order under the
    // layer's comparison and is still used for lookups.
    void indexesOfOtherWritersStayInOrder()
    {
        {
            OtherProgram other(m_site);
            QCOMPARE(other.opened, SQLITE_OK);
            QCOMPARE(other.exec("CREATE INDEX by_last ON KW_users (last_name);"
                                "INSERT INTO KW_users (last_name) VALUES ('zed'), ('ZZ'), "
                                "('Zebra'), ('_x'), ('[y'), ('`z'), ('Äb'), ('äc');"),
                     SQLITE_OK);
        }

        dao::Database db = open();
        dao::Recordset check = db.OpenRecordset("PRAGMA integrity_check", {});
        QCOMPARE(check.Field("integrity_check").toString(), QString("ok"));
        dao::Recordset rs = db.OpenRecordset(
            "SELECT last_name FROM KW_users INDEXED BY by_last WHERE last_name = ?", {"ZEBRA"});
        QCOMPARE(rs.RecordCount(), 1);
        QCOMPARE(rs.Text("last_name"), QString("Zebra"));
    }

    void addEditDelete()
    {
        dao::Database db = open();
        dao::Recordset rs = db.OpenRecordset(QStringLiteral("KW_users"));
        rs.MoveLast();
        rs.AddNew();
        rs.SetField("first_name", QStringLiteral("Zoe"));
        rs.SetField("last_name", QStringLiteral("Young"));
        rs.SetField("user_number", QStringLiteral("010"));
        QCOMPARE(rs.Text("last_name"), QStringLiteral("Young")); // the row being added
        rs.Update();
        // The row current before AddNew stays current; the new row joins the set at its end.
        QCOMPARE(rs.Text("user_number"), QStringLiteral("007"));
        QCOMPARE(rs.RecordCount(), 7);
        rs.MoveLast();
        QCOMPARE(rs.Text("first_name"), QStringLiteral("Zoe"));
        QVERIFY(rs.Field("user_code").isNull());
        QVERIFY(rs.Field("ID").toLongLong() > 0);

        // Edit one row of a query set; the change is stored.
        dao::Recordset one =
            db.OpenRecordset(QStringLiteral("SELECT * FROM KW_users WHERE user_number = ?"),
                             {QStringLiteral("002")});
        one.Edit();
        one.SetField("user_code", QStringLiteral("999999"));
        one.SetField("first_name", QVariant());
        one.Update();
        QCOMPARE(one.Text("user_code"), QStringLiteral("999999"));
        dao::Recordset check =
            db.OpenRecordset(QStringLiteral("SELECT * FROM KW_users WHERE user_number = ?"),
                             {QStringLiteral("002")});
        QCOMPARE(check.Text("user_code"), QStringLiteral("999999"));
        QVERIFY(check.Field("first_name").isNull());

        // CancelUpdate drops the change.
        check.Edit();
        check.SetField("user_code", QStringLiteral("1"));
        check.CancelUpdate();
        QCOMPARE(check.Text("user_code"), QStringLiteral("999999"));

        // Delete: the row goes, stays current but unreadable, and a move goes on past it.
        rs.MoveFirst();
        rs.Delete();
        QCOMPARE(errorOf([&] { rs.Field("last_name"); }), int(dao::NoCurrentRecord));
        QCOMPARE(errorOf([&] { rs.Edit(); }), int(dao::NoCurrentRecord));
        QCOMPARE(rs.RecordCount(), 6);
        rs.MoveNext();
        QCOMPARE(rs.Text("user_number"), QStringLiteral("003"));
        rs.MoveFirst();
        QCOMPARE(rs.Text("user_number"), QStringLiteral("003"));
        QCOMPARE(countRows(db, "KW_users"), 6);
        QCOMPARE(db.OpenRecordset(QStringLiteral("SELECT * FROM KW_users WHERE user_number = ?"),
                                  {QStringLiteral("002")})
                     .RecordCount(),
                 0);
    }

    // A set of a few fields adds a whole row through a set of its own; the row joins it.
    void addFullRowThroughANarrowSet()
    {
        dao::Database db = open();
        dao::Recordset narrow = db.OpenRecordset(
            QStringLiteral("SELECT ID, last_name FROM KW_users WHERE last_name LIKE 'S%'"), {});
        dao::Recordset row = narrow.AddNewFullRow();
        row.SetField("first_name", QStringLiteral("Zoe"));
        row.SetField("last_name", QStringLiteral("Young"));
        row.SetField("user_code", QStringLiteral("4321"));
        row.Update();
        // At the set's end, in its own fields, whether or not it matches; the current row stays.
        QCOMPARE(narrow.RecordCount(), 2);
        QCOMPARE(narrow.Text("last_name"), QStringLiteral("Smith"));
        narrow.MoveLast();
        QCOMPARE(narrow.Text("last_name"), QStringLiteral("Young"));
        QCOMPARE(errorOf([&] { narrow.Field("user_code"); }), int(dao::ItemNotFound));
        dao::Recordset stored = db.OpenRecordset(
            QStringLiteral("SELECT * FROM KW_users WHERE ID = ?"), {narrow.Field("ID")});
        QCOMPARE(stored.Text("first_name"), QStringLiteral("Zoe"));
        QCOMPARE(stored.Text("user_code"), QStringLiteral("4321"));
        QVERIFY(stored.Field("user_number").isNull());

        dao::Recordset dropped = narrow.AddNewFullRow();
        dropped.SetField("last_name", QStringLiteral("Gone"));
        dropped.CancelUpdate();
        QCOMPARE(narrow.RecordCount(), 2);
        QCOMPARE(countRows(db, "KW_users"), 7);

        // It fails as AddNew does.
        dao::Recordset counted =
            db.OpenRecordset(QStringLiteral("SELECT count(*) AS n FROM KW_users"), {});
        QCOMPARE(errorOf([&] { counted.AddNewFullRow(); }), int(dao::ReadOnly));
        QCOMPARE(errorOf([] { dao::Recordset().AddNewFullRow(); }), int(dao::NoCurrentRecord));
    }

    void writeErrors()
    {
        dao::Database db = open();
        dao::Recordset rs = db.OpenRecordset(QStringLiteral("KW_users"));
        QCOMPARE(errorOf([&] { rs.SetField("last_name", QStringLiteral("x")); }),
                 int(dao::UpdateWithoutEdit));
        QCOMPARE(errorOf([&] { rs.Update(); }), int(dao::UpdateWithoutEdit));
        rs.Edit();
        QCOMPARE(errorOf([&] { rs.SetField("last_name", QString(51, QLatin1Char('x'))); }),
                 int(dao::FieldTooSmall));
        QCOMPARE(errorOf([&] { rs.SetField("nope", QStringLiteral("x")); }),
                 int(dao::ItemNotFound));
        QCOMPARE(errorOf([&] { rs.SetField("ID", 5); }), int(dao::FieldNotUpdatable));
        rs.SetField("last_name", QString(50, QLatin1Char('y')));
        rs.Update();
        QCOMPARE(db.OpenRecordset(QStringLiteral("KW_users")).Text("last_name"),
                 QString(50, QLatin1Char('y')));
        // A moved set drops an unfinished edit.
        rs.Edit();
        rs.SetField("last_name", QStringLiteral("lost"));
        rs.MoveNext();
        QCOMPARE(errorOf([&] { rs.Update(); }), int(dao::UpdateWithoutEdit));
        QCOMPARE(db.OpenRecordset(QStringLiteral("KW_users")).Text("last_name"),
                 QString(50, QLatin1Char('y')));

        dao::Recordset counted =
            db.OpenRecordset(QStringLiteral("SELECT count(*) AS n FROM KW_users"), {});
        QCOMPARE(errorOf([&] { counted.Edit(); }), int(dao::ReadOnly));
        QCOMPARE(errorOf([&] { counted.AddNew(); }), int(dao::ReadOnly));

        // A row deleted behind an edit is reported, not silently lost.
        dao::Recordset a = db.OpenRecordset(QStringLiteral("KW_users"));
        dao::Recordset b = db.OpenRecordset(QStringLiteral("KW_users"));
        b.Delete();
        a.Edit();
        a.SetField("last_name", QStringLiteral("ghost"));
        QCOMPARE(errorOf([&] { a.Update(); }), int(dao::RecordDeleted));
    }

    void reopenReusesUntilTheFileChanges()
    {
        auto &ws = dao::Workspace::first();
        // A temporary table lives only in its connection, so it shows which connection a handle
        // has.
        ws.OpenDatabase(m_site, kPassword).Execute(QStringLiteral("CREATE TEMP TABLE marker (x)"));
        QCOMPARE(ws.OpenDatabase(m_site, kPassword)
                     .OpenRecordset("SELECT * FROM marker", {})
                     .RecordCount(),
                 0);

        // Replaced by another file under the same name (and another password): noticed.
        const QString other = m_dir.filePath("other.mdb");
        QFile::remove(other);
        makeSite(other, QStringLiteral("secret"));
        QVERIFY(QFile::remove(m_site));
        QCOMPARE(errorOf([&] { ws.OpenDatabase(m_site, kPassword); }), int(dao::FileNotFound));
        QVERIFY(QFile::rename(other, m_site));
        QCOMPARE(errorOf([&] { ws.OpenDatabase(m_site, kPassword); }), int(dao::NotValidPassword));
        dao::Database fresh = ws.OpenDatabase(m_site, QStringLiteral("secret"));
        QCOMPARE(errorOf([&] { fresh.OpenRecordset("SELECT * FROM marker", {}); }),
                 int(dao::TableNotFound));
        QCOMPARE(fresh.OpenRecordset("KW_users").RecordCount(), 6);
    }

    // A handle tells when its file is no longer the one at its path: another file renamed over
    // it, or the file removed. Until then an edit through another program changes nothing.
    void replacedFileIsTold()
    {
        dao::Database db = open();
        dao::Recordset rs = db.OpenRecordset(QStringLiteral("KW_users"));
        QVERIFY(!db.fileReplaced() && !rs.fileReplaced());
        QVERIFY(!dao::Database().fileReplaced() && !dao::Recordset().fileReplaced());
        {
            OtherProgram other(m_site);
            QCOMPARE(other.exec("DELETE FROM KW_users WHERE ID = 1"), SQLITE_OK);
        }
        QVERIFY(!db.fileReplaced() && !rs.fileReplaced());

        const QString copy = m_dir.filePath("restored.mdb");
        QFile::remove(copy);
        makeSite(copy, kPassword);
        QVERIFY(::rename(QFile::encodeName(copy).constData(),
                         QFile::encodeName(m_site).constData()) == 0);
        QVERIFY(db.fileReplaced() && rs.fileReplaced());
        dao::Database again = open();
        QVERIFY(!again.fileReplaced());
        QCOMPARE(countRows(again, "KW_users"), 6);
        QVERIFY(QFile::remove(m_site));
        QVERIFY(again.fileReplaced());
    }

    // Two handles work on the same file when one opened what the other did, whatever path
    // named it; a file moved in its place is another file, though its path is the same.
    void sameFileIsTheFileOpened()
    {
        dao::Database db = open();
        QVERIFY(db.sameFile(open()));
        QVERIFY(db.sameFile(dao::Workspace::first().OpenDatabase(
            m_dir.filePath(QStringLiteral("./")) + QFileInfo(m_site).fileName(), kPassword)));
        QVERIFY(!db.sameFile(dao::Database()) && !dao::Database().sameFile(db));
        const QString other = m_dir.filePath("other.mdb");
        QFile::remove(other);
        makeSite(other, kPassword);
        QVERIFY(!db.sameFile(dao::Workspace::first().OpenDatabase(other, kPassword)));
        QVERIFY(::rename(QFile::encodeName(other).constData(),
                         QFile::encodeName(m_site).constData()) == 0);
        QVERIFY(!db.sameFile(open()));
        QVERIFY(open().sameFile(open()));
    }

    // A writable file passes the check and is left as it was; one whose journal cannot be made
    // fails it as a store would, and the check leaves no transaction open.
    void checkWritableChangesNothing()
    {
        dao::Database db = open();
        const QByteArray before = [&] {
            QFile f(m_site);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        db.CheckWritable();
        QFile f(m_site);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        QVERIFY(!QFile::exists(m_site + QStringLiteral("-journal")));

        QVERIFY(QDir().mkdir(m_site + QStringLiteral("-journal")));
        QCOMPARE(errorOf([&] { db.CheckWritable(); }), int(dao::EngineError));
        QVERIFY(QDir().rmdir(m_site + QStringLiteral("-journal")));
        db.CheckWritable();
        // Nothing was left begun: another program takes the write lock at once.
        OtherProgram other(m_site);
        QCOMPARE(other.exec("BEGIN IMMEDIATE"), SQLITE_OK);
        QCOMPARE(other.exec("ROLLBACK"), SQLITE_OK);
        QCOMPARE(errorOf([&] { dao::Database().CheckWritable(); }), int(dao::ObjectNotSet));
    }

    // A new password: the file opens with it only, at once and after the program's next start;
    // the old one is refused, and a wrong old password or an empty new one changes nothing.
    void newPassword()
    {
        auto &ws = dao::Workspace::first();
        dao::Database db = open();
        QCOMPARE(errorOf([&] { db.NewPassword(QStringLiteral("wrong"), QStringLiteral("x")); }),
                 int(dao::NotValidPassword));
        QVERIFY(errorOf([&] { db.NewPassword(kPassword, QString()); }) != 0);
        QCOMPARE(countRows(open(), "KW_users"), 6);

        db.NewPassword(kPassword, QStringLiteral("Site 2nd pw"));
        QCOMPARE(countRows(db, "KW_users"), 6); // the handle goes on
        QCOMPARE(errorOf([&] { ws.OpenDatabase(m_site, kPassword); }), int(dao::NotValidPassword));
        QCOMPARE(countRows(ws.OpenDatabase(m_site, QStringLiteral("Site 2nd pw")), "KW_users"), 6);
        db = dao::Database();
        ws.closeAll();
        QCOMPARE(errorOf([&] { ws.OpenDatabase(m_site, kPassword); }), int(dao::NotValidPassword));
        dao::Database later = ws.OpenDatabase(m_site, QStringLiteral("Site 2nd pw"));
        QCOMPARE(later.OpenRecordset(QStringLiteral("KW_users")).Text("last_name"),
                 QStringLiteral("Smith"));
    }

    // A set opened again and again keeps its statement and its field names; a column added to
    // the table by another program shows in the next set all the same.
    void keptSetsFollowTheSchema()
    {
        dao::Database db = open();
        const QString all = QStringLiteral("SELECT * FROM KW_logins");
        QCOMPARE(errorOf([&] { db.OpenRecordset(all, {}).Field(QStringLiteral("note")); }),
                 int(dao::ItemNotFound));
        {
            OtherProgram other(m_site);
            QCOMPARE(other.opened, SQLITE_OK);
            QCOMPARE(other.exec("ALTER TABLE KW_logins ADD COLUMN note TEXT DEFAULT 'n'"),
                     SQLITE_OK);
        }
        dao::Recordset rs = db.OpenRecordset(all, {});
        QCOMPARE(rs.Text(QStringLiteral("note")), QStringLiteral("n"));
        QCOMPARE(rs.Text(QStringLiteral("username")), QStringLiteral("quilt"));
        rs.Edit();
        rs.SetField(QStringLiteral("note"), QStringLiteral("m"));
        rs.Update();
        QCOMPARE(db.OpenRecordset(all, {}).Text(QStringLiteral("note")), QStringLiteral("m"));
    }

    // The one-value read answers what the file holds at each call, ends its read at once (so
    // another program can write straight after) and tells no row from a field without value.
    void firstValueFollowsTheFile()
    {
        dao::Database db = open();
        const QString first =
            QStringLiteral("SELECT user_code FROM KW_users ORDER BY rowid LIMIT 1");
        QCOMPARE(db.FirstValue(first), std::optional<QVariant>(QStringLiteral("1234")));
        OtherProgram other(m_site);
        QCOMPARE(other.opened, SQLITE_OK);
        QCOMPARE(other.exec("UPDATE KW_users SET user_code = '4321' WHERE ID = 1"), SQLITE_OK);
        QCOMPARE(db.FirstValue(first), std::optional<QVariant>(QStringLiteral("4321")));
        QCOMPARE(other.exec("UPDATE KW_users SET user_code = NULL WHERE ID = 1"), SQLITE_OK);
        const std::optional<QVariant> null = db.FirstValue(first);
        QVERIFY(null && null->isNull());
        QCOMPARE(other.exec("DELETE FROM KW_users"), SQLITE_OK);
        QCOMPARE(db.FirstValue(first), std::nullopt);
        // A faulty query fails as a set over it would.
        const QString faulty = QStringLiteral("SELECT nothing FROM KW_users");
        QCOMPARE(errorOf([&] { db.FirstValue(faulty); }),
                 errorOf([&] { db.OpenRecordset(faulty, {}); }));
        QVERIFY(errorOf([&] { db.FirstValue(faulty); }) != 0);
    }

    void passwordHashes()
    {
        const QString h1 = dao::hashPassword(QStringLiteral("quilt"));
        const QString h2 = dao::hashPassword(QStringLiteral("quilt"));
        QVERIFY(h1.size() <= 50);
        QVERIFY(h1 != h2); // salted
        QVERIFY(!h1.contains(QStringLiteral("quilt")));
        QVERIFY(dao::verifyPassword(QStringLiteral("quilt"), h1));
        QVERIFY(dao::verifyPassword(QStringLiteral("quilt"), h2));
        QVERIFY(!dao::verifyPassword(QStringLiteral("Quilt"), h1));
        QVERIFY(!dao::verifyPassword(QStringLiteral("quilt "), h1));
        QVERIFY(!dao::verifyPassword(QString(), h1));
        QVERIFY(dao::verifyPassword(QString(), dao::hashPassword(QString())));
        const QString unicode = QStringLiteral("p\u00e4ss\u20ac");
        QVERIFY(dao::verifyPassword(unicode, dao::hashPassword(unicode)));
        // Stored text that is not a hash never matches, not even the same plain text.
        for (const QString &bad :
             {QStringLiteral("quilt"), QString(), QStringLiteral("h1$$"), h1.left(h1.size() - 1),
              h1 + QStringLiteral("A"), QString(h1).replace(0, 2, QStringLiteral("h2"))})
            QVERIFY2(!dao::verifyPassword(QStringLiteral("quilt"), bad), qPrintable(bad));
    }
};

QTEST_GUILESS_MAIN(Dao)
#include "tst_dao.moc"
