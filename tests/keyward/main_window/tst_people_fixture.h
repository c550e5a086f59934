#pragma once
// Shared by the people tests: a site file with the tables the main window uses, a loaded main
// window connected to a fake panel, and a hand that answers the shared message window.
#include "keyward/controls/pelk_button.h"
#include "keyward/main_window/main_window.h"
#include "keyward/panel/panel_connection.h"
#include "keyward/startup/message_window.h"
#include "keyward/startup/program_context.h"
#include "platform/dao/dao.h"
#include "tests/support/fake_panel.h"
#include "tests/support/message_picture.h"
#include "tests/support/program_folder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <sqlcipher/sqlite3.h>

#include <functional>
#include <memory>

namespace people_fixture {

inline const QString Password = QStringLiteral(KW_DEFAULT_DATABASE_PASSWORD);

// A site file with the users, connection and master-code tables, in the shape every site file
// has: text columns of at most 50 characters that compare without regard to case.
inline bool makeSite(const QString &path, const QString &port, const QString &masterCode)
{
    auto table = [](const QString &name, const QStringList &columns) {
        QStringList lines{QStringLiteral("\"ID\" INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL")};
        for (const QString &c : columns)
            lines
                << QStringLiteral("\"%1\" TEXT COLLATE NOCASE CHECK (length(\"%1\") <= 50)").arg(c);
        return QStringLiteral("CREATE TABLE \"%1\" (%2);").arg(name, lines.join(','));
    };
    QStringList users{"first_name",    "last_name",   "middle_name", "Phone_number", "Fax_number",
                      "email_address", "user_number", "user_code",   "area_access",  "Future_1"};
    for (int i = 2; i <= 10; ++i)
        users << QStringLiteral("Future_%1").arg(i);
    const QString sql =
        table("KW_users", users) + table("KW_connection", {"ip1", "port1", "connection_name1"}) +
        table("KW_master_codes", {"master1", "show_code1", "date_format"}) +
        QStringLiteral("INSERT INTO KW_connection (ip1, port1, connection_name1) VALUES "
                       "('127.0.0.1', '%1', 'Tavlin');")
            .arg(port) +
        QStringLiteral("INSERT INTO KW_master_codes (master1, show_code1, date_format) VALUES "
                       "('%1', '1', 'DD/MM/YY');")
            .arg(masterCode);
    sqlite3 *db = nullptr;
    const QByteArray file = QFile::encodeName(path);
    const QByteArray key = Password.toUtf8();
    bool ok = sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                              nullptr) == SQLITE_OK;
    ok = ok && sqlite3_key(db, key.constData(), int(key.size())) == SQLITE_OK;
    ok = ok && sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

inline dao::Database open(const QString &path)
{
    return dao::Workspace::first().OpenDatabase(path, Password);
}

inline void addUser(const QString &path, const QString &first, const QString &last,
                    const QString &number, const QString &code = QStringLiteral("123456"),
                    const QString &areas = QStringLiteral("10000000"))
{
    dao::Recordset rs = open(path).OpenRecordset(QStringLiteral("KW_users"));
    rs.AddNew();
    rs.SetField(QStringLiteral("first_name"), first);
    if (!last.isNull())
        rs.SetField(QStringLiteral("last_name"), last);
    rs.SetField(QStringLiteral("user_number"), number);
    rs.SetField(QStringLiteral("user_code"), code);
    rs.SetField(QStringLiteral("area_access"), areas);
    rs.Update();
}

// Rows of KW_users read straight from the file: column -> value per row, in ID order.
inline QList<QVariantMap> users(const QString &path)
{
    QList<QVariantMap> rows;
    dao::Recordset rs = open(path).OpenRecordset(QStringLiteral("KW_users"));
    while (!rs.EOF_()) {
        QVariantMap row;
        for (const char *c :
             {"first_name", "last_name", "middle_name", "Phone_number", "Fax_number",
              "email_address", "user_number", "user_code", "area_access", "Future_1", "Future_2"})
            row.insert(QString::fromLatin1(c), rs.Field(QString::fromLatin1(c)));
        rows << row;
        rs.MoveNext();
    }
    return rows;
}

struct Shown
{
    QString title;
    QString text;
    bool modal = false;
    MessagePicture picture = MessagePicture::Warning;
};

// Presses "OK" on every message window that shows while it lives, and records them.
class MessageHand : public QObject
{
public:
    explicit MessageHand(ProgramContext &ctx)
        : m_ctx(ctx)
    {
        connect(&m_poll, &QTimer::timeout, this, [this] {
            if (!m_ctx.messageLoaded())
                return;
            message &m = m_ctx.messageWindow();
            if (!m.isVisible())
                return;
            shown.append({m.windowTitle(), m.mess->text(), m.isModal(), pictureOf(m)});
            m.ok->click();
        });
        m_poll.start(5);
    }
    QStringList titles() const
    {
        QStringList t;
        for (const Shown &s : shown)
            t << s.title;
        return t;
    }
    QList<MessagePicture> pictures() const
    {
        QList<MessagePicture> p;
        for (const Shown &s : shown)
            p << s.picture;
        return p;
    }
    QList<Shown> shown;

private:
    ProgramContext &m_ctx;
    QTimer m_poll;
};

// A loaded main window on a site file whose panel is `panel`.
struct Road
{
    explicit Road(const QString &masterCode = QStringLiteral("123456"))
    {
        site = folder.file(QStringLiteral("databases/Default.mdb"));
        QDir().mkpath(folder.file(QStringLiteral("databases")));
        if (!makeSite(site, panel.portText(), masterCode))
            qFatal("cannot make the site file");
        // A panel that answers each code command as a real one does.
        panel.codeSlots = true;
        panel.masterCode = masterCode;
    }
    ~Road()
    {
        main.reset();
        dao::Workspace::first().closeAll();
    }
    // The main window's load as the login runs it, without the login window.
    bool load(bool waitForLink = true)
    {
        main = std::make_unique<Main>(ctx);
        main->endProgram = [] {};
        main->database_path = site;
        main->load();
        main->show();
        return !waitForLink || (panel.waitForClient() &&
                                QTest::qWaitFor([&] { return main->Winsock1->isConnected(); }));
    }
    QStringList entries() const
    {
        QStringList e;
        for (int k = 0; k < main->lstdata->count(); ++k)
            e << main->lstdata->item(k)->text();
        return e;
    }
    // Picks the list entry that ends with the number.
    bool pick(const QString &number)
    {
        for (int k = 0; k < main->lstdata->count(); ++k) {
            if (main->lstdata->item(k)->text().endsWith(number + QLatin1Char(')'))) {
                main->lstdata->setCurrentRow(k);
                return true;
            }
        }
        return false;
    }
    void fill(const QString &first, const QString &last, const QString &number, const QString &code,
              std::initializer_list<int> areas)
    {
        main->txtFirstName->setText(first);
        main->txtLastName->setText(last);
        main->user_numbers->setCurrentIndex(main->user_numbers->findText(number));
        main->user_code->setText(code);
        for (int a : areas)
            main->areaTicks[a - 1]->setChecked(true);
    }
    // "Save" as the user presses it; returns when the saving window has closed.
    void save() { emit main->cmdsave->Click(); }

    TestProgramFolder folder;
    FakePanel panel;
    QString site;
    ProgramContext ctx{folder.path()};
    std::unique_ptr<Main> main;
};

} // namespace people_fixture
