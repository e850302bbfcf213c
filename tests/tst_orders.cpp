// The orders program on a copy of the run folder, offscreen: typing an
// order in, undo and redo, the preview against the window's, another
// window's change, import with a bad row, and print runs on a private CUPS
// whose pages match the batch command's.

#include "app/mainwindow.h"
#include "book/orderdesign.h"
#include "core/design.h"
#include "cups/privatecups.h"
#include "orders/orderswindow.h"
#include "pdftools.h"

#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

namespace {

// Queues on the private scheduler. The first is started in initTestCase and shared by the printing
// tests; the second is added in brokenRunResumes, the one test that closes a queue.
const QString GoodQueue = QStringLiteral("Orders_Good");
const QString RejectingQueue = QStringLiteral("Orders_Rejecting");

// Copies the files below one folder to the same relative places below another:
// "run/proyectos/a.prj" copied to "x" lands in "x/proyectos/a.prj". Returns false at the first
// file that fails and leaves the copies made so far. QFile::copy does not overwrite, so the target
// should be a new folder.
bool copyFolder(const QString &from, const QString &to)
{
    // Folders are not listed, so an empty one is not recreated. Hidden files are left out too, as
    // the filter does not ask for them.
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(file);
        // QFile::copy does not create missing parent folders; mkpath does, and also succeeds when
        // the folder is already there.
        QDir().mkpath(QFileInfo(target).absolutePath());
        if (!QFile::copy(file, target))
            return false;
    }
    return true;
}

// The program's own submission, with the queue set to reject jobs just
// before a given one: the scheduler then refuses it for real.
class QueueStopsAccepting : public PrintSubmission
{
public:
    // Counts from 1: with before = 3 the first two submissions go through and the third finds the
    // queue closed. The scheduler is held by reference and must outlive this object, which the
    // window owns once it is passed to setPrintSubmission.
    QueueStopsAccepting(PrivateCups &cups, int before)
        : cups(cups)
        , before(before)
    {
    }
    Outcome submit(const QString &printer, const PlannedRibbon &ribbon, const WorkingFolder &folder,
                   const QString &jobName) override
    {
        // The test is for equality, so the queue is closed once, at that submission. Nothing here
        // opens it again: later jobs to the same queue meet a closed queue as well.
        if (++count == before)
            cups.setAccepting(printer, false, QStringLiteral("Out of ribbon"));
        // The refused job is still submitted, so the error reaches the window by the same path as
        // a real one.
        return cupsSubmission.submit(printer, ribbon, folder, jobName);
    }
    JobState jobState(const QString &printer, int jobId, QString *why) override
    {
        // Questions about a job are passed on without being counted: only submissions move the
        // point where the queue closes.
        return cupsSubmission.jobState(printer, jobId, why);
    }

private:
    CupsPrintSubmission cupsSubmission;
    PrivateCups &cups;
    int before;
    int count = 0;
};

QString pageKey(const QString &pdf)
{
    QString why;
    const QVector<QSizeF> sizes = pdfPageSizes(pdf, &why);
    if (sizes.size() != 1)
        return QStringLiteral("?");
    return QStringLiteral("%1x%2 %3")
        .arg(qRound(sizes[0].width()))
        .arg(qRound(sizes[0].height()))
        .arg(withoutSpaces(pdfText(pdf, 1, &why)));
}

} // namespace

// QtTest runs initTestCase once, then init before each test function and each data row. The tests
// share the temporary folder and the scheduler, while the run folder copy is made anew, so orders
// saved by one test are not seen by the next.
class TestOrders : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // One scheduler serves the whole run. Its printed files outlast a test, which is why init
    // clears the output of the good queue.
    PrivateCups cups;
    // The current test's copy of the run folder, set by init. The windows, the order book and the
    // batch command all work in it.
    QString folder;

    // Opens a window on the current folder; several may be open on it at once. Problems are logged
    // as warnings because QVERIFY leaves the function with a plain return, which does not fit one
    // that returns a pointer. The test then goes on, and its own checks have to catch the failure.
    std::unique_ptr<OrdersWindow> openWindow()
    {
        auto w = std::make_unique<OrdersWindow>(folder);
        QString message;
        if (!w->openBook(&message))
            qWarning("%s", qPrintable(message));
        w->resize(1200, 760);
        w->show();
        // Ctrl+Z is the window's shortcut: it must be the active one.
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w.get()))
            qWarning("the orders window did not become active");
        return w;
    }

    // Types an order of a wreath with its two ribbons, as at the counter.
    void typeWreath(OrdersWindow &w)
    {
        // The controls are found by object name, so renaming one in the form makes findChild
        // return null here.
        QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("NuevoPedido")), Qt::LeftButton);
        // QtTest types Latin letters only.
        QTest::keyClicks(w.findChild<QLineEdit *>(QStringLiteral("Cliente")), QStringLiteral("Manuel Garcia"));
        QTest::keyClicks(w.findChild<QLineEdit *>(QStringLiteral("Lugar")), QStringLiteral("Tanatorio San Jose"));
        QTest::keyClicks(w.findChild<QLineEdit *>(QStringLiteral("Texto1")), QStringLiteral("Descansa en paz"));
        QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("SegundaCinta")), Qt::LeftButton);
        // The same editor as before, now showing the ribbon just added. The words therefore go to
        // ribbons[1], and the first ribbon keeps "Descansa en paz".
        QTest::keyClicks(w.findChild<QLineEdit *>(QStringLiteral("Texto1")), QStringLiteral("Tus hijos y nietos"));
        // The callers read the order book straight after this, so edits still waiting to be saved
        // must be written first.
        w.flushSave();
    }

private slots:
    void initTestCase()
    {
        // A failed check in initTestCase makes QtTest skip the tests, so without a scheduler none
        // of them starts.
        QVERIFY2(cups.startWithQueues({GoodQueue}), qPrintable(cups.errorString()));
        // The print test chooses no queue of its own, yet expects its ribbons on this one.
        QVERIFY2(cups.setDefaultQueue(GoodQueue), qPrintable(cups.errorString()));
    }

    void init()
    {
        // The name must be new for each test, since copyFolder fails on files that already exist.
        // Milliseconds since the epoch give a different name as long as two tests do not start
        // within the same one.
        folder = dir.filePath(QString::number(QDateTime::currentMSecsSinceEpoch()));
        QVERIFY(copyFolder(QStringLiteral(TESVALUN_RUN_DIR), folder));
        // Relative paths used in this process now resolve inside the copy and not in the folder
        // the test was started from.
        QDir::setCurrent(folder);
        // The print tests count the PDFs of this queue, so the count has to start from zero.
        cups.clearOutput(GoodQueue);
    }

    void typesAnOrderAndUndoesEveryEdit()
    {
        auto w = openWindow();
        typeWreath(*w);
        // No delivery date was typed, and the order is expected under today.
        std::vector<Order> day = w->book().ordersOfDay(QDate::currentDate());
        QCOMPARE(int(day.size()), 1);
        const Order typed = day[0];
        QCOMPARE(typed.customer, QStringLiteral("Manuel Garcia"));
        QCOMPARE(int(typed.ribbons.size()), 2);
        QCOMPARE(typed.ribbons[0].text1, QStringLiteral("Descansa en paz"));
        QCOMPARE(typed.ribbons[1].text1, QStringLiteral("Tus hijos y nietos"));
        // Typing into one field is one step: new order, customer, place,
        // text, second ribbon, its text.
        QCOMPARE(w->undoStack().count(), 6);

        // Back step by step to nothing, then forward to the same order.
        std::vector<std::vector<Order>> states;
        // The state is stored before the undo, so states[0] is the complete order and states[5]
        // the one just created with nothing typed. The sixth undo removes the order itself.
        for (int i = 0; i < 6; ++i) {
            states.push_back(w->book().ordersOfDay(QDate::currentDate()));
            QTest::keyClick(w.get(), Qt::Key_Z, Qt::ControlModifier);
        }
        QCOMPARE(w->undoStack().index(), 0);
        QVERIFY(w->book().ordersOfDay(QDate::currentDate()).empty());
        QVERIFY(w->shownOrders().empty());
        // Redo walks the states backwards: the first redo must give states[5], the last states[0].
        for (int i = 5; i >= 0; --i) {
            QTest::keyClick(w.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            const std::vector<Order> now = w->book().ordersOfDay(QDate::currentDate());
            QCOMPARE(now.size(), states[size_t(i)].size());
            Order expected = states[size_t(i)].front();
            // Redoing the creation may store the order under a new id. The ids in the book are
            // copied into the expected order, here and for its ribbons, so that the comparison
            // rests on the content.
            expected.id = now.front().id;
            for (size_t r = 0; r < expected.ribbons.size() && r < now.front().ribbons.size(); ++r)
                expected.ribbons[r].id = now.front().ribbons[r].id;
            QVERIFY2(now.front().sameContent(expected), qPrintable(QString::number(i)));
        }
        QVERIFY(w->book().ordersOfDay(QDate::currentDate()).front().sameContent(
            [&]() {
                Order o = typed;
                o.id = w->shownOrders().front().id;
                for (size_t r = 0; r < o.ribbons.size(); ++r)
                    o.ribbons[r].id = w->shownOrders().front().ribbons[r].id;
                return o;
            }()));
        QVERIFY(w->grab().save(dir.filePath(QStringLiteral("orders.png"))));
    }

    // The preview is the window's own for the same design, pixel for pixel.
    void previewIsTheWindows()
    {
        auto w = openWindow();
        typeWreath(*w);
        // The spin box keeps its text in an inner line edit. Selecting the old value first makes
        // the typed 150 replace it instead of being inserted into it.
        QLineEdit *length = w->findChild<QDoubleSpinBox *>(QStringLiteral("Largo"))->findChild<QLineEdit *>();
        length->selectAll();
        QTest::keyClicks(length, QStringLiteral("150"));
        w->flushSave();
        const Order o = w->shownOrders().front();
        // Ribbons are counted from 0 here, so this is the second one, which was being edited when
        // the length was typed.
        QVERIFY(w->selectRibbon(o.id, 1));
        QCOMPARE(*w->shownOrders().front().ribbons[1].lengthCm, 150.0);
        const QImage mine = w->previewCanvas();
        QVERIFY(!mine.isNull());

        RibbonSource source;
        std::vector<BatchProblem> problems;
        const WorkingFolder working = readWorkingFolder(folder, QFontDatabase().families());
        // The ribbon now takes the other way round: its design is built from the order, written as
        // a project file, loaded by the main window and drawn there. Both images thus start from
        // the same stored ribbon.
        QVERIFY(orderRibbonSource(o.ribbons[1], working, &source, &problems));
        QFile project(folder + QStringLiteral("/proyectos/comparar.prj"));
        QVERIFY(project.open(QIODevice::WriteOnly));
        project.write(designToBytes(source.design));
        // Closing flushes the buffered bytes; the main window reads the file by name and could
        // otherwise find it incomplete.
        project.close();
        MainWindow window;
        window.loadProject(project.fileName());
        QVERIFY(window.ribbonImage);
        // Comparing the sizes first gives a failure that names both, where the image comparison
        // would just say false.
        QCOMPARE(mine.size(), window.ribbonImage->size());
        QVERIFY(mine == *window.ribbonImage);
    }

    // Duplicate, cancel and its undo, a ribbon turned into a project, a proof.
    void editsAtTheCounter()
    {
        auto w = openWindow();
        typeWreath(*w);
        // The id is kept instead of a position, because the duplicate adds a second order to the
        // day.
        const qint64 first = w->shownOrders().front().id;
        QVERIFY(w->selectRibbon(first, -1));
        QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("Duplicar")), Qt::LeftButton);
        std::vector<Order> day = w->book().ordersOfDay(QDate::currentDate());
        QCOMPARE(int(day.size()), 2);
        QCOMPARE(day[1].ribbons.size(), day[0].ribbons.size());
        QCOMPARE(day[1].ribbons[1].text1, day[0].ribbons[1].text1);

        // Cancelling one ribbon, then undoing it.
        QVERIFY(w->selectRibbon(first, 1));
        QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("Cancelar")), Qt::LeftButton);
        // The order is read from the book again for each check, so what is tested is the stored
        // status and not a copy taken earlier.
        QCOMPARE(w->book().order(first)->ribbons[1].status, RibbonStatus::Cancelled);
        QTest::keyClick(w.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(w->book().order(first)->ribbons[1].status, RibbonStatus::Pending);

        // A proof of the first order: one page per ribbon, and marked sent.
        QVERIFY(w->selectRibbon(first, -1));
        const QString proof = folder + QStringLiteral("/prueba.pdf");
        // The proof takes ribbon ids, and its pages follow their order: page 2 is checked for the
        // second ribbon's text.
        QVERIFY(w->writeProof(proof, {w->book().order(first)->ribbons[0].id, w->book().order(first)->ribbons[1].id}));
        QString why;
        QCOMPARE(pdfPageSizes(proof, &why).size(), 2);
        QCOMPARE(withoutSpaces(pdfText(proof, 2, &why)), QStringLiteral("Tushijosynietos"));
        const Order proofed = *w->book().order(first);
        for (const OrderRibbon &r : proofed.ribbons)
            QCOMPARE(r.status, RibbonStatus::ProofSent);

        // Designed in the window: the ribbon becomes a project of its own
        // that gives the same design.
        QVERIFY(w->selectRibbon(first, 1));
        const OrderRibbon before = w->book().order(first)->ribbons[1];
        const WorkingFolder working = readWorkingFolder(folder, QFontDatabase().families());
        RibbonSource was;
        std::vector<BatchProblem> problems;
        // The design is built before the button is pressed, while the ribbon still has no project
        // of its own, to have something to compare with afterwards.
        QVERIFY(orderRibbonSource(before, working, &was, &problems));
        QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("AbrirVentana")), Qt::LeftButton);
        const OrderRibbon after = w->book().order(first)->ribbons[1];
        // The file name holds the order's id and the ribbon's number counted from 1: ribbons[1] of
        // order 5 gives "proyectos/pedido-5-2.prj".
        QCOMPARE(after.project, QStringLiteral("proyectos/pedido-%1-2.prj").arg(first));
        QVERIFY(QFileInfo::exists(folder + QLatin1Char('/') + after.project));
        RibbonSource now;
        QVERIFY(orderRibbonSource(after, working, &now, &problems));
        // Both sides go through designAsLoaded with the same start design and families, so a
        // difference can come only from the two ribbon designs.
        QVERIFY(designAsLoaded(now.design, working.startDesign, working.families)
                == designAsLoaded(was.design, working.startDesign, working.families));
    }

    void anotherWindowSeesTheChange()
    {
        auto counter = openWindow();
        auto printer = openWindow();
        typeWreath(*counter);
        // Nothing is called on the second window: it has to notice the saved order by itself
        // within two seconds. The waiting macro runs the event loop meanwhile, which lets the
        // window react.
        QTRY_COMPARE_WITH_TIMEOUT(int(printer->shownOrders().size()), 1, 2000);
        QCOMPARE(printer->shownOrders().front().ribbons.size(), size_t(2));
    }

    void importFlagsTheBadRow()
    {
        auto w = openWindow();
        const QString csv = folder + QStringLiteral("/dia.csv");
        QFile file(csv);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The literal is split after \xAD because a hex escape takes in every hex digit that
        // follows, and the "a" of the name is one. After \xA9 comes a semicolon, so no split is
        // needed there.
        file.write("Cliente;Entrega;Lugar;Texto1;Texto2;CLargo;CAlto\n"
                   "Manuel Garc\xC3\xAD" "a;11:00;Tanatorio San Jos\xC3\xA9;Descansa en paz;Tus hijos;120;10\n"
                   "Manuel Garc\xC3\xAD" "a;11:00;Tanatorio San Jos\xC3\xA9;Tus nietos;;120;10\n"
                   "Ana Ruiz;12:30;Iglesia;Felicidades;;12,5 cm;10\n");
        file.close();
        QVERIFY(w->importCsv(csv));
        // Three rows make two orders: the first two agree in customer, time and place and become
        // two ribbons of one order, and the third stands alone.
        QCOMPARE(int(w->shownOrders().size()), 2);
        // The flags may come after importCsv has returned, so the tree is read only once they are
        // complete.
        QTRY_VERIFY(w->allFlagged());
        auto *tree = w->findChild<QTreeWidget *>(QStringLiteral("Pedidos"));
        QCOMPARE(tree->topLevelItemCount(), 2);
        QTreeWidgetItem *good = tree->topLevelItem(0);
        // Orders are the top level of the tree and ribbons their children. The 11:00 order comes
        // first, so the faulty 12:30 row is the only child of the second item.
        QTreeWidgetItem *bad = tree->topLevelItem(1)->child(0);
        QVERIFY(good->child(0)->toolTip(0).isEmpty() && good->child(1)->toolTip(0).isEmpty());
        QVERIFY2(bad->toolTip(0).contains(QStringLiteral("dia.csv:4: CLargo: \"12,5 cm\"")), qPrintable(bad->toolTip(0)));
        QVERIFY(!bad->icon(0).isNull());
    }

    void printsATypedOrderAsTheBatchCommand()
    {
        auto w = openWindow();
        typeWreath(*w);
        QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("ImprimirPendientes")), Qt::LeftButton);
        // Read before the event loop runs again, so the ribbons are expected as sent and not yet
        // as printed.
        const std::vector<Order> printed = w->book().ordersOfDay(QDate::currentDate());
        for (const OrderRibbon &r : printed.front().ribbons) {
            QCOMPARE(r.status, RibbonStatus::Sent);
            QCOMPARE(r.printer, GoodQueue);
        }
        // The scheduler works on the jobs in its own time; the PDFs are complete only once it is
        // idle.
        QVERIFY2(cups.waitUntilIdle(60000), qPrintable(cups.logs()));
        QStringList fromOrders;
        for (const QString &pdf : cups.outputPdfs(GoodQueue))
            fromOrders << pageKey(pdf);
        QCOMPARE(fromOrders.size(), 2);
        // Printed once the scheduler reports the jobs completed.
        const auto allPrinted = [&w]() {
            const std::vector<Order> now = w->book().ordersOfDay(QDate::currentDate());
            for (const OrderRibbon &r : now.front().ribbons)
                if (r.status != RibbonStatus::Printed || r.jobId <= 0)
                    return false;
            return true;
        };
        QTRY_VERIFY_WITH_TIMEOUT(allPrinted(), 15000);
        // A second run sends nothing again.
        QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("ImprimirPendientes")), Qt::LeftButton);
        QVERIFY(cups.waitUntilIdle(60000));
        QCOMPARE(cups.outputPdfs(GoodQueue).size(), 2);

        // The same ribbons through the batch command, from the export.
        QVERIFY(w->exportCsv(folder + QStringLiteral("/export.csv")));
        // Done after the pages of the first run have been collected and counted, so that what
        // follows comes from the batch command alone.
        cups.clearOutput(GoodQueue);
        QProcess batch;
        // The arguments name export.csv and Tesvalun.cnf without a path, so the command must start
        // in the test's folder.
        batch.setWorkingDirectory(folder);
        batch.start(QStringLiteral(TESVALUN_BATCH_BIN), {QStringLiteral("--csv"), QStringLiteral("export.csv"),
                                                         QStringLiteral("-p"), GoodQueue, QStringLiteral("Tesvalun.cnf")});
        // False also when the command could not be started or is still running after a minute, so
        // the exit code is read only from a finished process.
        QVERIFY(batch.waitForFinished(60000));
        QVERIFY2(batch.exitCode() == 0, batch.readAllStandardError().constData());
        QVERIFY(cups.waitUntilIdle(60000));
        QStringList fromBatch;
        for (const QString &pdf : cups.outputPdfs(GoodQueue))
            fromBatch << pageKey(pdf);
        // The order of the output files is not part of the comparison: the same pages must come
        // out, in whatever order.
        fromOrders.sort();
        fromBatch.sort();
        QCOMPARE(fromBatch, fromOrders);
    }

    // A run refused at ribbon 3 of 6 leaves 1-2 sent and 3-6 unprinted; the
    // run resumed on another queue prints each ribbon once.
    void brokenRunResumes()
    {
        QVERIFY2(cups.addPdfQueue(RejectingQueue), qPrintable(cups.errorString()));
        cups.clearOutput(RejectingQueue);
        // The queue to print on is set here before the window opens, and changed below while it is
        // open.
        QFile app(folder + QStringLiteral("/app.cnf"));
        QVERIFY(app.open(QIODevice::WriteOnly));
        app.write(QStringLiteral("{\"Printer\": \"%1\"}").arg(RejectingQueue).toUtf8());
        app.close();
        {
            OrderBook book;
            QVERIFY(book.openSqlite(orderBookPath(folder)));
            // Three orders of two ribbons, due at 9, 10 and 11 o'clock, so the order of the run is
            // known. The texts run from CINTA0A to CINTA2B, and the third one submitted is
            // CINTA1A.
            for (int n = 0; n < 3; ++n) {
                Order o;
                o.customer = QStringLiteral("Cliente %1").arg(n);
                o.due = QDateTime(QDate::currentDate(), QTime(9 + n, 0));
                OrderRibbon r;
                r.text1 = QStringLiteral("CINTA%1A").arg(n);
                OrderRibbon s;
                s.text1 = QStringLiteral("CINTA%1B").arg(n);
                o.ribbons = {r, s};
                QVERIFY(book.saveOrder(&o));
            }
        }
        auto w = openWindow();
        w->setPrintSubmission(std::make_unique<QueueStopsAccepting>(cups, 3));
        // The refusal is told in a message box, which the operator closes.
        bool told = false;
        // The message box runs its own event loop and holds up printRibbonsOf until it is closed.
        // The timer must therefore be running before the call; it fires inside that loop and
        // accepts the box.
        QTimer closer;
        connect(&closer, &QTimer::timeout, [&told]() {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *box = qobject_cast<QMessageBox *>(top); box && box->isVisible()) {
                    told = true;
                    box->accept();
                }
        });
        closer.start(50);
        w->printRibbonsOf(w->book().ordersOfDay(QDate::currentDate()), {}, false);
        std::vector<RibbonStatus> statuses;
        for (const Order &o : w->book().ordersOfDay(QDate::currentDate()))
            for (const OrderRibbon &r : o.ribbons)
                statuses.push_back(r.status);
        // The run ends at the first refusal: the third ribbon is marked failed, and the last three
        // are not tried and stay pending.
        QCOMPARE(statuses, (std::vector<RibbonStatus>{RibbonStatus::Sent, RibbonStatus::Sent, RibbonStatus::Failed,
                                                      RibbonStatus::Pending, RibbonStatus::Pending,
                                                      RibbonStatus::Pending}));
        QVERIFY(told);
        closer.stop();
        QVERIFY(cups.waitUntilIdle(60000));
        // Closing a queue turns away new jobs but keeps those it has accepted, so the first two
        // ribbons still come out here.
        const QStringList lost = cups.outputPdfs(RejectingQueue);
        QCOMPARE(lost.size(), 2);

        const std::vector<Order> stopped = w->book().ordersOfDay(QDate::currentDate());
        // The queue's reason, or the scheduler's refusal, whichever it gives.
        QVERIFY2(stopped[1].ribbons[0].failure.contains(RejectingQueue), qPrintable(stopped[1].ribbons[0].failure));
        // Resumed on the good queue, chosen in the settings meanwhile.
        QVERIFY(app.open(QIODevice::WriteOnly | QIODevice::Truncate));
        app.write(QStringLiteral("{\"Printer\": \"%1\"}").arg(GoodQueue).toUtf8());
        app.close();
        w->setPrintSubmission(std::make_unique<CupsPrintSubmission>());
        // The window was not reopened, so the run has to pick up the changed queue by itself. It
        // is given all six ribbons again and must leave out the two already sent.
        w->printRibbonsOf(w->book().ordersOfDay(QDate::currentDate()), {}, false);
        QVERIFY(cups.waitUntilIdle(60000));
        QStringList texts;
        // The pages of both queues are taken together: a ribbon printed twice would give a seventh
        // text, and a forgotten one would leave five.
        for (const QString &pdf : lost + cups.outputPdfs(GoodQueue)) {
            QString why;
            texts << withoutSpaces(pdfText(pdf, 1, &why));
        }
        texts.sort();
        QCOMPARE(texts, (QStringList{"CINTA0A", "CINTA0B", "CINTA1A", "CINTA1B", "CINTA2A", "CINTA2B"}));
        for (const Order &o : w->book().ordersOfDay(QDate::currentDate()))
            for (const OrderRibbon &r : o.ribbons)
                QCOMPARE(r.status, RibbonStatus::Sent);
    }

    // Every text of the window from the language file chosen in lng.cnf.
    void speaksTheConfiguredLanguage_data()
    {
        // The columns are filled in the order they are added here and fetched by these names in
        // the test.
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("printAll");
        QTest::newRow("Spanish") << 0 << QStringLiteral("Tesvalun — pedidos") << QStringLiteral("Imprimir las no impresas");
        QTest::newRow("English") << 1 << QStringLiteral("Tesvalun — orders") << QStringLiteral("Print the unprinted");
    }

    void speaksTheConfiguredLanguage()
    {
        QFETCH(int, language);
        QFETCH(QString, title);
        QFETCH(QString, printAll);
        QFile lng(folder + QStringLiteral("/lng.cnf"));
        QVERIFY(lng.open(QIODevice::WriteOnly));
        // Written before the window is opened, which is when its texts are checked: 0 goes with
        // es.lng and 1 with en.lng.
        lng.write(QStringLiteral("{\"Idioma\": %1}").arg(language).toUtf8());
        lng.close();
        auto w = openWindow();
        QCOMPARE(w->windowTitle(), title);
        QCOMPARE(w->findChild<QPushButton *>(QStringLiteral("ImprimirPendientes"))->text(), printAll);
        // No control is left with the form's own words in the other language.
        const QJsonObject es = QJsonDocument::fromJson([&] {
            QFile f(folder + QStringLiteral("/es.lng"));
            // A file that cannot be opened gives empty bytes and so an empty object; the key
            // checks below then fail with the name of the missing key.
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }()).object();
        const QJsonObject en = QJsonDocument::fromJson([&] {
            QFile f(folder + QStringLiteral("/en.lng"));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }()).object();
        const QJsonObject &mine = language == 0 ? es : en;
        for (QAbstractButton *b : w->findChildren<QAbstractButton *>()) {
            // Buttons without a name have no key to look up, and those without text have nothing
            // to translate.
            if (b->objectName().isEmpty() || b->text().isEmpty())
                continue;
            // The keys are built from the object names: the button "NuevoPedido" takes its text
            // from "PedNuevoPedido". A new named button with text needs its entry in the language
            // files.
            const QString key = QStringLiteral("Ped") + b->objectName();
            QVERIFY2(mine.contains(key), qPrintable(key));
            QCOMPARE(b->text(), mine.value(key).toString());
        }
        // Catches an entry added to the Spanish file alone, including texts that no button shows,
        // such as the status names.
        for (const QString &key : es.keys())
            if (key.startsWith(QLatin1String("Ped")) || key.startsWith(QLatin1String("Estado")))
                QVERIFY2(en.contains(key), qPrintable(key));
    }

    void refusesANewerBook()
    {
        {
            // Opening the book creates its tables, among them the one changed below. The inner
            // scope closes it before the file is edited.
            OrderBook book;
            QVERIFY(book.openSqlite(orderBookPath(folder)));
        }
        {
            // A connection name of its own keeps this one from replacing another connection of the
            // process.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
            db.setDatabaseName(orderBookPath(folder));
            QVERIFY(db.open());
            QVERIFY(QSqlQuery(db).exec(QStringLiteral("UPDATE book_meta SET value = '7' WHERE name = 'schema'")));
            db.close();
        }
        // The handle and its query must be gone before the connection is removed, or Qt warns that
        // it is still in use; the scope above sees to that.
        QSqlDatabase::removeDatabase(QStringLiteral("raw"));
        // Built directly and not through openWindow, which would turn the expected failure into a
        // warning and show the window.
        OrdersWindow w(folder);
        QString message;
        QVERIFY(!w.openBook(&message));
        QVERIFY2(message.contains(QStringLiteral("versión más nueva")) && message.contains(QStringLiteral("7")),
                 qPrintable(message));
    }
};

// Supplies main with an application object and runs the private slots as tests. The class is
// declared in a source file, so its moc output has to be included below.
QTEST_MAIN(TestOrders)
#include "tst_orders.moc"
