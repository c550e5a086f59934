#pragma once
// Site files written by hand, straight through SQLCipher with a schema text of the tests' own, so
// the program is tried on files it did not make and a fault in its own schema still shows. Only
// Qt Core and SQLCipher are used, so a library's own tests can write one too.
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <sqlcipher/sqlite3.h>

namespace site_writer {

// A table of text columns after an "ID" counter. `rows` map columns (an "ID" too) to values; a
// null value is stored as NULL. `strict` gives the columns the shape of every file the program
// makes: at most 50 characters each, and an ID that is never NULL.
struct Table
{
    QString name;
    QStringList columns;
    QList<QVariantMap> rows = {};
    bool strict = false;
};

inline QString createText(const Table &t)
{
    QStringList lines{t.strict ? QStringLiteral("\"ID\" INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL")
                               : QStringLiteral("\"ID\" INTEGER PRIMARY KEY AUTOINCREMENT")};
    for (const QString &c : t.columns)
        lines << (t.strict
                      ? QStringLiteral("\"%1\" TEXT COLLATE NOCASE CHECK (length(\"%1\") <= 50)")
                            .arg(c)
                      : QStringLiteral("\"%1\" TEXT COLLATE NOCASE").arg(c));
    return QStringLiteral("CREATE TABLE \"%1\" (%2);").arg(t.name, lines.join(QLatin1Char(',')));
}

inline bool insertRow(sqlite3 *db, const QString &table, const QVariantMap &row)
{
    QStringList names, marks;
    for (auto it = row.begin(); it != row.end(); ++it) {
        names << QLatin1Char('"') + it.key() + QLatin1Char('"');
        marks << QStringLiteral("?");
    }
    const QByteArray sql =
        QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
            .arg(table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')))
            .toUtf8();
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
        return false;
    int k = 0;
    for (const QVariant &value : row) {
        ++k;
        if (value.isNull())
            sqlite3_bind_null(st, k);
        else
            sqlite3_bind_text(st, k, value.toString().toUtf8().constData(), -1, SQLITE_TRANSIENT);
    }
    const bool done = sqlite3_step(st) == SQLITE_DONE;
    sqlite3_finalize(st);
    return done;
}

// Writes a new file at `path`, keyed with `password`, holding `tables`. False when any step failed.
inline bool write(const QString &path, const QString &password, const QList<Table> &tables)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    const QByteArray key = password.toUtf8();
    bool ok = sqlite3_key(db, key.constData(), int(key.size())) == SQLITE_OK;
    ok = ok && sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    for (const Table &t : tables) {
        ok = ok && sqlite3_exec(db, createText(t).toUtf8().constData(), nullptr, nullptr,
                                nullptr) == SQLITE_OK;
        for (const QVariantMap &row : t.rows)
            ok = ok && insertRow(db, t.name, row);
    }
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// ---- The shapes the tests use ----

// The tables the main window works on, shaped as every site file is, with the panel at
// 127.0.0.1:`port` and one master code.
inline QList<Table> peopleSite(const QString &port, const QString &masterCode)
{
    QStringList users{"first_name",    "last_name",   "middle_name", "Phone_number", "Fax_number",
                      "email_address", "user_number", "user_code",   "area_access",  "Future_1"};
    for (int i = 2; i <= 10; ++i)
        users << QStringLiteral("Future_%1").arg(i);
    return {
        {"KW_users", users, {}, true},
        {"KW_connection",
         {"ip1", "port1", "connection_name1"},
         {{{"ip1", "127.0.0.1"}, {"port1", port}, {"connection_name1", "Tavlin"}}},
         true},
        {"KW_master_codes",
         {"master1", "show_code1", "date_format"},
         {{{"master1", masterCode}, {"show_code1", "1"}, {"date_format", "DD/MM/YY"}}},
         true},
    };
}

struct SiteUser
{
    QString first;
    QString last;
    QString number;
};

// What the event texts read: the people's names and numbers, and the master-code row with the
// date format (no row when `dateFormat` is null).
inline QList<Table> eventSite(const QList<SiteUser> &users, const QString &dateFormat)
{
    Table people{"KW_users", {"first_name", "last_name", "user_number"}};
    for (const SiteUser &u : users)
        people.rows << QVariantMap{
            {"first_name", u.first.isNull() ? QVariant() : QVariant(u.first)},
            {"last_name", u.last.isNull() ? QVariant() : QVariant(u.last)},
            {"user_number", u.number}};
    Table codes{"KW_master_codes", {"master1", "date_format"}};
    if (!dateFormat.isNull())
        codes.rows << QVariantMap{{"master1", "123456"}, {"date_format", dateFormat}};
    return {people, codes};
}

// A new site's rows: the default login quilt (its stored password `quiltStored`, no type), the
// panel's default address, the factory master code. `withType` false leaves out the logins' type
// column, as in a file of an older version.
inline QList<Table> newSite(const QString &quiltStored, bool withType)
{
    QStringList logins{"username", "password"};
    if (withType)
        logins << QStringLiteral("type");
    return {
        {"KW_logins", logins, {{{"username", "quilt"}, {"password", quiltStored}}}},
        {"KW_connection",
         {"ip1", "port1", "connection_name1"},
         {{{"ip1", "192.168.0.251"}, {"port1", "2101"}, {"connection_name1", "Tavlin"}}}},
        {"KW_master_codes",
         {"master1", "show_code1", "date_format"},
         {{{"ID", "2"}, {"master1", "583914"}, {"show_code1", "1"}, {"date_format", "DD/MM/YY"}}}},
        {"KW_Future", {"Future1"}},
        {"KW_users", {"user_number", "user_code"}},
    };
}

} // namespace site_writer
