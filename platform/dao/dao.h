#pragma once
// A small DAO-like layer over SQLCipher: a workspace opens password-protected database files,
// a database opens record sets over a table or a parameterised query, a record set moves over
// its rows and reads, adds, edits and deletes them by field name.
//
// Handles are cheap shared references, like object variables: a copy names the
// same open database or record set; a default-constructed handle is "Nothing".
// Every failing operation throws dao::Error with the engine's error number.
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <memory>
#include <optional>
#include <stdexcept>

namespace dao {

// The error numbers callers test.
enum ErrorNumber : int {
    NoCurrentRecord = 3021,  // "No current record."
    FileNotFound = 3024,     // "Could not find file '<path>'."
    NotValidPassword = 3031, // "Not a valid password."
    TableNotFound =
        3078, // "The Microsoft Jet database engine cannot find the input table or query '<name>'."
    ItemNotFound = 3265,      // "Item not found in this collection." (a field name)
    UpdateWithoutEdit = 3020, // "Update or CancelUpdate without AddNew or Edit."
    FieldTooSmall =
        3163,        // "The field is too small to accept the amount of data you attempted to add."
    ReadOnly = 3027, // "Cannot update. Database or object is read-only." (a set not over one table)
    FieldNotUpdatable = 3164, // "Field cannot be updated." (ID, or a computed field)
    RecordDeleted = 3167,     // "Record is deleted." (an edited row that someone else deleted)
    ObjectNotSet = 91,        // "Object variable or With block variable not set" (a Nothing handle)
    Locked =
        3218, // "Could not read; currently locked." (a read that does not wait, see FirstValueNow)
    EngineError = 3000, // any other engine failure
};

class Error : public std::runtime_error
{
public:
    Error(int number, const QString &description);
    int number() const { return m_number; }
    QString description() const { return QString::fromUtf8(what()); }

private:
    int m_number;
};

class Recordset;

class Database
{
public:
    Database() = default;
    bool isNothing() const { return !d; }
    QString path() const;

    // A record set over a whole table, in the order of its ID.
    Recordset OpenRecordset(const QString &table) const;
    // A record set over a query; outside text goes only into `params` (bound, never spliced).
    Recordset OpenRecordset(const QString &sql, const QVariantList &params) const;
    // The first field of the first row a query returns, or nothing when it returns no row; for
    // a value read many times a second (the statement stays prepared, no set is built).
    std::optional<QVariant> FirstValue(const QString &sql) const;
    // The same for a read on a window's tick: it never waits for another program's lock but
    // fails at once with Locked, so the caller keeps what it had and tries again later. Stores
    // and every other read wait for a lock as before.
    std::optional<QVariant> FirstValueNow(const QString &sql) const;
    // Runs a statement that returns no rows.
    void Execute(const QString &sql, const QVariantList &params = {}) const;
    // Changes the file's password from `oldPassword` (3031 when the file was not opened with it)
    // to `newPassword`, which every later open must give; the handle goes on working. The file
    // is encrypted anew in place.
    void NewPassword(const QString &oldPassword, const QString &newPassword) const;

    // Whether the file at the path is no longer the file this handle opened: removed, or another
    // file moved in its place (a restored copy, a sync tool). The handle still works on the file
    // it opened, which nobody else sees any more.
    bool fileReplaced() const;
    // Whether both handles work on the same file: the one the other opened, by its device and
    // inode, whatever path either was opened by. A file moved in its place is another file.
    bool sameFile(const Database &other) const;
    // Whether a store would reach the file now: takes the write lock and has the journal made
    // for a page, then lets go with nothing changed. Throws as a store would (locked by another
    // program, a file or folder that cannot be written); waits for a lock as a store does.
    void CheckWritable() const;

    struct Impl;
    explicit Database(std::shared_ptr<Impl> impl)
        : d(std::move(impl))
    {}

private:
    std::shared_ptr<Impl> d;
};

class Recordset
{
public:
    Recordset() = default;
    bool isNothing() const { return !d; }

    // Rows in the set (rows added through it count, deleted ones do not).
    int RecordCount() const;
    bool EOF_() const; // past the last row (also true for an empty set)
    bool BOF() const;  // before the first row (also true for an empty set)
    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();

    // The field of the current row; a field without value is a null QVariant.
    // 3021 without a current row, 3265 for a name the set does not have.
    QVariant Field(const QString &name) const;
    // Text of the field; null gives "".
    QString Text(const QString &name) const { return Field(name).toString(); }
    // Sets a field of the row being added or edited (3020 outside AddNew/Edit, 3163 past 50
    // characters).
    void SetField(const QString &name, const QVariant &value);

    void AddNew();       // starts a new row; Update stores it
    void Edit();         // starts changing the current row; Update stores it
    void Update();       // stores the row begun by AddNew or Edit
    void CancelUpdate(); // drops it
    void Delete(); // deletes the current row; it stays current but unreadable (3021) until a move
    // Starts a new row of the set's table through a set of its own that holds every column of
    // that table, for a set that reads only some of them. Its Update stores the row, which then
    // joins this set at its end as a row added through it would; CancelUpdate drops it. Fails
    // as AddNew does.
    Recordset AddNewFullRow();
    // As Database::fileReplaced, for the file the set was opened on.
    bool fileReplaced() const;

    struct Impl;
    explicit Recordset(std::shared_ptr<Impl> impl)
        : d(std::move(impl))
    {}

private:
    std::shared_ptr<Impl> d;
};

// The engine's first workspace. Opening the same unchanged file with the same password again
// reuses the open connection, so a reopen costs no key derivation; a deleted or replaced file is
// noticed at the next open.
class Workspace
{
public:
    static Workspace &first();
    // Opens `path` with `password`: 3024 for a missing file, 3031 for a wrong password.
    Database OpenDatabase(const QString &path, const QString &password);
    // Forgets every reused connection (tests, and the end of the program).
    void closeAll();
};

// Letter case as the queries ignore it: every letter folded, not ASCII only. Every connection
// compares with it: the NOCASE collation and LIKE (with its "%" and "_") are replaced by it.
QString foldCase(const QString &text);
bool equalIgnoringCase(const QString &a, const QString &b);

// Program logins are stored as salted PBKDF2-HMAC-SHA256 hashes that fit a 50-character column.
QString hashPassword(const QString &password);
bool verifyPassword(const QString &password, const QString &stored);

} // namespace dao
