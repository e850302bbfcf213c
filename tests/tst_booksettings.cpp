// The orders program's page for the order book, offscreen, against a real
// PostgreSQL server of the test's own: the connection tried as the shop
// would, and pedidos.cnf written without a password.

#include "book/booklocation.h"
#include "book/orderbook.h"
#include "core/jsonfile.h"
#include "core/languagefile.h"
#include "orders/booksettingsdialog.h"
#include "postgres/privatepostgres.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest>

class TestBookSettings : public QObject
{
    Q_OBJECT

    PrivatePostgres server;
    QJsonObject language;

    template <typename T>
    static T *child(QDialog &d, const char *name)
    {
        return d.findChild<T *>(QLatin1String(name));
    }

    static void fill(BookSettingsDialog &d, const QString &host, int port, const QString &database, const QString &user)
    {
        child<QRadioButton>(d, "LibroServidor")->setChecked(true);
        child<QLineEdit>(d, "Servidor")->setText(host);
        child<QSpinBox>(d, "Puerto")->setValue(port);
        child<QLineEdit>(d, "Base")->setText(database);
        child<QLineEdit>(d, "Usuario")->setText(user);
    }

    QString said(BookSettingsDialog &d)
    {
        QTest::mouseClick(child<QPushButton>(d, "Probar"), Qt::LeftButton);
        return child<QLabel>(d, "Resultado")->text();
    }

private slots:
    void initTestCase()
    {
        language = readJsonObjectFile(QStringLiteral(TESVALUN_DATA_DIR "/es.lng"));
        QVERIFY(!languageText(language, QStringLiteral("PedCfgSinLibro")).isEmpty());
        if (!PrivatePostgres::installed())
            QSKIP("PostgreSQL is not installed (Debian package postgresql): the server page is not tested");
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        QVERIFY2(server.createDatabase(QStringLiteral("tienda")), qPrintable(server.errorString()));
    }

    void testsTheConnectionAndSaves()
    {
        QTemporaryDir folder;
        BookSettingsDialog d(folder.path(), language);
        QVERIFY(child<QRadioButton>(d, "LibroLocal")->isChecked());
        QVERIFY(!child<QLineEdit>(d, "Servidor")->isEnabled());
        QCOMPARE(child<QRadioButton>(d, "LibroServidor")->text(), languageText(language, QStringLiteral("PedCfgLibroServidor")));

        // A database that is not there: the server's reason, shown.
        fill(d, server.socketFolder(), server.port(), QStringLiteral("nada"), server.user());
        QVERIFY(child<QLineEdit>(d, "Servidor")->isEnabled());
        const QString refused = said(d);
        QVERIFY2(refused.startsWith(languageText(language, QStringLiteral("PedCfgSinConexion")).section(QLatin1String("%1"), 0, 0))
                     && refused.contains(QLatin1String("nada")),
                 qPrintable(refused));
        // The shop's database, empty: reached, and nothing made in it.
        fill(d, server.socketFolder(), server.port(), QStringLiteral("tienda"), server.user());
        QCOMPARE(said(d), languageText(language, QStringLiteral("PedCfgSinLibro")));
        QCOMPARE(probeBook(d.location()).schema, 0);

        QTest::mouseClick(child<QDialogButtonBox>(d, "Botones")->button(QDialogButtonBox::Save), Qt::LeftButton);
        QCOMPARE(d.result(), int(QDialog::Accepted));
        BookLocation saved;
        QString error;
        QVERIFY(readBookLocation(folder.path(), &saved, &error));
        QCOMPARE(saved, d.location());
        QCOMPARE(saved.database, QStringLiteral("tienda"));

        // Opened once, the book is there for the next try.
        {
            OrderBook book;
            QVERIFY2(book.open(saved), qPrintable(book.errorDetail()));
        }
        BookSettingsDialog again(folder.path(), language);
        QVERIFY(child<QRadioButton>(again, "LibroServidor")->isChecked());
        QCOMPARE(child<QLineEdit>(again, "Base")->text(), QStringLiteral("tienda"));
        QCOMPARE(said(again), languageText(language, QStringLiteral("PedCfgConLibro")).arg(OrderBook::SchemaVersion));

        // Back to the file on this computer: pedidos.cnf goes.
        child<QRadioButton>(again, "LibroLocal")->setChecked(true);
        QTest::mouseClick(child<QDialogButtonBox>(again, "Botones")->button(QDialogButtonBox::Save), Qt::LeftButton);
        QVERIFY(!QFile::exists(bookSettingsPath(folder.path())));
    }

    void serverNeedsAHost()
    {
        QTemporaryDir folder;
        BookSettingsDialog d(folder.path(), language);
        fill(d, QString(), 5432, QStringLiteral("tienda"), QString());
        QCOMPARE(said(d), languageText(language, QStringLiteral("PedCfgFaltaServidor")));
        QTest::mouseClick(child<QDialogButtonBox>(d, "Botones")->button(QDialogButtonBox::Save), Qt::LeftButton);
        QVERIFY(d.result() != int(QDialog::Accepted));
        QVERIFY(!QFile::exists(bookSettingsPath(folder.path())));
    }
};

QTEST_MAIN(TestBookSettings)
#include "tst_booksettings.moc"
