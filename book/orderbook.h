#ifndef ORDERBOOK_H
#define ORDERBOOK_H

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QVariant>

#include "book/booklocation.h"

#include <memory>
#include <optional>
#include <vector>

// Where a ribbon of an order stands. Printing: claimed by one program for a
// print job that has not been accepted yet.
enum class RibbonStatus { Pending = 0, ProofSent = 1, Printing = 2, Sent = 3, Printed = 4, Failed = 5, Cancelled = 6 };

// Pending, proof sent and failed ribbons are what "print the unprinted" takes.
bool isUnprinted(RibbonStatus status);
// The status's key in the language files ("EstadoPendiente", ...).
const char *statusKey(RibbonStatus status);

struct OrderRibbon
{
    qint64 id = 0; // 0: not in the book yet
    QString project = QStringLiteral("Tesvalun.cnf"); // relative to the working folder
    QString text1;
    QString text2;
    std::optional<double> lengthCm; // unset: the project's
    std::optional<double> heightCm;
    QString picture1; // empty: the project's
    QString picture2;
    // Other project members as CSV cells (key -> cell), applied by the batch
    // command's rules.
    QJsonObject cells;
    // What was wrong with the row it was imported from; cleared by an edit.
    QString importProblem;

    RibbonStatus status = RibbonStatus::Pending;
    QDateTime statusAt; // UTC
    QString printer;
    int jobId = 0;
    QString failure;

    // The fields an edit changes, not the status.
    bool sameContent(const OrderRibbon &other) const;
};

struct Order
{
    qint64 id = 0;
    int revision = 0; // raised by every save; a save over another revision is refused
    QString customer;
    QString phone;
    QDateTime due; // local time
    QString place;
    QString address;
    QString note;
    std::vector<OrderRibbon> ribbons;

    bool sameContent(const Order &other) const;
    bool hasUnprinted() const;
};

// Disconnected: the server is out of reach; nothing was changed by the call
// that says so unless it was the commit itself, and the next call tries the
// connection again.
enum class BookError { None, CannotOpen, NotABook, Newer, Conflict, Missing, Failed, Disconnected };

class QSqlDriver;

// The shop's order book on a SQL database through Qt SQL. Every change is
// one transaction, which also raises the book's change count so that other
// programs on the same book notice it. Status changes and content edits are
// separate, so an edit made from an old copy never undoes a print recorded
// meanwhile.
class OrderBook
{
public:
    static const int SchemaVersion;

    OrderBook();
    ~OrderBook();
    OrderBook(const OrderBook &) = delete;
    OrderBook &operator=(const OrderBook &) = delete;

    // Opens or creates the book and brings its schema up to `version` (tests
    // make older books with a lower one). A book of a newer schema is
    // refused before anything is written to it.
    bool open(const BookLocation &location, int version = SchemaVersion);
    bool openSqlite(const QString &path, int version = SchemaVersion);
    const BookLocation &location() const;
    void close();
    bool isOpen() const;

    BookError error() const { return lastError; }
    // What the database said, for the detail of a message.
    QString errorDetail() const { return lastDetail; }
    int fileSchemaVersion() const { return foundVersion; }

    // Writes the order and its ribbons' content: inserted when its id is 0
    // (ids set), otherwise only over the revision it was read at (raised).
    // Ribbons no longer in the order are removed.
    bool saveOrder(Order *order);
    // Several orders in one transaction: all of them or none (an import).
    bool saveOrders(std::vector<Order> *orders);
    // Removes an order none of whose ribbons has gone to a printer.
    bool removeOrder(qint64 id);
    std::optional<Order> order(qint64 id);
    // Orders due from `from` (inclusive) to `to` (exclusive), by due time.
    std::vector<Order> ordersDue(const QDateTime &from, const QDateTime &to);
    std::vector<Order> ordersOfDay(const QDate &day);
    // Orders due before `now` with a ribbon still unprinted.
    std::vector<Order> overdueOrders(const QDateTime &now);

    // Takes the ribbon for one print job; false when another program has it
    // or its status does not allow it. Only a reprint takes a sent or printed
    // ribbon; a cancelled one is never taken.
    bool claimRibbon(qint64 ribbonId, const QString &owner, bool reprint = false);
    // A claim given up before its job was sent: pending again.
    bool releaseClaim(qint64 ribbonId, const QString &owner);
    bool markSent(qint64 ribbonId, const QString &owner, const QString &printer, int jobId);
    bool markPrinted(qint64 ribbonId, int jobId, const QDateTime &when);
    bool markFailed(qint64 ribbonId, const QString &why);
    bool markProofSent(const std::vector<qint64> &ribbonIds);
    bool cancelRibbons(const std::vector<qint64> &ribbonIds);
    // Cancelled ribbons pending again.
    bool restoreRibbons(const std::vector<qint64> &ribbonIds);
    // Ribbons being sent: their ids and who claimed them.
    std::vector<std::pair<qint64, QString>> claims();
    // A claim whose program ended before its job went out: failed, with why.
    bool failClaim(qint64 ribbonId, const QString &owner, const QString &why);
    // Ribbons sent since `since` whose job's outcome is still to be learnt.
    std::vector<OrderRibbon> ribbonsAwaitingOutcome(const QDateTime &since);

    // Every order, by due time, for a copy or a backup.
    std::vector<Order> allOrders();

    // Raised by every change any program makes to the book.
    qint64 changeCount();
    // The driver that signals other programs' changes as they commit
    // (notification() with changeChannel()), or null where the engine sends
    // none and the change count must be polled. It changes when the
    // connection is made again: see connectionGeneration().
    QSqlDriver *changeNotices();
    QString changeChannel() const;
    int connectionGeneration() const { return connections; }
    // Opens the connection again after a loss; true when the book is usable.
    bool reconnect();

    // Writes orders read from another book, ids and statuses as they were,
    // into this one, which must hold no order yet.
    bool insertCopies(const std::vector<Order> &orders);

private:
    struct Private;
    std::unique_ptr<Private> d;
    BookError lastError = BookError::None;
    QString lastDetail;
    int foundVersion = 0;
    int connections = 0;

    bool connect(int version);
    bool usable();
    bool fail(BookError error, const QString &detail);
    bool setStatus(const QString &sql, const std::vector<std::pair<QString, QVariant>> &values);
    std::vector<Order> loadOrders(const QString &where, const std::vector<std::pair<QString, QVariant>> &values);
};

// The book of a working folder.
QString orderBookPath(const QString &folder);

// Every order of one book into another that holds none (SQLite to
// PostgreSQL or back), then both read again and compared order by order,
// ribbon by ribbon, statuses included; false with the reason otherwise.
bool copyBook(OrderBook &from, OrderBook &to, QString *error);
// Content and status alike.
bool sameRecord(const Order &a, const Order &b);

#endif // ORDERBOOK_H
