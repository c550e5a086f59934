#pragma once
// Site files and event texts for the event-log tests, written straight through SQLCipher and
// QFile, so the code under test reads files it did not write itself.
#include <QFile>
#include <QList>
#include <QString>

#include <sqlcipher/sqlite3.h>

#include <utility>

struct SiteUser
{
    QString first;
    QString last;
    QString number;
};

// A site file with KW_users and KW_master_codes (one row, `dateFormat`; no row when null).
inline bool makeEventSite(const QString &path, const QString &password,
                          const QList<SiteUser> &users,
                          const QString &dateFormat = QStringLiteral("DD/MM/YY"))
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        return false;
    const QByteArray key = password.toUtf8();
    sqlite3_key(db, key.constData(), int(key.size()));
    bool ok = sqlite3_exec(db, R"(
        CREATE TABLE KW_users (ID INTEGER PRIMARY KEY AUTOINCREMENT,
            first_name TEXT COLLATE NOCASE, last_name TEXT COLLATE NOCASE,
            user_number TEXT COLLATE NOCASE);
        CREATE TABLE KW_master_codes (ID INTEGER PRIMARY KEY AUTOINCREMENT,
            master1 TEXT COLLATE NOCASE, date_format TEXT COLLATE NOCASE);)",
                           nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    const auto insert = [&](const char *sql, const QList<QVariant> &values) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
            return false;
        QList<QByteArray> keep;
        for (int k = 0; k < values.size(); ++k) {
            if (values[k].isNull()) {
                sqlite3_bind_null(st, k + 1);
            } else {
                keep << values[k].toString().toUtf8();
                sqlite3_bind_text(st, k + 1, keep.last().constData(), -1, SQLITE_TRANSIENT);
            }
        }
        const bool done = sqlite3_step(st) == SQLITE_DONE;
        sqlite3_finalize(st);
        return done;
    };
    for (const SiteUser &u : users)
        ok = ok &&
             insert("INSERT INTO KW_users (first_name, last_name, user_number) VALUES (?, ?, ?)",
                    {u.first.isNull() ? QVariant() : QVariant(u.first),
                     u.last.isNull() ? QVariant() : QVariant(u.last), u.number});
    if (!dateFormat.isNull())
        ok = ok && insert("INSERT INTO KW_master_codes (master1, date_format) VALUES ('123456', ?)",
                          {dateFormat});
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return ok;
}

// An Events.xml with one text per code.
inline bool writeEventsXml(const QString &path, const QList<std::pair<QString, QString>> &texts)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray xml = "<?xml version=\"1.0\"?>\n<Tavlin>\n  <EVENT>\n";
    for (const auto &[code, text] : texts)
        xml += "    <Event_" + code.toUtf8() + ">" + text.toHtmlEscaped().toUtf8() + "</Event_" +
               code.toUtf8() + ">\n";
    xml += "  </EVENT>\n</Tavlin>\n";
    return f.write(xml) == xml.size();
}
