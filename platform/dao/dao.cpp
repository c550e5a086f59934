#include "platform/dao/dao.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sqlcipher/sqlite3.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace dao {

Error::Error(int number, const QString &description)
    : std::runtime_error(description.toStdString())
    , m_number(number)
{}

namespace {

constexpr int kMaxText = 50;
// How long a store or a set waits for another program's lock before it fails.
constexpr int kBusyWaitMs = 5000;

[[noreturn]] void fail(int number, const QString &text)
{
    throw Error(number, text);
}

[[noreturn]] void noCurrentRecord()
{
    fail(NoCurrentRecord, QStringLiteral("No current record."));
}

// One open SQLCipher connection; shared by every handle opened on the same file and password.
struct Connection
{
    sqlite3 *db = nullptr;
    // The file opened (its absolute name), what it was then, and the password it takes.
    QByteArray file;
    dev_t dev = 0;
    ino_t ino = 0;
    QString password;
    // Record-set queries prepared once, with what the set learns of its columns: the windows
    // open the same sets many times a second.
    struct Prepared
    {
        sqlite3_stmt *stmt = nullptr;
        QStringList names, origins;
        QString table;
        int key = -1;
    };
    QHash<QString, Prepared> prepared;
    ~Connection()
    {
        for (const Prepared &p : std::as_const(prepared))
            sqlite3_finalize(p.stmt);
        sqlite3_close_v2(db);
    }
};

// Set while a read that must not wait runs (its connection's busy time is then zero).
thread_local bool readingWithoutWait = false;

// Turns an engine failure into the layer's error numbers.
[[noreturn]] void engineFail(sqlite3 *db, int rc)
{
    if (readingWithoutWait && ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED))
        fail(Locked, QStringLiteral("Could not read; currently locked."));
    const QString msg = QString::fromUtf8(sqlite3_errmsg(db));
    static const QRegularExpression noTable(QStringLiteral("^no such table: (?:\\w+\\.)?(.+)$"));
    if (const auto m = noTable.match(msg); m.hasMatch())
        fail(TableNotFound,
             QStringLiteral("The Microsoft Jet database engine cannot find the input "
                            "table or query '%1'. Make sure it exists and that its "
                            "name is spelled correctly.")
                 .arg(m.captured(1)));
    if ((rc & 0xff) == SQLITE_NOTADB)
        fail(NotValidPassword, QStringLiteral("Not a valid password."));
    if (rc == SQLITE_CONSTRAINT_CHECK)
        fail(FieldTooSmall,
             QStringLiteral("The field is too small to accept the amount of data you "
                            "attempted to add. Try inserting or pasting less data."));
    fail(EngineError, msg);
}

// A prepared statement that finalizes itself.
class Statement
{
public:
    Statement(sqlite3 *db, const QString &sql, const char **tail = nullptr)
        : m_db(db)
    {
        m_sqlUtf8 = sql.toUtf8();
        prepare(m_sqlUtf8.constData(), tail);
    }
    Statement(sqlite3 *db, const char *sql, const char **tail)
        : m_db(db)
    {
        prepare(sql, tail);
    }
    // Uses a statement kept by the connection; it is reset, not finalized, at the end.
    Statement(sqlite3 *db, sqlite3_stmt *kept)
        : m_db(db)
        , m_stmt(kept)
        , m_kept(true)
    {}
    ~Statement()
    {
        if (m_kept) {
            sqlite3_reset(m_stmt);
            sqlite3_clear_bindings(m_stmt);
        } else {
            sqlite3_finalize(m_stmt);
        }
    }
    // Hands the prepared statement to the connection's keeping.
    sqlite3_stmt *keep()
    {
        m_kept = true;
        return m_stmt;
    }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    sqlite3_stmt *get() const { return m_stmt; }
    bool empty() const { return !m_stmt; }

    void bind(const QVariantList &params)
    {
        if (params.size() != sqlite3_bind_parameter_count(m_stmt))
            fail(EngineError, QStringLiteral("Expected %1 parameters, got %2.")
                                  .arg(sqlite3_bind_parameter_count(m_stmt))
                                  .arg(params.size()));
        for (int i = 0; i < params.size(); ++i)
            bindOne(i + 1, params.at(i));
    }

    void bindOne(int index, const QVariant &v)
    {
        int rc;
        if (v.isNull()) {
            rc = sqlite3_bind_null(m_stmt, index);
        } else {
            switch (v.typeId()) {
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::Bool:
                rc = sqlite3_bind_int64(m_stmt, index, v.toLongLong());
                break;
            case QMetaType::Double:
                rc = sqlite3_bind_double(m_stmt, index, v.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                rc = sqlite3_bind_blob(m_stmt, index, b.constData(), int(b.size()),
                                       SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QByteArray t = v.toString().toUtf8();
                rc = sqlite3_bind_text(m_stmt, index, t.constData(), int(t.size()),
                                       SQLITE_TRANSIENT);
            }
            }
        }
        if (rc != SQLITE_OK)
            engineFail(m_db, rc);
    }

    // True while a row is available.
    bool step()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        engineFail(m_db, rc);
    }

    QVariant value(int column) const
    {
        switch (sqlite3_column_type(m_stmt, column)) {
        case SQLITE_NULL:
            return QVariant();
        case SQLITE_INTEGER:
            return QVariant(qlonglong(sqlite3_column_int64(m_stmt, column)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(m_stmt, column));
        case SQLITE_BLOB:
            return QVariant(
                QByteArray(static_cast<const char *>(sqlite3_column_blob(m_stmt, column)),
                           sqlite3_column_bytes(m_stmt, column)));
        default:
            return QVariant(QString::fromUtf8(
                reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column)),
                sqlite3_column_bytes(m_stmt, column)));
        }
    }

private:
    void prepare(const char *sql, const char **tail)
    {
        const int rc = sqlite3_prepare_v2(m_db, sql, -1, &m_stmt, tail);
        if (rc != SQLITE_OK)
            engineFail(m_db, rc);
    }

    sqlite3 *m_db;
    QByteArray m_sqlUtf8;
    sqlite3_stmt *m_stmt = nullptr;
    bool m_kept = false;
};

QString quoted(const QString &identifier)
{
    QString q = identifier;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

bool isPlainName(const QString &text)
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return name.match(text).hasMatch();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Database

struct Database::Impl
{
    std::shared_ptr<Connection> conn;
    QString path;
};

QString Database::path() const
{
    return d ? d->path : QString();
}

// ---------------------------------------------------------------------------------------------
// Recordset

struct Recordset::Impl
{
    std::shared_ptr<Connection> conn;
    QStringList names;   // field names as the set shows them
    QStringList origins; // the table column behind each field ("" for an expression)
    QString table;       // the one table behind every field; empty when read-only
    int key = -1;        // the field holding ID, which names a row for writing

    struct Row
    {
        QVariantList values;
        bool deleted = false;
    };
    std::vector<Row> rows;
    int live = 0;
    int pos = -1;
    bool bof = true;
    bool eof = true;

    enum class Mode { None, Adding, Editing } mode = Mode::None;
    QVariantList buffer;
    std::vector<bool> changed;
    // The set that the rows added through this one join (AddNewFullRow).
    std::weak_ptr<Impl> joins;

    int field(const QString &name) const
    {
        for (int i = 0; i < names.size(); ++i)
            if (names.at(i).compare(name, Qt::CaseInsensitive) == 0)
                return i;
        fail(ItemNotFound, QStringLiteral("Item not found in this collection."));
    }

    bool hasCurrent() const
    {
        return !bof && !eof && pos >= 0 && pos < int(rows.size()) && !rows[pos].deleted;
    }

    int nextLive(int from) const
    {
        for (int i = from; i < int(rows.size()); ++i)
            if (!rows[i].deleted)
                return i;
        return -1;
    }

    int previousLive(int from) const
    {
        for (int i = from; i >= 0; --i)
            if (!rows[i].deleted)
                return i;
        return -1;
    }

    void requireUpdatable() const
    {
        if (table.isEmpty() || key < 0)
            fail(ReadOnly, QStringLiteral("Cannot update. Database or object is read-only."));
    }

    // The stored values of row `id`, in the set's field order.
    QVariantList readRow(qlonglong id) const
    {
        QStringList cols;
        for (const QString &o : origins)
            cols << (o.isEmpty() ? QStringLiteral("NULL") : quoted(o));
        Statement st(conn->db,
                     QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                         .arg(cols.join(QLatin1Char(',')), quoted(table), quoted(origins.at(key))));
        st.bind({id});
        QVariantList values;
        if (st.step())
            for (int i = 0; i < origins.size(); ++i)
                values << st.value(i);
        return values;
    }
};

namespace {

// The set's field names, the table column behind each, and whether it can write rows back.
void describeColumns(Recordset::Impl *r, sqlite3_stmt *st)
{
    const int n = sqlite3_column_count(st);
    QString table;
    bool oneTable = n > 0;
    for (int i = 0; i < n; ++i) {
        r->names << QString::fromUtf8(sqlite3_column_name(st, i));
        const char *t = sqlite3_column_table_name(st, i);
        const char *o = sqlite3_column_origin_name(st, i);
        r->origins << (o ? QString::fromUtf8(o) : QString());
        if (!t) {
            oneTable = false;
        } else if (table.isEmpty()) {
            table = QString::fromUtf8(t);
        } else if (table.compare(QString::fromUtf8(t), Qt::CaseInsensitive) != 0) {
            oneTable = false;
        }
        if (r->key < 0 && o && qstricmp(o, "ID") == 0)
            r->key = i;
    }
    // Writable only when every field comes straight from one table that the set names rows of by
    // ID.
    if (oneTable && r->key >= 0)
        r->table = table;
    else
        r->key = -1;
}

std::shared_ptr<Recordset::Impl> openSet(const std::shared_ptr<Connection> &conn,
                                         const QString &sql, const QVariantList &params)
{
    auto r = std::make_shared<Recordset::Impl>();
    r->conn = conn;
    std::optional<Statement> prepared;
    Connection::Prepared *kept = nullptr;
    if (const auto found = conn->prepared.find(sql); found != conn->prepared.end()) {
        kept = &*found;
        prepared.emplace(conn->db, kept->stmt);
        r->names = kept->names;
        r->origins = kept->origins;
        r->table = kept->table;
        r->key = kept->key;
    } else {
        const QByteArray utf8 = sql.toUtf8();
        const char *tail = nullptr;
        prepared.emplace(conn->db, utf8.constData(), &tail);
        if (prepared->empty())
            fail(EngineError, QStringLiteral("Invalid SQL statement."));
        describeColumns(r.get(), prepared->get());
        if (QByteArray(tail).trimmed().isEmpty())
            kept = &*conn->prepared.insert(
                sql, {prepared->keep(), r->names, r->origins, r->table, r->key});
    }
    Statement &st = *prepared;
    st.bind(params);

    bool more = st.step();
    if (kept && sqlite3_column_count(st.get()) != int(r->names.size())) {
        // The engine prepared it anew at this step after a change of the schema.
        r->names.clear();
        r->origins.clear();
        r->table.clear();
        r->key = -1;
        describeColumns(r.get(), st.get());
        *kept = {kept->stmt, r->names, r->origins, r->table, r->key};
    }
    const int n = int(r->names.size());
    for (; more; more = st.step()) {
        Recordset::Impl::Row row;
        row.values.reserve(n);
        for (int i = 0; i < n; ++i)
            row.values << st.value(i);
        r->rows.push_back(std::move(row));
    }
    r->live = int(r->rows.size());
    if (r->live > 0) {
        r->pos = 0;
        r->bof = r->eof = false;
    }
    return r;
}

} // namespace

Recordset Database::OpenRecordset(const QString &table) const
{
    if (!d)
        fail(ObjectNotSet, QStringLiteral("Object variable or With block variable not set"));
    if (!isPlainName(table.trimmed()))
        return OpenRecordset(table, {});
    // A missing table reports 3078 through the engine's "no such table".
    return Recordset(openSet(
        d->conn, QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(quoted(table.trimmed())),
        {}));
}

Recordset Database::OpenRecordset(const QString &sql, const QVariantList &params) const
{
    if (!d)
        fail(ObjectNotSet, QStringLiteral("Object variable or With block variable not set"));
    return Recordset(openSet(d->conn, sql, params));
}

std::optional<QVariant> Database::FirstValue(const QString &sql) const
{
    if (!d)
        fail(ObjectNotSet, QStringLiteral("Object variable or With block variable not set"));
    const auto &prepared = d->conn->prepared;
    auto found = prepared.find(sql);
    if (found == prepared.end()) {
        // The first time a set over it prepares the statement and keeps it; a text of several
        // statements is never kept.
        openSet(d->conn, sql, {});
        found = prepared.find(sql);
        if (found == prepared.end())
            fail(EngineError, QStringLiteral("Invalid SQL statement."));
    }
    // Reset at once after the row, which ends the read.
    Statement st(d->conn->db, found->stmt);
    if (!st.step() || sqlite3_column_count(st.get()) < 1)
        return std::nullopt;
    return st.value(0);
}

std::optional<QVariant> Database::FirstValueNow(const QString &sql) const
{
    if (!d)
        fail(ObjectNotSet, QStringLiteral("Object variable or With block variable not set"));
    // The connection's busy time is zero for this read only, whatever way it ends.
    struct NoWait
    {
        sqlite3 *db;
        explicit NoWait(sqlite3 *c)
            : db(c)
        {
            sqlite3_busy_timeout(db, 0);
            readingWithoutWait = true;
        }
        ~NoWait()
        {
            readingWithoutWait = false;
            sqlite3_busy_timeout(db, kBusyWaitMs);
        }
    } noWait(d->conn->db);
    return FirstValue(sql);
}

void Database::Execute(const QString &sql, const QVariantList &params) const
{
    if (!d)
        fail(ObjectNotSet, QStringLiteral("Object variable or With block variable not set"));
    const QByteArray utf8 = sql.toUtf8();
    const char *next = utf8.constData();
    bool first = true;
    while (next && *next) {
        const char *tail = nullptr;
        Statement st(d->conn->db, next, &tail);
        next = tail;
        if (st.empty())
            continue;
        // Parameters belong to the first statement; later ones (a script) take none.
        st.bind(first ? params : QVariantList());
        first = false;
        while (st.step()) {
        }
    }
}

int Recordset::RecordCount() const
{
    return d ? d->live : 0;
}

bool Recordset::EOF_() const
{
    return !d || d->eof;
}

bool Recordset::BOF() const
{
    return !d || d->bof;
}

void Recordset::MoveFirst()
{
    if (!d || d->live == 0)
        noCurrentRecord();
    d->mode = Impl::Mode::None;
    d->pos = d->nextLive(0);
    d->bof = d->eof = false;
}

void Recordset::MoveLast()
{
    if (!d || d->live == 0)
        noCurrentRecord();
    d->mode = Impl::Mode::None;
    d->pos = d->previousLive(int(d->rows.size()) - 1);
    d->bof = d->eof = false;
}

void Recordset::MoveNext()
{
    if (!d || d->eof)
        noCurrentRecord();
    d->mode = Impl::Mode::None;
    const int next = d->nextLive(d->pos + 1);
    d->bof = false;
    if (next < 0) {
        d->pos = int(d->rows.size());
        d->eof = true;
    } else {
        d->pos = next;
    }
}

void Recordset::MovePrevious()
{
    if (!d || d->bof)
        noCurrentRecord();
    d->mode = Impl::Mode::None;
    const int previous = d->previousLive(std::min(d->pos, int(d->rows.size())) - 1);
    d->eof = false;
    if (previous < 0) {
        d->pos = -1;
        d->bof = true;
    } else {
        d->pos = previous;
    }
}

QVariant Recordset::Field(const QString &name) const
{
    if (!d)
        noCurrentRecord();
    const int i = d->field(name);
    if (d->mode != Impl::Mode::None)
        return d->buffer.at(i);
    if (!d->hasCurrent())
        noCurrentRecord();
    return d->rows[d->pos].values.at(i);
}

void Recordset::SetField(const QString &name, const QVariant &value)
{
    if (!d)
        noCurrentRecord();
    const int i = d->field(name);
    if (d->mode == Impl::Mode::None)
        fail(UpdateWithoutEdit, QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    if (i == d->key || d->origins.at(i).isEmpty())
        fail(FieldNotUpdatable, QStringLiteral("Field cannot be updated."));
    QVariant v = value;
    if (!v.isNull() && v.typeId() != QMetaType::QString)
        v = v.toString();
    if (!v.isNull() && v.toString().size() > kMaxText)
        fail(FieldTooSmall,
             QStringLiteral("The field is too small to accept the amount of data you "
                            "attempted to add. Try inserting or pasting less data."));
    d->buffer[i] = v;
    d->changed[i] = true;
}

void Recordset::AddNew()
{
    if (!d)
        noCurrentRecord();
    d->requireUpdatable();
    d->mode = Impl::Mode::Adding;
    d->buffer = QVariantList(d->names.size());
    d->changed.assign(d->names.size(), false);
}

Recordset Recordset::AddNewFullRow()
{
    if (!d)
        noCurrentRecord();
    d->requireUpdatable();
    Recordset full(
        openSet(d->conn, QStringLiteral("SELECT * FROM %1 WHERE 0").arg(quoted(d->table)), {}));
    full.d->joins = d;
    full.AddNew();
    return full;
}

void Recordset::Edit()
{
    if (!d)
        noCurrentRecord();
    d->requireUpdatable();
    if (!d->hasCurrent())
        noCurrentRecord();
    d->mode = Impl::Mode::Editing;
    d->buffer = d->rows[d->pos].values;
    d->changed.assign(d->names.size(), false);
}

void Recordset::Update()
{
    if (!d || d->mode == Impl::Mode::None)
        fail(UpdateWithoutEdit, QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    sqlite3 *db = d->conn->db;
    QStringList cols;
    QVariantList values;
    for (int i = 0; i < d->names.size(); ++i) {
        if (d->changed[i]) {
            cols << quoted(d->origins.at(i));
            values << d->buffer.at(i);
        }
    }
    if (d->mode == Impl::Mode::Adding) {
        QString sql;
        if (cols.isEmpty()) {
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoted(d->table));
        } else {
            QStringList marks;
            for (int i = 0; i < cols.size(); ++i)
                marks << QStringLiteral("?");
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(quoted(d->table), cols.join(QLatin1Char(',')),
                           marks.join(QLatin1Char(',')));
        }
        Statement st(db, sql);
        st.bind(values);
        st.step();
        const qlonglong id = sqlite3_last_insert_rowid(db);
        Impl::Row row;
        row.values = d->readRow(id);
        if (row.values.isEmpty())
            row.values = d->buffer;
        // The joined set takes the row as stored, in its own fields.
        if (const auto joined = d->joins.lock()) {
            Impl::Row seen;
            seen.values = joined->readRow(id);
            if (!seen.values.isEmpty()) {
                joined->rows.push_back(std::move(seen));
                ++joined->live;
            }
        }
        d->rows.push_back(std::move(row));
        ++d->live;
        // The row that was current before AddNew stays current.
    } else {
        Impl::Row &row = d->rows[d->pos];
        const qlonglong id = row.values.at(d->key).toLongLong();
        if (!cols.isEmpty()) {
            QStringList sets;
            for (const QString &c : cols)
                sets << c + QStringLiteral(" = ?");
            Statement st(db, QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                                 .arg(quoted(d->table), sets.join(QLatin1Char(',')),
                                      quoted(d->origins.at(d->key))));
            values << id;
            st.bind(values);
            st.step();
            if (sqlite3_changes(db) == 0)
                fail(RecordDeleted, QStringLiteral("Record is deleted."));
        }
        const QVariantList stored = d->readRow(id);
        row.values = stored.isEmpty() ? d->buffer : stored;
    }
    d->mode = Impl::Mode::None;
}

void Recordset::CancelUpdate()
{
    if (!d || d->mode == Impl::Mode::None)
        fail(UpdateWithoutEdit, QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    d->mode = Impl::Mode::None;
}

void Recordset::Delete()
{
    if (!d)
        noCurrentRecord();
    d->requireUpdatable();
    if (!d->hasCurrent())
        noCurrentRecord();
    d->mode = Impl::Mode::None;
    Impl::Row &row = d->rows[d->pos];
    Statement st(d->conn->db, QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                                  .arg(quoted(d->table), quoted(d->origins.at(d->key))));
    st.bind({row.values.at(d->key)});
    st.step();
    row.deleted = true;
    --d->live;
}

// ---------------------------------------------------------------------------------------------
// Letter case

QString foldCase(const QString &text)
{
    return text.toCaseFolded();
}

bool equalIgnoringCase(const QString &a, const QString &b)
{
    return foldCase(a) == foldCase(b);
}

namespace {

bool isAscii(const unsigned char *p, int n)
{
    for (int i = 0; i < n; ++i)
        if (p[i] & 0x80)
            return false;
    return true;
}

// Orders texts by their folded UTF-8 bytes. For ASCII texts this is the engine's own NOCASE order,
// so indexes written by any SQLite stay in order.
int compareIgnoringCase(void *, int n1, const void *s1, int n2, const void *s2)
{
    const auto *a = static_cast<const unsigned char *>(s1);
    const auto *b = static_cast<const unsigned char *>(s2);
    if (isAscii(a, n1) && isAscii(b, n2)) {
        const int n = std::min(n1, n2);
        for (int i = 0; i < n; ++i) {
            const int ca = a[i] >= 'A' && a[i] <= 'Z' ? a[i] + 32 : a[i];
            const int cb = b[i] >= 'A' && b[i] <= 'Z' ? b[i] + 32 : b[i];
            if (ca != cb)
                return ca - cb;
        }
        return n1 - n2;
    }
    const QByteArray fa =
        foldCase(QString::fromUtf8(reinterpret_cast<const char *>(a), n1)).toUtf8();
    const QByteArray fb =
        foldCase(QString::fromUtf8(reinterpret_cast<const char *>(b), n2)).toUtf8();
    const int n = int(std::min(fa.size(), fb.size()));
    if (const int r = std::memcmp(fa.constData(), fb.constData(), size_t(n)))
        return r;
    return int(fa.size() - fb.size());
}

// The folded code points of a text; ASCII (nearly every name) is folded without a QString.
void foldedCodePoints(sqlite3_value *v, std::vector<uint> &out)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(v));
    const int n = sqlite3_value_bytes(v);
    out.clear();
    if (isAscii(reinterpret_cast<const unsigned char *>(text), n)) {
        out.reserve(size_t(n));
        for (int i = 0; i < n; ++i) {
            const uint c = uchar(text[i]);
            out.push_back(c >= 'A' && c <= 'Z' ? c + 32 : c);
        }
        return;
    }
    const QList<uint> folded = foldCase(QString::fromUtf8(text, n)).toUcs4();
    out.assign(folded.begin(), folded.end());
}

// A LIKE pattern folded and split into its items: "%" any run of characters, "_" one
// character, the escape character (when given) makes the next one plain.
struct LikePattern
{
    struct Item
    {
        enum Kind { Plain, One, Any } kind;
        uint c;
    };
    std::vector<Item> items;
    bool matchesNothing = false; // an escape with nothing after it
    bool matchesAll = false;     // only "%": any text, which then needs no folding
    std::optional<uint> escape;

    LikePattern(const std::vector<uint> &pattern, std::optional<uint> esc)
        : escape(esc)
    {
        for (size_t i = 0; i < pattern.size(); ++i) {
            const uint c = pattern[i];
            if (escape && c == *escape) {
                if (++i == pattern.size()) {
                    matchesNothing = true;
                    return;
                }
                items.push_back({Item::Plain, pattern[i]});
            } else if (c == '%') {
                items.push_back({Item::Any, 0});
            } else if (c == '_') {
                items.push_back({Item::One, 0});
            } else {
                items.push_back({Item::Plain, c});
            }
        }
        matchesAll = !items.empty() && std::all_of(items.begin(), items.end(), [](const Item &i) {
            return i.kind == Item::Any;
        });
    }

    // Letters match whatever their case (`text` is folded).
    bool matches(const std::vector<uint> &text) const
    {
        if (matchesNothing)
            return false;
        size_t p = 0, t = 0;
        size_t starItem = SIZE_MAX, starText = 0;
        while (t < text.size()) {
            if (p < items.size() && (items[p].kind == Item::One ||
                                     (items[p].kind == Item::Plain && items[p].c == text[t]))) {
                ++p;
                ++t;
            } else if (p < items.size() && items[p].kind == Item::Any) {
                starItem = p++;
                starText = t;
            } else if (starItem != SIZE_MAX) {
                p = starItem + 1;
                t = ++starText;
            } else {
                return false;
            }
        }
        while (p < items.size() && items[p].kind == Item::Any)
            ++p;
        return p == items.size();
    }
};

// like(pattern, text [, escape]), as the engine calls it for "text LIKE pattern [ESCAPE e]".
// The pattern of a statement is the same on every row: it is folded and split once and kept
// with the statement by the engine.
void likeFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return; // NULL
    thread_local std::vector<uint> folded;
    std::optional<uint> escape;
    if (argc == 3) {
        const auto *raw = reinterpret_cast<const char *>(sqlite3_value_text(argv[2]));
        const QList<uint> plain = QString::fromUtf8(raw, sqlite3_value_bytes(argv[2])).toUcs4();
        if (plain.size() != 1) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
        foldedCodePoints(argv[2], folded);
        escape = folded.empty() ? std::optional<uint>() : std::optional<uint>(folded.front());
    }
    auto *pattern = static_cast<LikePattern *>(sqlite3_get_auxdata(ctx, 0));
    if (!pattern || pattern->escape != escape) {
        foldedCodePoints(argv[0], folded);
        pattern = new LikePattern(folded, escape);
        sqlite3_set_auxdata(ctx, 0, pattern, [](void *p) { delete static_cast<LikePattern *>(p); });
        // Null only when the engine could not keep it (out of memory).
        pattern = static_cast<LikePattern *>(sqlite3_get_auxdata(ctx, 0));
        if (!pattern) {
            sqlite3_result_error_nomem(ctx);
            return;
        }
    }
    if (pattern->matchesAll) {
        sqlite3_result_int(ctx, 1);
        return;
    }
    foldedCodePoints(argv[1], folded);
    sqlite3_result_int(ctx, pattern->matches(folded));
}

void registerCaseRules(sqlite3 *db)
{
    int rc = sqlite3_create_collation_v2(db, "NOCASE", SQLITE_UTF8, nullptr, &compareIgnoringCase,
                                         nullptr);
    for (int args : {2, 3})
        if (rc == SQLITE_OK)
            rc = sqlite3_create_function(db, "like", args, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                         nullptr, &likeFunction, nullptr, nullptr);
    if (rc != SQLITE_OK)
        engineFail(db, rc);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Workspace

namespace {

struct OpenFiles
{
    // Key: absolute path, NUL, password.
    QHash<QString, std::shared_ptr<Connection>> connections;
    // The last absolute path opened, its key and its file name: the main window opens the same
    // file ten times a second.
    QString lastPath, lastPassword, lastKey;
    QByteArray lastFile;
};

OpenFiles &openFiles()
{
    static OpenFiles files;
    return files;
}

std::shared_ptr<Connection> connect(const QString &path, const QString &password,
                                    const struct stat &st)
{
    auto conn = std::make_shared<Connection>();
    conn->dev = st.st_dev;
    conn->ino = st.st_ino;
    conn->password = password;
    const QByteArray file = QFile::encodeName(path);
    conn->file = file;
    // No SQLITE_OPEN_CREATE: a file that vanished since the stat must not be made anew.
    int rc = sqlite3_open_v2(file.constData(), &conn->db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        if ((rc & 0xff) == SQLITE_CANTOPEN)
            fail(FileNotFound, QStringLiteral("Could not find file '%1'.").arg(path));
        engineFail(conn->db, rc);
    }
    registerCaseRules(conn->db);
    // An empty password means a file without encryption, as the engine takes an empty key.
    const QByteArray key = password.toUtf8();
    if (!key.isEmpty()) {
        rc = sqlite3_key(conn->db, key.constData(), int(key.size()));
        if (rc != SQLITE_OK)
            engineFail(conn->db, rc);
    }
    {
        // Without SQLCipher behind the API the password would be silently ignored.
        Statement version(conn->db, QStringLiteral("PRAGMA cipher_version"));
        if (!version.step() || version.value(0).toString().isEmpty())
            fail(EngineError,
                 QStringLiteral("The database engine does not encrypt (no cipher_version)."));
    }
    {
        // The key is derived and checked at the first read of the file.
        sqlite3_stmt *probe = nullptr;
        rc =
            sqlite3_prepare_v2(conn->db, "SELECT count(*) FROM sqlite_master", -1, &probe, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_step(probe);
        sqlite3_finalize(probe);
        if ((rc & 0xff) == SQLITE_NOTADB)
            fail(NotValidPassword, QStringLiteral("Not a valid password."));
        if (rc != SQLITE_ROW && rc != SQLITE_OK)
            engineFail(conn->db, rc);
    }
    sqlite3_busy_timeout(conn->db, kBusyWaitMs);
    {
        // A page cache that holds a big site whole (the engine's default is 2000 KiB): past it
        // every listing reads and decrypts the file again. Pages are taken only as they are read.
        Statement cache(conn->db, QStringLiteral("PRAGMA cache_size = -65536"));
        cache.step();
    }
    sqlite3_extended_result_codes(conn->db, 1); // tells a too-long text from other constraints
    return conn;
}

} // namespace

Workspace &Workspace::first()
{
    static Workspace ws;
    return ws;
}

Database Workspace::OpenDatabase(const QString &path, const QString &password)
{
    OpenFiles &files = openFiles();
    if (path != files.lastPath || password != files.lastPassword || QDir::isRelativePath(path)) {
        const QString absolute = QFileInfo(path).absoluteFilePath();
        files.lastPath = path;
        files.lastPassword = password;
        files.lastKey = absolute + QChar(0) + password;
        files.lastFile = QFile::encodeName(absolute);
    }
    const QString &cacheKey = files.lastKey;
    auto &connections = files.connections;

    struct stat st
    {
    };
    if (::stat(files.lastFile.constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        connections.remove(cacheKey);
        fail(FileNotFound, QStringLiteral("Could not find file '%1'.").arg(path));
    }

    std::shared_ptr<Connection> conn = connections.value(cacheKey);
    if (!conn || conn->dev != st.st_dev || conn->ino != st.st_ino) {
        // A first open, or the file was replaced since: derive the key anew.
        connections.remove(cacheKey);
        conn = connect(QFile::decodeName(files.lastFile), password, st);
        connections.insert(cacheKey, conn);
    }
    auto impl = std::make_shared<Database::Impl>();
    impl->conn = std::move(conn);
    impl->path = path;
    return Database(std::move(impl));
}

void Workspace::closeAll()
{
    openFiles().connections.clear();
}

void Database::NewPassword(const QString &oldPassword, const QString &newPassword) const
{
    if (!d)
        fail(ObjectNotSet, QStringLiteral("Object variable or With block variable not set"));
    Connection &conn = *d->conn;
    if (oldPassword != conn.password)
        fail(NotValidPassword, QStringLiteral("Not a valid password."));
    // An empty key would leave every site file openable without a password.
    if (newPassword.isEmpty())
        fail(EngineError, QStringLiteral("A site file cannot be left without a password."));
    const QByteArray key = newPassword.toUtf8();
    const int rc = sqlite3_rekey(conn.db, key.constData(), int(key.size()));
    if (rc != SQLITE_OK)
        engineFail(conn.db, rc);
    conn.password = newPassword;
    // The connection was kept under the old password: an open with it must now fail, and one
    // with the new password must find the file as it is.
    auto &connections = openFiles().connections;
    for (auto it = connections.begin(); it != connections.end();) {
        if (it.value() == d->conn)
            it = connections.erase(it);
        else
            ++it;
    }
}

namespace {

bool replaced(const Connection &conn)
{
    struct stat st
    {
    };
    if (::stat(conn.file.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return true;
    return st.st_dev != conn.dev || st.st_ino != conn.ino;
}

} // namespace

bool Database::fileReplaced() const
{
    return d && replaced(*d->conn);
}

bool Recordset::fileReplaced() const
{
    return d && replaced(*d->conn);
}

bool Database::sameFile(const Database &other) const
{
    return d && other.d &&
           (d->conn == other.d->conn ||
            (d->conn->dev == other.d->conn->dev && d->conn->ino == other.d->conn->ino));
}

void Database::CheckWritable() const
{
    if (!d)
        fail(ObjectNotSet, QStringLiteral("Object variable or With block variable not set"));
    sqlite3 *db = d->conn->db;
    // Inside a transaction of the caller's, its own writes already tell.
    if (!sqlite3_get_autocommit(db))
        return;
    Statement(db, QStringLiteral("BEGIN IMMEDIATE")).step();
    try {
        // Writing a value back as it is dirties the file's first page: the journal is made.
        Statement read(db, QStringLiteral("PRAGMA user_version"));
        const qlonglong version = read.step() ? read.value(0).toLongLong() : 0;
        Statement(db, QStringLiteral("PRAGMA user_version = %1").arg(version)).step();
    } catch (...) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Password hashes: "h1$" salt "$" hash, base64url without padding; h1 is PBKDF2-HMAC-SHA256
// with 100000 rounds, a 12-byte salt and a 16-byte result (42 characters in all).

namespace {
constexpr int kRounds = 100000;
constexpr int kSaltBytes = 12;
constexpr int kHashBytes = 16;
constexpr auto kB64 = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
constexpr auto kB64Strict = kB64 | QByteArray::AbortOnBase64DecodingErrors;

QByteArray derive(const QString &password, const QByteArray &salt)
{
    const QByteArray pw = password.toUtf8();
    QByteArray out(kHashBytes, '\0');
    if (PKCS5_PBKDF2_HMAC(pw.constData(), int(pw.size()),
                          reinterpret_cast<const unsigned char *>(salt.constData()),
                          int(salt.size()), kRounds, EVP_sha256(), kHashBytes,
                          reinterpret_cast<unsigned char *>(out.data())) != 1)
        fail(EngineError, QStringLiteral("Password hashing failed."));
    return out;
}
} // namespace

QString hashPassword(const QString &password)
{
    QByteArray salt(kSaltBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(salt.data()), kSaltBytes) != 1)
        fail(EngineError, QStringLiteral("No random bytes for a password salt."));
    return QStringLiteral("h1$") + QString::fromLatin1(salt.toBase64(kB64)) + QLatin1Char('$') +
           QString::fromLatin1(derive(password, salt).toBase64(kB64));
}

bool verifyPassword(const QString &password, const QString &stored)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 3 || parts.at(0) != QLatin1String("h1"))
        return false;
    const auto salt = QByteArray::fromBase64Encoding(parts.at(1).toLatin1(), kB64Strict);
    const auto hash = QByteArray::fromBase64Encoding(parts.at(2).toLatin1(), kB64Strict);
    if (!salt || !hash || salt.decoded.size() != kSaltBytes || hash.decoded.size() != kHashBytes)
        return false;
    const QByteArray computed = derive(password, salt.decoded);
    return CRYPTO_memcmp(computed.constData(), hash.decoded.constData(), kHashBytes) == 0;
}

} // namespace dao
