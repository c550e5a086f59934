// The site file's layer on copies of the template the build writes, without any window.
#include "keyward/site/site_file.h"
#include "tests/keyward/panel/tst_event_site.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {
const QString kPassword = QStringLiteral(KW_DEFAULT_DATABASE_PASSWORD);

// The dao error number a call fails with, or 0.
int errorOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const dao::Error &e) {
        return e.number();
    }
    return 0;
}

site::Person person(const QString &first, const QString &last, const QString &number)
{
    return {first, last, "M", "01 234", "05 678", "a@b.c", number, "1234", "10100000", "note"};
}

QStringList lastNames(dao::Recordset rs)
{
    QStringList names;
    if (rs.RecordCount() == 0)
        return names;
    for (rs.MoveFirst(); !rs.EOF_(); rs.MoveNext())
        names << site::personLastName(rs);
    return names;
}
} // namespace

class SiteFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_path;
    dao::Database m_db;

    // Adds the people as the record panel's Add does: through the listing set.
    void add(const QList<site::Person> &people)
    {
        dao::Recordset listing = site::openEveryone(m_db);
        for (const site::Person &p : people) {
            dao::Recordset row = listing.AddNewFullRow();
            site::writePerson(row, p);
            row.Update();
        }
    }

private slots:
    void init()
    {
        dao::Workspace::first().closeAll();
        m_path = m_dir.filePath(QStringLiteral("site.mdb"));
        QFile::remove(m_path);
        QVERIFY(QFile::copy(QStringLiteral(KW_TEMPLATE_FILE), m_path));
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
        m_db = dao::Workspace::first().OpenDatabase(m_path, kPassword);
    }
    void cleanup()
    {
        m_db = {};
        dao::Workspace::first().closeAll();
    }

    // The ten columns go in and come back out; a set over only some columns, or no row at all,
    // gives "" for what it cannot read and the rest as stored.
    void personRow()
    {
        const site::Person ann = person("Ann", "Lee", "007");
        add({ann});
        dao::Recordset row = site::openPersonByNumber(m_db, "007");
        row.MoveFirst();
        const site::Person read = site::readPerson(row);
        QCOMPARE(read.firstName, ann.firstName);
        QCOMPARE(read.lastName, ann.lastName);
        QCOMPARE(read.middleName, ann.middleName);
        QCOMPARE(read.phone, ann.phone);
        QCOMPARE(read.fax, ann.fax);
        QCOMPARE(read.email, ann.email);
        QCOMPARE(read.userNumber, ann.userNumber);
        QCOMPARE(read.userCode, ann.userCode);
        QCOMPARE(read.areaAccess, ann.areaAccess);
        QCOMPARE(read.notes, ann.notes);

        const QVariant id = site::personId(row);
        QVERIFY(id.isValid());
        QCOMPARE(site::personNumber(site::openPersonById(m_db, id)), QStringLiteral("007"));

        dao::Recordset listing = site::openEveryone(m_db);
        listing.MoveFirst();
        const site::Person partial = site::readPerson(listing);
        QCOMPARE(partial.firstName, QStringLiteral("Ann"));
        QCOMPARE(partial.userNumber, QStringLiteral("007"));
        QCOMPARE(partial.middleName, QString()); // not in the listing
        QCOMPARE(partial.notes, QString());

        dao::Recordset none = site::openPersonByNumber(m_db, "045");
        QCOMPARE(errorOf([&] { none.MoveFirst(); }), int(dao::NoCurrentRecord));
        QCOMPARE(site::readPerson(none).lastName, QString());
        QCOMPARE(errorOf([&] { site::personNumber(none); }), int(dao::NoCurrentRecord));
    }

    // Edit through the person's own set; a row that is gone is 3021; a column past its size is
    // refused and the stored row stays.
    void personEditAndErrors()
    {
        add({person("Ann", "Lee", "007")});
        dao::Recordset row = site::openPersonByNumber(m_db, "007");
        row.MoveFirst();
        const QVariant id = site::personId(row);
        row.Edit();
        site::writePerson(row, person("Ann", "Lee-Park", "008"));
        row.Update();
        QCOMPARE(site::personLastName(site::openPersonById(m_db, id)), QStringLiteral("Lee-Park"));

        row = site::openPersonById(m_db, id);
        row.Edit();
        QCOMPARE(errorOf([&] { site::writePerson(row, person(QString(60, 'x'), "Lee", "009")); }),
                 int(dao::FieldTooSmall));
        row.CancelUpdate();
        QCOMPARE(site::personNumber(site::openPersonById(m_db, id)), QStringLiteral("008"));

        QCOMPARE(errorOf([&] { site::openPersonById(m_db, 9999); }), int(dao::NoCurrentRecord));
        QCOMPARE(errorOf([&] { site::writePerson(row, person("A", "B", "1")); }),
                 int(dao::UpdateWithoutEdit));
        QCOMPARE(errorOf([&] { site::openPersonByNumber(dao::Database(), "1"); }),
                 int(dao::ObjectNotSet));
    }

    // The listing sets: the table's order, the last names holding a value, and the search
    // that ignores letter case and takes its text as a bound value whose own wildcards count.
    void listings_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("beginning") << "Le" << QStringList{"Lee", "Lewis"};
        QTest::newRow("letter case") << "lE" << QStringList{"Lee", "Lewis"};
        QTest::newRow("folded beyond ASCII") << "ÖS" << QStringList{"Österberg"};
        QTest::newRow("quote") << "o'n" << QStringList{"O'Neil"};
        QTest::newRow("percent") << "%e" << QStringList{"Lee", "Lewis", "O'Neil", "Österberg"};
        QTest::newRow("underscore") << "_e" << QStringList{"Lee", "Lewis"};
        QTest::newRow("percent in a name") << "50%" << QStringList{"50% off"};
        QTest::newRow("SQL text") << "' OR '1'='1" << QStringList{};
        QTest::newRow("nobody") << "Z" << QStringList{};
    }
    void listings()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, found);
        add({person("Ann", "Lewis", "003"), person("Bo", "Lee", "001"),
             person("Cy", "O'Neil", "002"), person("Di", QString(), "004"),
             person("Ed", "Österberg", "005"), person("Fa", "50% off", "006")});
        // A person whose last name was never written.
        m_db.Execute("UPDATE KW_users SET last_name = NULL WHERE user_number = '004'");

        QCOMPARE(lastNames(site::openEveryone(m_db)),
                 (QStringList{"Lewis", "Lee", "O'Neil", "", "Österberg", "50% off"}));
        QCOMPARE(lastNames(site::openWithLastName(m_db)).size(), 5);
        QVERIFY(!lastNames(site::openWithLastName(m_db)).contains(QString()));
        QStringList got = lastNames(site::openLastNameBeginning(m_db, search));
        got.sort();
        QCOMPARE(got, found);
        // A search never changes the table.
        QCOMPARE(site::openEveryone(m_db).RecordCount(), 6);
    }

    void lookupUserName()
    {
        QTemporaryDir dir;
        const QString site = dir.filePath("site.mdb");
        QVERIFY(makeEventSite(site, kPassword, {{"Ann", "Lee", "007"}, {"O'Neil", "X", "010"}}));
        QCOMPARE(site::LookupUserName(site, kPassword, "007"), QStringLiteral("Ann Lee "));
        QCOMPARE(site::LookupUserName(site, kPassword, "010"), QStringLiteral("O'Neil X "));
        QCOMPARE(site::LookupUserName(site, kPassword, "045"), QString());
        // The number is a parameter: quotes and SQL text match nothing and change nothing.
        QCOMPARE(site::LookupUserName(site, kPassword, "' OR '1'='1"), QString());
        QCOMPARE(site::LookupUserName(site, kPassword, "007'; DROP TABLE KW_users; --"), QString());
        QCOMPARE(site::LookupUserName(site, kPassword, "007"), QStringLiteral("Ann Lee "));
        // Wrong password, missing file.
        QCOMPARE(site::LookupUserName(site, "wrong", "007"), QString());
        QCOMPARE(site::LookupUserName(dir.filePath("none.mdb"), kPassword, "007"), QString());
        // A file replaced by one without the user is noticed.
        dao::Workspace::first().closeAll();
        QFile::remove(site);
        QVERIFY(makeEventSite(site, kPassword, {}));
        QCOMPARE(site::LookupUserName(site, kPassword, "007"), QString());
        // On the template: a person added there is found.
        add({person("Cy", "Dunn", "203")});
        QCOMPARE(site::LookupUserName(m_path, kPassword, "203"), QStringLiteral("Cy Dunn "));
    }

    // The template's one login; add, edit with and without a new password, change only the
    // password; a refused store leaves no row begun and no edit pending.
    void logins()
    {
        dao::Recordset first = site::openFirstLogin(m_db);
        QCOMPARE(site::loginUsername(first), QStringLiteral("quilt"));
        QVERIFY(dao::verifyPassword("quilt", site::loginPassword(first)));
        QCOMPARE(site::loginType(first), QString());
        QCOMPARE(site::loginId(first).toInt(), 1);

        site::addLogin(m_db, "Bo", dao::hashPassword("pw"), "Supervisor");
        dao::Recordset all = site::openLogins(m_db);
        all.MoveLast();
        QCOMPARE(all.RecordCount(), 2);
        const QVariant id = site::loginId(all);
        dao::Recordset bo = site::openLogin(m_db, id);
        QCOMPARE(site::loginUsername(bo), QStringLiteral("Bo"));
        QCOMPARE(site::loginType(bo), QStringLiteral("Supervisor"));
        QVERIFY(dao::verifyPassword("pw", site::loginPassword(bo)));

        const QString kept = site::loginPassword(bo);
        site::editLogin(bo, "Bob", std::nullopt, "User");
        bo = site::openLogin(m_db, id);
        QCOMPARE(site::loginUsername(bo), QStringLiteral("Bob"));
        QCOMPARE(site::loginType(bo), QStringLiteral("User"));
        QCOMPARE(site::loginPassword(bo), kept);
        site::editLogin(bo, "Bob", dao::hashPassword("new"), "User");
        QVERIFY(dao::verifyPassword("new", site::loginPassword(site::openLogin(m_db, id))));

        site::setLoginPassword(first, dao::hashPassword("changed"));
        first = site::openFirstLogin(m_db);
        QVERIFY(dao::verifyPassword("changed", site::loginPassword(first)));
        QCOMPARE(site::loginUsername(first), QStringLiteral("quilt"));

        const QString tooLong(51, 'n');
        QCOMPARE(errorOf([&] { site::addLogin(m_db, tooLong, "h", "User"); }),
                 int(dao::FieldTooSmall));
        QCOMPARE(site::openLogins(m_db).RecordCount(), 2);
        QCOMPARE(errorOf([&] { site::editLogin(bo, tooLong, std::nullopt, "User"); }),
                 int(dao::FieldTooSmall));
        QCOMPARE(errorOf([&] { bo.Update(); }), int(dao::UpdateWithoutEdit)); // nothing pending
        QCOMPARE(site::loginUsername(site::openLogin(m_db, id)), QStringLiteral("Bob"));
        QCOMPARE(errorOf([&] { site::setLoginPassword(first, tooLong); }), int(dao::FieldTooSmall));
        QCOMPARE(errorOf([&] { first.Update(); }), int(dao::UpdateWithoutEdit));
        QVERIFY(dao::verifyPassword("changed", site::loginPassword(site::openFirstLogin(m_db))));

        // A name with a quote is a value like any other.
        site::addLogin(m_db, "O'Neil", "h", "User");
        all = site::openLogins(m_db);
        all.MoveLast();
        QCOMPARE(site::loginUsername(all), QStringLiteral("O'Neil"));

        // No login at all: the first row is missing.
        m_db.Execute("DELETE FROM KW_logins");
        QCOMPARE(errorOf([&] { site::openFirstLogin(m_db); }), int(dao::NoCurrentRecord));
        QCOMPARE(site::openLogins(m_db).RecordCount(), 0);
        QCOMPARE(errorOf([&] { site::loginType(site::openLogins(m_db)); }),
                 int(dao::NoCurrentRecord));
        // A file from before the login types: the missing column is told before the missing
        // row, which is how the logins window knows such a file.
        m_db.Execute("DROP TABLE KW_logins");
        m_db.Execute("CREATE TABLE KW_logins (ID INTEGER PRIMARY KEY, username TEXT, "
                     "password TEXT)");
        QCOMPARE(errorOf([&] { site::loginUsername(site::openLogins(m_db)); }),
                 int(dao::NoCurrentRecord));
        QCOMPARE(errorOf([&] { site::loginType(site::openLogins(m_db)); }), int(dao::ItemNotFound));
    }

    // The one-row settings tables: the template's values, a store read back, and what a file
    // without a row or without a table answers.
    void settingsRows()
    {
        dao::Recordset connection = site::openConnection(m_db);
        QCOMPARE(site::ip1(connection).toString(), QStringLiteral("192.168.0.251"));
        QCOMPARE(site::port1(connection).toString(), QStringLiteral("2101"));
        dao::Recordset codes = site::openMasterCodes(m_db);
        QCOMPARE(site::master1(codes).toString(), QStringLiteral(KW_FACTORY_MASTER_CODE));
        QCOMPARE(site::show_code1(codes).toString(), QStringLiteral("1"));
        QCOMPARE(site::date_format(codes).toString(), QStringLiteral("DD/MM/YY"));
        QCOMPARE(site::firstShowCode1Now(m_db).value().toString(), QStringLiteral("1"));
        dao::Recordset future = site::openFuture(m_db);
        QCOMPARE(errorOf([&] { site::Future1(future); }), int(dao::NoCurrentRecord));

        connection.Edit();
        site::setIp1(connection, "10.0.0.2");
        site::setPort1(connection, "4001");
        connection.Update();
        codes.Edit();
        site::setMaster1(codes, "001234");
        site::setShow_code1(codes, "2");
        site::setDate_format(codes, "YY/MM/DD");
        codes.Update();
        future.AddNew();
        site::setFuture1(future, "o'neil@x");
        future.Update();
        QCOMPARE(errorOf([&] { site::setIp1(connection, "10.0.0.3"); }),
                 int(dao::UpdateWithoutEdit));

        connection = site::openConnection(m_db);
        QCOMPARE(site::ip1(connection).toString(), QStringLiteral("10.0.0.2"));
        QCOMPARE(site::port1(connection).toString(), QStringLiteral("4001"));
        codes = site::openMasterCodes(m_db);
        QCOMPARE(site::master1(codes).toString(), QStringLiteral("001234"));
        QCOMPARE(site::show_code1(codes).toString(), QStringLiteral("2"));
        QCOMPARE(site::date_format(codes).toString(), QStringLiteral("YY/MM/DD"));
        QCOMPARE(site::firstShowCode1Now(m_db).value().toString(), QStringLiteral("2"));
        QCOMPARE(site::Future1(site::openFuture(m_db)).toString(), QStringLiteral("o'neil@x"));

        // Columns without value are null; no row is 3021 and nothing for the tick's read.
        m_db.Execute("UPDATE KW_master_codes SET date_format = NULL");
        QVERIFY(site::date_format(site::openMasterCodes(m_db)).isNull());
        m_db.Execute("DELETE FROM KW_master_codes");
        QCOMPARE(errorOf([&] { site::master1(site::openMasterCodes(m_db)); }),
                 int(dao::NoCurrentRecord));
        QVERIFY(!site::firstShowCode1Now(m_db).has_value());
        m_db.Execute("DROP TABLE KW_connection");
        QCOMPARE(errorOf([&] { site::openConnection(m_db); }), int(dao::TableNotFound));
    }
};

QTEST_GUILESS_MAIN(SiteFile)
#include "tst_site_file.moc"
