#pragma once
// The site file's tables as the windows use them: every query text, table and column name
// stands here. Each function works on a handle the caller opened; none keeps a connection.
// Failures are the DAO layer's dao::Error, as the callers test them (3021 for a missing row,
// 3265 for a column the file does not have, 3078 for a missing table).
#include "platform/dao/dao.h"

#include <QString>
#include <QVariant>

#include <optional>

namespace site {

// ---- The file ---------------------------------------------------------------------------------

// The site file `fileName` (its ".mdb" included) in the databases folder `databasesFolder`.
QString siteFilePath(const QString &databasesFolder, const QString &fileName);
// Opens a site file as every window does: through the first workspace, with the database
// password. Each call gives its caller a handle of its own.
dao::Database openSiteFile(const QString &path, const QString &password);

// ---- KW_users: the people -------------------------------------------------------------------

// The ten columns of a person the record panel shows and stores.
struct Person
{
    QString firstName;  // first_name
    QString lastName;   // last_name
    QString middleName; // middle_name
    QString phone;      // Phone_number
    QString fax;        // Fax_number
    QString email;      // email_address
    QString userNumber; // user_number
    QString userCode;   // user_code
    QString areaAccess; // area_access
    QString notes;      // Future_1
};

// The listing sets read only what the list shows (ID, first_name, last_name, user_number);
// ID is how a row added through them joins the set.
// Every person in the table's own order.
dao::Recordset openEveryone(const dao::Database &db);
// Every person whose last name holds a value.
dao::Recordset openWithLastName(const dao::Database &db);
// Every person whose last name begins with `text`, letter case ignored; the engine's own
// wildcards ("%", "_") in it keep their meaning. The text is bound, never spliced.
dao::Recordset openLastNameBeginning(const dao::Database &db, const QString &text);

// Every column of the person with that user number (letter case ignored), not yet on a row.
dao::Recordset openPersonByNumber(const dao::Database &db, const QString &number);
// Every column of the person with that ID, on its row: 3021 when the row is gone.
dao::Recordset openPersonById(const dao::Database &db, const QVariant &id);

// Fields of the current row of a people set (3021 without one).
QVariant personId(const dao::Recordset &row);
QString personNumber(const dao::Recordset &row);
QString personFirstName(const dao::Recordset &row);
QString personLastName(const dao::Recordset &row);

// The person on the current row; a column that cannot be read (no row, no such column) is "".
Person readPerson(const dao::Recordset &row);
// Writes the ten columns into the row being added or edited; stops at the first failure.
void writePerson(dao::Recordset &row, const Person &person);

// first_name + " " + last_name + " " of the person with that user number, or "" when the file
// cannot be opened or nobody has that number. The number is a query parameter.
QString LookupUserName(const QString &databasePath, const QString &password, const QString &number);

// ---- KW_logins: the program's logins --------------------------------------------------------

// Every login, as a query over the table.
dao::Recordset openLogins(const dao::Database &db);
// The login with that ID.
dao::Recordset openLogin(const dao::Database &db, const QVariant &id);
// The table on its first row (3021 when it has none).
dao::Recordset openFirstLogin(const dao::Database &db);

QVariant loginId(const dao::Recordset &row);
QString loginUsername(const dao::Recordset &row);
QString loginPassword(const dao::Recordset &row); // the stored salted hash
QString loginType(const dao::Recordset &row);

// Adds a login with an already hashed password. A failed store leaves no row begun.
void addLogin(const dao::Database &db, const QString &username, const QString &passwordHash,
              const QString &type);
// Changes the login on the current row; no `passwordHash` keeps the stored one. A failed store
// leaves no edit pending.
void editLogin(dao::Recordset &row, const QString &username,
               const std::optional<QString> &passwordHash, const QString &type);
// Changes only the password of the login on the current row, as editLogin does.
void setLoginPassword(dao::Recordset &row, const QString &passwordHash);

// ---- KW_connection, KW_master_codes, KW_Future: one row of settings each --------------------

// The whole table, on its first row when it has one.
dao::Recordset openConnection(const dao::Database &db);
dao::Recordset openMasterCodes(const dao::Database &db);
dao::Recordset openFuture(const dao::Database &db);

// Fields of those rows; null when the column holds no value.
QVariant ip1(const dao::Recordset &connection);
QVariant port1(const dao::Recordset &connection);
QVariant master1(const dao::Recordset &masterCodes);
QVariant show_code1(const dao::Recordset &masterCodes);
QVariant date_format(const dao::Recordset &masterCodes);
QVariant Future1(const dao::Recordset &future);

// Writes into the row being edited (3020 outside Edit, 3163 past 50 characters).
void setIp1(dao::Recordset &connection, const QString &value);
void setPort1(dao::Recordset &connection, const QString &value);
void setMaster1(dao::Recordset &masterCodes, const QString &value);
void setShow_code1(dao::Recordset &masterCodes, const QString &value);
void setDate_format(dao::Recordset &masterCodes, const QString &value);
void setFuture1(dao::Recordset &future, const QString &value);

// show_code1 of KW_master_codes' first row, read on a window's tick: never waits for another
// program's lock (Locked at once); nothing when the table has no row.
std::optional<QVariant> firstShowCode1Now(const dao::Database &db);

} // namespace site
