// The order book on a real SQLite file: orders and their ribbons, statuses
// and claims, other processes on the same book, crashes, migrations and
// books from newer versions; the day's spreadsheet in and out. With
// TESVALUN_TEST_BOOK=postgres every case runs again on a PostgreSQL server of
// the test's own, and the cases of a shared server (a server stopped in a
// print run, the copy between engines) run too.

#include "batch/batchplan.h"
#include "batch/csvreader.h"
#include "book/booklocation.h"
#include "book/bookwatcher.h"
#include "book/orderbook.h"
#include "book/orderdesign.h"
#include "book/printrun.h"
#include "cups/privatecups.h"
#include "print/printjob.h"
#include "postgres/privatepostgres.h"

#include <QCryptographicHash>
#include <QFontDatabase>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSysInfo>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <set>

namespace {

// Any other value, or none, selects SQLite.
bool onPostgres()
{
    return qgetenv("TESVALUN_TEST_BOOK") == "postgres";
}

// Shared by initTestCase(), init() and postgresLocation(), so the database that is created,
// emptied and opened is the same one.
const char DatabaseName[] = "pedidos";

// Gives an empty array when the file cannot be opened, for instance because it does not exist.
QByteArray fileHash(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// An unsaved order with two ribbons that differ where saving could go wrong: the first leaves the
// height unset and fills both texts, the second has a height, an empty second text and an extra
// cell.
Order wreath(const QDateTime &due, const QString &customer = QStringLiteral("Manuel García"))
{
    Order o;
    o.customer = customer;
    o.phone = QStringLiteral("600 111 222");
    o.due = due;
    o.place = QStringLiteral("Tanatorio San José");
    o.note = QStringLiteral("Encargado por su hija");
    OrderRibbon first;
    first.text1 = QStringLiteral("Descansa en paz");
    first.text2 = QStringLiteral("Tus hijos y nietos");
    first.lengthCm = 120;
    // Copied after the length was set, so both ribbons are 120 cm long.
    OrderRibbon second = first;
    second.text1 = QStringLiteral("Tus hijos y nietos");
    second.text2.clear();
    second.heightCm = 12.5;
    second.cells.insert(QStringLiteral("Fuente1"), QStringLiteral("DejaVu Serif"));
    o.ribbons = {first, second};
    return o;
}

// A raw connection to the book, as another tool would open it.
struct RawBook
{
    // Qt keeps connections by name, and adding one under a name already in use replaces the old
    // one. The object's address keeps names apart while several RawBooks exist.
    QString name;
    explicit RawBook(const BookLocation &location)
        : name(QStringLiteral("raw-") + QString::number(quintptr(this)))
    {
        const bool postgres = location.engine == BookLocation::Engine::Postgres;
        QSqlDatabase db = QSqlDatabase::addDatabase(postgres ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"), name);
        if (postgres) {
            db.setHostName(location.host);
            db.setPort(location.port);
            db.setUserName(location.user);
            db.setDatabaseName(location.database);
        } else {
            db.setDatabaseName(location.sqlitePath);
        }
        // A failed open is not reported here. It shows later as an invalid result from value() or
        // false from exec().
        db.open();
    }
    ~RawBook()
    {
        // The handle is a temporary that is gone by the end of this line, and the queries are
        // local to their methods. Qt requires this, as removeDatabase() must not run while a
        // handle or query still uses the connection.
        QSqlDatabase::database(name).close();
        QSqlDatabase::removeDatabase(name);
    }
    // Returns the first column of the first row, or an invalid QVariant on an error or an empty
    // result. Its toInt() is then 0, so a polling test simply keeps waiting while the book cannot
    // be reached.
    QVariant value(const QString &sql)
    {
        QSqlQuery q(QSqlDatabase::database(name));
        if (!q.exec(sql) || !q.next())
            return QVariant();
        return q.value(0);
    }
    bool exec(const QString &sql)
    {
        QSqlQuery q(QSqlDatabase::database(name));
        return q.exec(sql);
    }
};

BookLocation folderBook(const QString &folder)
{
    BookLocation location;
    QString error;
    // Ends the process on an unusable location. The callers include plain helpers and the child
    // modes, where a QVERIFY could not stop the test.
    if (!readBookLocation(folder, &location, &error))
        qFatal("%s", qPrintable(error));
    return location;
}

// Calls the book until it answers, as a print run does while the server is
// away; false when it refuses for another reason.
template <typename Call>
bool untilConnected(OrderBook &book, Call call)
{
    // The time limit covers all the attempts together, 60 seconds from the first one.
    QElapsedTimer clock;
    clock.start();
    while (!call()) {
        // The error is read right after the call that set it. Any error other than a lost
        // connection ends the loop at once, since waiting would not cure it.
        if (book.error() != BookError::Disconnected || clock.elapsed() > 60000) {
            std::fprintf(stderr, "%s\n", qPrintable(book.errorDetail()));
            return false;
        }
        QThread::msleep(100);
    }
    return true;
}

// Child modes: the test binary run again as a second program on the book.
int childMain(const QStringList &args)
{
    // The arguments are the mode at 1, the working folder at 2 and the mode's own values after
    // that. The exit code tells the parent what went wrong: 2 for a book that did not open, 3 for
    // a refused save, 5, 8 and 9 for the stages of a print run, and 1 for an unknown mode.
    OrderBook book;
    if (!book.open(folderBook(args.at(2))))
        return 2;
    if (args.at(1) == QLatin1String("claim-all")) {
        // Claims every unprinted ribbon of the day as a print run would and
        // says which it got.
        const QString owner = args.at(3);
        // The list is a snapshot, and the other process may take a ribbon after it was read. The
        // status check only saves pointless attempts; claimRibbon() decides who gets the ribbon.
        for (const Order &o : book.ordersOfDay(QDate::fromString(args.at(4), Qt::ISODate)))
            for (const OrderRibbon &r : o.ribbons)
                if (isUnprinted(r.status) && book.claimRibbon(r.id, owner)) {
                    // No printer takes part, so the ribbon's own id serves as a job number that no
                    // other ribbon has.
                    book.markSent(r.id, owner, QStringLiteral("Cintas"), int(r.id));
                    // One id to a line; the parent collects these from both children and looks for
                    // duplicates.
                    std::printf("%lld\n", r.id);
                    std::fflush(stdout);
                }
        return 0;
    }
    if (args.at(1) == QLatin1String("cups-run")) {
        // "Print all unprinted" as the orders program runs it, on a queue
        // of the test's scheduler, again after a run the book's server
        // broke off, until nothing is left.
        const WorkingFolder working = readWorkingFolder(args.at(2), QFontDatabase().families());
        const QString owner = args.at(3);
        const QString queue = args.at(4);
        const QDate day = QDate::fromString(args.at(5), Qt::ISODate);
        // Asked of the queue once and used for every later plan.
        const int resolution = RibbonPrintJob(queue, QString()).resolution();
        CupsPrintSubmission submission;
        // Every pass reads the day again, so after a broken run the plan is made from the statuses
        // that the book holds now, not from an old list.
        for (;;) {
            std::vector<Order> orders;
            if (!untilConnected(book, [&]() {
                    orders = book.ordersOfDay(day);
                    // An empty list can mean a day without orders or a failed read, so success is
                    // judged by error() and not by the list.
                    return book.error() == BookError::None;
                }))
                return 5;
            std::vector<RunRibbon> planned;
            std::vector<BatchProblem> problems;
            std::vector<BatchProblem> warnings;
            // Warnings do not stop the run, but a single problem does, with exit code 8, because
            // that ribbon could not be printed on a later pass either.
            if (!planOrderRibbons(orders, {}, working, resolution, true, &planned, &problems, &warnings)
                || !problems.empty()) {
                std::fprintf(stderr, "%s\n", problems.empty() ? "no plan" : qPrintable(problems.front().text()));
                return 8;
            }
            // Nothing left to print is the normal way out.
            if (planned.empty())
                return 0;
            const RunResult run = printRibbons(book, submission, queue, planned, working, owner, false, nullptr);
            if (run.stopped) {
                // A run stopped by a lost connection is tried again after a short pause. Any other
                // reason ends the child, so the test sees a failure and not an endless loop.
                if (book.error() != BookError::Disconnected) {
                    std::fprintf(stderr, "%s\n", qPrintable(run.why));
                    return 9;
                }
                QThread::msleep(200);
            }
        }
    }
    if (args.at(1) == QLatin1String("save-one")) {
        // The parent looks for this customer on this day, so both must match
        // changeSeenByAnotherProcessWithinTwoSeconds().
        Order o = wreath(QDateTime(QDate(2026, 12, 19), QTime(11, 0)), QStringLiteral("Otro mostrador"));
        if (!book.saveOrder(&o))
            return 3;
        std::printf("saved\n");
        std::fflush(stdout);
        return 0;
    }
    if (args.at(1) == QLatin1String("save-forever")) {
        // Saves orders of 20 ribbons each until killed.
        std::printf("ready\n");
        // Standard output is a pipe here and would be buffered. The parent waits for this line,
        // which also tells it that the book was opened.
        std::fflush(stdout);
        for (int n = 0;; ++n) {
            Order o = wreath(QDateTime(QDate(2026, 12, 19), QTime(11, 0)), QStringLiteral("Cliente %1").arg(n));
            // Twenty ribbons make every save a long series of writes, so the kill has a good
            // chance of landing inside one. The test later demands exactly 20 ribbons in each
            // order.
            o.ribbons.resize(20, o.ribbons.front());
            if (!book.saveOrder(&o))
                return 3;
        }
    }
    return 1;
}

} // namespace

// The folder, the server and the scheduler are shared by all the cases, while init() empties the
// book before each one. Cases reach the book through location(), which lets the same code run on
// either engine.
class TestOrderBook : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // Started by initTestCase() in a PostgreSQL run; a SQLite run leaves it stopped.
    PrivatePostgres server;
    // Null until the first case that prints calls startCups().
    std::unique_ptr<PrivateCups> cups;
    // This must be the name that readBookLocation() gives for a folder without pedidos.cnf,
    // because init() empties a SQLite book by deleting this file.
    QString path() const { return dir.filePath(QStringLiteral("pedidos.sqlite")); }
    // The book under test, as the working folder's pedidos.cnf gives it.
    BookLocation location() const { return folderBook(dir.path()); }
    BookLocation postgresLocation() const
    {
        BookLocation location;
        location.engine = BookLocation::Engine::Postgres;
        // libpq takes a host that begins with a slash as the folder of a Unix socket, so no
        // network address is needed.
        location.host = server.socketFolder();
        location.port = server.port();
        location.user = server.user();
        location.database = QString::fromLatin1(DatabaseName);
        return location;
    }
    // What a refused open must leave as it was.
    QByteArray bookFingerprint()
    {
        // For SQLite the hash of the whole file shows any change. A server's database has no such
        // file, so its table names, its number of orders and its schema entry stand in for it.
        if (!onPostgres())
            return fileHash(path());
        RawBook raw(location());
        // A query on a dropped table gives an invalid value and so an empty part, which lets the
        // fingerprint work for the row without book_meta too.
        return raw.value(QStringLiteral("SELECT string_agg(table_name, ',' ORDER BY table_name) FROM "
                                        "information_schema.tables WHERE table_schema = 'public'")).toByteArray()
            + raw.value(QStringLiteral("SELECT count(*) FROM orders")).toByteArray()
            + raw.value(QStringLiteral("SELECT value FROM book_meta WHERE name = 'schema'")).toByteArray();
    }

    // The scheduler only for the cases that print, started once.
    bool startCups()
    {
        // A second call does not start anything again; it reports whether the scheduler from the
        // first call still runs.
        if (cups)
            return cups->isRunning();
        cups.reset(new PrivateCups);
        if (!cups->start() || !cups->addPdfQueue(QStringLiteral("Libro_A")) || !cups->addPdfQueue(QStringLiteral("Libro_B")))
            return false;
        cups->useInThisProcess();
        // The child's planning reads its working folder from here. QFile::copy() does not
        // overwrite, so a project already in place stays and the false it then returns does not
        // matter.
        QFile::copy(QStringLiteral(TESVALUN_DATA_DIR "/Tesvalun.cnf"), dir.filePath(QStringLiteral("Tesvalun.cnf")));
        return true;
    }

    // Saves the given number of orders, two ribbons each, and returns the ribbon ids. Failures are
    // not reported but leave ids out, so a caller sees them in the size of the set: 6 orders must
    // give 12.
    std::set<qint64> saveDay(const QDate &day, int orders)
    {
        std::set<qint64> all;
        OrderBook book;
        if (!book.open(location()))
            return all;
        for (int n = 0; n < orders; ++n) {
            // The orders are due a minute apart from 8:00, which gives the day a fixed sequence.
            Order o = wreath(QDateTime(day, QTime(8, 0).addSecs(60 * n)), QStringLiteral("C%1").arg(n));
            if (book.saveOrder(&o))
                for (const OrderRibbon &r : o.ribbons)
                    all.insert(r.id);
        }
        return all;
    }

    // Returns at once with the child running, so that two runs can overlap; the caller waits for
    // it. The test object owns the process.
    QProcess *cupsRun(const QString &owner, const QString &queue, const QDate &day)
    {
        auto *run = new QProcess(this);
        // The child's messages go straight to the test's own output, where they explain an exit
        // code other than 0.
        run->setProcessChannelMode(QProcess::ForwardedChannels);
        run->start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("cups-run"), dir.path(), owner, queue, day.toString(Qt::ISODate)});
        return run;
    }

    int sentCount()
    {
        // Opens a new connection for each call, so it also works right after the server was
        // restarted. While the server is away the result is 0.
        return RawBook(location()).value(QStringLiteral("SELECT count(*) FROM ribbons WHERE status = %1")
                                             .arg(int(RibbonStatus::Sent))).toInt();
    }

    // Every ribbon sent once, on the printer whose queue made its page,
    // with a job of that queue no other ribbon has.
    void checkEachPrintedOnce(const std::set<qint64> &all, const QDate &day)
    {
        // The book says Sent as soon as the scheduler has taken a job, but the PDF appears later.
        // Counting files before the queues are idle would find too few.
        QVERIFY2(cups->waitUntilIdle(60000), qPrintable(cups->logs()));
        // Job numbers are grouped by printer because the output is compared queue by queue below.
        std::map<QString, std::set<int>> jobs;
        int ribbons = 0;
        OrderBook book;
        QVERIFY(book.open(location()));
        for (const Order &o : book.ordersOfDay(day))
            for (const OrderRibbon &r : o.ribbons) {
                ++ribbons;
                QCOMPARE(r.status, RibbonStatus::Sent);
                QVERIFY(r.jobId > 0);
                // insert() returns false in second when the number is already there, which means
                // that two ribbons claim the same job.
                QVERIFY2(jobs[r.printer].insert(r.jobId).second, qPrintable(QString::number(r.jobId)));
            }
        QCOMPARE(ribbons, int(all.size()));
        int pages = 0;
        for (const QString &queue : {QStringLiteral("Libro_A"), QStringLiteral("Libro_B")}) {
            // A page without a ribbon or a ribbon without a page makes these two counts differ.
            QCOMPARE(cups->outputPdfs(queue).size(), int(jobs[queue].size()));
            pages += cups->outputPdfs(queue).size();
        }
        // A failing check returns from this helper but not from its caller, so the test cases call
        // it as their last step.
        QCOMPARE(pages, int(all.size()));
    }

private slots:
    void initTestCase()
    {
        if (!onPostgres())
            return;
        // QSKIP in initTestCase() skips all the cases, so a machine without PostgreSQL does not
        // quietly test SQLite in its place.
        if (!PrivatePostgres::installed())
            QSKIP("PostgreSQL is not installed (Debian package postgresql): the PostgreSQL book is not tested");
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        QVERIFY2(server.createDatabase(QString::fromLatin1(DatabaseName)), qPrintable(server.errorString()));
        QString error;
        // Writes pedidos.cnf into the shared folder. From here on location() leads to the server,
        // and the child processes, which get only the folder, find the same book.
        QVERIFY2(writeBookLocation(dir.path(), postgresLocation(), &error), qPrintable(error));
        QCOMPARE(location(), postgresLocation());
    }

    void init()
    {
        // All three files have to go. SQLite finds the log and the shared memory file by the
        // book's name, so old ones would be taken as part of the new book.
        QFile::remove(path());
        QFile::remove(path() + QStringLiteral("-wal"));
        QFile::remove(path() + QStringLiteral("-shm"));
        if (onPostgres()) {
            // A case that stops the server may have failed before starting it again, and the next
            // case must not suffer for that.
            if (!server.isRunning())
                QVERIFY2(server.start(), qPrintable(server.errorString()));
            QVERIFY2(server.emptyDatabase(QString::fromLatin1(DatabaseName)), qPrintable(server.errorString()));
        }
    }

    void savesAndReadsOrders()
    {
        OrderBook book;
        QVERIFY2(book.open(location()), qPrintable(book.errorDetail()));
        const QDate day(2026, 12, 19);
        Order o = wreath(QDateTime(day, QTime(11, 0)));
        QVERIFY(book.saveOrder(&o));
        QVERIFY(o.id > 0);
        // Ids are filled in by the save and rise in the order of the ribbons.
        QVERIFY(o.ribbons[0].id > 0 && o.ribbons[1].id > o.ribbons[0].id);
        // Saved second but due first, at 9:30, so the order of the list below must come from the
        // due time and not from the ids.
        Order other = wreath(QDateTime(day, QTime(9, 30)), QStringLiteral("Ana Ruiz"));
        other.ribbons.pop_back();
        QVERIFY(book.saveOrder(&other));
        // Midnight is the first moment of the next day and must not count as part of this one.
        Order tomorrow = wreath(QDateTime(day.addDays(1), QTime(0, 0)), QStringLiteral("Mañana"));
        QVERIFY(book.saveOrder(&tomorrow));

        // The day in due order, each order with its ribbons as saved.
        std::vector<Order> today = book.ordersOfDay(day);
        QCOMPARE(int(today.size()), 2);
        QCOMPARE(today[0].customer, QStringLiteral("Ana Ruiz"));
        QVERIFY(today[1].sameContent(o));
        // An unset height has to come back unset and not as 0, which would be a measure.
        QVERIFY(!today[1].ribbons[0].heightCm);
        QCOMPARE(*today[1].ribbons[1].heightCm, 12.5);
        QCOMPARE(today[1].ribbons[1].cells.value(QStringLiteral("Fuente1")).toString(), QStringLiteral("DejaVu Serif"));
        QCOMPARE(today[1].ribbons[0].status, RibbonStatus::Pending);

        // An edit: a ribbon's text changed, the first ribbon removed, a new
        // one added; the old copy is then refused, not written over the edit.
        Order stale = *book.order(o.id);
        Order edited = stale;
        edited.ribbons[1].text2 = QStringLiteral("Tu familia");
        // The changed ribbon moves to the front and an empty one follows it, so a single save has
        // to update, delete and insert rows.
        edited.ribbons.erase(edited.ribbons.begin());
        edited.ribbons.push_back(OrderRibbon());
        QVERIFY(book.saveOrder(&edited));
        // Every save raises the revision by one and writes the new number into the caller's copy,
        // so the same object can be saved again.
        QCOMPARE(edited.revision, stale.revision + 1);
        QVERIFY(book.order(o.id)->sameContent(edited));
        stale.note = QStringLiteral("desde otra copia");
        // stale still holds the revision from before the edit. The save compares it with the one
        // in the book and refuses with Conflict.
        QVERIFY(!book.saveOrder(&stale));
        QCOMPARE(book.error(), BookError::Conflict);
        QVERIFY(book.order(o.id)->sameContent(edited));
        RawBook raw(location());
        // Two rows, not three: the row of the ribbon that was taken out is gone from the table and
        // not just hidden from the order.
        QCOMPARE(raw.value(QStringLiteral("SELECT count(*) FROM ribbons WHERE order_id = %1").arg(o.id)).toInt(), 2);
        // With a write-ahead log, readers can go on while another program writes, which the cases
        // with two programs rely on.
        if (!onPostgres())
            QCOMPARE(raw.value(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
    }

    // An import is one change: a day whose last order cannot be written
    // leaves none of it in the book.
    void severalOrdersAllOrNone()
    {
        OrderBook book;
        QVERIFY(book.open(location()));
        const QDate day(2026, 12, 19);
        Order kept = wreath(QDateTime(day, QTime(8, 0)), QStringLiteral("Antes"));
        QVERIFY(book.saveOrder(&kept));
        // Taken before the second save, so its revision is one behind and saving it must fail.
        Order stale = kept;
        kept.note = QStringLiteral("cambiado");
        QVERIFY(book.saveOrder(&kept));
        // The order that fails stands last, so the two good ones have already been written when
        // the refusal comes and have to be rolled back.
        std::vector<Order> import{wreath(QDateTime(day, QTime(9, 0)), QStringLiteral("Uno")),
                                  wreath(QDateTime(day, QTime(10, 0)), QStringLiteral("Dos")), stale};
        QVERIFY(!book.saveOrders(&import));
        QCOMPARE(book.error(), BookError::Conflict);
        // The ids in the caller's list return to 0 as well. Otherwise a second try would treat the
        // orders as ones already in the book.
        QCOMPARE(import[0].id, qint64(0));
        QCOMPARE(int(book.ordersOfDay(day).size()), 1);
        import.pop_back();
        // The same list without its bad entry goes in, and with the order saved first the day then
        // holds 1 + 2 = 3.
        QVERIFY(book.saveOrders(&import));
        QVERIFY(import[0].id > 0 && import[1].id > import[0].id);
        QCOMPARE(int(book.ordersOfDay(day).size()), 3);
    }

    void statusesAndClaims()
    {
        // Two connections play two programs. What one of them records is read back through the
        // other, so nothing is confirmed from an object's own memory.
        OrderBook counter;
        OrderBook printer;
        QVERIFY(counter.open(location()));
        QVERIFY(printer.open(location()));
        const QDateTime due(QDate(2026, 12, 19), QTime(11, 0));
        Order o = wreath(due);
        QVERIFY(counter.saveOrder(&o));
        const qint64 a = o.ribbons[0].id;
        const qint64 b = o.ribbons[1].id;

        // One claim wins; the other program takes nothing.
        QVERIFY(printer.claimRibbon(a, QStringLiteral("printer")));
        QVERIFY(!counter.claimRibbon(a, QStringLiteral("counter")));
        // Only the owner of the claim can mark the ribbon as sent.
        QVERIFY(!counter.markSent(a, QStringLiteral("counter"), QStringLiteral("X"), 1));
        QVERIFY(printer.markSent(a, QStringLiteral("printer"), QStringLiteral("Cintas"), 42));
        // A sent ribbon no longer counts as unprinted, so a plain claim fails even though nobody
        // is working on it.
        QVERIFY(!counter.claimRibbon(a, QStringLiteral("counter")));
        // The job number must be the one recorded when the ribbon was sent, 42 here. A report
        // about job 41 belongs to something else and changes nothing.
        QVERIFY(!printer.markPrinted(a, 41, QDateTime::currentDateTimeUtc()));
        const QDateTime when = QDateTime(QDate(2026, 12, 19), QTime(10, 0), Qt::UTC);
        QVERIFY(printer.markPrinted(a, 42, when));
        Order read = *counter.order(o.id);
        QCOMPARE(read.ribbons[0].status, RibbonStatus::Printed);
        QCOMPARE(read.ribbons[0].printer, QStringLiteral("Cintas"));
        QCOMPARE(read.ribbons[0].jobId, 42);
        QCOMPARE(read.ribbons[0].statusAt, when);
        // An edit from the counter does not undo what the printer recorded.
        read.ribbons[0].text1 = QStringLiteral("Descanse en paz");
        QVERIFY(counter.saveOrder(&read));
        QCOMPARE(printer.order(o.id)->ribbons[0].status, RibbonStatus::Printed);
        // Reprinting is explicit.
        QVERIFY(!counter.claimRibbon(a, QStringLiteral("counter")));
        // The third argument permits claiming a ribbon that has already gone out; the line above
        // shows that the same claim fails without it.
        QVERIFY(counter.claimRibbon(a, QStringLiteral("counter"), true));
        QVERIFY(counter.releaseClaim(a, QStringLiteral("counter")));

        // A refused job fails with its reason and is unprinted again.
        QVERIFY(counter.markProofSent({b}));
        // A ribbon whose proof was sent still counts as unprinted, so it can be claimed.
        QVERIFY(counter.claimRibbon(b, QStringLiteral("counter")));
        QVERIFY(counter.markFailed(b, QStringLiteral("queue stopped")));
        read = *printer.order(o.id);
        QCOMPARE(read.ribbons[1].status, RibbonStatus::Failed);
        QCOMPARE(read.ribbons[1].failure, QStringLiteral("queue stopped"));
        QVERIFY(isUnprinted(read.ribbons[1].status));
        // The failed ribbon is still to be printed, so a minute after 11:00 the order is overdue.
        // At the due time itself it is not, as the next line checks.
        QVERIFY(printer.overdueOrders(due.addSecs(60)).size() == 1);
        QVERIFY(printer.overdueOrders(due).empty());
        // Cancelled is final for the print run.
        QVERIFY(counter.cancelRibbons({a, b}));
        // Even the reprint argument does not bring back a cancelled ribbon.
        QVERIFY(!printer.claimRibbon(b, QStringLiteral("printer"), true));
        // With both ribbons cancelled nothing is left to print, so the order drops out of the
        // overdue list.
        QVERIFY(printer.overdueOrders(due.addSecs(60)).empty());
    }

    // A claim of a program that died before its job went out is failed and
    // printable again; a live program's claim and another computer's stay.
    void interruptedClaimsRecovered()
    {
        OrderBook book;
        QVERIFY(book.open(location()));
        Order o = wreath(QDateTime(QDate(2026, 12, 19), QTime(11, 0)));
        // A third ribbon makes room for all three cases: a dead program here, a live one here, and
        // one on another computer.
        o.ribbons.push_back(o.ribbons.front());
        QVERIFY(book.saveOrder(&o));
        // A short command supplies a process id that did exist on this machine and whose process
        // has ended.
        QProcess gone;
        gone.start(QStringLiteral("true"), QStringList());
        QVERIFY(gone.waitForStarted(10000));
        // Read while the process is still known, because processId() is 0 once it has finished.
        const qint64 pid = gone.processId();
        QVERIFY(gone.waitForFinished(10000));
        const QString host = QSysInfo::machineHostName();
        // The owner's name is the host and the process id joined by a colon. Recovery needs this
        // form to tell whether the program still runs.
        QVERIFY(book.claimRibbon(o.ribbons[0].id, host + QStringLiteral(":%1").arg(pid)));
        QVERIFY(book.claimRibbon(o.ribbons[1].id, claimOwner()));
        // The same dead process id under another host's name: whether that program lives cannot be
        // seen from here, so the claim must stay.
        QVERIFY(book.claimRibbon(o.ribbons[2].id, QStringLiteral("other-computer:%1").arg(pid)));
        QCOMPARE(recoverInterruptedClaims(book, QStringLiteral("interrupted")), 1);
        const Order read = *book.order(o.id);
        QCOMPARE(read.ribbons[0].status, RibbonStatus::Failed);
        QCOMPARE(read.ribbons[0].failure, QStringLiteral("interrupted"));
        QCOMPARE(read.ribbons[1].status, RibbonStatus::Printing);
        QCOMPARE(read.ribbons[2].status, RibbonStatus::Printing);
        // The recovered ribbon can be claimed normally, without the reprint argument.
        QVERIFY(book.claimRibbon(o.ribbons[0].id, claimOwner()));
    }

    void changesSeenByAnotherProgram()
    {
        OrderBook counter;
        OrderBook printer;
        QVERIFY(counter.open(location()));
        QVERIFY(printer.open(location()));
        // The count is read through the connection that does not write, so it must come from the
        // book and not from the writer's own object.
        const qint64 before = printer.changeCount();
        Order o = wreath(QDateTime(QDate(2026, 12, 19), QTime(11, 0)));
        QVERIFY(counter.saveOrder(&o));
        const qint64 afterSave = printer.changeCount();
        QVERIFY(afterSave > before);
        QVERIFY(counter.claimRibbon(o.ribbons[0].id, QStringLiteral("c")));
        QVERIFY(printer.changeCount() > afterSave);
        // A claim that takes nothing is no change.
        const qint64 settled = printer.changeCount();
        QVERIFY(!printer.claimRibbon(o.ribbons[0].id, QStringLiteral("p")));
        // Asked through the other connection, since a count that rose on a refused claim would
        // send every program to reload for nothing.
        QCOMPARE(counter.changeCount(), settled);
    }

    void twoProcessesPrintEachRibbonOnce()
    {
        const QDate day(2026, 12, 19);
        std::set<qint64> all;
        {
            // The block closes this connection before the children start. The 60 orders give 120
            // ribbons, enough for both children to be at work at the same time.
            OrderBook book;
            QVERIFY(book.open(location()));
            for (int n = 0; n < 60; ++n) {
                Order o = wreath(QDateTime(day, QTime(8, 0).addSecs(60 * n)), QStringLiteral("C%1").arg(n));
                QVERIFY(book.saveOrder(&o));
                for (const OrderRibbon &r : o.ribbons)
                    all.insert(r.id);
            }
        }
        QProcess one;
        QProcess two;
        const QString self = QCoreApplication::applicationFilePath();
        one.start(self, {QStringLiteral("claim-all"), dir.path(), QStringLiteral("one"), day.toString(Qt::ISODate)});
        // Both are started before either is waited for; waiting in between would turn the race
        // into two runs in a row.
        two.start(self, {QStringLiteral("claim-all"), dir.path(), QStringLiteral("two"), day.toString(Qt::ISODate)});
        QVERIFY(one.waitForFinished(60000) && two.waitForFinished(60000));
        QCOMPARE(one.exitCode(), 0);
        QCOMPARE(two.exitCode(), 0);
        // A multiset keeps an id that both children report, where a set would hide the double
        // claim.
        std::multiset<qint64> claimed;
        for (QProcess *p : {&one, &two})
            for (const QByteArray &line : p->readAllStandardOutput().split('\n'))
                if (!line.isEmpty())
                    claimed.insert(line.toLongLong());
        // Equal sizes together with equal sets mean that every ribbon was claimed exactly once: a
        // lost one would break the second check, a doubled one the first.
        QCOMPARE(claimed.size(), all.size());
        QVERIFY(std::set<qint64>(claimed.begin(), claimed.end()) == all);
        OrderBook book;
        QVERIFY(book.open(location()));
        for (const Order &o : book.ordersOfDay(day))
            for (const OrderRibbon &r : o.ribbons)
                QCOMPARE(r.status, RibbonStatus::Sent);
    }

    void killedWhileSavingLeavesWholeOrders()
    {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("save-forever"), dir.path()});
        // The child prints its first line after opening the book, so from here on the tables
        // exist.
        QVERIFY(child.waitForReadyRead(30000));
        // Waits until some orders are complete, so that the kill strikes a program in the middle
        // of steady saving.
        QTRY_VERIFY_WITH_TIMEOUT(RawBook(location()).value(QStringLiteral("SELECT count(*) FROM orders")).toInt() >= 5, 30000);
        const pid_t pid = pid_t(child.processId());
        QVERIFY(pid > 0); // kill(0) would kill the test's whole group
        ::kill(pid, SIGKILL);
        QVERIFY(child.waitForFinished(10000));
        // CrashExit confirms that the signal ended the child and that it had not already given up
        // with an exit code.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        RawBook raw(location());
        if (!onPostgres())
            QCOMPARE(raw.value(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        // Looks for an order with any number of ribbons other than 20, which would be a save that
        // was cut in half.
        QCOMPARE(raw.value(QStringLiteral("SELECT count(*) FROM orders o WHERE (SELECT count(*) FROM ribbons r "
                                          "WHERE r.order_id = o.id) <> 20")).toInt(),
                 0);
        // The reverse case: ribbons whose order was not written.
        QCOMPARE(raw.value(QStringLiteral("SELECT count(*) FROM ribbons r WHERE NOT EXISTS "
                                          "(SELECT 1 FROM orders o WHERE o.id = r.order_id)")).toInt(),
                 0);
        OrderBook book;
        // The book must also open normally after the crash, without any repair by hand.
        QVERIFY(book.open(location()));
        const std::vector<Order> orders = book.ordersOfDay(QDate(2026, 12, 19));
        QVERIFY(orders.size() >= 5);
        for (const Order &o : orders)
            QCOMPARE(int(o.ribbons.size()), 20);
    }

    void migratesFromTheFirstSchema()
    {
        {
            OrderBook first;
            // The second argument stops the schema at version 1, which gives a real old book to
            // migrate. The block closes it before the raw connection writes.
            QVERIFY(first.open(location(), 1));
            QCOMPARE(first.fileSchemaVersion(), 1);
        }
        {
            // An order as the first version wrote it.
            RawBook raw(location());
            QVERIFY(raw.exec(QStringLiteral("INSERT INTO orders (id, customer, phone, due, place, address, note) "
                                            "VALUES (7, 'Luisa', '', '2026-12-19T12:00:00', 'Iglesia', '', '')")));
            // The status is stored as a number, and the 4 here must read back as Printed below.
            // The numbers of RibbonStatus are therefore part of the file format and cannot be
            // reordered.
            QVERIFY(raw.exec(QStringLiteral("INSERT INTO ribbons (order_id, position, project, text1, text2, length_cm, "
                                            "height_cm, picture1, picture2, status, status_at, printer, job_id, "
                                            "failure, claim_owner) VALUES (7, 0, 'Tesvalun.cnf', 'Felicidades', '', "
                                            "150, NULL, '', '', 4, '', 'Cintas', 9, '', '')")));
        }
        OrderBook book;
        QVERIFY2(book.open(location()), qPrintable(book.errorDetail()));
        QCOMPARE(book.fileSchemaVersion(), OrderBook::SchemaVersion);
        std::optional<Order> o = book.order(7);
        QVERIFY(o);
        // The old row has no revision, and the migration gives it 1, so the save at the end has a
        // number to compare with.
        QCOMPARE(o->revision, 1);
        QCOMPARE(o->ribbons.at(0).text1, QStringLiteral("Felicidades"));
        QCOMPARE(o->ribbons.at(0).status, RibbonStatus::Printed);
        QVERIFY(o->ribbons.at(0).cells.isEmpty());
        o->note = QStringLiteral("editado");
        // An order that came through the migration must be editable like any other.
        QVERIFY(book.saveOrder(&*o));
    }

    void refusesBooksItCannotUse_data()
    {
        QTest::addColumn<QByteArray>("setup");
        QTest::addColumn<int>("error");
        // The version must be higher than OrderBook::SchemaVersion, whatever that grows to; 99
        // leaves room.
        QTest::newRow("newer schema") << QByteArray("UPDATE book_meta SET value = '99' WHERE name = 'schema'")
                                      << int(BookError::Newer);
        QTest::newRow("another database") << QByteArray("DROP TABLE book_meta") << int(BookError::NotABook);
        // An empty setup stands for a file of junk; the other rows give the SQL that spoils a good
        // book.
        QTest::newRow("not a database") << QByteArray() << int(BookError::NotABook);
    }

    void refusesBooksItCannotUse()
    {
        QFETCH(QByteArray, setup);
        QFETCH(int, error);
        if (setup.isEmpty()) {
            if (onPostgres())
                QSKIP("a server's database is never a file of another kind");
            QFile file(path());
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The file must not begin with the header of a SQLite database. It is also not empty,
            // because SQLite accepts an empty file as a new database.
            file.write(QByteArray(8192, 'x'));
        } else {
            {
                OrderBook book;
                QVERIFY(book.open(location()));
                Order o = wreath(QDateTime(QDate(2026, 12, 19), QTime(11, 0)));
                QVERIFY(book.saveOrder(&o));
            }
            // The temporary closes its connection at the end of the line, before the fingerprint
            // is taken.
            RawBook(location()).exec(QString::fromLatin1(setup));
        }
        // Taken after the setup, so it shows what the refused open itself changes: a book from a
        // newer version must not be migrated, and a strange database must get no tables.
        const QByteArray before = bookFingerprint();
        OrderBook book;
        QVERIFY(!book.open(location()));
        QCOMPARE(int(book.error()), error);
        if (error == int(BookError::Newer))
            QCOMPARE(book.fileSchemaVersion(), 99);
        // Closed first, so that the comparison also covers anything written on closing.
        book.close();
        QCOMPARE(bookFingerprint(), before);
    }

    void changeSeenByAnotherProcessWithinTwoSeconds()
    {
        OrderBook book;
        QVERIFY(book.open(location()));
        // On PostgreSQL the notice alone must do it: the polling is put far
        // beyond the two seconds.
        BookWatcher watcher(&book, onPostgres() ? 60000 : 1000);
        // The spy has to exist before the child starts, or a signal could be missed.
        QSignalSpy changed(&watcher, &BookWatcher::changed);
        QProcess other;
        other.start(QCoreApplication::applicationFilePath(), {QStringLiteral("save-one"), dir.path()});
        // waitForFinished() does not run this thread's event loop, so the watcher starts to notice
        // things after it returns. The two seconds are counted from there.
        QVERIFY(other.waitForFinished(30000));
        QCOMPARE(other.exitCode(), 0);
        QElapsedTimer clock;
        clock.start();
        // wait() looks for a new signal only. The second part accepts one that had already
        // arrived.
        QVERIFY(changed.wait(2000) || !changed.isEmpty());
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(book.ordersOfDay(QDate(2026, 12, 19)).at(0).customer, QStringLiteral("Otro mostrador"));
    }

    void twoPrintersPrintAllUnprintedOnce()
    {
        QVERIFY2(startCups(), qPrintable(cups ? cups->errorString() : QString()));
        // Output from an earlier case would otherwise be counted as pages of this one.
        for (const QString &queue : {QStringLiteral("Libro_A"), QStringLiteral("Libro_B")})
            cups->clearOutput(queue);
        // The scheduler is shared between cases and keeps its count, so only the increase is
        // compared.
        const int before = cups->jobCount();
        const QDate day(2026, 12, 19);
        const std::set<qint64> all = saveDay(day, 6);
        QCOMPARE(int(all.size()), 12);
        QProcess *a = cupsRun(QStringLiteral("a"), QStringLiteral("Libro_A"), day);
        // Each run has its own queue but both read the same book, so they compete for the same 12
        // ribbons.
        QProcess *b = cupsRun(QStringLiteral("b"), QStringLiteral("Libro_B"), day);
        QVERIFY(a->waitForFinished(120000) && b->waitForFinished(120000));
        QCOMPARE(a->exitCode(), 0);
        QCOMPARE(b->exitCode(), 0);
        QVERIFY2(cups->waitUntilIdle(60000), qPrintable(cups->logs()));
        // This counts the scheduler's jobs and not the book's entries, so it also finds a ribbon
        // that was printed twice but recorded once.
        QCOMPARE(cups->jobCount() - before, int(all.size()));
        checkEachPrintedOnce(all, day);
    }

    // The server goes away twice in the middle of a run and comes back:
    // the run waits, goes on, and each ribbon went out once and is marked
    // sent with its own job.
    void serverStoppedInAPrintRun()
    {
        if (!onPostgres())
            QSKIP("a SQLite book has no server to lose");
        QVERIFY2(startCups(), qPrintable(cups ? cups->errorString() : QString()));
        for (const QString &queue : {QStringLiteral("Libro_A"), QStringLiteral("Libro_B")})
            cups->clearOutput(queue);
        const int before = cups->jobCount();
        const QDate day(2026, 12, 20);
        // Five orders make 10 ribbons, so the stops after 2 and 6 both leave work to do.
        const std::set<qint64> all = saveDay(day, 5);
        QProcess *run = cupsRun(QStringLiteral("printer"), QStringLiteral("Libro_A"), day);
        for (int at : {2, 6}) {
            // At least, not exactly: the child goes on printing between two polls.
            QTRY_VERIFY_WITH_TIMEOUT(sentCount() >= at, 60000);
            server.stop();
            // The pause is longer than the child's own waits of 100 and 200 ms, so it is bound to
            // meet the missing server.
            QThread::msleep(700);
            // The child must wait for the server to return; leaving with an error code would end
            // the run here.
            QVERIFY(run->state() == QProcess::Running);
            QVERIFY2(server.start(), qPrintable(server.errorString()));
        }
        QVERIFY(run->waitForFinished(120000));
        QCOMPARE(run->exitCode(), 0);
        QVERIFY2(cups->waitUntilIdle(60000), qPrintable(cups->logs()));
        // A job handed over just before the stop may not have been recorded as sent. If the next
        // pass printed it again, there would be more jobs than ribbons.
        QCOMPARE(cups->jobCount() - before, int(all.size()));
        checkEachPrintedOnce(all, day);
    }

    void lostConnectionIsSaidAndRetried()
    {
        if (!onPostgres())
            QSKIP("a SQLite book has no server to lose");
        OrderBook book;
        QVERIFY(book.open(location()));
        Order o = wreath(QDateTime(QDate(2026, 12, 19), QTime(11, 0)));
        QVERIFY(book.saveOrder(&o));
        server.stop();
        Order edited = o;
        edited.note = QStringLiteral("sin conexión");
        // The failed save must leave the edit's revision alone, since the retry below sends the
        // same object again and would otherwise end in a conflict.
        QVERIFY(!book.saveOrder(&edited));
        QVERIFY2(book.error() == BookError::Disconnected, qPrintable(book.errorDetail()));
        QVERIFY(!book.claimRibbon(o.ribbons[0].id, QStringLiteral("p")));
        // A claim that cannot reach the server says so too, and is not mistaken for a ribbon that
        // someone else holds.
        QCOMPARE(book.error(), BookError::Disconnected);
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        // The kept edit goes in on the next try, over the revision it was
        // made from.
        QTRY_VERIFY2_WITH_TIMEOUT(book.saveOrder(&edited), qPrintable(book.errorDetail()), 5000);
        QCOMPARE(book.order(o.id)->note, QStringLiteral("sin conexión"));
        // The claim made without a connection left no trace, neither at the time nor after the
        // server came back.
        QCOMPARE(book.order(o.id)->ribbons[0].status, RibbonStatus::Pending);
    }

    void copiesBetweenEnginesRoundTrip()
    {
        if (!onPostgres())
            QSKIP("needs the PostgreSQL server");
        const QString first = dir.filePath(QStringLiteral("first.sqlite"));
        const QString back = dir.filePath(QStringLiteral("back.sqlite"));
        // init() does not know these two names, and copyBookCommand() uses them as well, so
        // leftovers have to be removed here.
        for (const QString &file : {first, back})
            QFile::remove(file);
        OrderBook sqlite;
        QVERIFY(sqlite.openSqlite(first));
        std::vector<Order> orders;
        for (int n = 0; n < 30; ++n) {
            // The days run from the 18th to the 20th and the times rise by ten minutes, from 8:00
            // to 12:50 for the last order. The name carries characters outside ASCII to test the
            // text encoding of both engines.
            Order o = wreath(QDateTime(QDate(2026, 12, 18 + n % 3), QTime(8, 0).addSecs(600 * n)),
                             QStringLiteral("Cliente %1 «ñ»").arg(n));
            // Every fourth order has a ribbon without a length, so unset values have to survive
            // the copy too.
            if (n % 4 == 0)
                o.ribbons[0].lengthCm.reset();
            QVERIFY(sqlite.saveOrder(&o));
            orders.push_back(o);
        }
        // Every status, an edit's revision and a removed order's gap in the ids.
        QVERIFY(sqlite.claimRibbon(orders[1].ribbons[0].id, QStringLiteral("x")));
        QVERIFY(sqlite.markSent(orders[1].ribbons[0].id, QStringLiteral("x"), QStringLiteral("Cintas"), 77));
        QVERIFY(sqlite.markPrinted(orders[1].ribbons[0].id, 77, QDateTime(QDate(2026, 12, 18), QTime(9, 0), Qt::UTC)));
        QVERIFY(sqlite.claimRibbon(orders[2].ribbons[1].id, QStringLiteral("x")));
        QVERIFY(sqlite.markFailed(orders[2].ribbons[1].id, QStringLiteral("sin papel")));
        QVERIFY(sqlite.cancelRibbons({orders[3].ribbons[0].id}));
        QVERIFY(sqlite.markProofSent({orders[4].ribbons[0].id}));
        orders[5].note = QStringLiteral("cambiado");
        QVERIFY(sqlite.saveOrder(&orders[5]));
        // Saving the order with an empty list removes its two ribbons, and their ids stay unused.
        // The order itself remains, so the copy must carry one without ribbons and still count 30.
        orders[6].ribbons.clear();
        QVERIFY(sqlite.saveOrder(&orders[6]));

        OrderBook postgres;
        QVERIFY(postgres.open(location()));
        QString error;
        QVERIFY2(copyBook(sqlite, postgres, &error), qPrintable(error));
        // Into a book that holds orders, nothing.
        QVERIFY(!copyBook(sqlite, postgres, &error));
        // Still 30 after the refused second copy, so nothing was added before the refusal.
        QCOMPARE(int(postgres.allOrders().size()), 30);
        OrderBook returned;
        QVERIFY(returned.openSqlite(back));
        // Going back to SQLite lets the result be compared with the source and shows what either
        // direction might lose.
        QVERIFY2(copyBook(postgres, returned, &error), qPrintable(error));
        const std::vector<Order> a = sqlite.allOrders();
        const std::vector<Order> b = returned.allOrders();
        // The sizes are compared first because the loop indexes both lists together.
        QCOMPARE(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i)
            QVERIFY(sameRecord(a[i], b[i]));
        QCOMPARE(returned.order(orders[1].id)->ribbons[0].status, RibbonStatus::Printed);
        QCOMPARE(returned.order(orders[2].id)->ribbons[1].failure, QStringLiteral("sin papel"));
        // New orders in the copy take ids after the copied ones.
        Order more = wreath(QDateTime(QDate(2026, 12, 20), QTime(10, 0)));
        QVERIFY(postgres.saveOrder(&more));
        // Rows inserted with ids of their own do not advance a PostgreSQL sequence. The copy has
        // to move it on, or a new order would get an id that is already taken.
        QVERIFY(more.id > orders.back().id);
    }

    // The orders program's --copy-book, between the folder's server book
    // and SQLite files, as a shop moves its book.
    void copyBookCommand()
    {
        if (!onPostgres())
            QSKIP("needs the PostgreSQL server");
        const QString first = dir.filePath(QStringLiteral("first.sqlite"));
        const QString back = dir.filePath(QStringLiteral("back.sqlite"));
        for (const QString &file : {first, back})
            QFile::remove(file);
        {
            OrderBook sqlite;
            QVERIFY(sqlite.openSqlite(first));
            for (int n = 0; n < 5; ++n) {
                Order o = wreath(QDateTime(QDate(2026, 12, 19), QTime(9, n)), QStringLiteral("Cliente %1").arg(n));
                QVERIFY(sqlite.saveOrder(&o));
            }
        }
        // Runs the program and returns its exit code, or -1 if it crashed, so a crash cannot pass
        // for one of the expected codes. err is replaced on each call that passes it.
        const auto pedidos = [](const QStringList &args, QByteArray *err = nullptr) {
            QProcess p;
            p.start(QStringLiteral(TESVALUN_ORDERS_BIN), args);
            p.waitForFinished(60000);
            if (err)
                *err = p.readAllStandardError();
            return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        };
        const QString copy = QStringLiteral("--copy-book");
        QByteArray err;
        // A folder as the target means the book its pedidos.cnf names, which is the server here;
        // the other argument is a plain SQLite file.
        QCOMPARE(pedidos({copy, first, dir.path()}, &err), 0);
        // With -q a successful copy writes nothing to standard error.
        QCOMPARE(pedidos({copy, QStringLiteral("-q"), dir.path(), back}, &err), 0);
        QVERIFY(err.isEmpty());
        // Into a book that holds orders: refused, and nothing added.
        QCOMPARE(pedidos({copy, first, dir.path()}, &err), 1);
        QVERIFY2(err.contains("already holds orders"), err.constData());
        QCOMPARE(pedidos({copy, dir.filePath(QStringLiteral("nada.sqlite")), back}, &err), 1);
        QVERIFY2(err.contains("nada.sqlite: no such book"), err.constData());
        // SQLite creates a file when it opens a name that does not exist, so the command must
        // check the source first.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("nada.sqlite"))));
        // Code 2 marks a wrong command line, here a missing target and below the same book twice.
        // Code 1 is for a copy that was tried and refused.
        QCOMPARE(pedidos({copy, first}), 2);
        QCOMPARE(pedidos({copy, first, first}), 2);

        OrderBook a;
        OrderBook b;
        QVERIFY(a.openSqlite(first));
        QVERIFY(b.openSqlite(back));
        const std::vector<Order> x = a.allOrders();
        const std::vector<Order> y = b.allOrders();
        // The loop runs over the source, so the size of the copy is fixed before its entries are
        // read by index.
        QCOMPARE(int(y.size()), 5);
        for (size_t i = 0; i < x.size(); ++i)
            QVERIFY(sameRecord(x[i], y[i]));
    }

    void bookSettingsFile_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("usable");
        QTest::addColumn<QString>("describe");
        // No bytes means that no file is written. "sqlite" stands for the path of the local book,
        // which depends on a folder made while the test runs.
        QTest::newRow("absent") << QByteArray() << true << QStringLiteral("sqlite");
        // The description has the form user@host:port/database without the password, and the
        // database not named in the file becomes pedidos.
        QTest::newRow("server") << QByteArray("{\"Host\": \"caja1\", \"Port\": 5433, \"User\": \"tienda\", \"Password\": \"rosa\"}") << true
                                << QStringLiteral("tienda@caja1:5433/pedidos");
        // The missing port becomes 5432, and the missing user leaves nothing in front of the @.
        // Windows line ends must not disturb the reading.
        QTest::newRow("crlf, database") << QByteArray("{\r\n\"Host\": \"10.0.0.5\",\r\n\"Database\": \"flores\"}\r\n")
                                        << true << QStringLiteral("@10.0.0.5:5432/flores");
        QTest::newRow("no host") << QByteArray("{\"Port\": 5432}") << false << QString();
        // 70000 is above 65535, the highest port there is.
        QTest::newRow("bad port") << QByteArray("{\"Host\": \"a\", \"Port\": 70000}") << false << QString();
        QTest::newRow("not json") << QByteArray("Host=a") << false << QString();
    }

    // An unusable pedidos.cnf is refused, never read as "no file": that
    // would open an empty local book and print the day again.
    void bookSettingsFile()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, usable);
        QFETCH(QString, describe);
        // A folder of its own, because the shared one may hold the pedidos.cnf of the server under
        // test.
        QTemporaryDir folder;
        if (!file.isEmpty()) {
            QFile out(bookSettingsPath(folder.path()));
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(file);
        }
        BookLocation read;
        QString error;
        QCOMPARE(readBookLocation(folder.path(), &read, &error), usable);
        if (!usable) {
            // The message begins with the file's path, so the user knows which file to mend.
            QVERIFY(error.startsWith(bookSettingsPath(folder.path())));
            return;
        }
        QCOMPARE(read.describe(), describe == QLatin1String("sqlite") ? orderBookPath(folder.path()) : describe);
        // Written back, the same book, and no password in the file even when
        // one was there.
        QVERIFY(writeBookLocation(folder.path(), read, &error));
        QFile written(bookSettingsPath(folder.path()));
        // Writing back a local book must not create a settings file where there was none.
        QCOMPARE(written.exists(), !file.isEmpty());
        if (written.open(QIODevice::ReadOnly))
            QVERIFY(!written.readAll().contains("rosa"));
        BookLocation again;
        QVERIFY(readBookLocation(folder.path(), &again, &error));
        QCOMPARE(again, read);
    }

    void importsADaysSpreadsheet()
    {
        // The bytes are spelled out to fix the encoding: a byte order mark, then UTF-8. Some
        // literals are split after an escape, because a letter such as the f in "fono" is also a
        // hexadecimal digit and would be read as part of it.
        const QByteArray csv = QByteArray("\xEF\xBB\xBF") +
            "Cliente;Tel\xC3\xA9" "fono;Entrega;Lugar;Texto1;Texto2;CLargo;CAlto;Fuente1\r\n"
            "Manuel Garc\xC3\xAD" "a;600111222;2026-12-19 11:00;Tanatorio San Jos\xC3\xA9;Descansa en paz;Tus hijos y nietos;120;10;\r\n"
            "Manuel Garc\xC3\xAD" "a;600111222;2026-12-19 11:00;Tanatorio San Jos\xC3\xA9;Tus nietos;;120;10;\r\n"
            "Ana Ruiz;;9:30;Iglesia de San Pedro;Felicidades;Ana y Luis;12,5 cm;;DejaVu Serif\r\n"
            "Pedro L\xC3\xB3pez;;ma\xC3\xB1" "ana;;Con cari\xC3\xB1o;;;;\r\n";
        std::vector<Order> orders;
        std::vector<BatchProblem> problems;
        const QDate day(2026, 12, 19);
        QVERIFY(importOrdersCsv(QStringLiteral("/tienda/dia.csv"), csv, day, &orders, &problems));
        // Four rows make three orders: the first two agree in customer, phone, time and place, so
        // they become two ribbons of one order.
        QCOMPARE(int(orders.size()), 3);
        QCOMPARE(orders[0].customer, QStringLiteral("Manuel García"));
        QCOMPARE(orders[0].place, QStringLiteral("Tanatorio San José"));
        QCOMPARE(orders[0].due, QDateTime(day, QTime(11, 0)));
        QCOMPARE(int(orders[0].ribbons.size()), 2);
        QCOMPARE(orders[0].ribbons[1].text1, QStringLiteral("Tus nietos"));
        QCOMPARE(*orders[0].ribbons[1].lengthCm, 120.0);
        QVERIFY(orders[0].ribbons[1].importProblem.isEmpty());
        // The bad rows are kept, their bad cell left out and named.
        QCOMPARE(orders[1].due, QDateTime(day, QTime(9, 30)));
        // "12,5 cm" is not a plain number, so the length stays unset and no value is guessed from
        // it.
        QVERIFY(!orders[1].ribbons[0].lengthCm);
        QCOMPARE(orders[1].ribbons[0].cells.value(QStringLiteral("Fuente1")).toString(), QStringLiteral("DejaVu Serif"));
        QVERIFY2(orders[1].ribbons[0].importProblem.startsWith(QStringLiteral("/tienda/dia.csv:4: CLargo: ")),
                 qPrintable(orders[1].ribbons[0].importProblem));
        QCOMPARE(orders[2].ribbons[0].text1, QStringLiteral("Con cariño"));
        QVERIFY(orders[2].ribbons[0].importProblem.contains(QStringLiteral(":5: Entrega: \"mañana\"")));
        QCOMPARE(int(problems.size()), 2);
        QCOMPARE(problems[0].line, 4);

        // Saved and read back whole.
        OrderBook book;
        QVERIFY(book.open(location()));
        // Rows with a problem can be saved too, so the shop can correct them in the book.
        for (Order &o : orders)
            QVERIFY(book.saveOrder(&o));
        const std::vector<Order> read = book.ordersOfDay(day);
        QCOMPARE(int(read.size()), 3);
        // By due time: the row without a usable time first.
        QVERIFY(read[0].sameContent(orders[2]));
        QVERIFY(read[1].sameContent(orders[1]));
        QVERIFY(read[2].sameContent(orders[0]));

        // A header the batch command would not take is refused whole.
        QVERIFY(!importOrdersCsv(QStringLiteral("x.csv"), "Cliente;Precio\nA;3\n", day, &orders, &problems));
    }

    // The export goes through the batch command's own reader over the shop's
    // project and gives the designs the order book makes of the ribbons.
    void exportReadsBackInTheBatchCommand()
    {
        // The shared folder is used because the project file, the pictures and the CSV are all
        // resolved against it.
        const QString folder = dir.path();
        QFile::copy(QStringLiteral(TESVALUN_DATA_DIR "/Tesvalun.cnf"), folder + QStringLiteral("/Tesvalun.cnf"));
        const WorkingFolder working = readWorkingFolder(folder, QFontDatabase().families());
        std::vector<Order> orders{wreath(QDateTime(QDate(2026, 12, 19), QTime(11, 0))),
                                  wreath(QDateTime(QDate(2026, 12, 19), QTime(12, 0)), QStringLiteral("Otro; \"y\""))};
        // A separator, quotes and a line break in one text, the three things that force a CSV
        // field to be quoted and escaped.
        orders[1].ribbons[0].text1 = QStringLiteral("Línea; con \"comillas\"\ny salto");
        orders[1].ribbons[1].picture2 = folder + QStringLiteral("/imagenes/rosa.png");

        const QByteArray csv = exportRibbonsCsv(orders);
        RibbonSource project;
        BatchProblem problem;
        // The project supplies the values that the CSV leaves out, just as it does for the ribbons
        // of the order book.
        QVERIFY(readProject(folder + QStringLiteral("/Tesvalun.cnf"), folder, &project, &problem));
        std::vector<RibbonSource> fromCsv;
        std::vector<BatchProblem> problems;
        QVERIFY(ribbonsFromCsv(folder + QStringLiteral("/export.csv"), csv, project, &fromCsv, &problems));
        QCOMPARE(int(fromCsv.size()), 4);
        // Runs on across the orders, because the CSV is a flat list: two orders of two ribbons
        // take the places 0 to 3.
        int n = 0;
        for (const Order &o : orders)
            for (const OrderRibbon &r : o.ribbons) {
                RibbonSource mine;
                QVERIFY(orderRibbonSource(r, working, &mine, &problems));
                QVERIFY2(mine.design == fromCsv[size_t(n)].design, qPrintable(QString::number(n)));
                ++n;
            }
        // Place 2 is the first ribbon of the second order, the one with the difficult text.
        QCOMPARE(fromCsv[2].design.line1.text, orders[1].ribbons[0].text1);

        // The backup keeps everything, statuses included.
        orders[0].ribbons[0].status = RibbonStatus::Printed;
        orders[0].ribbons[0].jobId = 12;
        std::vector<Order> back;
        // The backup is a different format from the CSV above: it also carries the status and the
        // job number, which are checked on their own below.
        QVERIFY(ordersFromBackup(ordersBackup(orders), &back));
        QCOMPARE(back.size(), orders.size());
        for (size_t i = 0; i < back.size(); ++i)
            QVERIFY(back[i].sameContent(orders[i]));
        QCOMPARE(back[0].ribbons[0].status, RibbonStatus::Printed);
        QCOMPARE(back[0].ribbons[0].jobId, 12);
        // "orders" must be a list; a number in its place is refused and not read as an empty
        // backup.
        QVERIFY(!ordersFromBackup("{\"orders\": 3}", &back));
    }
};

int main(int argc, char **argv)
{
    // Created before the modes part, because the cups-run child needs it for QFontDatabase just as
    // the tests do.
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // A child mode needs its name and a folder. Everything else goes on to QTest, so the usual
    // arguments, such as the name of a single case, keep working.
    if (args.size() >= 3 && (args.at(1) == QLatin1String("claim-all") || args.at(1) == QLatin1String("save-forever")
                               || args.at(1) == QLatin1String("cups-run") || args.at(1) == QLatin1String("save-one")))
        return childMain(args);
    TestOrderBook test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_orderbook.moc"
