#pragma once
// Helpers of the logins, password and settings tests: a site file with the new site's rows,
// made straight through SQLCipher, and answering modal windows as a user would.
#include "keyward/startup/message_window.h"
#include "keyward/startup/program_context.h"
#include "keyward/startup/template_database.h"
#include "platform/dao/dao.h"
#include "tests/support/program_folder.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <sqlcipher/sqlite3.h>

#include <functional>
#include <memory>

namespace testsite {

inline const QString Password = QStringLiteral(KW_DEFAULT_DATABASE_PASSWORD);

// A site file of the new site's rows made by hand: the default login quilt/quilt (stored as a hash,
// no type), the panel's default address, the factory master code. `withType` false leaves out the
// logins' type column, as in a file of an older version.
inline bool make(const QString &path, bool withType = true)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        return false;
    const QByteArray key = Password.toUtf8();
    sqlite3_key(db, key.constData(), int(key.size()));
    QString sql = QStringLiteral("BEGIN;");
    sql += withType
               ? QStringLiteral("CREATE TABLE KW_logins (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                                "username TEXT COLLATE NOCASE, password TEXT COLLATE NOCASE, "
                                "type TEXT COLLATE NOCASE);")
               : QStringLiteral("CREATE TABLE KW_logins (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                                "username TEXT COLLATE NOCASE, password TEXT COLLATE NOCASE);");
    sql += QStringLiteral("INSERT INTO KW_logins (username, password) VALUES ('quilt', '%1');")
               .arg(dao::hashPassword(QStringLiteral("quilt")));
    sql += QStringLiteral("CREATE TABLE KW_connection (ID INTEGER PRIMARY KEY AUTOINCREMENT, ip1 "
                          "TEXT COLLATE NOCASE, "
                          "port1 TEXT COLLATE NOCASE, connection_name1 TEXT COLLATE NOCASE);"
                          "INSERT INTO KW_connection (ip1, port1, connection_name1) "
                          "VALUES ('192.168.0.251', '2101', 'Tavlin');"
                          "CREATE TABLE KW_master_codes (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                          "master1 TEXT COLLATE NOCASE, show_code1 TEXT COLLATE NOCASE, "
                          "date_format TEXT COLLATE NOCASE);"
                          "INSERT INTO KW_master_codes (ID, master1, show_code1, date_format) "
                          "VALUES (2, '583914', '1', 'DD/MM/YY');"
                          "CREATE TABLE KW_Future (ID INTEGER PRIMARY KEY AUTOINCREMENT, Future1 "
                          "TEXT COLLATE NOCASE);"
                          "CREATE TABLE KW_users (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                          "user_number TEXT COLLATE NOCASE, user_code TEXT COLLATE NOCASE);"
                          "COMMIT;");
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rc == SQLITE_OK;
}

// A new site file, written from the template Keyward carries.
inline bool fromTemplate(const QString &path)
{
    QFile::remove(path);
    return writeTemplateDatabase(path);
}

// Makes every use of a site file fail, as for a file that cannot be written, root included: a
// folder stands where the engine looks for and creates the file's journal.
inline bool blockWrites(const QString &path)
{
    return QDir().mkdir(path + QStringLiteral("-journal"));
}
inline bool unblockWrites(const QString &path)
{
    return QDir().rmdir(path + QStringLiteral("-journal"));
}

inline dao::Database open(const QString &path)
{
    return dao::Workspace::first().OpenDatabase(path, Password);
}

// Every row of a table or query, each as its fields' texts joined by "|".
inline QStringList rows(const QString &path, const QString &sql, const QStringList &fields)
{
    QStringList out;
    dao::Recordset rs = open(path).OpenRecordset(sql, {});
    while (!rs.EOF_()) {
        QStringList values;
        for (const QString &f : fields)
            values << rs.Text(f);
        out << values.join(QLatin1Char('|'));
        rs.MoveNext();
    }
    return out;
}

// A test's fresh program folder, its context and databases/Default.mdb made from the template.
// Every reused connection is dropped first, so nothing of an earlier test's files is kept.
inline bool setUpSite(std::unique_ptr<TestProgramFolder> &folder,
                      std::unique_ptr<ProgramContext> &ctx, QString &site)
{
    dao::Workspace::first().closeAll();
    folder = std::make_unique<TestProgramFolder>();
    ctx = std::make_unique<ProgramContext>(folder->path());
    site = folder->file("databases/Default.mdb");
    return fromTemplate(site);
}

inline void tearDownSite(std::unique_ptr<TestProgramFolder> &folder,
                         std::unique_ptr<ProgramContext> &ctx)
{
    ctx.reset();
    dao::Workspace::first().closeAll();
    folder.reset();
}

} // namespace testsite

// Answers the next modal window of type W, polled while the caller's modal loop runs; the
// hand stops when the returned handle goes.
template<class W> [[nodiscard]] std::unique_ptr<QTimer> whenModal(std::function<void(W *)> answer)
{
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(5);
    QTimer *t = timer.get();
    QObject::connect(t, &QTimer::timeout, [t, answer] {
        auto *w = qobject_cast<W *>(QApplication::activeModalWidget());
        if (!w || !w->isVisible())
            return;
        t->stop();
        answer(w);
    });
    t->start();
    return timer;
}

// What a modal message said; it is closed with "OK". Only the next message is answered, and
// only while this lives.
struct SeenMessage
{
    QString title;
    QString text;
    std::unique_ptr<QTimer> hand;
};

[[nodiscard]] inline std::shared_ptr<SeenMessage> expectMessage()
{
    auto seen = std::make_shared<SeenMessage>();
    SeenMessage *s = seen.get();
    seen->hand = whenModal<message>([s](message *m) {
        s->title = m->windowTitle();
        s->text = m->mess->text();
        m->ok->click();
    });
    return seen;
}
