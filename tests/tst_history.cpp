// The design history: what the window replaced or printed, kept in the
// projects folder's historial/, the newest 200.

#include "app/mainwindow.h"
#include "ui_mainwindow.h"

#include "core/design.h"
#include "core/designhistory.h"
#include "core/jsonfile.h"
#include "storagetesthelpers.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QtTest>

namespace {

// A fixed moment, down to the millisecond, makes the expected names exact: it appears in them as
// 2026-12-18_23-41-05-123.
const QDateTime When(QDate(2026, 12, 18), QTime(23, 41, 5, 123));

Design withTexts(const QString &text1, const QString &text2)
{
    Design d;
    d.line1.text = text1;
    d.line2.text = text2;
    return d;
}

// Sorted by name, which for history entries means oldest first, as their names begin with a
// zero-padded date and time; the tests rely on last() being the newest. A folder that does not
// exist gives an empty list.
QStringList entriesIn(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.prj")}, QDir::Files, QDir::Name);
}

QString textOf(const QString &path)
{
    return designFromJson(readJsonObjectFile(path)).line1.text;
}

} // namespace

// The first two tests call the history functions directly with a chosen time and limit; the last
// two go through MainWindow, where the real clock and DesignHistoryLength apply.
class TestHistory : public QObject
{
    Q_OBJECT

private slots:
    void fileNames_data();
    void fileNames();
    void keepsTheNewestOnly();
    void windowKeepsWhatItReplaces();
    void windowHistoryIsBounded();

private:
    // A working folder with the shipped language files, the sample default
    // design and its projects folder.
    bool prepare(const WorkFolder &folder) const;
};

// The steps stop at the first failure, and their order counts: proyectos must exist before
// corona.prj is copied into it. The historial folder is left out on purpose, as
// windowKeepsWhatItReplaces() checks for its absence.
bool TestHistory::prepare(const WorkFolder &folder) const
{
    return folder.isValid() && folder.copy(shippedPath(QStringLiteral("es.lng")), QStringLiteral("es.lng"))
           && folder.copy(shippedPath(QStringLiteral("en.lng")), QStringLiteral("en.lng"))
           && folder.copy(shippedPath(QStringLiteral("Tesvalun.cnf")), QStringLiteral("Tesvalun.cnf"))
           && folder.makeFolder(QStringLiteral("proyectos"))
           && folder.copy(shippedPath(QStringLiteral("proyectos/corona.prj")), QStringLiteral("proyectos/corona.prj"));
}

void TestHistory::fileNames_data()
{
    QTest::addColumn<QString>("text1");
    QTest::addColumn<QString>("text2");
    QTest::addColumn<QString>("name");
    const QString time = QStringLiteral("2026-12-18_23-41-05-123");
    QTest::newRow("accents kept") << QStringLiteral("Descansa en paz mam\u00e1") << QString()
                                  << time + QStringLiteral("_Descansa-en-paz-mam\u00e1.prj");
    // Signs are dropped and the words of both lines run on: Felices, 50, años and Juan make four,
    // so Ana is left out.
    QTest::newRow("four words of both lines")
        << QStringLiteral("\u00a1Felices 50 a\u00f1os!") << QStringLiteral("Juan & Ana")
        << time + QStringLiteral("_Felices-50-a\u00f1os-Juan.prj");
    QTest::newRow("no text") << QString() << QStringLiteral("  ") << time + QStringLiteral(".prj");
    // Characters that are special in paths separate words. The result has a, b, c and d; the e
    // falls to the limit of four.
    QTest::newRow("path characters") << QStringLiteral("a/b\\c:d*e?.prj") << QString()
                                     << time + QStringLiteral("_a-b-c-d.prj");
    // The text part is limited to 40 characters, so 60 become 40.
    QTest::newRow("long word") << QString(60, QLatin1Char('x')) << QString()
                               << time + QLatin1Char('_') + QString(40, QLatin1Char('x')) + QStringLiteral(".prj");
    // With "-zz" the text part would have 42 characters. A bare cut at 40 would leave a trailing
    // hyphen; the expected name ends after the 39 of the first word.
    QTest::newRow("cut at a word's end") << QString(39, QLatin1Char('x')) + QStringLiteral(" zz") << QString()
                                         << time + QLatin1Char('_') + QString(39, QLatin1Char('x'))
                                                + QStringLiteral(".prj");
}

void TestHistory::fileNames()
{
    QFETCH(QString, text1);
    QFETCH(QString, text2);
    QFETCH(QString, name);
    QCOMPARE(designHistoryFileName(withTexts(text1, text2), When), name);
}

// Uses a limit of 200 on 205 entries and adds two more, so 207 must shrink by the seven oldest.
void TestHistory::keepsTheNewestOnly()
{
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString folder = scratch.filePath(QStringLiteral("proyectos/historial"));
    QVERIFY(QDir().mkpath(folder));
    // 205 older entries, and files of the operator's own.
    QStringList older;
    for (int i = 0; i < 205; ++i) {
        // The entries lie one second apart, starting a day before When, so their names are
        // distinct, sort in the order made and come before the new ones.
        const QString name = designHistoryFileName(withTexts(QStringLiteral("viejo %1").arg(i), QString()),
                                                   When.addSecs(-86400 + i));
        QVERIFY(writeBytes(QDir(folder).filePath(name), "{}"));
        older << name;
    }
    // Ends in .prj like an entry but has no date and time in its name, so it must be neither
    // counted nor deleted.
    QVERIFY(writeBytes(QDir(folder).filePath(QStringLiteral("mio.prj")), "{}"));
    QVERIFY(writeBytes(QDir(folder).filePath(QStringLiteral("notas.txt")), "x"));

    QString error;
    const QString first = addToDesignHistory(folder, withTexts(QStringLiteral("Nuevo"), QString()), When, 200, &error);
    QVERIFY2(!first.isEmpty(), qPrintable(error));
    // The same moment twice: both kept.
    const QString second = addToDesignHistory(folder, withTexts(QStringLiteral("Nuevo"), QString()), When, 200, &error);
    QVERIFY2(!second.isEmpty() && second != first, qPrintable(error));
    QCOMPARE(textOf(first), QStringLiteral("Nuevo"));
    QCOMPARE(textOf(second), QStringLiteral("Nuevo"));

    QStringList entries = entriesIn(folder);
    // Proves that the operator's file survived and takes it out of the list before the entries are
    // counted.
    QVERIFY(entries.removeOne(QStringLiteral("mio.prj")));
    QCOMPARE(entries.size(), 200);
    // Dropping the first seven of 205 leaves 198, and the two new ones make 200. The second must
    // also sort after the first, though both carry the same moment.
    QCOMPARE(entries, older.mid(7) + QStringList({QFileInfo(first).fileName(), QFileInfo(second).fileName()}));
    QVERIFY(QFile::exists(QDir(folder).filePath(QStringLiteral("notas.txt"))));

    // A folder that cannot be made says why and writes nothing.
    QVERIFY(writeBytes(scratch.filePath(QStringLiteral("plano")), "not a folder"));
    // A path below a plain file cannot become a folder, whatever the user's rights are.
    QVERIFY(addToDesignHistory(scratch.filePath(QStringLiteral("plano/historial")), Design(), When, 200, &error)
                .isEmpty());
    QVERIFY(!error.isEmpty());
}

// One window goes through the ways a design can be replaced, and the number of entries is followed
// from 0 to 3. Each step builds on the one before, so the order cannot be changed freely.
void TestHistory::windowKeepsWhatItReplaces()
{
    WorkFolder folder;
    QVERIFY(prepare(folder));
    const QString history = folder.file(QStringLiteral("proyectos/historial"));
    MainWindow w;

    // Unchanged since it was loaded, across language switches too: nothing.
    w.ui->Languages->setCurrentIndex(1);
    w.ui->Languages->setCurrentIndex(0);
    w.ui->Nuevo->click();
    // The folder itself must be missing, not just empty: it is made when there is a first entry to
    // keep.
    QVERIFY(!QFileInfo::exists(history));

    // Typed, then replaced by Nuevo.
    w.ui->Texto1->setText(QStringLiteral("Descansa mam\u00e1"));
    w.ui->Texto2->clear();
    w.ui->Nuevo->click();
    QStringList entries = entriesIn(history);
    QCOMPARE(entries.size(), 1);
    QVERIFY2(entries.first().endsWith(QStringLiteral("_Descansa-mam\u00e1.prj")), qPrintable(entries.first()));
    QCOMPARE(textOf(history + QLatin1Char('/') + entries.first()), QStringLiteral("Descansa mam\u00e1"));
    QVERIFY(w.ui->Texto1->text() != QStringLiteral("Descansa mam\u00e1"));

    // Abrir cancelled replaces nothing; Abrir of a project does.
    QTest::keyClicks(w.ui->Texto2, QStringLiteral(" Abrir"));
    {
        ModalDriver<QFileDialog> cancel([](QFileDialog *dialog) { dialog->reject(); });
        w.ui->Abrir->click();
    }
    QCOMPARE(entriesIn(history).size(), 1);
    {
        // fileNameEdit is the object name of the line edit in Qt's own file dialog, so this
        // depends on that dialog being used and not the platform's.
        ModalDriver<QFileDialog> choose([](QFileDialog *dialog) {
            dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("corona.prj"));
            // QFileDialog makes accept() protected, while it is public in QDialog. The function is
            // virtual, so the call through the base class still runs the file dialog's version.
            static_cast<QDialog *>(dialog)->accept();
        });
        w.ui->Abrir->click();
    }
    QCOMPARE(entriesIn(history).size(), 2);
    QVERIFY(w.ui->Filename->text().endsWith(QStringLiteral("proyectos/corona.prj")));

    // Saved, then replaced: it is in its own file already.
    w.ui->CLargo->setValue(123.5);
    w.saveProject(folder.file(QStringLiteral("proyectos/guardado.prj")));
    w.ui->Nuevo->click();
    QCOMPARE(entriesIn(history).size(), 2);

    // Closing the window keeps a changed design.
    w.ui->IMGD->toggle();
    w.close();
    entries = entriesIn(history);
    QCOMPARE(entries.size(), 3);
    // The window object outlives close(), so its form can still be compared with the stored entry,
    // here the whole design and not just a text.
    const Design closed = designFromJson(readJsonObjectFile(history + QLatin1Char('/') + entries.last()));
    QCOMPARE(closed, w.formDesign());
}

// Fills the history up to its limit before the window starts, so a single replacement must push
// out exactly one entry.
void TestHistory::windowHistoryIsBounded()
{
    WorkFolder folder;
    QVERIFY(prepare(folder));
    const QString history = folder.file(QStringLiteral("proyectos/historial"));
    QVERIFY(folder.makeFolder(QStringLiteral("proyectos/historial")));
    const QDateTime longAgo(QDate(2020, 1, 1), QTime(8, 0));
    for (int i = 0; i < DesignHistoryLength; ++i)
        QVERIFY(writeBytes(history + QLatin1Char('/') + designHistoryFileName(Design(), longAgo.addSecs(i)), "{}"));
    // Same design and time as the first pass of the loop, hence the same file name.
    const QString oldest = designHistoryFileName(Design(), longAgo);

    MainWindow w;
    // Clears the texts set at start-up, so that the entry's name is built from the typed words
    // alone and ends in 201.
    w.ui->Texto1->clear();
    w.ui->Texto2->clear();
    QTest::keyClicks(w.ui->Texto1, QStringLiteral("Entrada 201"));
    w.ui->Nuevo->click();
    const QStringList entries = entriesIn(history);
    QCOMPARE(entries.size(), DesignHistoryLength);
    QVERIFY(!entries.contains(oldest));
    QVERIFY2(entries.last().endsWith(QStringLiteral("201.prj")), qPrintable(entries.last()));
}

QTEST_MAIN(TestHistory)
#include "tst_history.moc"
