// Figures for the orders program: opening a book of 50,000 orders and
// showing today's, and typing into a ribbon's text, each beside a floor
// measured in the same run (the book opened alone; the same keystroke in
// the window's own Texto1 on the same design).

#include "app/mainwindow.h"
#include "book/orderbook.h"
#include "book/orderdesign.h"
#include "core/design.h"
#include "orders/orderswindow.h"
#include "ui_mainwindow.h"

#include <QApplication>
#include <QDateEdit>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

struct Figures
{
    double median = 0;
    double worst = 0;
};

// Times each run, with no warm-up run left out. The median is the element at size / 2 after
// sorting: for 20 runs ms[10], the eleventh smallest. At least one run is needed, or there is no
// element to read.
Figures measure(int runs, const std::function<void()> &f)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

// Walks the files of the whole tree and makes each one's parent folder before copying it, so
// folders without files do not appear in the copy.
bool copyFolder(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(file);
        QDir().mkpath(QFileInfo(target).absolutePath());
        if (!QFile::copy(file, target))
            return false;
    }
    return true;
}

// The last column is the median divided by the floor's median. A floor of zero prints 0.0 instead
// of dividing by it.
void row(const char *what, const Figures &f, const Figures &floor)
{
    std::printf("%-44s %9.2f %9.2f %9.2f %7.1f\n", what, f.median, f.worst, floor.median,
                floor.median > 0 ? f.median / floor.median : 0.0);
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before the QApplication, which picks its platform plugin when it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Q_INIT_RESOURCE(tesvalun);
    QApplication app(argc, argv);
    const int total = argc > 1 ? QByteArray(argv[1]).toInt() : 50000;
    QTemporaryDir dir;
    const QString folder = dir.path();
    if (!copyFolder(QStringLiteral(TESVALUN_RUN_DIR), folder))
        return 1;
    QDir::setCurrent(folder);

    // Four years of a busy shop, today in the middle: about 34 orders a day,
    // each a wreath of two ribbons.
    const QDate today = QDate::currentDate();
    // With n % days - days / 2 the due dates run from 730 days back to 729 ahead. Today gets n =
    // 730, 2190 and so on up to 48910, which makes 34 of 50,000 orders.
    const int days = 1460;
    {
        // The block ends the filling book's life before the timed openings start.
        OrderBook book;
        if (!book.openSqlite(orderBookPath(folder)))
            return 1;
        std::vector<Order> chunk;
        for (int n = 0; n < total; ++n) {
            Order o;
            o.customer = QStringLiteral("Cliente %1").arg(n);
            o.phone = QStringLiteral("600 %1").arg(n);
            o.place = QStringLiteral("Tanatorio San José");
            // Hours run from 8 to 19 and minutes step by 7: order 730 is due today at 18:10.
            o.due = QDateTime(today.addDays(n % days - days / 2), QTime(8 + n % 12, (n * 7) % 60));
            OrderRibbon a;
            a.text1 = QStringLiteral("Descansa en paz");
            a.text2 = QStringLiteral("Tus hijos y nietos");
            OrderRibbon b = a;
            b.text1 = QStringLiteral("Tus compañeros");
            o.ribbons = {a, b};
            chunk.push_back(o);
            // Saves a thousand orders at a time. The second test sends the remainder: 1500 orders
            // go as 1000 and then 500. The chunk is cleared after each save, or its orders would
            // be handed over again.
            if (chunk.size() == 1000 || n + 1 == total) {
                if (!book.saveOrders(&chunk))
                    return 1;
                chunk.clear();
            }
        }
    }

    int todays = 0;
    std::printf("Order book of %d orders (%s)\n", total, qPrintable(orderBookPath(folder)));
    std::printf("%-44s %9s %9s %9s %7s\n", "", "median ms", "worst ms", "floor ms", "ratio");
    // The floor takes in constructing, opening and destroying the book, as the next measurement
    // does, so the two differ by the day's query alone.
    const Figures openOnly = measure(20, [&] {
        OrderBook book;
        book.openSqlite(orderBookPath(folder));
    });
    const Figures openDay = measure(20, [&] {
        OrderBook book;
        book.openSqlite(orderBookPath(folder));
        todays = int(book.ordersOfDay(today).size());
    });
    row("book opened, today's orders read", openDay, openOnly);

    Figures shown;
    Figures flagged;
    {
        std::vector<double> listMs;
        std::vector<double> flagMs;
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer t;
            t.start();
            // A new window for each of the five runs, so that none profits from rows an earlier
            // one has checked. Its destruction comes after both times are taken.
            OrdersWindow w(folder);
            QString message;
            w.openBook(&message);
            w.show();
            // The limit of 0 ms makes this return soon instead of going on until no event is left.
            // Work still pending is done by the loop below and counted in the flagging time.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 0);
            listMs.push_back(t.nsecsElapsed() / 1e6);
            while (!w.allFlagged())
                QCoreApplication::processEvents();
            // Read from the same clock as the listing, so the flagging figure includes the
            // listing.
            flagMs.push_back(t.nsecsElapsed() / 1e6);
        }
        // Each list is sorted by itself; index 2 is then the median of five, and the two medians
        // may come from different windows.
        std::sort(listMs.begin(), listMs.end());
        std::sort(flagMs.begin(), flagMs.end());
        shown = {listMs[2], listMs.back()};
        flagged = {flagMs[2], flagMs.back()};
    }
    row("window started, book opened, today's listed", shown, openDay);
    row("... every row checked and flagged", flagged, openDay);
    std::printf("(%d orders today)\n", todays);

    // Another day picked in an open window: the book read again and the
    // list refilled, rows checked before.
    {
        OrdersWindow w(folder);
        QString message;
        w.openBook(&message);
        w.show();
        auto *day = w.findChild<QDateEdit *>(QStringLiteral("Dia"));
        // Shows yesterday, today and tomorrow once and waits until their rows are flagged, so the
        // timed part below meets only days seen before.
        for (int d = -1; d <= 1; ++d) {
            day->setDate(today.addDays(d));
            while (!w.allFlagged())
                QCoreApplication::processEvents();
        }
        int d = 0;
        const Figures picked = measure(20, [&] {
            // The offset goes -1, 0, 1 and round again. The loop above ended on tomorrow, so even
            // the first call picks a different day; setting the date already shown would emit no
            // change and time nothing.
            day->setDate(today.addDays(d++ % 3 - 1));
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 0);
        });
        row("another day picked: read and listed", picked, openDay);
    }

    // Typing into the selected ribbon's first text, against the window's
    // own Texto1 on the same design.
    OrdersWindow w(folder);
    QString message;
    w.openBook(&message);
    w.resize(1400, 900);
    w.show();
    // Needs at least one order listed for today. This is a copy, so it keeps the text from before
    // the typing.
    const Order first = w.shownOrders().front();
    w.selectRibbon(first.id, 0);
    auto *text = w.findChild<QLineEdit *>(QStringLiteral("Texto1"));
    text->setFocus();
    // With the cursor at the end and nothing selected, each key appends a letter and so changes
    // the text. After the 40 runs it is 40 letters longer.
    text->end(false);
    const Figures typing = measure(40, [&] { QTest::keyClick(text, Qt::Key_A); });
    w.flushSave();

    const WorkingFolder working = readWorkingFolder(folder, QFontDatabase().families());
    RibbonSource source;
    std::vector<BatchProblem> problems;
    // The order is asked of the window again, instead of using the copy taken before the typing.
    // The ribbon's design then goes through a project file into the main window, where the floor
    // is measured.
    orderRibbonSource(w.shownOrders().front().ribbons.front(), working, &source, &problems);
    QFile project(folder + QStringLiteral("/proyectos/bench.prj"));
    project.open(QIODevice::WriteOnly);
    project.write(designToBytes(source.design));
    // Closing writes out what is still buffered, so that loadProject finds the whole file.
    project.close();
    MainWindow window;
    window.resize(1400, 900);
    window.show();
    window.loadProject(project.fileName());
    window.ui->Texto1->setFocus();
    window.ui->Texto1->end(false);
    const Figures windowTyping = measure(40, [&] { QTest::keyClick(window.ui->Texto1, Qt::Key_A); });
    // Here the floor column is the median in the main window, so the ratio tells how much dearer a
    // key is in the orders window.
    row("a key typed into a ribbon's text", typing, windowTyping);
    std::printf("(floor of the typing: the same key in the window's Texto1)\n");
    return 0;
}
