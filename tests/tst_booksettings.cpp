// The orders program on a shared book, offscreen, against a real PostgreSQL
// server of the test's own: the book's page (the connection tried as the
// shop would, pedidos.cnf written without a password), and the window when
// the server goes away and comes back.

#include "book/booklocation.h"
#include "book/orderbook.h"
#include "core/jsonfile.h"
#include "core/languagefile.h"
#include "orders/booksettingsdialog.h"
#include "orders/orderswindow.h"
#include "postgres/privatepostgres.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QtTest>

// Works the settings dialog and the orders window through their real widgets, found by object
// name, and checks the results in the labels, in pedidos.cnf and in the database. initTestCase
// loads the Spanish wording and starts one server, which the tests share. Each test has its own
// folder, and the window test has its own database too, so saved settings and orders do not mix.
// The window test stops the server midway and starts it again before it ends.
class TestBookSettings : public QObject
{
    Q_OBJECT

    PrivatePostgres server;
    QJsonObject language;

    // findChild gives null when the name or the widget type does not match, and the callers use
    // the result directly. A widget renamed in the dialog must be renamed here as well.
    template <typename T>
    static T *child(QDialog &d, const char *name)
    {
        return d.findChild<T *>(QLatin1String(name));
    }

    // Chooses the server option first, as a user must, since the address fields are disabled while
    // the local file is chosen.
    static void fill(BookSettingsDialog &d, const QString &host, int port, const QString &database, const QString &user)
    {
        child<QRadioButton>(d, "LibroServidor")->setChecked(true);
        child<QLineEdit>(d, "Servidor")->setText(host);
        child<QSpinBox>(d, "Puerto")->setValue(port);
        child<QLineEdit>(d, "Base")->setText(database);
        child<QLineEdit>(d, "Usuario")->setText(user);
    }

    // Reads the label straight after the click, so it relies on the dialog finishing its try
    // before the click returns.
    QString said(BookSettingsDialog &d)
    {
        QTest::mouseClick(child<QPushButton>(d, "Probar"), Qt::LeftButton);
        return child<QLabel>(d, "Resultado")->text();
    }

private slots:
    void initTestCase()
    {
        language = readJsonObjectFile(QStringLiteral(TESVALUN_DATA_DIR "/es.lng"));
        // Without this, wording that failed to load could give empty expected texts, and comparing
        // them with empty labels would prove nothing.
        QVERIFY(!languageText(language, QStringLiteral("PedCfgSinLibro")).isEmpty());
        // Skipping here skips the tests that follow too, including the one that needs no server.
        if (!PrivatePostgres::installed())
            QSKIP("PostgreSQL is not installed (Debian package postgresql): the server page is not tested");
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        QVERIFY2(server.createDatabase(QStringLiteral("tienda")), qPrintable(server.errorString()));
    }

    void testsTheConnectionAndSaves()
    {
        QTemporaryDir folder;
        BookSettingsDialog d(folder.path(), language);
        // The folder is new and has no pedidos.cnf, so the dialog starts on the local file.
        QVERIFY(child<QRadioButton>(d, "LibroLocal")->isChecked());
        QVERIFY(!child<QLineEdit>(d, "Servidor")->isEnabled());
        QCOMPARE(child<QRadioButton>(d, "LibroServidor")->text(), languageText(language, QStringLiteral("PedCfgLibroServidor")));

        // A database that is not there: the server's reason, shown.
        fill(d, server.socketFolder(), server.port(), QStringLiteral("nada"), server.user());
        QVERIFY(child<QLineEdit>(d, "Servidor")->isEnabled());
        const QString refused = said(d);
        // section() keeps the wording before %1, which is the fixed part of the sentence. The rest
        // is the server's own reason, where only the database name is looked for.
        QVERIFY2(refused.startsWith(languageText(language, QStringLiteral("PedCfgSinConexion")).section(QLatin1String("%1"), 0, 0))
                     && refused.contains(QLatin1String("nada")),
                 qPrintable(refused));
        // The shop's database, empty: reached, and nothing made in it.
        fill(d, server.socketFolder(), server.port(), QStringLiteral("tienda"), server.user());
        QCOMPARE(said(d), languageText(language, QStringLiteral("PedCfgSinLibro")));
        // Probes again outside the dialog. Schema 0 means that no book was found, so trying the
        // connection did not create one.
        QCOMPARE(probeBook(d.location()).schema, 0);

        QTest::mouseClick(child<QDialogButtonBox>(d, "Botones")->button(QDialogButtonBox::Save), Qt::LeftButton);
        QCOMPARE(d.result(), int(QDialog::Accepted));
        BookLocation saved;
        QString error;
        QVERIFY(readBookLocation(folder.path(), &saved, &error));
        // Reads the file back and compares the whole location, so a field lost in saving would
        // fail here.
        QCOMPARE(saved, d.location());
        QCOMPARE(saved.database, QStringLiteral("tienda"));

        // Opened once, the book is there for the next try.
        {
            // Opening creates the book where probing did not. The block closes this connection
            // before the second dialog makes its own try.
            OrderBook book;
            QVERIFY2(book.open(saved), qPrintable(book.errorDetail()));
        }
        // A second dialog on the same folder has to take its values from the saved pedidos.cnf.
        BookSettingsDialog again(folder.path(), language);
        QVERIFY(child<QRadioButton>(again, "LibroServidor")->isChecked());
        QCOMPARE(child<QLineEdit>(again, "Base")->text(), QStringLiteral("tienda"));
        // The same button now reports a book, with its schema number in place of %1.
        QCOMPARE(said(again), languageText(language, QStringLiteral("PedCfgConLibro")).arg(OrderBook::SchemaVersion));

        // Back to the file on this computer: pedidos.cnf goes.
        child<QRadioButton>(again, "LibroLocal")->setChecked(true);
        QTest::mouseClick(child<QDialogButtonBox>(again, "Botones")->button(QDialogButtonBox::Save), Qt::LeftButton);
        QVERIFY(!QFile::exists(bookSettingsPath(folder.path())));
    }

    // An edit typed while the server is away stays on screen, the window
    // says so, and it reaches the book once the server is back; another
    // computer's order shows without waiting for the polling.
    void windowOutlivesTheServer()
    {
        QTemporaryDir work;
        const QString folder = work.path();
        QDirIterator it(QStringLiteral(TESVALUN_RUN_DIR), QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            // Keeps each file's place below the run folder, so a file in a subfolder lands in the
            // same subfolder of the copy.
            const QString target = folder + QLatin1Char('/') + QDir(QStringLiteral(TESVALUN_RUN_DIR)).relativeFilePath(file);
            // QFile::copy does not create folders, so the target's folder must exist first.
            QDir().mkpath(QFileInfo(target).absolutePath());
            QVERIFY(QFile::copy(file, target));
        }
        // Drops any local book that came with the copy, leaving the shared one as the only source
        // of orders.
        QFile::remove(folder + QStringLiteral("/pedidos.sqlite"));
        QVERIFY2(server.createDatabase(QStringLiteral("ventana")), qPrintable(server.errorString()));
        BookLocation shared;
        shared.engine = BookLocation::Engine::Postgres;
        shared.host = server.socketFolder();
        shared.port = server.port();
        shared.user = server.user();
        shared.database = QStringLiteral("ventana");
        QString error;
        QVERIFY(writeBookLocation(folder, shared, &error));
        // Applies to the whole process, so relative paths used from here on resolve inside the
        // copy.
        QDir::setCurrent(folder);

        OrdersWindow w(folder);
        QString message;
        QVERIFY2(w.openBook(&message), qPrintable(message));
        w.show();
        // Plays the other computer, with a connection separate from the window's.
        OrderBook other;
        QVERIFY(other.open(shared));
        Order o;
        o.customer = QStringLiteral("Otro mostrador");
        o.due = QDateTime(QDate::currentDate(), QTime(12, 0));
        // selectRibbon(o.id, 0) below needs a first ribbon to select.
        o.ribbons.push_back(OrderRibbon());
        QVERIFY(other.saveOrder(&o));
        // The short limit matters, since with a longer one the polling could bring the order in
        // and hide a missing notification.
        QTRY_COMPARE_WITH_TIMEOUT(int(w.shownOrders().size()), 1, 900);

        // Has to come before the stop, so that the order is already on screen when the server
        // goes.
        QVERIFY(w.selectRibbon(o.id, 0));
        server.stop();
        auto *customer = w.findChild<QLineEdit *>(QStringLiteral("Cliente"));
        QVERIFY(customer && customer->isEnabled() && customer->text() == o.customer);
        // Typing then replaces the old name. Without the selection the new text would be added to
        // "Otro mostrador".
        customer->selectAll();
        QTest::keyClicks(customer, QStringLiteral("Ana Ruiz"));
        // Asks for the save now, with the server down, so that the failure happens at a known
        // point.
        w.flushSave();
        QTRY_VERIFY(!w.statusBar()->currentMessage().isEmpty());
        // The host is a socket folder here, so the message has to say which server is out of
        // reach.
        QVERIFY2(w.statusBar()->currentMessage().contains(server.socketFolder()), qPrintable(w.statusBar()->currentMessage()));
        QCOMPARE(w.shownOrders().front().customer, QStringLiteral("Ana Ruiz"));

        QVERIFY2(server.start(), qPrintable(server.errorString()));
        // Reads through the other connection, which proves that the edit reached the database and
        // not just the window. The first call guards the second against an order that cannot be
        // read yet, and the ten seconds leave time to reconnect.
        QTRY_VERIFY_WITH_TIMEOUT(other.order(o.id) && other.order(o.id)->customer == QStringLiteral("Ana Ruiz"), 10000);
        // Reconnecting must not put the older name back on screen.
        QCOMPARE(w.shownOrders().front().customer, QStringLiteral("Ana Ruiz"));
    }

    void serverNeedsAHost()
    {
        QTemporaryDir folder;
        BookSettingsDialog d(folder.path(), language);
        // Everything but the host and the user is filled in, so the message can be traced to the
        // empty host.
        fill(d, QString(), 5432, QStringLiteral("tienda"), QString());
        QCOMPARE(said(d), languageText(language, QStringLiteral("PedCfgFaltaServidor")));
        QTest::mouseClick(child<QDialogButtonBox>(d, "Botones")->button(QDialogButtonBox::Save), Qt::LeftButton);
        // The dialog is never run with exec(), so its result changes only if Save accepts it.
        QVERIFY(d.result() != int(QDialog::Accepted));
        QVERIFY(!QFile::exists(bookSettingsPath(folder.path())));
    }
};

// Creates the application object, without which no widget can be made.
QTEST_MAIN(TestBookSettings)
#include "tst_booksettings.moc"
