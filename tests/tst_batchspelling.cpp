// The batch command's spelling warnings, through the real tesvalun-batch
// on a project and a day's orders, against Debian's dictionaries.

#include "core/design.h"
#include "core/phrasebook.h"
#include "spell/spellchecker.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestBatchSpelling : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void dryRunListsUnknownWords_data();
    void dryRunListsUnknownWords();
    void aRunWarnsAndGoesOn();

private:
    QString corrected(const QString &code, const QString &word) const;
    QTemporaryDir work;
};

namespace {

struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

Run runBatch(const QStringList &arguments, const QString &folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral(TESVALUN_BATCH_BIN), arguments);
    Run run;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

// As the command words it, with the dictionary's own corrections.
QString TestBatchSpelling::corrected(const QString &code, const QString &word) const
{
    const std::unique_ptr<SpellChecker> checker = loadShopSpelling(systemDictionaryFolder(), work.path(), code);
    if (!checker)
        return QStringLiteral("no dictionary");
    return QStringLiteral("unknown word \"%1\" (%2?)").arg(word, checker->suggestions(word, 3).join(QStringLiteral(", ")));
}

void TestBatchSpelling::initTestCase()
{
    QVERIFY(work.isValid());
    const QString family = QFontDatabase().families().value(0);
    Design start;
    start.line1.family = start.line2.family = family;
    writeFile(work.filePath(QStringLiteral("Tesvalun.cnf")), designToBytes(start));
    Design d;
    d.lengthCm = 30;
    d.heightCm = 6;
    d.totalCm = 30;
    d.line1 = {2, 1, family, 0, 0, 0, 0, QStringLiteral("Descansa en paz")};
    d.line2 = {1, 1, family, 0, 0, 0, 0, QStringLiteral("Tus amigos")};
    writeFile(work.filePath(QStringLiteral("base.prj")), designToBytes(d));
    writeFile(shopWordsPath(work.path()), "# Nombres\nXiomara\n");
    writeFile(phraseBookPath(work.path(), QStringLiteral("es")), "Los socios de Quesotrón\n");
    // Rows 2 and 4 are right (a shop's name, a book's word, numbers and a
    // date); the others have one slip each, the last two in capitals.
    writeFile(work.filePath(QStringLiteral("pedidos.csv")),
              "Texto1;Texto2\r\n"
              "Que en paz descance;Tus amigos\r\n"
              "Siempre en nuestro recuerdo;Xiomara y los socios de Quesotrón\r\n"
              "Tu familia no te olbida;Tus conpañeros\r\n"
              "1950 - 2024;12/05/2024\r\n"
              "SIEMPRE EN NUESTRO RECUERDP;\r\n");
}

void TestBatchSpelling::dryRunListsUnknownWords_data()
{
    QTest::addColumn<QByteArray>("lngCnf");
    QTest::addColumn<QString>("code");
    QTest::newRow("Spanish") << QByteArray("{\"Idioma\": 0}") << QStringLiteral("es");
    // Only the words the English dictionary lacks.
    QTest::newRow("English") << QByteArray("{\"Idioma\": 1}") << QStringLiteral("en");
}

void TestBatchSpelling::dryRunListsUnknownWords()
{
    QFETCH(QByteArray, lngCnf);
    QFETCH(QString, code);
    writeFile(work.filePath(QStringLiteral("lng.cnf")), lngCnf);

    const Run run = runBatch({QStringLiteral("--dry-run"), QStringLiteral("--csv"), QStringLiteral("pedidos.csv"),
                              QStringLiteral("-o"), QStringLiteral("day.pdf"), QStringLiteral("base.prj")},
                             work.path());
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(run.out.count(QLatin1Char('\n')), 5);
    QVERIFY(!QFile::exists(work.filePath(QStringLiteral("day.pdf"))));

    QStringList expected;
    if (code == QLatin1String("es")) {
        expected << QStringLiteral("pedidos.csv:2: Texto1: ") + corrected(code, QStringLiteral("descance"))
                 << QStringLiteral("pedidos.csv:4: Texto1: ") + corrected(code, QStringLiteral("olbida"))
                 << QStringLiteral("pedidos.csv:4: Texto2: ") + corrected(code, QStringLiteral("conpañeros"))
                 << QStringLiteral("pedidos.csv:6: Texto1: ") + corrected(code, QStringLiteral("RECUERDP"));
        for (QString &line : expected)
            line += QStringLiteral(" (warning)");
        QCOMPARE(run.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts), expected);
    } else {
        // Spanish words are unknown in English, and the Spanish book's are
        // not the shop's words there; the shop's list counts in every
        // language.
        QVERIFY2(run.err.contains(QStringLiteral("pedidos.csv:2: Texto1: unknown word \"descance\"")), qPrintable(run.err));
        QVERIFY2(run.err.contains(QStringLiteral("Texto2: unknown word \"Quesotrón\"")), qPrintable(run.err));
        QVERIFY2(!run.err.contains(QStringLiteral("\"Xiomara\"")), qPrintable(run.err));
        QVERIFY2(!run.err.contains(QStringLiteral("1950")) && !run.err.contains(QStringLiteral("2024")),
                 qPrintable(run.err));
    }
}

void TestBatchSpelling::aRunWarnsAndGoesOn()
{
    writeFile(work.filePath(QStringLiteral("lng.cnf")), "{\"Idioma\": 0}");
    QFile base(work.filePath(QStringLiteral("base.prj")));
    QVERIFY(base.open(QIODevice::ReadOnly));
    writeFile(work.filePath(QStringLiteral("slip.prj")), base.readAll().replace("Tus amigos", "Tus amijos"));
    const Run run = runBatch({QStringLiteral("-o"), QStringLiteral("slip.pdf"), QStringLiteral("slip.prj")},
                             work.path());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QStringLiteral("slip.prj: Texto2: ") + corrected(QStringLiteral("es"), QStringLiteral("amijos"))
                          + QStringLiteral(" (warning)\n"));
    QVERIFY(QFile::exists(work.filePath(QStringLiteral("slip.pdf"))));
}

QTEST_MAIN(TestBatchSpelling)
#include "tst_batchspelling.moc"
