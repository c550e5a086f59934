// make_template <output file> <database password>
// Writes the template site database: the five tables, their indexes and the factory rows,
// encrypted with the given database password. Every new site file is a copy of it.
#include "platform/dao/dao.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <sqlcipher/sqlite3.h>

#include <cstdio>

namespace {

// Every column but ID is text of at most 50 characters, compared without regard to case.
QString textColumn(const QString &name)
{
    return QStringLiteral("    \"%1\" TEXT COLLATE NOCASE CHECK (length(\"%1\") <= 50)").arg(name);
}

// SQLite names indexes database-wide, so the five primary keys, all called "PrimaryKey", are
// named constraints on the ID column (the row key) rather than separate indexes.
QString table(const QString &name, const QStringList &columns)
{
    QStringList lines{QStringLiteral(
        "    \"ID\" INTEGER CONSTRAINT \"PrimaryKey\" PRIMARY KEY AUTOINCREMENT NOT NULL")};
    for (const QString &c : columns)
        lines << textColumn(c);
    return QStringLiteral("CREATE TABLE \"%1\" (\n%2\n);\n")
        .arg(name, lines.join(QStringLiteral(",\n")));
}

QString schema()
{
    QStringList users{"first_name",    "last_name",   "middle_name", "Phone_number", "Fax_number",
                      "email_address", "user_number", "user_code",   "area_access",  "Future_1"};
    for (int i = 2; i <= 10; ++i)
        users << QStringLiteral("Future_%1").arg(i);
    QStringList connection;
    for (int i = 1; i <= 10; ++i)
        connection << QStringLiteral("ip%1").arg(i) << QStringLiteral("port%1").arg(i)
                   << QStringLiteral("connection_name%1").arg(i);
    QStringList master;
    for (int i = 1; i <= 10; ++i)
        master << QStringLiteral("master%1").arg(i) << QStringLiteral("show_code%1").arg(i);
    master << QStringLiteral("date_format");
    QStringList future;
    for (int i = 1; i <= 20; ++i)
        future << QStringLiteral("Future%1").arg(i);

    QString sql = table("KW_users", users) + table("KW_logins", {"username", "password", "type"}) +
                  table("KW_connection", connection) + table("KW_master_codes", master) +
                  table("KW_Future", future);
    sql += QStringLiteral("CREATE INDEX \"user_code\" ON \"KW_users\" (\"user_code\" ASC);\n");
    // The index names that existing site files carry: show_code, show_code1, show_code11..18.
    sql +=
        QStringLiteral("CREATE INDEX \"show_code\" ON \"KW_master_codes\" (\"show_code1\" ASC);\n");
    sql += QStringLiteral(
        "CREATE INDEX \"show_code1\" ON \"KW_master_codes\" (\"show_code2\" ASC);\n");
    for (int i = 3; i <= 10; ++i)
        sql += QStringLiteral(
                   "CREATE INDEX \"show_code%1\" ON \"KW_master_codes\" (\"show_code%2\" ASC);\n")
                   .arg(i + 8)
                   .arg(i);
    return sql;
}

bool exec(sqlite3 *db, const QString &sql, const QStringList &params = {})
{
    sqlite3_stmt *st = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(db, utf8.constData(), -1, &st, nullptr) != SQLITE_OK)
        return false;
    QList<QByteArray> bound;
    for (int i = 0; i < params.size(); ++i) {
        bound << params.at(i).toUtf8();
        sqlite3_bind_text(st, i + 1, bound.last().constData(), int(bound.last().size()),
                          SQLITE_TRANSIENT);
    }
    const int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    return rc == SQLITE_DONE;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3 || !*argv[2]) {
        std::fprintf(stderr, "usage: make_template <output file> <database password>\n");
        return 2;
    }
    const QString out = QFile::decodeName(argv[1]);
    const QString partial = out + QStringLiteral(".part");
    QFile::remove(partial);

    sqlite3 *db = nullptr;
    bool ok = sqlite3_open_v2(QFile::encodeName(partial).constData(), &db,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_key(db, argv[2], int(qstrlen(argv[2]))) == SQLITE_OK;
    char *err = nullptr;
    const QByteArray ddl = (QStringLiteral("BEGIN;\n") + schema()).toUtf8();
    ok = ok && sqlite3_exec(db, ddl.constData(), nullptr, nullptr, &err) == SQLITE_OK;
    // The factory rows. The default login's password is stored as a salted hash.
    ok = ok &&
         exec(db, "INSERT INTO KW_logins (ID, username, password, type) VALUES (1, ?, ?, NULL)",
              {QStringLiteral("quilt"), dao::hashPassword(QStringLiteral("quilt"))});
    ok =
        ok &&
        exec(db, "INSERT INTO KW_connection (ID, ip1, port1, connection_name1) VALUES (1, ?, ?, ?)",
             {QStringLiteral("192.168.0.251"), QStringLiteral("2101"), QStringLiteral("Tavlin")});
    ok = ok && exec(db,
                    "INSERT INTO KW_master_codes (ID, master1, show_code1, date_format) VALUES (2, "
                    "?, ?, ?)",
                    {QStringLiteral(KW_FACTORY_MASTER_CODE), QStringLiteral("1"),
                     QStringLiteral("DD/MM/YY")});
    ok = ok && sqlite3_exec(db, "COMMIT;", nullptr, nullptr, &err) == SQLITE_OK;
    if (!ok)
        std::fprintf(stderr, "make_template: %s\n", err ? err : sqlite3_errmsg(db));
    sqlite3_free(err);
    sqlite3_close(db);
    if (!ok) {
        QFile::remove(partial);
        return 1;
    }
    QFile::remove(out);
    if (!QFile::rename(partial, out)) {
        std::fprintf(stderr, "make_template: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
