/*
 * Keeps the shop's orders and their ribbons in a SQL database, the same way on SQLite and
 * PostgreSQL. Opening a book checks its schema and migrates it; later calls pass through usable(),
 * which may connect again to a server. Changes run in one write transaction that also raises the
 * change count, by which other programs notice them. Edits of orders are guarded by a revision,
 * while a ribbon's way through printing goes by conditional updates that take effect from the
 * expected states. Failures are kept as an error kind and a detail, and the calls return false or
 * nothing.
 */
#include "book/orderbook.h"

#include "book/bookdialect.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QStringList>

#include <atomic>
#include <map>
#include <set>
#include <tuple>

namespace {

using Binds = std::vector<std::pair<QString, QVariant>>;

// Fixed width with the largest unit first, so comparing the stored texts in SQL gives the order in
// time. It holds no zone: a due time is the shop's wall clock.
const char *const DueFormat = "yyyy-MM-ddTHH:mm:ss";

// Steps from the first schema on; step N brings a book from version N-1 to
// N. A step, once released, is never changed: books in shops went through it.
QStringList migrationStep(int version, const BookDialect &dialect)
{
    // The statements of a step run in the order listed, inside the transaction of connect():
    // orders has to exist before ribbons refers to it, and a table before its index. Where the
    // engines differ, the column type comes from the dialect.
    switch (version) {
    case 1:
        return {
            QStringLiteral("CREATE TABLE book_meta (name TEXT NOT NULL PRIMARY KEY, value TEXT NOT NULL)"),
            QStringLiteral("CREATE TABLE book_changes (one INTEGER NOT NULL PRIMARY KEY, counter %1 NOT NULL)")
                .arg(dialect.bigintType),
            QStringLiteral("INSERT INTO book_changes (one, counter) VALUES (1, 0)"),
            QStringLiteral("CREATE TABLE orders (id %1, customer TEXT NOT NULL, phone TEXT NOT NULL, "
                           "due TEXT NOT NULL, place TEXT NOT NULL, address TEXT NOT NULL, note TEXT NOT NULL)")
                .arg(dialect.idColumn),
            QStringLiteral("CREATE INDEX orders_due ON orders (due)"),
            QStringLiteral("CREATE TABLE ribbons (id %1, order_id %2 NOT NULL REFERENCES orders (id) ON DELETE CASCADE, "
                           "position INTEGER NOT NULL, project TEXT NOT NULL, text1 TEXT NOT NULL, text2 TEXT NOT NULL, "
                           "length_cm %3, height_cm %3, picture1 TEXT NOT NULL, picture2 TEXT NOT NULL, "
                           "status INTEGER NOT NULL, status_at TEXT NOT NULL, printer TEXT NOT NULL, "
                           "job_id INTEGER NOT NULL, failure TEXT NOT NULL, claim_owner TEXT NOT NULL)")
                .arg(dialect.idColumn, dialect.bigintType, dialect.realType),
            QStringLiteral("CREATE INDEX ribbons_order ON ribbons (order_id)"),
        };
    // Columns that are NOT NULL need a default for the rows already there. Old orders start at
    // revision 1, the same number saveOrders gives a new one, and old ribbons get an empty JSON
    // object as cells.
    case 2:
        // Revisions, so that an edit from a stale copy is refused rather than
        // lost; the cells of imported columns; the import's complaint.
        return {
            QStringLiteral("ALTER TABLE orders ADD COLUMN revision INTEGER NOT NULL DEFAULT 1"),
            QStringLiteral("ALTER TABLE ribbons ADD COLUMN cells TEXT NOT NULL DEFAULT '{}'"),
            QStringLiteral("ALTER TABLE ribbons ADD COLUMN import_problem TEXT NOT NULL DEFAULT ''"),
            QStringLiteral("CREATE INDEX ribbons_status ON ribbons (status)"),
        };
    default:
        return {};
    }
}

// Qt binds a null string as NULL, which the NOT NULL text columns refuse.
QVariant text(const QString &s)
{
    return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s);
}

QVariant measure(const std::optional<double> &value)
{
    // No measure becomes a NULL of type double, which length_cm and height_cm allow. It stays
    // distinct from a stored 0, and loadOrders turns it back into an empty optional.
    return value ? QVariant(*value) : QVariant(QVariant::Double);
}

QString utcText(const QDateTime &when)
{
    // Whole seconds in UTC, so that computers in different zones write comparable texts. An
    // invalid time becomes an empty string, which sorts before any written time and suits the NOT
    // NULL column.
    return when.isValid() ? when.toUTC().toString(Qt::ISODate) : QStringLiteral("");
}

QString dueText(const QDateTime &due)
{
    // Not converted to UTC, unlike utcText. The ends of a day are written through here too, so
    // they compare with the stored texts.
    return due.toString(QLatin1String(DueFormat));
}

// Numbers the Qt connection names. Qt keeps them in one table for the whole program, and a name
// used twice would replace the connection of another open book.
std::atomic<int> connectionNumber{0};

} // namespace

// The same three states are spelled out in the SQL of overdueOrders, claimRibbon and
// cancelRibbons, so a new unprinted state has to be added there as well.
bool isUnprinted(RibbonStatus status)
{
    return status == RibbonStatus::Pending || status == RibbonStatus::ProofSent || status == RibbonStatus::Failed;
}

const char *statusKey(RibbonStatus status)
{
    // Without a default label, a compiler that checks switches can point out a status that has no
    // key yet. A value outside the enum falls through to the key of a pending ribbon.
    switch (status) {
    case RibbonStatus::Pending: return "EstadoPendiente";
    case RibbonStatus::ProofSent: return "EstadoPrueba";
    case RibbonStatus::Printing: return "EstadoEnviando";
    case RibbonStatus::Sent: return "EstadoEnviada";
    case RibbonStatus::Printed: return "EstadoImpresa";
    case RibbonStatus::Failed: return "EstadoFallida";
    case RibbonStatus::Cancelled: return "EstadoCancelada";
    }
    return "EstadoPendiente";
}

// Compares the fields ribbonContent writes, that is, what an edit can change. Status, printer, job
// and failure are left out, as they move on without an edit; sameRecord compares those.
bool OrderRibbon::sameContent(const OrderRibbon &o) const
{
    return std::tie(project, text1, text2, lengthCm, heightCm, picture1, picture2, cells, importProblem)
        == std::tie(o.project, o.text1, o.text2, o.lengthCm, o.heightCm, o.picture1, o.picture2, o.cells,
                    o.importProblem);
}

// Leaves out the order's own id and revision, but compares the ribbons by place and id: the same
// two ribbons in the other order count as different, because their position is stored too.
bool Order::sameContent(const Order &o) const
{
    if (std::tie(customer, phone, due, place, address, note) != std::tie(o.customer, o.phone, o.due, o.place, o.address, o.note)
        || ribbons.size() != o.ribbons.size())
        return false;
    for (size_t i = 0; i < ribbons.size(); ++i)
        if (ribbons[i].id != o.ribbons[i].id || !ribbons[i].sameContent(o.ribbons[i]))
            return false;
    return true;
}

bool Order::hasUnprinted() const
{
    for (const OrderRibbon &r : ribbons)
        if (isUnprinted(r.status))
            return true;
    return false;
}

QString orderBookPath(const QString &folder)
{
    return folder + QStringLiteral("/pedidos.sqlite");
}

// Must match the last step in migrationStep. A book with a higher number is refused by connect()
// and left as it is.
const int OrderBook::SchemaVersion = 2;

// The dialect points to one of two static objects and is not owned. It and the location stay set
// after close(), which is what lets usable() decide whether to connect again, and to where.
struct OrderBook::Private
{
    BookLocation location;
    QElapsedTimer lastAttempt; // the last try to connect again
    const BookDialect *dialect = nullptr;
    QString connection;
    QSqlDatabase db;

    // A statement with its values bound and run; on failure the query holds
    // the error.
    bool run(QSqlQuery &query, const QString &sql, const Binds &values)
    {
        // The caller's query is replaced by a fresh one on this connection, which also drops its
        // former result. Values are bound by name, so their order in the list does not matter.
        query = QSqlQuery(db);
        if (!query.prepare(sql))
            return false;
        for (const auto &value : values)
            query.bindValue(value.first, value.second);
        return query.exec();
    }
};

OrderBook::OrderBook()
    : d(new Private)
{
}

OrderBook::~OrderBook()
{
    close();
}

// Records the error and returns false, so that callers can return its result directly. On a
// server, a plain failure is followed by the dialect's probe. If an update breaks a constraint,
// the probe answers and the error stays Failed; if the server has gone, the probe fails too, the
// error becomes Disconnected and the connection is closed. Other kinds are kept as given, without
// a probe.
bool OrderBook::fail(BookError error, const QString &detail)
{
    lastError = error;
    lastDetail = detail;
    // A statement that failed on a server that no longer answers: the
    // connection is dropped, to be made again by the next call.
    if (error == BookError::Failed && d->dialect && d->dialect->networked) {
        QSqlQuery probe(d->db);
        if (!d->db.isOpen() || !probe.exec(d->dialect->probe)) {
            lastError = BookError::Disconnected;
            d->db.close();
        }
    }
    return false;
}

bool OrderBook::isOpen() const
{
    return d->db.isOpen();
}

// The order matters: Qt wants no handle left on a connection when it is removed, so the member is
// replaced by an empty one first. A second call finds no connection name and does nothing.
void OrderBook::close()
{
    if (d->connection.isEmpty())
        return;
    d->db.close();
    d->db = QSqlDatabase();
    QSqlDatabase::removeDatabase(d->connection);
    d->connection.clear();
}

bool OrderBook::openSqlite(const QString &path, int version)
{
    // The engine is left at its default, which is SQLite.
    BookLocation location;
    location.sqlitePath = path;
    return open(location, version);
}

const BookLocation &OrderBook::location() const
{
    return d->location;
}

bool OrderBook::open(const BookLocation &location, int version)
{
    close();
    // Kept before the attempt, so that a server that is down at the start can be reached later by
    // usable() with the same location.
    d->location = location;
    return connect(version);
}

// Goes to the full schema version, whatever version the book was first opened with.
bool OrderBook::reconnect()
{
    close();
    return connect(SchemaVersion);
}

// The gate before reading or writing. It clears the last error, so that error() speaks of the
// current call. An open connection is taken at its word: that the server has gone shows up when a
// statement fails, and fail() then closes the connection for the next call to find. A closed
// SQLite book is not opened again here.
bool OrderBook::usable()
{
    lastError = BookError::None;
    if (d->db.isOpen())
        return true;
    // A server out of reach is tried again once a second, not on every
    // call: each try may wait for the network.
    if (d->dialect && d->dialect->networked
        && (!d->lastAttempt.isValid() || d->lastAttempt.elapsed() >= 1000)) {
        // If the server refuses at once, a call 300 ms after the attempt returns false without
        // touching the network, and one after 1000 ms tries again.
        d->lastAttempt.start();
        if (reconnect())
            return true;
    }
    // An attempt that failed has left its own, more exact error; the general one is for calls that
    // made no attempt.
    if (lastError == BookError::None)
        fail(BookError::Disconnected, QStringLiteral("the book is not open"));
    return false;
}

// Opens the connection and brings the schema to the version asked for. The steps go from harmless
// to lasting: session settings, then reading what is there, then refusing a foreign or newer
// database, and after that the database settings and the migration. A database that is refused is
// thus not changed. On the way foundVersion tells what was read, with 0 for a new book.
bool OrderBook::connect(int version)
{
    lastError = BookError::None;
    lastDetail.clear();
    foundVersion = 0;
    const bool postgres = d->location.engine == BookLocation::Engine::Postgres;
    d->dialect = postgres ? &postgresDialect() : &sqliteDialect();
    d->connection = QStringLiteral("orderbook-%1").arg(++connectionNumber);
    ++connections;
    d->db = QSqlDatabase::addDatabase(d->dialect->driver, d->connection);
    if (postgres) {
        d->db.setHostName(d->location.host);
        d->db.setPort(d->location.port);
        d->db.setDatabaseName(d->location.database);
        d->db.setUserName(d->location.user);
        // Never a password here: libpq takes it from ~/.pgpass or PGPASSWORD.
        d->db.setConnectOptions(QStringLiteral("connect_timeout=5;application_name=tesvalun"));
    } else {
        d->db.setDatabaseName(d->location.sqlitePath);
    }
    // A server that does not answer may come back, so it gets an error of its own; a file that
    // does not open is CannotOpen.
    if (!d->db.open())
        return fail(postgres ? BookError::Disconnected : BookError::CannotOpen, d->db.lastError().text());

    QString why;
    if (!d->dialect->setUpConnection(d->db, &why))
        return fail(BookError::NotABook, why);

    // What the file holds, read before anything is written to it.
    {
        QSqlQuery probe(d->db);
        if (!probe.exec(d->dialect->probe))
            return fail(BookError::NotABook, probe.lastError().text());
    }
    const QStringList tables = d->db.tables();
    // A failed listing also gives an empty list, which would pass for a new book and be migrated.
    if (d->db.lastError().type() != QSqlError::NoError)
        return fail(BookError::NotABook, d->db.lastError().text());
    // Accepts a whole number above zero: "2" gives 2, while "0", "x" or a missing row is a
    // failure. It is used twice, before the write lock and under it.
    const auto readVersion = [&](int *found) {
        QSqlQuery query(d->db);
        if (!query.exec(QStringLiteral("SELECT value FROM book_meta WHERE name = 'schema'")) || !query.next())
            return false;
        bool number = false;
        *found = query.value(0).toString().toInt(&number);
        return number && *found > 0;
    };
    // No tables at all means a new book, and foundVersion stays 0. Tables without a readable
    // book_meta belong to something else, which must not get the book's tables added.
    if (!tables.isEmpty()) {
        if (!tables.contains(QStringLiteral("book_meta")) || !readVersion(&foundVersion))
            return fail(BookError::NotABook, QStringLiteral("no order book schema in the file"));
        if (foundVersion > SchemaVersion)
            return fail(BookError::Newer, QStringLiteral("schema %1, this program knows up to %2")
                                              .arg(foundVersion)
                                              .arg(SchemaVersion));
    }
    if (!d->dialect->setUpDatabase(d->db, &why))
        return fail(BookError::CannotOpen, why);
    // The usual end for a book in use: no write lock is taken. A book already past the version
    // asked for is left as it is, since there are no steps back.
    if (foundVersion >= version)
        return true;

    // Another program may be migrating at the same time: the version is read
    // again under the write lock.
    QSqlQuery query(d->db);
    if (!query.exec(d->dialect->beginWrite))
        return fail(BookError::Failed, query.lastError().text());
    // Rolls back before fail(), because PostgreSQL refuses further statements in a transaction
    // that had an error: the probe would fail and a live server would be taken for a lost one.
    const auto rollBack = [&](const QString &detail) {
        QSqlQuery(d->db).exec(QStringLiteral("ROLLBACK"));
        return fail(BookError::Failed, detail);
    };
    // Stays 0 when the table is still missing, as in a new book, so that the steps begin at 1.
    int current = 0;
    if (d->db.tables().contains(QStringLiteral("book_meta")) && !readVersion(&current))
        return rollBack(QStringLiteral("the schema version cannot be read"));
    // A newer program may have migrated the book between the first reading and the lock, so the
    // limit is checked again.
    if (current > SchemaVersion) {
        QSqlQuery(d->db).exec(QStringLiteral("ROLLBACK"));
        foundVersion = current;
        return fail(BookError::Newer, QStringLiteral("schema %1, this program knows up to %2")
                                          .arg(current)
                                          .arg(SchemaVersion));
    }
    // A new book goes from 0 to 2 through steps 1 and 2, and a book at version 1 takes step 2
    // alone. If another program was faster, current is already 2, no step runs and the commit just
    // gives the lock back.
    for (int step = current + 1; step <= version; ++step)
        for (const QString &sql : migrationStep(step, *d->dialect))
            if (!query.exec(sql))
                return rollBack(query.lastError().text());
    if (current < version) {
        // Written in the same transaction as the steps, so the stored number cannot disagree with
        // the tables. After step 1 the table is empty and the row is inserted; later migrations
        // meet it and update its value.
        Binds values{{QStringLiteral(":v"), QString::number(version)}};
        if (!d->run(query, QStringLiteral("INSERT INTO book_meta (name, value) VALUES ('schema', :v) "
                                          "ON CONFLICT (name) DO UPDATE SET value = excluded.value"),
                    values))
            return rollBack(query.lastError().text());
    }
    query.finish();
    if (!query.exec(QStringLiteral("COMMIT")))
        return rollBack(query.lastError().text());
    // Another program may have gone further than the version asked for here; then its number is
    // the true one.
    foundVersion = std::max(current, version);
    return true;
}

// Gives -1 when the book cannot be read; real counts start at 0. The number rises by one for a
// committed transaction, however many rows it changed, so it says that something changed and not
// what. Through usable(), a regular poll of it also brings back a lost server connection.
qint64 OrderBook::changeCount()
{
    if (!usable())
        return -1;
    QSqlQuery query(d->db);
    if (!query.exec(QStringLiteral("SELECT counter FROM book_changes")) || !query.next()) {
        fail(BookError::Failed, query.lastError().text());
        return -1;
    }
    return query.value(0).toLongLong();
}

namespace {

// One writing transaction: the body's statements and the change count, or
// nothing.
template <typename Body>
bool inWriteTransaction(QSqlDatabase &db, const BookDialect &dialect, QString *error, Body body)
{
    {
        // The query ends with its block, so the result of the lock statement is released before
        // the body runs on the same connection.
        QSqlQuery begin(db);
        if (!begin.exec(dialect.beginWrite)) {
            *error = begin.lastError().text();
            return false;
        }
    }
    // The body reports failure by returning false with the error text already set. It must not
    // commit, roll back or call fail() itself: the caller does that last part after the rollback
    // below.
    bool ok = body();
    if (ok) {
        // Raised inside the transaction, so the new count becomes visible together with the change
        // it stands for, and is undone with it.
        QSqlQuery bump(db);
        ok = bump.exec(QStringLiteral("UPDATE book_changes SET counter = counter + 1"));
        if (!ok)
            *error = bump.lastError().text();
    }
    if (ok && !dialect.notifyChange.isEmpty()) {
        QSqlQuery notify(db);
        ok = notify.exec(dialect.notifyChange);
        if (!ok)
            *error = notify.lastError().text();
    }
    if (ok) {
        // A commit can fail as well, and then counts as any other failure: nothing is reported as
        // saved.
        QSqlQuery commit(db);
        ok = commit.exec(QStringLiteral("COMMIT"));
        if (!ok)
            *error = commit.lastError().text();
    }
    // The texts of the errors were taken before this, and the result of the rollback is not looked
    // at, so the first cause is what the caller sees.
    if (!ok)
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
    return ok;
}

// The values shared by the ribbon statements of saveOrders and insertCopies; the caller adds id,
// order, position and status as its statement needs. A new content column has to go in here, into
// those three statements, into the reading in loadOrders and into sameContent.
Binds ribbonContent(const OrderRibbon &r)
{
    return {
        {QStringLiteral(":project"), text(r.project)},
        {QStringLiteral(":text1"), text(r.text1)},
        {QStringLiteral(":text2"), text(r.text2)},
        {QStringLiteral(":length"), measure(r.lengthCm)},
        {QStringLiteral(":height"), measure(r.heightCm)},
        {QStringLiteral(":picture1"), text(r.picture1)},
        {QStringLiteral(":picture2"), text(r.picture2)},
        {QStringLiteral(":cells"), QString::fromUtf8(QJsonDocument(r.cells).toJson(QJsonDocument::Compact))},
        {QStringLiteral(":problem"), text(r.importProblem)},
    };
}

} // namespace

// Goes through saveOrders with a list of one. The caller's order gets its new ids and revision
// after success and is untouched after a failure.
bool OrderBook::saveOrder(Order *order)
{
    std::vector<Order> one{*order};
    if (!saveOrders(&one))
        return false;
    *order = one.front();
    return true;
}

// Saves the orders in one transaction, all or none. The work is done on a copy, where new ids and
// revisions are filled in, and the copy replaces the caller's list after the commit. If the third
// of three new orders fails, the first two are undone as well, and the caller's orders still have
// id 0, ready to be saved again.
bool OrderBook::saveOrders(std::vector<Order> *orders)
{
    if (!usable())
        return false;
    std::vector<Order> all = *orders;
    // The body changes this to Conflict or Missing where it knows better; a failed statement or
    // commit leaves it at Failed.
    BookError kind = BookError::Failed;
    QString why;
    const auto writeOne = [&](Order &saved) {
        QSqlQuery q;
        const Binds fields{
            {QStringLiteral(":customer"), text(saved.customer)}, {QStringLiteral(":phone"), text(saved.phone)},
            {QStringLiteral(":due"), dueText(saved.due)},        {QStringLiteral(":place"), text(saved.place)},
            {QStringLiteral(":address"), text(saved.address)},   {QStringLiteral(":note"), text(saved.note)},
        };
        // An id of 0 marks an order not yet in the book. RETURNING hands back the number the
        // database chose, in the same statement.
        if (saved.id == 0) {
            if (!d->run(q, QStringLiteral("INSERT INTO orders (customer, phone, due, place, address, note, revision) "
                                          "VALUES (:customer, :phone, :due, :place, :address, :note, 1) RETURNING id"),
                        fields)
                || !q.next()) {
                why = q.lastError().text();
                return false;
            }
            saved.id = q.value(0).toLongLong();
            saved.revision = 1;
        } else {
            Binds values = fields;
            values.push_back({QStringLiteral(":id"), saved.id});
            values.push_back({QStringLiteral(":revision"), saved.revision});
            // The revision is both tested and raised here. Two programs load an order at revision
            // 3: the first save makes it 4, and the second still asks for 3, matches no row and is
            // refused instead of writing over the first.
            if (!d->run(q, QStringLiteral("UPDATE orders SET customer = :customer, phone = :phone, due = :due, "
                                          "place = :place, address = :address, note = :note, revision = revision + 1 "
                                          "WHERE id = :id AND revision = :revision"),
                        values)) {
                why = q.lastError().text();
                return false;
            }
            // No row has two possible causes. If the id is still there, the revision was another
            // one and it is a conflict; if not, the order was removed.
            if (q.numRowsAffected() != 1) {
                QSqlQuery exists;
                d->run(exists, QStringLiteral("SELECT revision FROM orders WHERE id = :id"),
                       {{QStringLiteral(":id"), saved.id}});
                kind = exists.next() ? BookError::Conflict : BookError::Missing;
                why = kind == BookError::Conflict ? QStringLiteral("the order was changed meanwhile")
                                                  : QStringLiteral("the order is no longer in the book");
                return false;
            }
            // Follows the revision + 1 of the statement, so that the saved order can be edited and
            // saved again without loading it.
            ++saved.revision;
        }
        q.finish();

        // The ribbons in the book are matched to those given by id. With 7, 8 and 9 stored and 7,
        // 9 and a new one given, 8 is deleted, 7 and 9 are updated, and the new one is inserted.
        std::set<qint64> kept;
        for (const OrderRibbon &r : saved.ribbons)
            if (r.id != 0)
                kept.insert(r.id);
        // The ids are collected first, as the same query object runs the deletes and would lose
        // the rows still to be read.
        std::vector<qint64> present;
        if (!d->run(q, QStringLiteral("SELECT id FROM ribbons WHERE order_id = :order"),
                    {{QStringLiteral(":order"), saved.id}})) {
            why = q.lastError().text();
            return false;
        }
        while (q.next())
            present.push_back(q.value(0).toLongLong());
        q.finish();
        for (qint64 id : present) {
            if (kept.count(id))
                continue;
            if (!d->run(q, QStringLiteral("DELETE FROM ribbons WHERE id = :id"), {{QStringLiteral(":id"), id}})) {
                why = q.lastError().text();
                return false;
            }
        }
        for (size_t i = 0; i < saved.ribbons.size(); ++i) {
            OrderRibbon &r = saved.ribbons[i];
            Binds values = ribbonContent(r);
            values.push_back({QStringLiteral(":order"), saved.id});
            // The place in the list is the stored position, so moving a ribbon is saved by writing
            // the list again; loadOrders sorts by it.
            values.push_back({QStringLiteral(":position"), int(i)});
            // A new ribbon starts as pending with no job, printer or claim, whatever status the
            // given one carried. The copy is set to match.
            if (r.id == 0) {
                values.push_back({QStringLiteral(":status"), int(RibbonStatus::Pending)});
                if (!d->run(q, QStringLiteral("INSERT INTO ribbons (order_id, position, project, text1, text2, length_cm, "
                                              "height_cm, picture1, picture2, cells, import_problem, status, status_at, "
                                              "printer, job_id, failure, claim_owner) VALUES (:order, :position, "
                                              ":project, :text1, :text2, :length, :height, :picture1, :picture2, :cells, "
                                              ":problem, :status, '', '', 0, '', '') RETURNING id"),
                            values)
                    || !q.next()) {
                    why = q.lastError().text();
                    return false;
                }
                r.id = q.value(0).toLongLong();
                r.status = RibbonStatus::Pending;
                q.finish();
            } else {
                values.push_back({QStringLiteral(":id"), r.id});
                // Status, printer, job and claim are not written. Status changes do not raise the
                // order's revision, so an editor may hold an old status, and saving must not bring
                // it back. The test on order_id keeps a ribbon of another order from being
                // changed.
                if (!d->run(q, QStringLiteral("UPDATE ribbons SET position = :position, project = :project, text1 = :text1, "
                                              "text2 = :text2, length_cm = :length, height_cm = :height, "
                                              "picture1 = :picture1, picture2 = :picture2, cells = :cells, "
                                              "import_problem = :problem WHERE id = :id AND order_id = :order"),
                            values)) {
                    why = q.lastError().text();
                    return false;
                }
                // The id is no longer in this order. The whole save is undone, so the order does
                // not end up with part of the edit.
                if (q.numRowsAffected() != 1) {
                    kind = BookError::Conflict;
                    why = QStringLiteral("a ribbon of the order was removed meanwhile");
                    return false;
                }
            }
        }
        return true;
    };
    const bool ok = inWriteTransaction(d->db, *d->dialect, &why, [&]() {
        for (Order &o : all)
            if (!writeOne(o))
                return false;
        return true;
    });
    // Called after the transaction has been rolled back, so the connection can answer the probe in
    // fail().
    if (!ok)
        return fail(kind, why);
    *orders = all;
    return true;
}

// Reads the orders that meet a condition, then their ribbons, in one read transaction. The
// condition is SQL text placed in both statements, so it has to name the orders table as o and
// leave the alias r to the ribbons; values from outside belong in the binds, which serve both. An
// empty result can mean no orders or an error, and error() tells which.
std::vector<Order> OrderBook::loadOrders(const QString &where, const Binds &values)
{
    std::vector<Order> orders;
    if (!usable())
        return orders;
    QSqlQuery begin(d->db);
    if (!begin.exec(d->dialect->beginRead)) {
        fail(BookError::Failed, begin.lastError().text());
        return orders;
    }
    // Where each order stands in the result. Orders come sorted by due time and ribbons by order
    // id: with order 12 due before order 5, the index is 12 at 0 and 5 at 1, and the ribbons of 5,
    // read first, go to place 1.
    std::map<qint64, size_t> index;
    QSqlQuery q;
    // A read cut short is an error, never a shorter day.
    bool read = d->run(q, QStringLiteral("SELECT o.id, o.revision, o.customer, o.phone, o.due, o.place, o.address, o.note "
                                 "FROM orders o WHERE ") + where + QStringLiteral(" ORDER BY o.due, o.id"),
               values);
    if (read) {
        while (q.next()) {
            Order o;
            o.id = q.value(0).toLongLong();
            o.revision = q.value(1).toInt();
            o.customer = q.value(2).toString();
            o.phone = q.value(3).toString();
            o.due = QDateTime::fromString(q.value(4).toString(), QLatin1String(DueFormat));
            o.place = q.value(5).toString();
            o.address = q.value(6).toString();
            o.note = q.value(7).toString();
            index[o.id] = orders.size();
            orders.push_back(std::move(o));
        }
    }
    // next() is false at the end of the rows and also when reading breaks off, so the error has to
    // be asked for before the list counts as complete.
    if (!read || q.lastError().type() != QSqlError::NoError) {
        fail(BookError::Failed, q.lastError().text());
        QSqlQuery(d->db).exec(QStringLiteral("ROLLBACK"));
        return {};
    }
    q.finish();
    // Without orders the second statement is skipped, and read is still true from the first.
    if (!orders.empty()
        && (read = d->run(q, QStringLiteral("SELECT r.order_id, r.id, r.project, r.text1, r.text2, r.length_cm, r.height_cm, "
                                    "r.picture1, r.picture2, r.cells, r.import_problem, r.status, r.status_at, "
                                    "r.printer, r.job_id, r.failure FROM ribbons r JOIN orders o ON o.id = r.order_id "
                                    "WHERE ")
                         + where + QStringLiteral(" ORDER BY r.order_id, r.position"),
                  values))) {
        while (q.next()) {
            const auto at = index.find(q.value(0).toLongLong());
            if (at == index.end())
                continue;
            OrderRibbon r;
            r.id = q.value(1).toLongLong();
            r.project = q.value(2).toString();
            r.text1 = q.value(3).toString();
            r.text2 = q.value(4).toString();
            // NULL leaves the measure empty, the reverse of measure().
            if (!q.value(5).isNull())
                r.lengthCm = q.value(5).toDouble();
            if (!q.value(6).isNull())
                r.heightCm = q.value(6).toDouble();
            r.picture1 = q.value(7).toString();
            r.picture2 = q.value(8).toString();
            r.cells = QJsonDocument::fromJson(q.value(9).toString().toUtf8()).object();
            r.importProblem = q.value(10).toString();
            // Keeps the number within the enum, which relies on Cancelled being its highest value.
            // A higher number, as another program might write, reads as Cancelled.
            r.status = RibbonStatus(qBound(0, q.value(11).toInt(), int(RibbonStatus::Cancelled)));
            r.statusAt = QDateTime::fromString(q.value(12).toString(), Qt::ISODate);
            r.printer = q.value(13).toString();
            r.jobId = q.value(14).toInt();
            r.failure = q.value(15).toString();
            orders[at->second].ribbons.push_back(std::move(r));
        }
    }
    // The orders are already complete here but their ribbons may not be, so nothing is returned
    // instead of orders with some ribbons missing.
    if (!read || q.lastError().type() != QSqlError::NoError) {
        fail(BookError::Failed, q.lastError().text());
        QSqlQuery(d->db).exec(QStringLiteral("ROLLBACK"));
        return {};
    }
    q.finish();
    // Nothing was written; this ends the snapshot, so that the next call sees newer changes.
    QSqlQuery(d->db).exec(QStringLiteral("COMMIT"));
    return orders;
}

std::optional<Order> OrderBook::order(qint64 id)
{
    // No value means that the order is not there or that the reading failed; error() separates the
    // two.
    std::vector<Order> found = loadOrders(QStringLiteral("o.id = :id"), {{QStringLiteral(":id"), id}});
    if (found.empty())
        return std::nullopt;
    return found.front();
}

std::vector<Order> OrderBook::ordersDue(const QDateTime &from, const QDateTime &to)
{
    // The start belongs to the span and the end does not, so spans that follow one another share
    // no order.
    return loadOrders(QStringLiteral("o.due >= :from AND o.due < :to"),
                      {{QStringLiteral(":from"), dueText(from)}, {QStringLiteral(":to"), dueText(to)}});
}

std::vector<Order> OrderBook::ordersOfDay(const QDate &day)
{
    // From midnight to the next day's midnight by the calendar, not by adding 24 hours, so days on
    // which the clock changes come out whole. An order due at 23:59:59 is in, and one due at
    // 00:00:00 of the next day is not.
    return ordersDue(QDateTime(day, QTime(0, 0)), QDateTime(day.addDays(1), QTime(0, 0)));
}

std::vector<Order> OrderBook::overdueOrders(const QDateTime &now)
{
    // One unprinted ribbon is enough, and the order then comes with its other ribbons too: one
    // printed and one pending gives an order with both. The inner table is called u because the
    // ribbon query of loadOrders already uses r.
    return loadOrders(QStringLiteral("o.due < :now AND EXISTS (SELECT 1 FROM ribbons u WHERE u.order_id = o.id "
                                     "AND u.status IN (%1, %2, %3))")
                          .arg(int(RibbonStatus::Pending))
                          .arg(int(RibbonStatus::ProofSent))
                          .arg(int(RibbonStatus::Failed)),
                      {{QStringLiteral(":now"), dueText(now)}});
}

// Runs one conditional statement as a write transaction. The expected state is part of the
// statement's WHERE, so testing and changing are one step and no other program gets in between. No
// row changed is reported as Conflict, which covers a wrong state, another owner and an unknown id
// alike; a database error is Failed.
bool OrderBook::setStatus(const QString &sql, const Binds &values)
{
    if (!usable())
        return false;
    QString why;
    bool nothing = false;
    const bool ok = inWriteTransaction(d->db, *d->dialect, &why, [&]() {
        QSqlQuery q;
        if (!d->run(q, sql, values)) {
            why = q.lastError().text();
            return false;
        }
        // Nothing changed is no change for the others to notice either.
        nothing = q.numRowsAffected() <= 0;
        // Returning false here makes the transaction roll back, and the change count stays as it
        // was.
        if (nothing)
            why = QStringLiteral("no ribbon in that state");
        return !nothing;
    });
    if (!ok)
        return fail(nothing ? BookError::Conflict : BookError::Failed, why);
    return true;
}

// Takes a ribbon for printing by moving it to Printing under the owner's name. A reprint may also
// start from Sent or Printed; a cancelled ribbon has to be restored first, and one claimed by
// another owner is refused. The same owner text must be given to markSent, releaseClaim or
// failClaim, which match it exactly.
bool OrderBook::claimRibbon(qint64 ribbonId, const QString &owner, bool reprint)
{
    // One conditional statement: of two programs claiming at once, the
    // second finds the status already changed and takes nothing.
    const QString from = reprint ? QStringLiteral("%1, %2, %3, %4, %5")
                                       .arg(int(RibbonStatus::Pending))
                                       .arg(int(RibbonStatus::ProofSent))
                                       .arg(int(RibbonStatus::Failed))
                                       .arg(int(RibbonStatus::Sent))
                                       .arg(int(RibbonStatus::Printed))
                                 : QStringLiteral("%1, %2, %3")
                                       .arg(int(RibbonStatus::Pending))
                                       .arg(int(RibbonStatus::ProofSent))
                                       .arg(int(RibbonStatus::Failed));
    // The owner's own claim counts as taken: a claim repeated after its
    // commit was lost with the connection.
    return setStatus(QStringLiteral("UPDATE ribbons SET status = %1, claim_owner = :owner, status_at = :at "
                                    "WHERE id = :id AND (status IN (%2) OR (status = %1 AND claim_owner = :owner2))")
                         .arg(int(RibbonStatus::Printing))
                         .arg(from),
                     {{QStringLiteral(":owner"), text(owner)},
                      {QStringLiteral(":owner2"), text(owner)},
                      {QStringLiteral(":at"), utcText(QDateTime::currentDateTimeUtc())},
                      {QStringLiteral(":id"), ribbonId}});
}

// Gives a claim back without printing. The state before the claim is not stored, so the ribbon
// becomes pending even if it was claimed from ProofSent.
bool OrderBook::releaseClaim(qint64 ribbonId, const QString &owner)
{
    return setStatus(QStringLiteral("UPDATE ribbons SET status = %1, claim_owner = '', status_at = :at "
                                    "WHERE id = :id AND status = %2 AND claim_owner = :owner")
                         .arg(int(RibbonStatus::Pending))
                         .arg(int(RibbonStatus::Printing)),
                     {{QStringLiteral(":owner"), text(owner)},
                      {QStringLiteral(":at"), utcText(QDateTime::currentDateTimeUtc())},
                      {QStringLiteral(":id"), ribbonId}});
}

// Ends a claim once the job is handed over, keeping printer and job number so that its outcome can
// be matched later. If the call for job 41 is repeated, the second half of the condition finds the
// ribbon sent as job 41 and succeeds; job 42 would match neither half and be a conflict.
bool OrderBook::markSent(qint64 ribbonId, const QString &owner, const QString &printer, int jobId)
{
    // Repeating it for the same job changes nothing and succeeds, so a run
    // that lost the answer to its commit can say it again.
    return setStatus(QStringLiteral("UPDATE ribbons SET status = %1, printer = :printer, job_id = :job, failure = '', "
                                    "claim_owner = '', status_at = :at WHERE id = :id AND ((status = %2 "
                                    "AND claim_owner = :owner) OR (status = %1 AND job_id = :job2 AND printer = :printer2))")
                         .arg(int(RibbonStatus::Sent))
                         .arg(int(RibbonStatus::Printing)),
                     {{QStringLiteral(":printer"), text(printer)},
                      {QStringLiteral(":printer2"), text(printer)},
                      {QStringLiteral(":job"), jobId},
                      {QStringLiteral(":job2"), jobId},
                      {QStringLiteral(":owner"), text(owner)},
                      {QStringLiteral(":at"), utcText(QDateTime::currentDateTimeUtc())},
                      {QStringLiteral(":id"), ribbonId}});
}

// The job number has to match, so late news of an older job is ignored: if the ribbon was printed
// again as job 42, the end of job 41 changes nothing. The time is the caller's, not the moment of
// the call.
bool OrderBook::markPrinted(qint64 ribbonId, int jobId, const QDateTime &when)
{
    return setStatus(QStringLiteral("UPDATE ribbons SET status = %1, status_at = :at WHERE id = :id AND status = %2 "
                                    "AND job_id = :job")
                         .arg(int(RibbonStatus::Printed))
                         .arg(int(RibbonStatus::Sent)),
                     {{QStringLiteral(":at"), utcText(when)},
                      {QStringLiteral(":job"), jobId},
                      {QStringLiteral(":id"), ribbonId}});
}

// Asks for no owner, unlike failClaim, because a sent job no longer has one. Printer and job
// number stay in the row beside the reason.
bool OrderBook::markFailed(qint64 ribbonId, const QString &why)
{
    // From a claim (the job was refused) or a sent job (stopped, aborted,
    // cancelled); a printed ribbon stays printed.
    return setStatus(QStringLiteral("UPDATE ribbons SET status = %1, failure = :why, claim_owner = '', status_at = :at "
                                    "WHERE id = :id AND status IN (%2, %3)")
                         .arg(int(RibbonStatus::Failed))
                         .arg(int(RibbonStatus::Printing))
                         .arg(int(RibbonStatus::Sent)),
                     {{QStringLiteral(":why"), text(why)},
                      {QStringLiteral(":at"), utcText(QDateTime::currentDateTimeUtc())},
                      {QStringLiteral(":id"), ribbonId}});
}

namespace {

// The ids are integers, so the text can go into the statement without quoting. Callers return
// early on an empty list, since an empty IN () is not valid on PostgreSQL.
QString idList(const std::vector<qint64> &ids)
{
    QStringList out;
    for (qint64 id : ids)
        out << QString::number(id);
    return out.join(QLatin1Char(','));
}

} // namespace

// Moves the pending ribbons of the list and leaves the others. With one pending and one printed,
// the first changes and the call succeeds; if none is pending, it is a conflict. An empty list
// succeeds without a transaction.
bool OrderBook::markProofSent(const std::vector<qint64> &ribbonIds)
{
    if (ribbonIds.empty())
        return true;
    return setStatus(QStringLiteral("UPDATE ribbons SET status = %1, status_at = :at WHERE id IN (%2) AND status = %3")
                         .arg(int(RibbonStatus::ProofSent))
                         .arg(idList(ribbonIds))
                         .arg(int(RibbonStatus::Pending)),
                     {{QStringLiteral(":at"), utcText(QDateTime::currentDateTimeUtc())}});
}

// As in markProofSent, ribbons in other states are passed over, and the call fails when none of
// the list could be cancelled.
bool OrderBook::cancelRibbons(const std::vector<qint64> &ribbonIds)
{
    if (ribbonIds.empty())
        return true;
    // A ribbon on its way to the printer cannot be called back from here.
    return setStatus(QStringLiteral("UPDATE ribbons SET status = %1, status_at = :at WHERE id IN (%2) "
                                    "AND status IN (%3, %4, %5)")
                         .arg(int(RibbonStatus::Cancelled))
                         .arg(idList(ribbonIds))
                         .arg(int(RibbonStatus::Pending))
                         .arg(int(RibbonStatus::ProofSent))
                         .arg(int(RibbonStatus::Failed)),
                     {{QStringLiteral(":at"), utcText(QDateTime::currentDateTimeUtc())}});
}

// Brings cancelled ribbons back as pending. Whether a proof had been sent or a print had failed
// before the cancelling is not remembered in the status.
bool OrderBook::restoreRibbons(const std::vector<qint64> &ribbonIds)
{
    if (ribbonIds.empty())
        return true;
    return setStatus(QStringLiteral("UPDATE ribbons SET status = %1, status_at = :at WHERE id IN (%2) AND status = %3")
                         .arg(int(RibbonStatus::Pending))
                         .arg(idList(ribbonIds))
                         .arg(int(RibbonStatus::Cancelled)),
                     {{QStringLiteral(":at"), utcText(QDateTime::currentDateTimeUtc())}});
}

// Refuses an order with a ribbon that is at the printer or has been there; cancelled and unprinted
// ribbons do not hold it back. The ribbons go with the order by ON DELETE CASCADE, which on SQLite
// works because the connection turns foreign_keys on. An unknown id and a refusal both come back
// as Conflict.
bool OrderBook::removeOrder(qint64 id)
{
    return setStatus(QStringLiteral("DELETE FROM orders WHERE id = :id AND NOT EXISTS (SELECT 1 FROM ribbons r "
                                    "WHERE r.order_id = orders.id AND r.status IN (%1, %2, %3))")
                         .arg(int(RibbonStatus::Printing))
                         .arg(int(RibbonStatus::Sent))
                         .arg(int(RibbonStatus::Printed)),
                     {{QStringLiteral(":id"), id}});
}

// Pairs the id of a ribbon in Printing with the owner of its claim, the two values failClaim needs
// to end that claim.
std::vector<std::pair<qint64, QString>> OrderBook::claims()
{
    std::vector<std::pair<qint64, QString>> out;
    QSqlQuery q(d->db);
    if (!q.exec(QStringLiteral("SELECT id, claim_owner FROM ribbons WHERE status = %1").arg(int(RibbonStatus::Printing)))) {
        fail(BookError::Failed, q.lastError().text());
        return out;
    }
    while (q.next())
        out.emplace_back(q.value(0).toLongLong(), q.value(1).toString());
    return out;
}

// Fails a claim for the owner that was seen holding it. If the ribbon was released and claimed by
// another program in the meantime, the owner no longer matches and the new claim is left alone.
bool OrderBook::failClaim(qint64 ribbonId, const QString &owner, const QString &why)
{
    return setStatus(QStringLiteral("UPDATE ribbons SET status = %1, failure = :why, claim_owner = '', status_at = :at "
                                    "WHERE id = :id AND status = %2 AND claim_owner = :owner")
                         .arg(int(RibbonStatus::Failed))
                         .arg(int(RibbonStatus::Printing)),
                     {{QStringLiteral(":why"), text(why)},
                      {QStringLiteral(":owner"), text(owner)},
                      {QStringLiteral(":at"), utcText(QDateTime::currentDateTimeUtc())},
                      {QStringLiteral(":id"), ribbonId}});
}

// Finds sent ribbons that have a job number and whose status was set at or after the given time.
// Both times are UTC texts of the same form, so comparing them as text is enough.
std::vector<OrderRibbon> OrderBook::ribbonsAwaitingOutcome(const QDateTime &since)
{
    std::vector<OrderRibbon> out;
    if (!usable())
        return out;
    QSqlQuery q;
    if (!d->run(q, QStringLiteral("SELECT id, printer, job_id FROM ribbons WHERE status = %1 AND job_id > 0 "
                                  "AND status_at >= :since")
                       .arg(int(RibbonStatus::Sent)),
                {{QStringLiteral(":since"), utcText(since)}})) {
        fail(BookError::Failed, q.lastError().text());
        return out;
    }
    while (q.next()) {
        // Carries just id, printer, job and status. The texts and measures are left at their
        // defaults, so this is not a ribbon to be saved again.
        OrderRibbon r;
        r.id = q.value(0).toLongLong();
        r.printer = q.value(1).toString();
        r.jobId = q.value(2).toInt();
        r.status = RibbonStatus::Sent;
        out.push_back(r);
    }
    return out;
}

std::vector<Order> OrderBook::allOrders()
{
    // loadOrders puts the condition after WHERE, so reading the whole book still needs one that
    // holds for any row.
    return loadOrders(QStringLiteral("1 = 1"), {});
}

// Gives the driver whose notification signal reports changes, or null where there are none: an
// engine without a channel, a closed connection or a refused subscription. A repeated call does
// not subscribe twice. The driver belongs to the connection, so the pointer must not be kept
// beyond it.
QSqlDriver *OrderBook::changeNotices()
{
    if (!d->dialect || d->dialect->changeChannel.isEmpty() || !d->db.isOpen())
        return nullptr;
    QSqlDriver *driver = d->db.driver();
    if (!driver->subscribedToNotifications().contains(d->dialect->changeChannel)
        && !driver->subscribeToNotification(d->dialect->changeChannel))
        return nullptr;
    return driver;
}

QString OrderBook::changeChannel() const
{
    return d->dialect ? d->dialect->changeChannel : QString();
}

// Writes orders as they are, with their ids, revisions and ribbon states, where saveOrders would
// number them anew and start them as pending. It fills an empty book in one transaction. Claim
// owners are not part of an Order and are written empty.
bool OrderBook::insertCopies(const std::vector<Order> &orders)
{
    if (!usable())
        return false;
    BookError kind = BookError::Failed;
    QString why;
    const bool ok = inWriteTransaction(d->db, *d->dialect, &why, [&]() {
        QSqlQuery q;
        // Counted under the write lock, so no other program can add an order between this check
        // and the inserts.
        if (!d->run(q, QStringLiteral("SELECT count(*) FROM orders"), {}) || !q.next()) {
            why = q.lastError().text();
            return false;
        }
        if (q.value(0).toLongLong() != 0) {
            kind = BookError::Conflict;
            why = QStringLiteral("the book already holds orders");
            return false;
        }
        q.finish();
        for (const Order &o : orders) {
            if (!d->run(q, QStringLiteral("INSERT INTO orders (id, customer, phone, due, place, address, note, revision) "
                                          "VALUES (:id, :customer, :phone, :due, :place, :address, :note, :revision)"),
                        {{QStringLiteral(":id"), o.id},
                         {QStringLiteral(":customer"), text(o.customer)},
                         {QStringLiteral(":phone"), text(o.phone)},
                         {QStringLiteral(":due"), dueText(o.due)},
                         {QStringLiteral(":place"), text(o.place)},
                         {QStringLiteral(":address"), text(o.address)},
                         {QStringLiteral(":note"), text(o.note)},
                         {QStringLiteral(":revision"), o.revision}})) {
                why = q.lastError().text();
                return false;
            }
            for (size_t i = 0; i < o.ribbons.size(); ++i) {
                const OrderRibbon &r = o.ribbons[i];
                Binds values = ribbonContent(r);
                values.push_back({QStringLiteral(":id"), r.id});
                values.push_back({QStringLiteral(":order"), o.id});
                values.push_back({QStringLiteral(":position"), int(i)});
                values.push_back({QStringLiteral(":status"), int(r.status)});
                values.push_back({QStringLiteral(":at"), utcText(r.statusAt)});
                values.push_back({QStringLiteral(":printer"), text(r.printer)});
                values.push_back({QStringLiteral(":job"), r.jobId});
                values.push_back({QStringLiteral(":failure"), text(r.failure)});
                if (!d->run(q, QStringLiteral("INSERT INTO ribbons (id, order_id, position, project, text1, text2, "
                                              "length_cm, height_cm, picture1, picture2, cells, import_problem, status, "
                                              "status_at, printer, job_id, failure, claim_owner) VALUES (:id, :order, "
                                              ":position, :project, :text1, :text2, :length, :height, :picture1, "
                                              ":picture2, :cells, :problem, :status, :at, :printer, :job, :failure, '')"),
                            values)) {
                    why = q.lastError().text();
                    return false;
                }
            }
        }
        q.finish();
        // PostgreSQL does not move its number sequences when rows bring their own ids, and the
        // next new order would get one already taken. With 57 as the highest id, the sequence is
        // set to give 58; an empty table gives 1. The dialect leaves this empty for SQLite, which
        // numbers from the highest id present.
        if (!d->dialect->afterExplicitIds.isEmpty()) {
            QSqlQuery ids(d->db);
            if (!ids.exec(d->dialect->afterExplicitIds)) {
                why = ids.lastError().text();
                return false;
            }
        }
        return true;
    });
    if (!ok)
        return fail(kind, why);
    return true;
}

// Stricter than sameContent: the id, the revision and the printing state have to agree as well.
bool sameRecord(const Order &a, const Order &b)
{
    if (a.id != b.id || a.revision != b.revision || !a.sameContent(b))
        return false;
    // sameContent has already found equally many ribbons, so the index holds for both lists.
    for (size_t i = 0; i < a.ribbons.size(); ++i) {
        const OrderRibbon &x = a.ribbons[i];
        const OrderRibbon &y = b.ribbons[i];
        if (std::tie(x.status, x.statusAt, x.printer, x.jobId, x.failure)
            != std::tie(y.status, y.statusAt, y.printer, y.jobId, y.failure))
            return false;
    }
    return true;
}

// Copies a whole book into an empty one, then reads the copy back and compares it. Error texts
// name the book that failed. The copy is committed before the comparison, so a difference found
// there returns false but leaves the copied orders in the target.
bool copyBook(OrderBook &from, OrderBook &to, QString *error)
{
    const std::vector<Order> orders = from.allOrders();
    // An empty list alone does not tell an empty book from a failed reading, so the error is asked
    // for; otherwise a broken source would count as copied.
    if (from.error() != BookError::None) {
        *error = from.location().describe() + QStringLiteral(": ") + from.errorDetail();
        return false;
    }
    if (!to.insertCopies(orders)) {
        *error = to.location().describe() + QStringLiteral(": ") + to.errorDetail();
        return false;
    }
    // Read back from the target, not trusted from the writes.
    const std::vector<Order> copied = to.allOrders();
    if (to.error() != BookError::None) {
        *error = to.location().describe() + QStringLiteral(": ") + to.errorDetail();
        return false;
    }
    if (copied.size() != orders.size()) {
        *error = QStringLiteral("%1 orders read, %2 in the copy").arg(orders.size()).arg(copied.size());
        return false;
    }
    // Both lists come from allOrders, sorted by due time and then id, so equal books have the same
    // order at the same place.
    for (size_t i = 0; i < orders.size(); ++i)
        if (!sameRecord(orders[i], copied[i])) {
            *error = QStringLiteral("order %1 differs in the copy").arg(orders[i].id);
            return false;
        }
    return true;
}
