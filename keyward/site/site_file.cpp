/*
 * Keeps the site file's table, column and query names behind free functions. A caller opens a
 * database with openSiteFile, opens a recordset through one of the open functions, then reads or
 * writes named columns on its current row through the accessors. Login writes run inside
 * storeOrCancel, which cancels a begun AddNew or Edit when the DAO layer throws dao::Error and
 * then rethrows it. The settings setters only set fields, so the caller begins and finishes the
 * edit itself.
 */
#include "keyward/site/site_file.h"

#include <QDir>

#include <exception>
#include <utility>

namespace site {

QString siteFilePath(const QString &databasesFolder, const QString &fileName)
{
    // QDir::filePath joins the two with a separator and returns an absolute fileName unchanged.
    return QDir(databasesFolder).filePath(fileName);
}

dao::Database openSiteFile(const QString &path, const QString &password)
{
    // Each call opens through the first workspace anew; no handle is cached here.
    return dao::Workspace::first().OpenDatabase(path, password);
}

namespace {

const QString Users = QStringLiteral("KW_users");
const QString Logins = QStringLiteral("KW_logins");

const QString ID = QStringLiteral("ID");
const QString first_name = QStringLiteral("first_name");
const QString last_name = QStringLiteral("last_name");
const QString user_number = QStringLiteral("user_number");
const QString username = QStringLiteral("username");
const QString password = QStringLiteral("password");
const QString type = QStringLiteral("type");

// A listing reads only the fields the list shows, and ID, through which a new row joins the
// set (Add).
const QString Listed =
    QStringLiteral("SELECT ID, first_name, last_name, user_number FROM KW_users");
// Every row in the table's own order, as the table itself opens.
const QString Everyone = Listed + QStringLiteral(" ORDER BY rowid");
// Every row whose last name holds a value: the engine's pattern that matches any text.
const QString WithLastName = Listed + QStringLiteral(" WHERE last_name LIKE '%'");
// The search text is a bound parameter; the engine's own wildcards in it keep their meaning.
const QString LastNameBeginning = Listed + QStringLiteral(" WHERE last_name LIKE ? || '%'");

// The person's columns in the order the record panel stores them.
const std::pair<const char *, QString Person::*> PersonColumns[] = {
    {"first_name", &Person::firstName},   {"last_name", &Person::lastName},
    {"middle_name", &Person::middleName}, {"Phone_number", &Person::phone},
    {"Fax_number", &Person::fax},         {"email_address", &Person::email},
    {"user_number", &Person::userNumber}, {"user_code", &Person::userCode},
    {"area_access", &Person::areaAccess}, {"Future_1", &Person::notes},
};

// Runs a store begun on `rs`; a failure drops what was begun and goes on to the caller.
template<class F> void storeOrCancel(dao::Recordset &rs, F &&store)
{
    // Only dao::Error is caught. An error from CancelUpdate itself is swallowed so that the
    // store's own error is the one rethrown.
    try {
        store();
    } catch (const dao::Error &) {
        // In addLogin the set is still nothing when OpenRecordset threw, and then there is nothing
        // to cancel.
        if (!rs.isNothing()) {
            try {
                rs.CancelUpdate();
            } catch (const std::exception &) {
            }
        }
        throw;
    }
}

} // namespace

dao::Recordset openEveryone(const dao::Database &db)
{
    return db.OpenRecordset(Everyone, {});
}

dao::Recordset openWithLastName(const dao::Database &db)
{
    return db.OpenRecordset(WithLastName, {});
}

dao::Recordset openLastNameBeginning(const dao::Database &db, const QString &text)
{
    // The text goes in as one parameter and is joined to "%" by the engine. An empty text gives
    // the pattern "%", which is the same set as openWithLastName.
    return db.OpenRecordset(LastNameBeginning, {text});
}

dao::Recordset openPersonByNumber(const dao::Database &db, const QString &number)
{
    // COLLATE NOCASE makes the comparison ignore letter case.
    return db.OpenRecordset(
        QStringLiteral("SELECT * FROM KW_users WHERE user_number = ? COLLATE NOCASE"), {number});
}

dao::Recordset openPersonById(const dao::Database &db, const QVariant &id)
{
    dao::Recordset row =
        db.OpenRecordset(QStringLiteral("SELECT * FROM KW_users WHERE ID = ?"), {id});
    // Positioning here means the caller gets the row ready to read, or the error at once.
    row.MoveFirst(); // 3021 when the row is gone
    return row;
}

QVariant personId(const dao::Recordset &row)
{
    return row.Field(ID);
}

QString personNumber(const dao::Recordset &row)
{
    return row.Text(user_number);
}

QString personFirstName(const dao::Recordset &row)
{
    return row.Text(first_name);
}

QString personLastName(const dao::Recordset &row)
{
    return row.Text(last_name);
}

Person readPerson(const dao::Recordset &row)
{
    Person p;
    // Each column on its own: one that cannot be read empties its box, not the others.
    for (const auto &[name, member] : PersonColumns) {
        try {
            // A failed read clears only this member, and the loop goes on to the next column.
            p.*member = row.Text(QString::fromLatin1(name));
        } catch (const std::exception &) {
            (p.*member).clear();
        }
    }
    return p;
}

void writePerson(dao::Recordset &row, const Person &person)
{
    // The columns are set in table order with no catch. A failure leaves the earlier columns set
    // on the pending row.
    for (const auto &[name, member] : PersonColumns)
        row.SetField(QString::fromLatin1(name), person.*member);
}

QString LookupUserName(const QString &databasePath, const QString &password, const QString &number)
{
    QString name;
    // Any failure (no file, no table, no such user: 3021) leaves the empty name.
    try {
        const dao::Database db = openSiteFile(databasePath, password);
        dao::Recordset rs = db.OpenRecordset(
            QStringLiteral("SELECT first_name, last_name FROM KW_users WHERE user_number = ?"),
            {number});
        rs.MoveFirst();
        // The name is built only after MoveFirst succeeds and the set counts a row. The trailing
        // space is part of the result.
        if (rs.RecordCount() > 0)
            name = rs.Text(first_name) + QLatin1Char(' ') + rs.Text(last_name) + QLatin1Char(' ');
    } catch (const std::exception &) {
        name.clear();
    }
    return name;
}

dao::Recordset openLogins(const dao::Database &db)
{
    return db.OpenRecordset(QStringLiteral("Select * from KW_logins"), {});
}

dao::Recordset openLogin(const dao::Database &db, const QVariant &id)
{
    return db.OpenRecordset(QStringLiteral("Select * from KW_logins where ID = ?"), {id});
}

dao::Recordset openFirstLogin(const dao::Database &db)
{
    // This opens the table by name rather than by query. MoveFirst raises when the table has no
    // rows.
    dao::Recordset rs = db.OpenRecordset(Logins);
    rs.MoveFirst();
    return rs;
}

QVariant loginId(const dao::Recordset &row)
{
    return row.Field(ID);
}

QString loginUsername(const dao::Recordset &row)
{
    return row.Text(username);
}

QString loginPassword(const dao::Recordset &row)
{
    return row.Text(password);
}

QString loginType(const dao::Recordset &row)
{
    return row.Text(type);
}

void addLogin(const dao::Database &db, const QString &name, const QString &passwordHash,
              const QString &loginType)
{
    // The set is declared outside the lambda so that storeOrCancel can cancel the AddNew begun on
    // it.
    dao::Recordset rs;
    storeOrCancel(rs, [&] {
        rs = db.OpenRecordset(Logins);
        rs.AddNew();
        rs.SetField(username, name);
        rs.SetField(password, passwordHash);
        rs.SetField(type, loginType);
        rs.Update();
    });
}

void editLogin(dao::Recordset &row, const QString &name, const std::optional<QString> &passwordHash,
               const QString &loginType)
{
    storeOrCancel(row, [&] {
        row.Edit();
        row.SetField(username, name);
        // With no hash, the password column is not written, so the stored hash stays.
        if (passwordHash)
            row.SetField(password, *passwordHash);
        row.SetField(type, loginType);
        row.Update();
    });
}

void setLoginPassword(dao::Recordset &row, const QString &passwordHash)
{
    storeOrCancel(row, [&] {
        row.Edit();
        row.SetField(password, passwordHash);
        row.Update();
    });
}

dao::Recordset openConnection(const dao::Database &db)
{
    // The settings tables are opened whole by name, since each holds one row.
    return db.OpenRecordset(QStringLiteral("KW_connection"));
}

dao::Recordset openMasterCodes(const dao::Database &db)
{
    return db.OpenRecordset(QStringLiteral("KW_master_codes"));
}

dao::Recordset openFuture(const dao::Database &db)
{
    return db.OpenRecordset(QStringLiteral("KW_Future"));
}

QVariant ip1(const dao::Recordset &connection)
{
    return connection.Field(QStringLiteral("ip1"));
}

QVariant port1(const dao::Recordset &connection)
{
    return connection.Field(QStringLiteral("port1"));
}

QVariant master1(const dao::Recordset &masterCodes)
{
    return masterCodes.Field(QStringLiteral("master1"));
}

QVariant show_code1(const dao::Recordset &masterCodes)
{
    return masterCodes.Field(QStringLiteral("show_code1"));
}

QVariant date_format(const dao::Recordset &masterCodes)
{
    return masterCodes.Field(QStringLiteral("date_format"));
}

QVariant Future1(const dao::Recordset &future)
{
    return future.Field(QStringLiteral("Future1"));
}

void setIp1(dao::Recordset &connection, const QString &value)
{
    connection.SetField(QStringLiteral("ip1"), value);
}

void setPort1(dao::Recordset &connection, const QString &value)
{
    connection.SetField(QStringLiteral("port1"), value);
}

void setMaster1(dao::Recordset &masterCodes, const QString &value)
{
    masterCodes.SetField(QStringLiteral("master1"), value);
}

void setShow_code1(dao::Recordset &masterCodes, const QString &value)
{
    masterCodes.SetField(QStringLiteral("show_code1"), value);
}

void setDate_format(dao::Recordset &masterCodes, const QString &value)
{
    masterCodes.SetField(QStringLiteral("date_format"), value);
}

void setFuture1(dao::Recordset &future, const QString &value)
{
    future.SetField(QStringLiteral("Future1"), value);
}

std::optional<QVariant> firstShowCode1Now(const dao::Database &db)
{
    // Built once. Ordering by rowid with LIMIT 1 picks the row that openMasterCodes would show
    // first.
    static const QString firstRow =
        QStringLiteral("SELECT show_code1 FROM KW_master_codes ORDER BY rowid LIMIT 1");
    return db.FirstValueNow(firstRow);
}

} // namespace site
