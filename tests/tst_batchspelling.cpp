// The batch command's spelling warnings, through the real tesvalun-batch
// on a project and a day's orders, against Debian's dictionaries.

#include "core/design.h"
#include "core/phrasebook.h"
#include "core/ribboncheck.h"
#include "spell/spellchecker.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Runs the batch program as a child process in one temporary folder and checks its exit code, its
// two output streams and whether a PDF appears. initTestCase fills the folder once and the tests
// share it, so each test first rewrites lng.cnf to choose its language. The expected sentences
// come from corrected(), which asks the same dictionaries and language files. The checks therefore
// cover where and how a word is reported, while the choice of corrections is left to the spell
// checker.
class TestBatchSpelling : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void dryRunListsUnknownWords_data();
    void dryRunListsUnknownWords();
    void aRunWarnsAndGoesOn();
    void strictStopsOnThem();

private:
    QString corrected(const QString &code, int line, const QString &word) const;
    // Shared by the tests and deleted with the test object. A file one test writes is still there
    // for the next.
    QTemporaryDir work;
};

namespace {

struct Run
{
    // Stays -1 when the program does not start, runs past the time limit or crashes, so a test
    // expecting 0 or 1 fails in those cases.
    int exitCode = -1;
    QString out;
    QString err;
};

// Waits up to a minute for the program to end. A run that is killed comes back with both texts
// empty, while a crashed one keeps what it had printed.
Run runBatch(const QStringList &arguments, const QString &folder)
{
    QProcess process;
    // The tests pass bare names such as base.prj and day.pdf, which resolve against this folder.
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral(TESVALUN_BATCH_BIN), arguments);
    Run run;
    if (!process.waitForFinished(60000)) {
        process.kill();
        // Waits for the killed process to be gone before the QProcess object is destroyed.
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// QVERIFY returns from the function it stands in, so this helper has to return void, and a failure
// here does not stop the calling test by itself. The file is closed on return, so the bytes are on
// disk before a batch run reads them.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

// As the language file words it, with the dictionary's own corrections.
QString TestBatchSpelling::corrected(const QString &code, int line, const QString &word) const
{
    const std::unique_ptr<SpellChecker> checker = loadShopSpelling(systemDictionaryFolder(), work.path(), code);
    // Returns a text no output will match, so a missing dictionary shows up as a failed
    // comparison.
    if (!checker)
        return QStringLiteral("no dictionary");
    RibbonProblem p;
    p.kind = RibbonProblemKind::UnknownWord;
    p.part = RibbonPart::Line;
    // 1 or 2, in step with the Texto1 or Texto2 that the tests put before the message.
    p.number = line;
    p.subject = word;
    // The messages are compared whole, so the limit of three has to agree with the number of
    // corrections the batch program prints.
    p.suggestions = checker->suggestions(word, 3);
    QFile file(work.filePath(code + QStringLiteral(".lng")));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("no language file");
    return problemMessage(p, QJsonDocument::fromJson(file.readAll()).object(), code);
}

namespace {

// The lines that name unknown words, in order.
QStringList unknownWordLines(const QString &output)
{
    QStringList out;
    for (const QString &line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Matches the English and the Spanish wording, so one filter serves both data rows. If the
        // language files word this differently, the phrases here must follow.
        if (line.contains(QStringLiteral("unknown word")) || line.contains(QStringLiteral("palabra desconocida")))
            out << line;
    }
    return out;
}

} // namespace

void TestBatchSpelling::initTestCase()
{
    QVERIFY(work.isValid());
    for (const char *name : {"es.lng", "en.lng"})
        QVERIFY(QFile::copy(QStringLiteral(TESVALUN_DATA_DIR "/") + QLatin1String(name), work.filePath(QLatin1String(name))));
    // Takes a family installed on this machine, so the designs do not depend on a particular font.
    const QString family = QFontDatabase().families().value(0);
    Design start;
    start.line1.family = start.line2.family = family;
    writeFile(work.filePath(QStringLiteral("Tesvalun.cnf")), designToBytes(start));
    // The length follows the text, so no saying is cut.
    Design d;
    d.heightCm = 8;
    d.line1 = {2, 1, family, 0, 0, 0, 0, QStringLiteral("Descansa en paz")};
    d.line2 = {1, 1, family, 0, 0, 0, 0, QStringLiteral("Tus amigos")};
    writeFile(work.filePath(QStringLiteral("base.prj")), designToBytes(d));
    // Xiomara goes into the shop's own list and Quesotrón, below, into the Spanish phrase book
    // only. The English row relies on that difference.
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
    // The number in lng.cnf and the code must name the same language, since the first steers the
    // program and the second the expected wording.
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
    // Holds only while no earlier test has written day.pdf into the shared folder.
    QVERIFY(!QFile::exists(work.filePath(QStringLiteral("day.pdf"))));

    if (code == QLatin1String("es")) {
        const QStringList warned{
            QStringLiteral("pedidos.csv:2: Texto1: ") + corrected(code, 1, QStringLiteral("descance")),
            QStringLiteral("pedidos.csv:4: Texto1: ") + corrected(code, 1, QStringLiteral("olbida")),
            QStringLiteral("pedidos.csv:4: Texto2: ") + corrected(code, 2, QStringLiteral("conpañeros")),
            QStringLiteral("pedidos.csv:6: Texto1: ") + corrected(code, 1, QStringLiteral("RECUERDP")),
        };
        QStringList said;
        for (const QString &w : warned)
            said << w + QStringLiteral(" (warning)");
        // Compares the complete list, so an extra, missing or reordered warning fails.
        QCOMPARE(unknownWordLines(run.err), said);
        // The listing gives them under their ribbons.
        const QStringList listed = run.out.split(QLatin1Char('\n'));
        // The listing counts ribbons while the file name carries the CSV line, so the third ribbon
        // reads 3 and then pedidos.csv:4. A missing row gives -1, which the next check catches.
        const int row4 = listed.indexOf(QRegularExpression(QStringLiteral("^3\tpedidos.csv:4\t.*")));
        QVERIFY2(row4 > 0, qPrintable(run.out));
        // Joining the rest and testing its start requires both warnings directly below the row,
        // with nothing between. The two-argument arg() fills both places at once, so a percent
        // sign in the first message cannot be taken for a placeholder.
        QVERIFY2(listed.mid(row4 + 1).join(QLatin1Char('\n'))
                     .startsWith(QStringLiteral("\twarning: Texto1: %1\n\twarning: Texto2: %2")
                                     .arg(corrected(code, 1, QStringLiteral("olbida")),
                                          corrected(code, 2, QStringLiteral("conpañeros")))),
                 qPrintable(run.out));
        // One for each of the four slips over the whole listing, so none is repeated under another
        // ribbon.
        QCOMPARE(unknownWordLines(run.out).size(), 4);
    } else {
        // Spanish words are unknown in English, and the Spanish book's are
        // not the shop's words there; the shop's list counts in every
        // language.
        const QStringList said = unknownWordLines(run.err);
        // Looks for single warnings instead of the full list, because how many Spanish words are
        // unknown depends on the English dictionary.
        QVERIFY2(said.contains(QStringLiteral("pedidos.csv:2: Texto1: ") + corrected(code, 1, QStringLiteral("descance"))
                               + QStringLiteral(" (warning)")),
                 qPrintable(run.err));
        QVERIFY2(run.err.contains(QStringLiteral("Texto2: text 2: unknown word “Quesotrón”")), qPrintable(run.err));
        // The curly quotes limit the search to the word as a message would name it.
        QVERIFY2(!run.err.contains(QStringLiteral("“Xiomara”")), qPrintable(run.err));
        QVERIFY2(!run.err.contains(QStringLiteral("1950")) && !run.err.contains(QStringLiteral("2024")),
                 qPrintable(run.err));
    }
}

void TestBatchSpelling::aRunWarnsAndGoesOn()
{
    writeFile(work.filePath(QStringLiteral("lng.cnf")), "{\"Idioma\": 0}");
    QFile base(work.filePath(QStringLiteral("base.prj")));
    QVERIFY(base.open(QIODevice::ReadOnly));
    // Works on the saved bytes, so the project differs from base.prj in this one word. If the text
    // were not found there, no warning would come and the comparison below would fail.
    writeFile(work.filePath(QStringLiteral("slip.prj")), base.readAll().replace("Tus amigos", "Tus amijos"));
    const Run run = runBatch({QStringLiteral("-o"), QStringLiteral("slip.pdf"), QStringLiteral("slip.prj")},
                             work.path());
    QCOMPARE(run.exitCode, 0);
    // Without a CSV the warning starts with the project's name and has no line number.
    QCOMPARE(unknownWordLines(run.err), QStringList{QStringLiteral("slip.prj: Texto2: ")
                                                    + corrected(QStringLiteral("es"), 2, QStringLiteral("amijos"))
                                                    + QStringLiteral(" (warning)")});
    QVERIFY(QFile::exists(work.filePath(QStringLiteral("slip.pdf"))));
}

void TestBatchSpelling::strictStopsOnThem()
{
    writeFile(work.filePath(QStringLiteral("lng.cnf")), "{\"Idioma\": 0}");
    // Clears any earlier PDF, so the check after the run speaks for this run alone.
    QFile::remove(work.filePath(QStringLiteral("day.pdf")));
    const QStringList csv{QStringLiteral("--csv"), QStringLiteral("pedidos.csv"), QStringLiteral("-o"),
                          QStringLiteral("day.pdf"), QStringLiteral("base.prj")};
    const Run strict = runBatch(QStringList{QStringLiteral("--strict")} + csv, work.path());
    QCOMPARE(strict.exitCode, 1);
    QVERIFY(!QFile::exists(work.filePath(QStringLiteral("day.pdf"))));
    // The newline right after the message shows that strict mode drops the " (warning)" ending.
    QVERIFY2(strict.err.contains(QStringLiteral("pedidos.csv:2: Texto1: ")
                                 + corrected(QStringLiteral("es"), 1, QStringLiteral("descance")) + QLatin1Char('\n')),
             qPrintable(strict.err));

    // Right words only: the strict run goes out.
    writeFile(work.filePath(QStringLiteral("right.csv")), "Texto1;Texto2\nSiempre en nuestro recuerdo;Xiomara\n");
    // Xiomara passes only through the shop's list, so this also shows that strict mode honours it.
    const Run right = runBatch({QStringLiteral("--strict"), QStringLiteral("--csv"), QStringLiteral("right.csv"),
                                QStringLiteral("-o"), QStringLiteral("right.pdf"), QStringLiteral("base.prj")},
                               work.path());
    QVERIFY2(right.exitCode == 0, qPrintable(right.err));
    QVERIFY(QFile::exists(work.filePath(QStringLiteral("right.pdf"))));
}

// Creates the application object that QFontDatabase needs in initTestCase.
QTEST_MAIN(TestBatchSpelling)
#include "tst_batchspelling.moc"
