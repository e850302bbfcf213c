// One order book on a PostgreSQL server shared by several computers: N
// processes each adding orders of one ribbon at once, then each printing
// "all unprinted" at once to a cups-pdf queue of its own. Reports orders
// per second while adding, ribbons per second while printing, and the time
// from a change (just before its save) to its display in another process
// that watches the book (median, worst). The floors beside them, measured
// in the same run: one process adding alone, and a bare NOTIFY's round
// trip on the same server.
//
//   bench_sharedbook [ORDERS [PROCESSES]]     default: 1000 4

#include "book/booklocation.h"
#include "book/bookwatcher.h"
#include "book/orderbook.h"
#include "book/printrun.h"
#include "cups/privatecups.h"
#include "postgres/privatepostgres.h"
#include "print/printjob.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// A fixed day, because adding and printing happen in separate processes that must agree on it: the
// printers ask the book for the orders of this day.
const QDate Day(2026, 12, 19);

// A child is given just a folder; which server and database to use is read from the location file
// that main wrote there.
BookLocation folderBook(const QString &folder)
{
    BookLocation location;
    QString error;
    readBookLocation(folder, &location, &error);
    return location;
}

// The work of an "add" child; its result becomes the exit code: 2 if the book does not open, 3 if
// a save fails. Main gives up on any code but 0. Orders are saved one at a time, so the rate
// counts single saves, as at a counter, and not a batch.
int addOrders(const QString &folder, int count, const QString &who)
{
    OrderBook book;
    if (!book.open(folderBook(folder)))
        return 2;
    for (int n = 0; n < count; ++n) {
        Order o;
        o.customer = QStringLiteral("%1 %2").arg(who).arg(n);
        // One second apart from 8:00, so order 3600 is due at 9:00. QTime wraps at midnight, so
        // the orders stay on the same day however many there are.
        o.due = QDateTime(Day, QTime(8, 0).addMSecs(n * 1000));
        // When the change was made, for the watcher.
        o.note = QString::number(QDateTime::currentMSecsSinceEpoch());
        OrderRibbon r;
        r.text1 = QStringLiteral("Descansa en paz");
        r.text2 = o.customer;
        r.lengthCm = 60;
        o.ribbons = {r};
        if (!book.saveOrder(&o))
            return 3;
    }
    return 0;
}

// The work of a "print" child: plans, prints and plans again until nothing is left to plan. The
// orders are read anew each round, because other processes are printing from the same book and
// refused ribbons come back. Standard output carries just the number sent, which main reads;
// complaints go to standard error.
int printAll(const QString &folder, const QString &owner, const QString &queue)
{
    OrderBook book;
    if (!book.open(folderBook(folder)))
        return 2;
    const WorkingFolder working = readWorkingFolder(folder, QFontDatabase().families());
    const int resolution = RibbonPrintJob(queue, QString()).resolution();
    CupsPrintSubmission submission;
    int sent = 0;
    int refusals = 0;
    for (;;) {
        std::vector<RunRibbon> planned;
        std::vector<BatchProblem> problems;
        std::vector<BatchProblem> warnings;
        if (!planOrderRibbons(book.ordersOfDay(Day), {}, working, resolution, true, &planned, &problems, &warnings))
            return 4;
        // The normal way out: the book has nothing more to print for this day.
        if (planned.empty())
            break;
        const RunResult run = printRibbons(book, submission, queue, planned, working, owner, false, nullptr);
        sent += run.sent;
        // The scheduler takes so many jobs at a time; a refused one is
        // failed in the book, so unprinted again for the next round.
        if (run.stopped) {
            // Refusals add up over the whole run and are not reset by a success. The 1001st gives
            // up, after 1000 pauses of half a second, so at least 500 s of waiting.
            if (++refusals > 1000) {
                // The count is printed on this way out too, so that main's sum includes what did
                // get sent.
                std::printf("%d\n", sent);
                std::fprintf(stderr, "bench_sharedbook: %s: %s\n", qUtf8Printable(queue), qUtf8Printable(run.why));
                return 5;
            }
            QThread::msleep(500);
        }
    }
    std::printf("%d\n", sent);
    return 0;
}

// Takes its own copy, so sorting leaves the caller's order alone. p runs from 0 to 1 and the index
// is cut down: of 50 values, 0.5 gives 24.5 and so index 24, while 1.0 gives the last, the worst.
// No values give 0.
double percentile(std::vector<qint64> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return double(v[size_t(p * double(v.size() - 1))]);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The program starts itself again as its own children. Their modes are told by the first word,
    // which has to be looked at before the arguments are read as numbers.
    if (args.size() >= 5 && args.at(1) == QLatin1String("add"))
        return addOrders(args.at(2), args.at(3).toInt(), args.at(4));
    if (args.size() >= 5 && args.at(1) == QLatin1String("print"))
        return printAll(args.at(2), args.at(3), args.at(4));
    const int orders = args.size() > 1 ? args.at(1).toInt() : 1000;
    const int processes = args.size() > 2 ? args.at(2).toInt() : 4;

    PrivatePostgres server;
    PrivateCups cups;
    QTemporaryDir dir;
    // The lone process gets a database of its own, so that its orders are neither printed nor
    // counted with the shared ones.
    if (!server.start() || !server.createDatabase(QStringLiteral("pedidos")) || !server.createDatabase(QStringLiteral("alone"))) {
        std::fprintf(stderr, "bench_sharedbook: %s\n", qUtf8Printable(server.errorString()));
        return 1;
    }
    if (!cups.start()) {
        std::fprintf(stderr, "bench_sharedbook: %s\n", qUtf8Printable(cups.errorString()));
        return 1;
    }
    cups.useInThisProcess();
    QFile::copy(QStringLiteral(TESVALUN_DATA_DIR "/Tesvalun.cnf"), dir.filePath(QStringLiteral("Tesvalun.cnf")));
    BookLocation location;
    location.engine = BookLocation::Engine::Postgres;
    location.host = server.socketFolder();
    location.port = server.port();
    location.user = server.user();
    QString error;
    QTemporaryDir aloneDir;
    // One location written twice, differing in the database alone. It is left on the shared one,
    // which the connections and the book below use.
    location.database = QStringLiteral("alone");
    writeBookLocation(aloneDir.path(), location, &error);
    location.database = QStringLiteral("pedidos");
    writeBookLocation(dir.path(), location, &error);
    const QString self = QCoreApplication::applicationFilePath();

    // Floor: one process adding alone.
    QElapsedTimer clock;
    clock.start();
    {
        // Opened once before the clock restarts, so that whatever the first opening of an empty
        // database has to set up is not charged to the floor.
        OrderBook schema;
        BookLocation alone = location;
        alone.database = QStringLiteral("alone");
        schema.open(alone);
    }
    clock.restart();
    // Waits for the child to end, so its start-up is part of the time, as it is for the processes
    // adding together.
    if (QProcess::execute(self, {QStringLiteral("add"), aloneDir.path(), QString::number(orders), QStringLiteral("solo")}) != 0)
        return 1;
    // The clock gives milliseconds: 1000 orders in 5000 ms are 200 a second.
    const double aloneRate = orders * 1000.0 / double(clock.elapsed());

    // Floor: a bare notice's round trip.
    std::vector<qint64> floorLatency;
    {
        // Two named connections, so that the notice really travels from one client through the
        // server to another.
        QSqlDatabase listener = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("listener"));
        QSqlDatabase sender = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("sender"));
        for (QSqlDatabase *db : {&listener, &sender}) {
            db->setHostName(location.host);
            db->setPort(location.port);
            db->setUserName(location.user);
            db->setDatabaseName(location.database);
            db->open();
        }
        // Subscribing needs an open connection, so it comes after the loop that opens both.
        listener.driver()->subscribeToNotification(QStringLiteral("floor"));
        qint64 at = 0;
        QObject::connect(listener.driver(),
                         QOverload<const QString &, QSqlDriver::NotificationSource, const QVariant &>::of(
                             &QSqlDriver::notification),
                         [&]() {
                             // Quitting ends the exec() of this round and lets the next notice be
                             // sent.
                             floorLatency.push_back(QDateTime::currentMSecsSinceEpoch() - at);
                             app.quit();
                         });
        // One notice at a time, as they share the single start time. A notice that arrives before
        // exec() waits on the socket and is delivered once the event loop runs.
        for (int i = 0; i < 50; ++i) {
            at = QDateTime::currentMSecsSinceEpoch();
            QSqlQuery(sender).exec(QStringLiteral("NOTIFY floor"));
            app.exec();
        }
    }

    // N processes adding at once, watched from here.
    OrderBook book;
    // Opened here before the children start, so they meet a database that has been opened before.
    if (!book.open(location)) {
        std::fprintf(stderr, "bench_sharedbook: %s\n", qUtf8Printable(book.errorDetail()));
        return 1;
    }
    std::vector<qint64> latency;
    qint64 lastId = 0;
    BookWatcher watcher(&book, 1000);
    // A connection of its own, so that reading the new orders does not go through the book being
    // watched.
    QSqlDatabase reader = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("reader"));
    reader.setHostName(location.host);
    reader.setPort(location.port);
    reader.setUserName(location.user);
    reader.setDatabaseName(location.database);
    reader.open();
    QObject::connect(&watcher, &BookWatcher::changed, [&]() {
        // What a window shows of the change: the new orders, read.
        QSqlQuery q(reader);
        // Asks just for ids above the last one seen, so one signal can cover several orders and an
        // order already counted is not counted again.
        q.exec(QStringLiteral("SELECT id, note FROM orders WHERE id > %1 ORDER BY id").arg(lastId));
        // Wall-clock time, because the start was noted by another process, in the order's note. It
        // is read once after the query, so orders fetched together share it.
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        while (q.next()) {
            lastId = q.value(0).toLongLong();
            latency.push_back(now - q.value(1).toLongLong());
        }
    });
    std::vector<std::unique_ptr<QProcess>> children;
    clock.restart();
    int running = processes;
    for (int i = 0; i < processes; ++i) {
        children.emplace_back(new QProcess);
        // Connected before the start, so that even a child that ends at once is counted.
        QObject::connect(children.back().get(), QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished),
                         [&]() {
                             // After the last child ends, the event loop runs 1.5 s longer so that
                             // late notices still reach the watcher. Those 1500 ms are taken off
                             // the adding time below.
                             if (--running == 0)
                                 QTimer::singleShot(1500, &app, &QCoreApplication::quit);
                         });
        children.back()->start(self, {QStringLiteral("add"), dir.path(), QString::number(orders), QStringLiteral("p%1").arg(i)});
    }
    app.exec();
    const double addSeconds = double(clock.elapsed() - 1500) / 1000.0;
    for (auto &child : children)
        if (child->exitCode() != 0)
            return 1;

    // N processes printing all unprinted at once, a queue each.
    children.clear();
    // The queues are made before the clock restarts, so setting them up is not timed.
    for (int i = 0; i < processes; ++i)
        cups.addPdfQueue(QStringLiteral("Banco_%1").arg(i));
    clock.restart();
    for (int i = 0; i < processes; ++i) {
        children.emplace_back(new QProcess);
        // Errors go straight to this program's standard error, while standard output stays in the
        // pipe to be read as a number.
        children.back()->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        children.back()->start(self, {QStringLiteral("print"), dir.path(), QStringLiteral("p%1").arg(i),
                                      QStringLiteral("Banco_%1").arg(i)});
    }
    int sent = 0;
    for (auto &child : children) {
        // Waits without a limit for one child after another. The order does not matter, since the
        // total time is that of the slowest.
        child->waitForFinished(-1);
        // Output that is missing or not a number counts as 0, so a child that failed early leaves
        // the sum short and the verdict at the end is NO.
        sent += child->readAllStandardOutput().trimmed().toInt();
    }
    const double sendSeconds = double(clock.elapsed()) / 1000.0;
    cups.waitUntilIdle(600000);
    // Counted from the same start as the sending time, so it covers handing over the jobs and the
    // scheduler's work on them.
    const double printSeconds = double(clock.elapsed()) / 1000.0;
    int pages = 0;
    for (int i = 0; i < processes; ++i)
        pages += cups.outputPdfs(QStringLiteral("Banco_%1").arg(i)).size();

    // Each order has one ribbon, so this is also the number of ribbons to print: 4 processes with
    // 1000 orders make 4000.
    const int total = orders * processes;
    std::printf("%d processes x %d orders on one PostgreSQL server\n", processes, orders);
    std::printf("  adding:   %8.0f orders/s together   (floor: one process alone %.0f orders/s)\n",
                total / addSeconds, aloneRate);
    std::printf("  change seen elsewhere: median %.0f ms, worst %.0f ms over %zu orders   "
                "(floor: bare notice median %.0f ms, worst %.0f ms)\n",
                percentile(latency, 0.5), percentile(latency, 1.0), latency.size(), percentile(floorLatency, 0.5),
                percentile(floorLatency, 1.0));
    std::printf("  printing: %d sent in %.1f s (%.1f ribbons/s), %d pages out of cups-pdf after %.1f s; "
                "each once: %s\n",
                sent, sendSeconds, sent / sendSeconds, pages, printSeconds,
                sent == total && pages == total ? "yes" : "NO");
    // Both the jobs reported as sent and the PDFs found must equal the total: a lost ribbon makes
    // them fewer, one printed twice makes them more. The exit code lets a script see the result.
    return sent == total && pages == total ? 0 : 1;
}
