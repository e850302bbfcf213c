// The batch command run as a program: its options and exit codes, its PDF
// and PNG outputs, print runs on a private CUPS scheduler, bad rows, and the
// same project printed from the window and from the command.

#include "app/mainwindow.h"
#include "ui_mainwindow.h"

#include "batch/batchplan.h"
#include "core/design.h"
#include "core/jsonfile.h"
#include "core/ribbonlayout.h"
#include "core/ribbonpainter.h"
#include "cups/privatecups.h"
#include "pdftools.h"
#include "storagetesthelpers.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImageReader>
#include <QJsonDocument>
#include <QMessageBox>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QStatusBar>
#include <QtTest>

#include <cmath>
#include <memory>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The limit, in milliseconds, on waiting for the private scheduler to finish the jobs it holds.
const int JobTimeoutMs = 120000;

// Both colours are ink to isWhite() and lie 415 apart in the measure near() uses, so a pixel of a
// rasterised page can match one of them but not both.
const QRgb Blue = qRgb(0, 0, 255);
const QRgb Green = qRgb(0, 160, 0);

struct Run
{
    // Stays -1 when the program was killed for taking too long or died of a signal. No test
    // expects that value, so such a run fails the comparison of exit codes.
    int exitCode = -1;
    QString out;
    QString err;
};

// The command in the given folder; a run that does not end in time (one that
// blocks on a FIFO, say) fails the test through its exit code of -1.
Run runBatch(const QStringList &arguments, const QString &folder = QDir::currentPath(),
             const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(TESVALUN_BATCH_BIN), arguments);
    Run run;
    // False also when the program could not be started at all, so "did not finish" covers that
    // too. After kill() the second wait collects the process before the QProcess object is
    // destroyed.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        run.err = QStringLiteral("did not finish");
        return run;
    }
    // After a crash exitCode() means nothing, so the exit status is asked first.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QString describe(const Run &run)
{
    // The two texts go into one arg() call, which fills both places in a single pass. With
    // separate calls a "%3" inside the program's own output would be taken for a place to fill.
    return QStringLiteral("exit %1\nstdout: %2\nstderr: %3").arg(run.exitCode).arg(run.out, run.err);
}

// The paper of a ribbon side in points: whole millimetres.
double paperPoints(int pixels, double rate)
{
    // The fraction of a millimetre is cut off, not rounded: 1498 pixels at 3.7 a millimetre are
    // 404.86 mm, which count as 404 mm or about 1145.2 points.
    return int(pixels / rate) * 72.0 / 25.4;
}

bool isWhite(QRgb c)
{
    // Channels from 200 up pass as paper, so the faint edge pixels of smoothed letters are not
    // counted as ink. Pure blue is ink because its red and green are 0.
    return qRed(c) >= 200 && qGreen(c) >= 200 && qBlue(c) >= 200;
}

bool near(QRgb c, QRgb wanted)
{
    // The differences of the three channels are added up, so 20 off in each is still near and 21
    // is not. That leaves room for small changes of colour on the way through the PDF.
    return std::abs(qRed(c) - qRed(wanted)) + std::abs(qGreen(c) - qGreen(wanted)) + std::abs(qBlue(c) - qBlue(wanted)) <= 60;
}

QRect inkBounds(const QImage &image)
{
    // Starts as a null rectangle, which a union replaces with the other operand. A blank or null
    // image therefore gives an empty result, and callers test for that before they measure.
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!isWhite(image.pixel(x, y)))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

QImage twoColourPicture()
{
    // Blue on the left, green on the right. The two halves show which way round a picture was
    // drawn, and the same picture turned by 180 degrees can be told from this one by its left
    // half.
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Blue);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = picture.width() / 2; x < picture.width(); ++x)
            picture.setPixel(x, y, Green);
    return picture;
}

// The first wanted family that is installed, in the caller's order. Without one it is the first
// family the system lists, and an empty string where there are no fonts.
QString installedFamily(const QStringList &wanted)
{
    const QStringList families = QFontDatabase().families();
    for (const QString &family : wanted)
        if (families.contains(family))
            return family;
    return families.value(0);
}

QByteArray projectBytes(QJsonObject object, const QVariantMap &change)
{
    // A key already in the project is replaced and a new one added. toJson() writes the indented
    // form with one key a line, which workingFolderOption() relies on when it looks up a line
    // number.
    for (auto it = change.cbegin(); it != change.cend(); ++it)
        object.insert(it.key(), QJsonValue::fromVariant(it.value()));
    return QJsonDocument(object).toJson();
}

bool makeFifo(const QString &path)
{
    // mkfifo() fails when the name exists, so callers that run once per data row check for the
    // file first.
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

} // namespace

// Qt Test runs the private slots in order, and a slot with a _data partner once per row. The
// scheduler, the working folder and the files in it are shared by the whole class, so a test
// writes the projects and tables it needs itself and may find leftovers of earlier ones. Most
// tests start the real program through runBatch(); those that compare with the window build a
// MainWindow in this process.
class TestBatch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void usage_data();
    void usage();
    void refusesInputThatIsNoFile_data();
    void refusesInputThatIsNoFile();
    void workingFolderOption();
    void withoutAFolderReadsTheUsersOne_data();
    void withoutAFolderReadsTheUsersOne();
    void readsProjectsAsTheWindowDoes();
    void csvGivesOnePagePerRow();
    void pictureKeepsItsPixelsInThePdf();
    void pngOutputs_data();
    void pngOutputs();
    void badRowsMakeNothing_data();
    void badRowsMakeNothing();
    void failedWriteKeepsTheOldFile();
    void failedWriteTellsWhatWentOut();
    void progressOnATerminal();
    void warnsOfFontsNotInstalled();
    void printsOneJobPerRow();
    void printsLikeTheWindow_data();
    void printsLikeTheWindow();
    void picturesReachThePdfLosslessly();
    void oneRunsImagesOnly();
    void listingAndMessagesWhole_data();
    void listingAndMessagesWhole();
    void pagesDrawTheCheckedPictures();
    void pictureRemovedMidRun();
    void picturesFromElsewhere_data();
    void picturesFromElsewhere();
    void pngLimitsAreChecked_data();
    void pngLimitsAreChecked();
    void rowBound_data();
    void rowBound();
    void millionsOfRowsWithinMemory();
    void signalsLeaveNoLitter_data();
    void signalsLeaveNoLitter();
    // Stops the scheduler in one row, then starts it again.
    void printRunSaysWhatWentOut_data();
    void printRunSaysWhatWentOut();

    // The check before anything goes out.
    void checksEveryRibbon_data();
    void checksEveryRibbon();
    void measuresWhatIsPrinted_data();
    void measuresWhatIsPrinted();
    void justFitsReportsNothing();
    void dryRunListsProblems();
    void readsSpreadsheetsAsTheyCome_data();
    void readsSpreadsheetsAsTheyCome();
    void pngCarriesTheRibbonsResolution();
    void writesACsvTemplate();

private:
    QJsonObject baseProject() const;
    QString writeProject(const QString &name, const QVariantMap &change = {}) const;
    bool writeText(const QString &name, const QByteArray &text) const { return folder->write(name, text); }
    QString printedPdf(const QString &queue, QString *why);

    // Held by pointer because a WorkFolder changes the process's current directory when it is made
    // and changes it back when destroyed. Both have to happen at set times, in initTestCase() and
    // cleanupTestCase().
    std::unique_ptr<WorkFolder> folder;
    PrivateCups cups;
    // The family the projects use. defaultFamily is the one in the default design, a different one
    // where a serif font is installed, so that a fall back to the default shows in messages and in
    // print.
    QString family;
    QString defaultFamily;
};

void TestBatch::initTestCase()
{
    QVERIFY(QFileInfo::exists(QStringLiteral(TESVALUN_BATCH_BIN)));
    // Both queues are made once for the whole class. Tests that take a queue or the scheduler away
    // have to put it back for those that follow.
    QVERIFY2(cups.startWithQueues({QueueA, QueueB}), qPrintable(cups.errorString()));

    // From here on the process works in this folder, and runBatch() starts the command there
    // unless told otherwise. Relative names in the tests below are relative to it.
    folder = std::make_unique<WorkFolder>();
    QVERIFY(folder->isValid());
    family = installedFamily({QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
    defaultFamily = installedFamily({QStringLiteral("DejaVu Serif"), QStringLiteral("Liberation Serif"), family});
    QVERIFY(!family.isEmpty());
    QVERIFY(twoColourPicture().save(folder->file(QStringLiteral("picture.png")), "PNG"));
    // Makes orders as well as fotos. The picture saved there is the turned one, green on the left,
    // so a pixel tells whether a row took its own picture or kept the project's.
    QVERIFY(folder->makeFolder(QStringLiteral("orders/fotos")));
    QVERIFY(twoColourPicture().transformed(QTransform().rotate(180)).save(folder->file(QStringLiteral("orders/fotos/other.png")),
                                                                         "PNG"));
    // A solid black strip makes the border easy to probe: a pixel in the top rows is set in the
    // preview and white in the printer render, as pngOutputs() checks.
    QImage border(30, 10, QImage::Format_RGB32);
    border.fill(Qt::black);
    QVERIFY(border.save(folder->file(QStringLiteral("cenefa.png")), "PNG"));
    // The driver's limit at 20 cm puts the preview's limit mark on the
    // ribbons below.
    QVERIFY(writeText(QStringLiteral("app.cnf"),
                      QStringLiteral("{\"Printer\": \"%1\", \"MaxDriver\": 1000}").arg(QueueB).toUtf8()));
    // The design that is loaded first. Its family is what remains in use when a project names one
    // that is not installed, as warnsOfFontsNotInstalled() expects.
    Design start;
    start.line1.family = start.line2.family = defaultFamily;
    QVERIFY(writeText(QStringLiteral("Tesvalun.cnf"), designToBytes(start)));
}

void TestBatch::cleanupTestCase()
{
    // Destroying the folder object takes the process back to its earlier directory before the
    // temporary one is deleted.
    folder.reset();
    cups.stop();
}

void TestBatch::init()
{
    // Runs before each data row as well. printedPdf() insists on exactly one PDF in a queue, so
    // output from an earlier row would make the next one fail.
    cups.clearOutput(QueueA);
    cups.clearOutput(QueueB);
}

QJsonObject TestBatch::baseProject() const
{
    Design d;
    // Lengths here are centimetres, so 30 by 6 is what the dry run lists as 300 x 60 mm. The line
    // and picture values are given by position and must follow the order of the members in their
    // structs. The picture has a relative path, which ties the project to the folder it is read
    // with.
    d.lengthCm = 30;
    d.heightCm = 6;
    d.borderCm = 0.8;
    d.totalCm = 30;
    d.line1 = {0, 1, family, 2, 0, 0, 0, QStringLiteral("FELIZ FIESTA")};
    d.line2 = {0, 1, family, 0, 0, 0, 0, QStringLiteral("DE TODOS")};
    d.picture1 = {2, 3, QStringLiteral("picture.png"), 0, 6, 1, 0};
    d.picture2 = {0, 3, QString(), 0, 5, 1, 0};
    return designToJson(d);
}

QString TestBatch::writeProject(const QString &name, const QVariantMap &change) const
{
    // The result of the write is not looked at here; a project that could not be written shows up
    // in the run that reads it. The changes are laid over baseProject(), and the return value is
    // the full path.
    writeText(name, projectBytes(baseProject(), change));
    return folder->file(name);
}

QString TestBatch::printedPdf(const QString &queue, QString *why)
{
    // The job is handed over before its PDF exists, so the queue is first left to run dry. An
    // empty return means failure with the reason in why; after a success why is left as it was.
    if (!cups.waitUntilIdle(JobTimeoutMs)) {
        *why = cups.errorString() + QLatin1Char('\n') + cups.logs();
        return QString();
    }
    const QStringList pdfs = cups.outputPdfs(queue);
    // None means the job produced nothing, two or more that a run printed more than the one ribbon
    // expected of it.
    if (pdfs.size() != 1) {
        *why = QStringLiteral("%1 PDFs on %2").arg(pdfs.size()).arg(queue);
        return QString();
    }
    return pdfs.first();
}

void TestBatch::usage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("stdoutHas");
    QTest::addColumn<QString>("stderrHas");

    // The rows share one pattern of exit codes: 0 for success, 1 for input that cannot be used, 2
    // for a wrong command line and 3 for output that cannot be made. An empty expected text
    // matches whatever was printed, because contains() is true for an empty string.
    QTest::newRow("--help") << QStringList{"--help"} << 0 << "3  a write or a print job failed" << "";
    QTest::newRow("--version") << QStringList{"--version"} << 0 << "tesvalun-batch 1." << "";
    QTest::newRow("no project") << QStringList{"-o", "x.pdf"} << 2 << "" << "tesvalun-batch: no project given";
    QTest::newRow("two projects") << QStringList{"a.prj", "b.prj"} << 2 << "" << "one project only, 2 given";
    QTest::newRow("unknown option") << QStringList{"--colour", "a.prj"} << 2 << "" << "Unknown option 'colour'";
    QTest::newRow("output of no known kind") << QStringList{"-o", "x.jpg", "a.prj"} << 2 << "" << "x.jpg: the output must end in .pdf or .png";
    QTest::newRow("printer with an output") << QStringList{"-o", "x.pdf", "-p", "Tesvalun_A", "a.prj"} << 2 << ""
                                            << "-p names a printer; it does not go with -o";
    // The suffix is in capitals on purpose: the complaint must be about --preview, not about an
    // output of unknown kind.
    QTest::newRow("preview of a PDF") << QStringList{"--preview", "-o", "x.PDF", "a.prj"} << 2 << "" << "--preview is for PNG output";
    QTest::newRow("missing project") << QStringList{"-o", "x.pdf", "nowhere.prj"} << 1 << "" << "nowhere.prj: cannot be opened";
    QTest::newRow("missing folder") << QStringList{"-d", "nowhere", "-o", "x.pdf", "a.prj"} << 1 << "" << "nowhere: not a folder";
    QTest::newRow("printer not installed") << QStringList{"-p", "Nadie", "base.prj"} << 1 << ""
                                           << "no printer is called \"Nadie\" (installed: Tesvalun_A, Tesvalun_B)";
    QTest::newRow("output in a folder that does not exist") << QStringList{"-o", "no/x.pdf", "base.prj"} << 3 << "" << "no/x.pdf: its folder";
    QTest::newRow("output is a folder") << QStringList{"-o", "orders.pdf", "base.prj"} << 3 << "" << "orders.pdf: exists and is not a regular file";
    QTest::newRow("output is a FIFO") << QStringList{"-o", "fifo.png", "base.prj"} << 3 << "" << "fifo.png: exists and is not a regular file";
    QTest::newRow("dry run") << QStringList{"--dry-run", "-o", "x.pdf", "base.prj"} << 0
                             << "1\tbase.prj\t300 x 60 mm\tFELIZ FIESTA / DE TODOS" << "";
}

void TestBatch::usage()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, stdoutHas);
    QFETCH(QString, stderrHas);

    writeProject(QStringLiteral("base.prj"));
    // Stands in the way of the output name in the "output is a folder" row. Like the FIFO it stays
    // for the later rows, which do not mind it.
    folder->makeFolder(QStringLiteral("orders.pdf"));
    if (!QFileInfo::exists(folder->file(QStringLiteral("fifo.png"))))
        QVERIFY(makeFifo(folder->file(QStringLiteral("fifo.png"))));
    // Counted before the run and compared at the end: none of these command lines may leave a job
    // on the scheduler, not even the ones that name a printer.
    const int jobs = cups.jobCount();
    const Run run = runBatch(arguments);
    QVERIFY2(run.exitCode == exitCode, qPrintable(describe(run)));
    QVERIFY2(run.out.contains(stdoutHas), qPrintable(describe(run)));
    QVERIFY2(run.err.contains(stderrHas), qPrintable(describe(run)));
    // The rows that succeed expect an empty text, which the check above accepts whatever was said.
    // Silence has to be tested on its own.
    if (exitCode == 0)
        QVERIFY2(run.err.isEmpty(), qPrintable(describe(run)));
    // Holds for the successful dry run too, which names x.pdf as its output and must not create
    // it.
    QVERIFY(!QFileInfo::exists(folder->file(QStringLiteral("x.pdf"))));
    QCOMPARE(cups.jobCount(), jobs);
}

void TestBatch::refusesInputThatIsNoFile_data()
{
    QTest::addColumn<QString>("project");
    QTest::addColumn<QString>("csv");
    QTest::addColumn<QString>("message");

    // A command that simply opened the FIFO for reading would wait for a writer that does not
    // come. runBatch() would then end it and report -1 instead of the exit code of 1 checked here.
    QTest::newRow("project is a FIFO") << "project.fifo" << "" << "project.fifo: is not a regular file";
    QTest::newRow("project is a folder") << "orders" << "" << "orders: is not a regular file";
    QTest::newRow("project is too large") << "huge.prj" << "" << "huge.prj: is too large";
    QTest::newRow("project is no JSON object") << "list.prj" << "" << "list.prj: is not a project";
    QTest::newRow("CSV is a FIFO") << "base.prj" << "rows.fifo" << "rows.fifo: is not a regular file";
}

void TestBatch::refusesInputThatIsNoFile()
{
    QFETCH(QString, project);
    QFETCH(QString, csv);
    QFETCH(QString, message);

    writeProject(QStringLiteral("base.prj"));
    for (const QString &fifo : {QStringLiteral("project.fifo"), QStringLiteral("rows.fifo")})
        if (!QFileInfo::exists(folder->file(fifo)))
            QVERIFY(makeFifo(folder->file(fifo)));
    QFile huge(folder->file(QStringLiteral("huge.prj")));
    // One byte past the limit. resize() extends the file without writing its contents, so the row
    // costs little time or disk space.
    QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(MaxJsonFileBytes + 1));
    huge.close();
    // Valid JSON, but an array where a project has to be an object.
    QVERIFY(writeText(QStringLiteral("list.prj"), "[1, 2]"));

    QStringList arguments{QStringLiteral("-o"), QStringLiteral("out.pdf"), project};
    // An empty csv column means that the fault lies in the project, and the option is left out.
    if (!csv.isEmpty())
        arguments << QStringLiteral("--csv") << csv;
    const Run run = runBatch(arguments);
    QVERIFY2(run.exitCode == 1 && run.err.contains(message), qPrintable(describe(run)));
    QVERIFY(!QFileInfo::exists(folder->file(QStringLiteral("out.pdf"))));
}

void TestBatch::workingFolderOption()
{
    const QString project = writeProject(QStringLiteral("base.prj"));
    // The message names the line of the offending key, so the test finds that line in the file as
    // written. indexOf() counts from 0 and gives -1 when nothing matches; with 1 added, lines
    // count from 1 and a miss becomes 0, which the next check catches.
    const int line = QString::fromUtf8(fileBytes(project)).split(QLatin1Char('\n')).indexOf(
                         QRegularExpression(QStringLiteral("^\\s*\"IImagen1\": \"picture.png\",$"))) + 1;
    QVERIFY(line > 0);
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());

    // From another folder the project's picture is looked for there.
    const Run lost = runBatch({QStringLiteral("--dry-run"), project}, elsewhere.path());
    QVERIFY2(lost.exitCode == 1, qPrintable(describe(lost)));
    QVERIFY2(lost.err.contains(QStringLiteral("%1:%2: IImagen1: \"picture.png\" no such file\n").arg(project).arg(line)),
             qPrintable(describe(lost)));

    // -d names the folder of the picture, and of app.cnf's printer.
    const int jobs = cups.jobCount();
    // Neither -o nor -p is given, so the ribbon is printed. The printer's name comes from the
    // app.cnf in the folder after -d, which names QueueB; one more job and one PDF on that queue
    // prove that it was read.
    const Run found = runBatch({QStringLiteral("-d"), folder->path(), project}, elsewhere.path());
    QVERIFY2(found.exitCode == 0 && found.err.isEmpty(), qPrintable(describe(found)));
    QCOMPARE(cups.jobCount(), jobs + 1);
    QString why;
    QVERIFY2(!printedPdf(QueueB, &why).isEmpty(), qPrintable(why));
}

void TestBatch::withoutAFolderReadsTheUsersOne_data()
{
    QTest::addColumn<QString>("xdgDataHome"); // relative to the scratch folder; "-" unset
    QTest::addColumn<bool>("defaultHere");
    QTest::addColumn<bool>("quiet");
    QTest::addColumn<QString>("read"); // relative to the scratch folder; empty: the current one
    QTest::newRow("home") << "-" << false << false << "home/.local/share/tesvalun";
    QTest::newRow("quiet") << "-" << false << true << "home/.local/share/tesvalun";
    QTest::newRow("XDG_DATA_HOME") << "/data" << false << false << "data/tesvalun";
    // The XDG rules call for an absolute path and have a relative one ignored, so this row ends in
    // the same folder under HOME as the first.
    QTest::newRow("relative XDG_DATA_HOME") << "data" << false << false << "home/.local/share/tesvalun";
    // A Tesvalun.cnf in the current folder makes that the working folder, and there is nothing to
    // announce.
    QTest::newRow("a default design here") << "-" << true << false << "";
}

void TestBatch::withoutAFolderReadsTheUsersOne()
{
    QFETCH(QString, xdgDataHome);
    QFETCH(bool, defaultHere);
    QFETCH(bool, quiet);
    QFETCH(QString, read);
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    // Two working folders, each with its picture and the project's folder.
    for (const QString &user : {QStringLiteral("home/.local/share/tesvalun"), QStringLiteral("data/tesvalun")}) {
        // Both candidates are set up in each row, complete enough to work with. A wrong choice
        // would therefore not fail for want of a file, and the announced path is what shows which
        // one was read.
        QVERIFY(QDir(scratch.path()).mkpath(user));
        QVERIFY(twoColourPicture().save(scratch.filePath(user + QStringLiteral("/picture.png")), "PNG"));
        QVERIFY(QFile::copy(folder->file(QStringLiteral("Tesvalun.cnf")), scratch.filePath(user + QStringLiteral("/Tesvalun.cnf"))));
    }
    QVERIFY(QDir(scratch.path()).mkpath(QStringLiteral("here/proyectos")));
    QVERIFY(QFile::copy(writeProject(QStringLiteral("base.prj")), scratch.filePath(QStringLiteral("here/proyectos/p.prj"))));
    // In the other rows here has neither the default design nor the picture, so the project's
    // picture can be found only through the user's folder.
    if (defaultHere) {
        QVERIFY(QFile::copy(folder->file(QStringLiteral("Tesvalun.cnf")), scratch.filePath(QStringLiteral("here/Tesvalun.cnf"))));
        QVERIFY(twoColourPicture().save(scratch.filePath(QStringLiteral("here/picture.png")), "PNG"));
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), scratch.filePath(QStringLiteral("home")));
    // Taken out before the row's own value is put in, so that a setting in the tester's session
    // cannot decide the result. HOME is replaced for the same reason.
    environment.remove(QStringLiteral("XDG_DATA_HOME"));
    if (xdgDataHome != QLatin1String("-"))
        environment.insert(QStringLiteral("XDG_DATA_HOME"), xdgDataHome.startsWith(QLatin1Char('/'))
                                                                ? scratch.path() + xdgDataHome
                                                                : xdgDataHome);
    // Relative to the here folder, where the command is started. It must not be looked for in the
    // working folder that is read instead.
    QStringList arguments = {QStringLiteral("--dry-run"), QStringLiteral("proyectos/p.prj")};
    if (quiet)
        arguments.prepend(QStringLiteral("-q"));
    // The project's path is relative to where the command runs, its picture
    // is found in the folder read.
    const Run run = runBatch(arguments, scratch.filePath(QStringLiteral("here")), environment);
    QVERIFY2(run.exitCode == 0, qPrintable(describe(run)));
    const QString said = QStringLiteral("tesvalun-batch: no Tesvalun.cnf here; reading the working folder %1\n")
                             .arg(scratch.filePath(read));
    // Two reasons for silence: nothing to tell, or -q. Otherwise the notice has to be the first
    // thing on standard error.
    if (read.isEmpty() || quiet)
        QVERIFY2(!run.err.contains(QLatin1String("working folder")), qPrintable(describe(run)));
    else
        QVERIFY2(run.err.startsWith(said), qPrintable(describe(run)));
}

// A raw carriage return in a text is dropped by the window's text-mode read;
// the command reads the same text.
void TestBatch::readsProjectsAsTheWindowDoes()
{
    QByteArray bytes = projectBytes(baseProject(), {});
    // Makes sure the text is there in this form. If the writer formatted it otherwise, replace()
    // would change nothing and the test would pass without a carriage return in the file.
    QVERIFY(bytes.contains("\"FELIZ FIESTA\""));
    bytes.replace("\"FELIZ FIESTA\"", "\"FELIZ\r FIESTA\"");
    QVERIFY(writeText(QStringLiteral("carriage.prj"), bytes));
    const QString project = folder->file(QStringLiteral("carriage.prj"));

    MainWindow w;
    w.loadProject(project);
    // Sets the standard for the command: the window shows the text without the carriage return,
    // and the space after it is kept.
    QCOMPARE(w.ui->Texto1->text(), QStringLiteral("FELIZ FIESTA"));

    const Run run = runBatch({QStringLiteral("--dry-run"), project});
    QVERIFY2(run.exitCode == 0, qPrintable(describe(run)));
    QVERIFY2(run.out.contains(QStringLiteral("FELIZ FIESTA")) && !run.out.contains(QLatin1Char('\r')),
             qPrintable(describe(run)));
}

void TestBatch::csvGivesOnePagePerRow()
{
    writeProject(QStringLiteral("base.prj"));
    // A Spanish spreadsheet's export: semicolons, decimal commas, a BOM,
    // CRLF, quoted cells; the second row's picture lies beside the CSV.
    const QByteArray csv = "\xEF\xBB\xBFTexto1;Texto2;CLargo;CAlto;IImagen1\r\n"
                           "ANA;\"De tus amigos; siempre\";25;5;\r\n"
                           "LUIS;\"Con \"\"cari\xC3\xB1o\"\"\";40,5;7,5;fotos/other.png\r\n"
                           "MARTA;;;;\r\n";
    QVERIFY(writeText(QStringLiteral("orders/pedidos.csv"), csv));
    const Run run = runBatch({QStringLiteral("--csv"), QStringLiteral("orders/pedidos.csv"), QStringLiteral("-o"),
                              QStringLiteral("day.pdf"), QStringLiteral("base.prj")});
    // Two of the three rows name no picture and keep the project's own. The path in the second row
    // is relative to the folder of the CSV, not to the one the command runs in.
    QVERIFY2(run.exitCode == 0, qPrintable(describe(run)));
    // Not a terminal: plain progress lines.
    QCOMPARE(run.err, QStringLiteral("ribbon 1 of 3\nribbon 2 of 3\nribbon 3 of 3\n"));

    QString why;
    const QString pdf = folder->file(QStringLiteral("day.pdf"));
    const QVector<QSizeF> sizes = pdfPageSizes(pdf, &why);
    QVERIFY2(sizes.size() == 3, qPrintable(why));
    // Rows as lengths x heights in centimetres; an empty cell keeps the
    // project's 30 x 6.
    const QVector<QPair<double, double>> cm{{25, 5}, {40.5, 7.5}, {30, 6}};
    const QStringList texts{QStringLiteral("ANA De tus amigos; siempre"), QString::fromUtf8("LUIS Con \"cari\xC3\xB1o\""),
                            QStringLiteral("MARTA")};
    for (int i = 0; i < 3; ++i) {
        // The same two cuts the program makes, first to whole pixels and then to whole
        // millimetres. 40.5 cm are 405 mm, 1498.5 pixels cut to 1498, and 404.86 mm cut to 404;
        // 7.5 cm end as 74 mm the same way. The dry run further down lists that row as 404 x 74
        // mm.
        const double lengthPt = paperPoints(int(cm[i].first * 10 * 3.7), 3.7);
        const double heightPt = paperPoints(int(cm[i].second * 10 * 3.7), 3.7);
        // The ribbon's length runs along the page's long side.
        const QSizeF s = sizes[i].width() >= sizes[i].height() ? sizes[i] : sizes[i].transposed();
        QVERIFY2(std::abs(s.width() - lengthPt) <= 0.5 && std::abs(s.height() - heightPt) <= 0.5,
                 qPrintable(QStringLiteral("page %1: %2 x %3 pt, %4 x %5 wanted").arg(i + 1).arg(s.width()).arg(s.height())
                                .arg(lengthPt).arg(heightPt)));
        // Text taken from a PDF gets its blanks from the gaps between letters, so both sides are
        // compared without them.
        QCOMPARE(withoutSpaces(pdfText(pdf, i + 1, &why)), withoutSpaces(texts[i]));
    }

    const Run dry = runBatch({QStringLiteral("--dry-run"), QStringLiteral("--csv"), QStringLiteral("orders/pedidos.csv"),
                              QStringLiteral("-o"), QStringLiteral("day.pdf"), QStringLiteral("base.prj")});
    QVERIFY2(dry.exitCode == 0, qPrintable(describe(dry)));
    QCOMPARE(dry.out.split(QLatin1Char('\n')).value(1),
             QString::fromUtf8("2\torders/pedidos.csv:3\t404 x 74 mm\tLUIS / Con \"cari\xC3\xB1o\""));
    // A dry run draws nothing and so has no progress to report, even with several rows.
    QCOMPARE(dry.err, QString());
}

void TestBatch::pictureKeepsItsPixelsInThePdf()
{
    const QString project = writeProject(QStringLiteral("picture.prj"));
    const Run run = runBatch({QStringLiteral("-o"), QStringLiteral("picture.pdf"), project});
    QVERIFY2(run.exitCode == 0, qPrintable(describe(run)));
    // A single ribbon gives no progress lines, unlike the runs over a CSV.
    QCOMPARE(run.err, QString());

    const QString pdf = folder->file(QStringLiteral("picture.pdf"));
    QByteArray list;
    QString why;
    QVERIFY2(runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}, &list, &why), qPrintable(why));
    // pdfimages starts its list with two lines of headings. The filter on the type column then
    // keeps plain images and leaves out masks, so one line means the picture was stored once.
    const QStringList lines = QString::fromUtf8(list).split(QLatin1Char('\n')).mid(2).filter(QStringLiteral(" image "));
    QCOMPARE(lines.size(), 1);
    const QStringList columns = lines.first().simplified().split(QLatin1Char(' '));
    // Columns count from 0: 3 and 4 hold the stored width and height, 12 the horizontal
    // resolution. 40 by 20 is the size of the source picture, so it was not resampled to the size
    // it has on the ribbon.
    QCOMPARE(columns.value(3), QStringLiteral("40"));
    QCOMPARE(columns.value(4), QStringLiteral("20"));

    // Where the window places it: the ribbon laid out from the same project.
    MainWindow w;
    w.loadProject(project);
    const RibbonGeometry g = layoutRibbon(w.readRibbonInput());
    QPointF at;
    QVERIFY(picturePosition(g, 1, &at));
    // Placed at F pixels wide, 1/3.7 mm each: 40 source pixels over that.
    const double ppi = 40.0 / (g.picture1.width / 3.7 / 25.4);
    QVERIFY2(std::abs(columns.value(12).toDouble() - ppi) <= 1.0, qPrintable(lines.first()));
    // At 3.7 * 25.4 dots an inch one pixel of the raster is one pixel of the ribbon, so positions
    // from the layout can be used on the page as they are.
    const QImage page = rasterisePdf(pdf, folder->file(QStringLiteral("picture-page")), 3.7 * 25.4, &why);
    QVERIFY2(!page.isNull(), qPrintable(why));
    // The page may come out upright; it is then turned so that the ribbon runs from left to right
    // as in the layout.
    const QImage ribbon = page.width() >= page.height() ? page : page.transformed(QTransform().rotate(90));
    const int y = int(at.y()) + g.picture1.height / 2;
    // A quarter and three quarters of the way across are the middles of the blue and the green
    // half, well away from the seam and the edges where colours blend.
    QVERIFY(near(ribbon.pixel(int(at.x()) + g.picture1.width / 4, y), Blue));
    QVERIFY(near(ribbon.pixel(int(at.x()) + 3 * g.picture1.width / 4, y), Green));
}

void TestBatch::pngOutputs_data()
{
    QTest::addColumn<bool>("preview");
    QTest::newRow("printer render") << false;
    QTest::newRow("preview") << true;
}

void TestBatch::pngOutputs()
{
    QFETCH(bool, preview);

    const QString project = writeProject(QStringLiteral("png.prj"));
    // The first row leaves the picture cell empty and keeps the project's picture; the second
    // names the turned one beside the CSV. The pictures list below pairs them in that order.
    QVERIFY(writeText(QStringLiteral("orders/two.csv"), "Texto1,IImagen1\nUNO,\nDOS,fotos/other.png\n"));
    QStringList arguments{QStringLiteral("--csv"), QStringLiteral("orders/two.csv"), QStringLiteral("-q"),
                          QStringLiteral("-o"), QStringLiteral("proof.Png"), project};
    if (preview)
        arguments.prepend(QStringLiteral("--preview"));
    // The driver's limit at 20 cm puts the preview's limit mark on the
    // ribbons; to files, being past it is a warning.
    const QByteArray appConfiguration = fileBytes(folder->file(QStringLiteral("app.cnf")));
    QVERIFY(writeText(QStringLiteral("app.cnf"), QStringLiteral("{\"Printer\": \"%1\", \"MaxDriver\": 20}").arg(QueueB).toUtf8()));
    // The file is shared with the later tests, which count on the higher limit. The guard puts it
    // back on each way out, including the early return of a failed check.
    const auto restore = qScopeGuard([&] { writeText(QStringLiteral("app.cnf"), appConfiguration); });
    const Run run = runBatch(arguments);
    QVERIFY2(run.exitCode == 0, qPrintable(describe(run)));
    // Both ribbons are 30 cm long and the limit is 20, hence 10,0 cm. -q takes away the progress
    // lines but not the warnings.
    QCOMPARE(run.err, QStringLiteral("orders/two.csv:2: la cinta pasa 10,0 cm del máximo de la impresora (warning)\n"
                                     "orders/two.csv:3: la cinta pasa 10,0 cm del máximo de la impresora (warning)\n"));
    // With several ribbons the given name is a pattern and no file gets it as it stands. The
    // number goes before the suffix, whose odd capitals are kept: proof-001.Png.
    QVERIFY(!QFileInfo::exists(folder->file(QStringLiteral("proof.Png"))));

    const QStringList texts{QStringLiteral("UNO"), QStringLiteral("DOS")};
    const QStringList pictures{folder->file(QStringLiteral("picture.png")), folder->file(QStringLiteral("orders/fotos/other.png"))};
    for (int i = 0; i < 2; ++i) {
        const QString path = folder->file(QStringLiteral("proof-00%1.Png").arg(i + 1));
        const QImage image(path);
        QVERIFY2(!image.isNull(), qPrintable(path));

        // The window with the same design shows and prints exactly this.
        MainWindow w;
        w.loadProject(project);
        w.ui->Texto1->setText(texts[i]);
        w.image1Path = pictures[i];
        // Without a painter this draws the preview into ribbonImage. The call with a painter
        // further down draws the printer's version instead, and each of the two is compared with
        // the matching file.
        w.renderRibbon(nullptr);
        QCOMPARE(image.size(), QSize(w.ribbonWidthPx, w.ribbonHeightPx));
        if (preview) {
            QCOMPARE(image.colorCount(), 2);
            QCOMPARE(image.convertToFormat(QImage::Format_RGB32), w.ribbonImage->convertToFormat(QImage::Format_RGB32));
            // The strip of cenefa.png and the limit mark are there.
            QCOMPARE(image.pixelIndex(w.ribbonWidthPx / 3, 1), 1);
            // The mark of the driver's limit: 20 cm are 200 mm, at 3.7 pixels each column 740. It
            // is probed at half height, away from the border strips.
            QCOMPARE(image.pixelIndex(int(20 * 10 * 3.7), w.ribbonHeightPx / 2), 1);
        } else {
            QVERIFY(!image.isGrayscale());
            QImage expected(w.ribbonWidthPx, w.ribbonHeightPx, QImage::Format_RGB32);
            // Fonts are sized in points, so their pixel size follows the resolution of what they
            // are painted on. The image is given that of the print queue before the painter is
            // opened; with another one the letters would differ from those in the file.
            const int dpi = QPrinter(QPrinterInfo::printerInfo(QueueB), QPrinter::ScreenResolution).resolution();
            expected.setDotsPerMeterX(qRound(dpi / 0.0254));
            expected.setDotsPerMeterY(qRound(dpi / 0.0254));
            expected.fill(Qt::white);
            QPainter painter(&expected);
            w.renderRibbon(&painter);
            QCOMPARE(image.convertToFormat(QImage::Format_RGB32), expected);
            const RibbonGeometry g = layoutRibbon(w.readRibbonInput());
            QPointF at;
            QVERIFY(picturePosition(g, 1, &at));
            const QRgb left = image.pixel(int(at.x()) + g.picture1.width / 4, int(at.y()) + g.picture1.height / 2);
            // The project's picture has blue on the left, the turned one green. The second ribbon
            // therefore shows that the row's own picture was used.
            QVERIFY(near(left, i == 0 ? Blue : Green));
            QVERIFY2(isWhite(image.pixel(w.ribbonWidthPx / 3, 1)), "a border strip on the printer render");
        }
    }
}

void TestBatch::badRowsMakeNothing_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QString>("message");

    // The decimal comma is accepted in a measure; the unit after it is what makes the cell
    // unusable.
    QTest::newRow("text in a measure") << QByteArray("Texto1;CLargo\nA;30\nB;12,5 cm\n")
                                       << "orders/bad.csv:3: CLargo: \"12,5 cm\" is not a number";
    QTest::newRow("an unknown key") << QByteArray("Texto1,Largo\nA,30\n") << "orders/bad.csv:1: Largo: column 2 is not a project key";
    QTest::newRow("a missing picture") << QByteArray("Texto1,IImagen1\nA,\nB,fotos/nowhere.png\n")
                                       << "orders/bad.csv:3: IImagen1: \"fotos/nowhere.png\" no such file";
    // The named file does exist beside the CSV, with plain text in it, so this is a different
    // failure from the missing picture above.
    QTest::newRow("a picture that is no picture") << QByteArray("Texto1,IImagen1\nA,pedidos.csv\n")
                                                  << "orders/bad.csv:2: IImagen1: \"pedidos.csv\" cannot be read as a picture";
    QTest::newRow("a ragged row") << QByteArray("Texto1,Texto2\nA,B\nC\n")
                                  << "orders/bad.csv:3: Texto2: missing: the row has 1 cell and the header 2";
    QTest::newRow("an unterminated quote") << QByteArray("Texto1,Texto2\nA,B\n\"C,D\nE,F\n")
                                           << "orders/bad.csv:3: Texto1: the quoted cell is never closed";
    QTest::newRow("a ribbon with no size") << QByteArray("Texto1,CAlto\nA,-3\n") << "orders/bad.csv:2: the ribbon has no size";
    QTest::newRow("an exponent in a measure") << QByteArray("Texto1,CLargo\nA,1e7\n")
                                                << "orders/bad.csv:2: CLargo: \"1e7\" is not a number";
    // 10 000 000 cm are 100 000 000 mm, at 3.7 pixels each the 370 000 000 in the message.
    QTest::newRow("a ribbon too long to compose") << QByteArray("Texto1,CLargo\nA,10000000\n")
                                                  << "orders/bad.csv:2: the ribbon (370000000 x";
}

void TestBatch::badRowsMakeNothing()
{
    QFETCH(QByteArray, csv);
    QFETCH(QString, message);

    writeProject(QStringLiteral("base.prj"));
    QVERIFY(writeText(QStringLiteral("orders/bad.csv"), csv));
    QVERIFY(writeText(QStringLiteral("orders/pedidos.csv"), "not a picture"));
    QVERIFY(writeText(QStringLiteral("old.pdf"), "the old file"));
    // The three ways out in turn: over an existing PDF, to a PNG series that is not there yet, and
    // to the printer when no output is given. A bad row has to stop each of them before anything
    // is made.
    for (const QStringList &output : {QStringList{QStringLiteral("-o"), QStringLiteral("old.pdf")},
                                      QStringList{QStringLiteral("-o"), QStringLiteral("new.png")}, QStringList()}) {
        const int jobs = cups.jobCount();
        const Run run = runBatch(QStringList{QStringLiteral("--csv"), QStringLiteral("orders/bad.csv")} + output
                                 + QStringList{QStringLiteral("base.prj")});
        QVERIFY2(run.exitCode == 1, qPrintable(describe(run)));
        QVERIFY2(run.err.contains(message), qPrintable(describe(run)));
        QVERIFY2(run.err.endsWith(QStringLiteral("tesvalun-batch: nothing was written or printed\n")), qPrintable(describe(run)));
        QCOMPARE(fileBytes(folder->file(QStringLiteral("old.pdf"))), QByteArray("the old file"));
        // Covers images of the new series and hidden temporary files beside the old PDF. Several
        // of the tables have a good row ahead of the bad one, so a run that wrote as it went would
        // leave something here.
        QCOMPARE(QDir(folder->path()).entryList({QStringLiteral("new*"), QStringLiteral(".old*")}, QDir::Files | QDir::Hidden),
                 QStringList());
        QCOMPARE(cups.jobCount(), jobs);
    }
}

void TestBatch::failedWriteKeepsTheOldFile()
{
    writeProject(QStringLiteral("base.prj"));
    QVERIFY(writeText(QStringLiteral("kept.pdf"), "the old file"));
    // A full disk, as far as this process can tell: writes past 4 KiB fail.
    QProcess process;
    process.setWorkingDirectory(folder->path());
    // The limit set in the shell passes on to the program that exec puts in its place. The first
    // word after the script becomes $0, so that is the program, and "$@" holds its arguments. The
    // exit code is then the program's own.
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("ulimit -f 8; exec \"$0\" \"$@\""),
                                              QStringLiteral(TESVALUN_BATCH_BIN), QStringLiteral("-o"),
                                              QStringLiteral("kept.pdf"), QStringLiteral("base.prj")});
    QVERIFY(process.waitForFinished(60000));
    const QString err = QString::fromUtf8(process.readAllStandardError());
    // Passing the size limit raises SIGXFSZ, which ends a process unless it is handled or ignored.
    // A normal exit with code 3 shows that the command got a write error and could report it.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY2(process.exitCode() == 3, qPrintable(err));
    QVERIFY2(err.contains(QStringLiteral("no ribbon was written; an old kept.pdf is as it was")), qPrintable(err));
    QCOMPARE(fileBytes(folder->file(QStringLiteral("kept.pdf"))), QByteArray("the old file"));
    // The half-written output must not stay behind under a hidden name either.
    QCOMPARE(QDir(folder->path()).entryList({QStringLiteral(".kept*")}, QDir::Files | QDir::Hidden), QStringList());
}

void TestBatch::failedWriteTellsWhatWentOut()
{
    writeProject(QStringLiteral("base.prj"));
    // The first image, a blank 2 x 1 cm ribbon (let through), fits in the
    // limit; the second, a long one with text and a picture, does not.
    QVERIFY(writeText(QStringLiteral("orders/sizes.csv"),
                      "Texto1,Texto2,IMGD,CLargo,CAlto\n,,0,2,1\nUNA CINTA LARGA,CON TEXTO,2,200,20\n"));
    QProcess process;
    process.setWorkingDirectory(folder->path());
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("ulimit -f 8; exec \"$0\" \"$@\""),
                                              QStringLiteral(TESVALUN_BATCH_BIN), QStringLiteral("-q"), QStringLiteral("--force"),
                                              QStringLiteral("--csv"), QStringLiteral("orders/sizes.csv"), QStringLiteral("-o"),
                                              QStringLiteral("series.png"), QStringLiteral("base.prj")});
    QVERIFY(process.waitForFinished(60000));
    const QString err = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 3, qPrintable(err));
    // The warning of the first ribbon comes from the check, which runs over the whole table before
    // drawing starts; the failed write of the second follows. Without --force the empty ribbon
    // would be an error and nothing would be written.
    QVERIFY2(err.startsWith(QStringLiteral("orders/sizes.csv:2: la cinta está vacía: no tiene texto ni imagen (warning)\n"
                                           "orders/sizes.csv:3: series-002.png: File too large\n")),
             qPrintable(err));
    QVERIFY2(err.endsWith(QStringLiteral("tesvalun-batch: ribbon 2 of 2 failed; ribbon 1 went out, ribbon 2 did not\n")),
             qPrintable(err));
    // 2 by 1 cm are 20 by 10 mm, at 3.7 pixels each 74 by 37.
    QCOMPARE(QImage(folder->file(QStringLiteral("series-001.png"))).size(), QSize(74, 37));
    // The image that was finished stays, while the one that failed leaves neither a short file nor
    // a temporary one.
    QCOMPARE(QDir(folder->path()).entryList({QStringLiteral("series*")}, QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("series-001.png")});
}

void TestBatch::progressOnATerminal()
{
    const QString script = QStandardPaths::findExecutable(QStringLiteral("script"));
    if (script.isEmpty())
        QSKIP("script(1) from util-linux is needed for a terminal");
    writeProject(QStringLiteral("base.prj"));
    QVERIFY(writeText(QStringLiteral("orders/three.csv"), "Texto1\nUNO\nDOS\nTRES\n"));
    // script gives the command a terminal and copies what it shows.
    QProcess process;
    process.setWorkingDirectory(folder->path());
    // -q leaves out script's own messages, -e makes it return the command's exit code and -c names
    // the command. The typescript itself goes to /dev/null, as the copy on standard output is
    // enough.
    process.start(script, {QStringLiteral("-qec"),
                           QStringLiteral("'%1' --csv orders/three.csv -o tty.pdf base.prj").arg(QStringLiteral(TESVALUN_BATCH_BIN)),
                           QStringLiteral("/dev/null")});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 0);
    // Each message starts with a carriage return and overwrites the one before. At the end the
    // line is cleared with the terminal's erase sequence, so no trace of the progress stays on the
    // screen.
    QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()),
             QStringLiteral("\rribbon 1 of 3\rribbon 2 of 3\rribbon 3 of 3\r\033[K"));
    QVERIFY(QFileInfo(folder->file(QStringLiteral("tty.pdf"))).size() > 0);
}

void TestBatch::warnsOfFontsNotInstalled()
{
    writeProject(QStringLiteral("base.prj"));
    QVERIFY(writeText(QStringLiteral("orders/fonts.csv"), "Texto1,Fuente2\nUNO,No Such Family Sans\nDOS,\n"));
    const Run run = runBatch({QStringLiteral("--dry-run"), QStringLiteral("--csv"), QStringLiteral("orders/fonts.csv"),
                              QStringLiteral("-o"), QStringLiteral("fonts.pdf"), QStringLiteral("base.prj")});
    QVERIFY2(run.exitCode == 0, qPrintable(describe(run)));
    // The window keeps the family it had before the project: the default
    // design's.
    QCOMPARE(run.err, QStringLiteral("orders/fonts.csv:2: Fuente2: \"No Such Family Sans\" is not installed; \"%1\" is "
                                     "used (warning)\n").arg(defaultFamily));
    // A family that has to be replaced does not stop the run: both ribbons are in the listing, one
    // line each.
    QCOMPARE(run.out.count(QLatin1Char('\n')), 2);
}

void TestBatch::printsOneJobPerRow()
{
    writeProject(QStringLiteral("base.prj"));
    QVERIFY(writeText(QStringLiteral("orders/run.csv"), "Texto1,CLargo\nPRIMERA,25\nSEGUNDA,30\nTERCERA,35\n"));
    const int jobs = cups.jobCount();
    // No -p: app.cnf's printer.
    const Run run = runBatch({QStringLiteral("--csv"), QStringLiteral("orders/run.csv"), QStringLiteral("base.prj")});
    QVERIFY2(run.exitCode == 0, qPrintable(describe(run)));
    QCOMPARE(cups.jobCount(), jobs + 3);
    QVERIFY2(cups.waitUntilIdle(JobTimeoutMs), qPrintable(cups.errorString() + cups.logs()));
    // One row, one job, one PDF. The other queue must stay empty, which shows that the printer's
    // name came from app.cnf.
    const QStringList pdfs = cups.outputPdfs(QueueB);
    QCOMPARE(pdfs.size(), 3);
    QCOMPARE(cups.outputPdfs(QueueA).size(), 0);
    QString why, found;
    // The order in which the scheduler hands out its files is not relied on. The texts are joined
    // with a bar after each, and every expected one is searched for together with the second line
    // and its bar.
    for (const QString &pdf : pdfs)
        found += withoutSpaces(pdfText(pdf, 1, &why)) + QLatin1Char('|');
    for (const QString &text : {QStringLiteral("PRIMERA"), QStringLiteral("SEGUNDA"), QStringLiteral("TERCERA")})
        QVERIFY2(found.contains(text + QStringLiteral("DETODOS|")), qPrintable(found));

    // -p takes the run to another queue.
    const Run other = runBatch({QStringLiteral("-q"), QStringLiteral("-p"), QueueA, QStringLiteral("--csv"),
                                QStringLiteral("orders/run.csv"), QStringLiteral("base.prj")});
    QVERIFY2(other.exitCode == 0 && other.err.isEmpty(), qPrintable(describe(other)));
    QVERIFY2(cups.waitUntilIdle(JobTimeoutMs), qPrintable(cups.errorString() + cups.logs()));
    // The queue was empty before this run, so the three PDFs are its own.
    QCOMPARE(cups.outputPdfs(QueueA).size(), 3);
}

void TestBatch::printsLikeTheWindow_data()
{
    QTest::addColumn<QVariantMap>("change");

    QTest::newRow("as it is") << QVariantMap();
    // A tall ribbon keeps the lines pushed down by the largest adjustment on
    // the paper.
    QTest::newRow("values outside the boxes' ranges")
        << QVariantMap{{"CAlto", 30}, {"LAjuste1", 500}, {"LAjuste2", -250}, {"IAjuste1", 120}, {"CCenefa", -4}};
    // The boxes in the window round what they are given. The command has no boxes and must arrive
    // at the same rounded values, or the ink would shift.
    QTest::newRow("more decimals than the boxes hold")
        << QVariantMap{{"CLargo", 30.456789}, {"CAlto", 6.004999}, {"IAltura1", 3.33333}, {"LAjuste1", 1.23456}};
    QTest::newRow("a family that is not installed") << QVariantMap{{"Fuente1", "No Such Family Sans"}};
    QTest::newRow("a choice past its list") << QVariantMap{{"Posicion1", 7}, {"ISituacion1", 3}, {"Posicion2", 2}};
    QTest::newRow("vertical text") << QVariantMap{{"Orientacion", 1}, {"Texto1", "VERTICAL"}};
    QTest::newRow("turned pictures")
        << QVariantMap{{"IOrientacion1", 1}, {"IMGT", 2}, {"IImagen2", "orders/fotos/other.png"}, {"IOrientacion2", 1}};
    // A length of 0 leaves it to the program to make the ribbon as long as its contents need.
    QTest::newRow("automatic length") << QVariantMap{{"CLargo", 0}, {"Texto2", "UNA LINEA MAS LARGA QUE LA OTRA"}};
    // What the check finds (and measures on the command's paper) is what
    // the window prints.
    QTest::newRow("a text cut short")
        << QVariantMap{{"Texto2", "Tus compañeros de Talleres Mecánicos Hermanos Fernández"}, {"LAjuste1", -6}};
}

void TestBatch::printsLikeTheWindow()
{
    QFETCH(QVariantMap, change);

    const QString project = writeProject(QStringLiteral("same.prj"), change);
    QString why;

    MainWindow w;
    w.loadProject(project);
    // Set after the project is loaded and in place of the QueueB of app.cnf, so that both prints
    // go through the same queue.
    w.printerName = QueueA;
    QString told;
    {
        // A message box would hold the click in an event loop of its own. The driver notes its
        // text and closes it, so the test goes on and can show what the window had to say; on a
        // good print told stays empty.
        ModalDriver<QMessageBox> boxes([&told](QMessageBox *box) { told = box->text(); });
        w.ui->Imprimir->click();
    }
    QVERIFY2(told.isEmpty(), qPrintable(told));
    const QString fromWindow = printedPdf(QueueA, &why);
    QVERIFY2(!fromWindow.isEmpty(), qPrintable(why));
    const QString windowCopy = folder->file(QStringLiteral("window.pdf"));
    // QFile::copy() does not overwrite, and the previous row has left a file of this name. The
    // copy is taken before the queue is cleared, which is needed because printedPdf() accepts a
    // single PDF.
    QFile::remove(windowCopy);
    QVERIFY(QFile::copy(fromWindow, windowCopy));
    cups.clearOutput(QueueA);

    // The window prints what it is given; so does the command when forced.
    const Run run = runBatch({QStringLiteral("--force"), QStringLiteral("-p"), QueueA, project});
    QVERIFY2(run.exitCode == 0, qPrintable(describe(run)));
    const QString fromBatch = printedPdf(QueueA, &why);
    QVERIFY2(!fromBatch.isEmpty(), qPrintable(why));

    const QVector<QSizeF> a = pdfPageSizes(windowCopy, &why), b = pdfPageSizes(fromBatch, &why);
    QVERIFY2(a.size() == 1 && b.size() == 1, qPrintable(why));
    QVERIFY2(std::abs(a[0].width() - b[0].width()) <= 0.5 && std::abs(a[0].height() - b[0].height()) <= 0.5,
             qPrintable(QStringLiteral("%1 x %2 pt from the window, %3 x %4 from the command")
                            .arg(a[0].width()).arg(a[0].height()).arg(b[0].width()).arg(b[0].height())));
    const QString windowText = pdfText(windowCopy, 1, &why);
    // Two empty texts would be equal as well, so the window's must have something in it for the
    // comparison to count.
    QVERIFY(!withoutSpaces(windowText).isEmpty());
    QCOMPARE(pdfText(fromBatch, 1, &why), windowText);

    // One raster pixel for each ribbon pixel, the same for both files, so that the images can be
    // compared point by point.
    const QImage inkA = rasterisePdf(windowCopy, folder->file(QStringLiteral("ink-window")), 3.7 * 25.4, &why);
    const QImage inkB = rasterisePdf(fromBatch, folder->file(QStringLiteral("ink-batch")), 3.7 * 25.4, &why);
    QVERIFY2(!inkA.isNull() && !inkB.isNull(), qPrintable(why));
    QCOMPARE(inkA.size(), inkB.size());
    const QRect boundsA = inkBounds(inkA), boundsB = inkBounds(inkB);
    QVERIFY(!boundsA.isEmpty());
    int ink = 0, differing = 0;
    for (int y = 0; y < inkA.height(); ++y) {
        for (int x = 0; x < inkA.width(); ++x) {
            const bool inA = !isWhite(inkA.pixel(x, y)), inB = !isWhite(inkB.pixel(x, y));
            ink += inA;
            differing += inA != inB;
        }
    }
    // Counts the places where one print has ink and the other paper. Shades of ink are not
    // compared, and five stray pixels are let pass. The bounds are there for the message, where
    // they show a shift at a glance.
    QVERIFY2(differing <= 5,
             qPrintable(QStringLiteral("%1 of %2 ink pixels differ; ink at (%3, %4, %5 x %6) and (%7, %8, %9 x %10)")
                            .arg(differing).arg(ink).arg(boundsA.x()).arg(boundsA.y()).arg(boundsA.width())
                            .arg(boundsA.height()).arg(boundsB.x()).arg(boundsB.y()).arg(boundsB.width())
                            .arg(boundsB.height())));
}

// The picture's own pixels reach the PDF, losslessly, and one picture on
// every page of a run is one image of the document.
void TestBatch::picturesReachThePdfLosslessly()
{
    // A flat-colour logo with a one-pixel line: what JPEG smears.
    QImage logo(60, 30, QImage::Format_RGB32);
    logo.fill(qRgb(200, 30, 40));
    // The line runs down the diagonal and starts again at the top after 30 columns, one pixel wide
    // throughout. Lossy compression would spread its blue into the red around it.
    for (int x = 0; x < logo.width(); ++x)
        logo.setPixel(x, x % logo.height(), qRgb(0, 0, 255));
    QVERIFY(logo.save(folder->file(QStringLiteral("logo.png")), "PNG"));
    writeProject(QStringLiteral("logo.prj"), {{QStringLiteral("IImagen1"), QStringLiteral("logo.png")}});
    QVERIFY(writeText(QStringLiteral("logo-rows.csv"), "Texto1\nUNA\nDOS\nTRES\nCUATRO\n"));
    const Run run = runBatch({QStringLiteral("-q"), QStringLiteral("--csv"), QStringLiteral("logo-rows.csv"),
                              QStringLiteral("-o"), QStringLiteral("logo.pdf"), QStringLiteral("logo.prj")});
    QVERIFY2(run.exitCode == 0, qPrintable(describe(run)));

    const QString pdf = folder->file(QStringLiteral("logo.pdf"));
    QByteArray list;
    QString why;
    QVERIFY2(runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}, &list, &why), qPrintable(why));
    const QStringList lines = QString::fromUtf8(list).split(QLatin1Char('\n')).mid(2).filter(QStringLiteral(" image "));
    QCOMPARE(lines.size(), 4); // drawn on each page
    QSet<QString> objects;
    for (const QString &line : lines) {
        const QStringList columns = line.simplified().split(QLatin1Char(' '));
        // Column 8 is the encoding and column 10 the number of the PDF object. The list has a line
        // for each use of an image, so four lines with one object number mean that the pages share
        // a single copy.
        QVERIFY2(columns.value(8) != QLatin1String("jpeg"), qPrintable(line));
        objects.insert(columns.value(10));
    }
    QCOMPARE(objects.size(), 1);

    const QString prefix = folder->file(QStringLiteral("logo-image"));
    // Writes the images of page 1 as PNG files, numbered from 000 after the prefix. Reading that
    // file back allows an exact comparison with the source, pixel by pixel.
    QVERIFY2(runTool(QStringLiteral("pdfimages"), {QStringLiteral("-png"), QStringLiteral("-f"), QStringLiteral("1"),
                                                   QStringLiteral("-l"), QStringLiteral("1"), pdf, prefix},
                     &list, &why),
             qPrintable(why));
    const QImage extracted(prefix + QStringLiteral("-000.png"));
    QCOMPARE(extracted.size(), logo.size());
    QCOMPARE(extracted.convertToFormat(QImage::Format_RGB32), logo);
}

void TestBatch::picturesFromElsewhere_data()
{
    QTest::addColumn<QString>("picture"); // %1: the working folder
    QTest::addColumn<bool>("inProject");  // else in the CSV's row
    QTest::addColumn<bool>("anywhere");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("told"); // on standard error, or in the listing; %1: the working folder

    // The text keeps a "%1" for the test to fill in, as the folder is not looked up here. The rows
    // therefore pass "%1" itself as the first argument; both places are filled in one pass, so the
    // one put back is not filled again.
    const QString refused = QStringLiteral("orders/pics.csv:2: IImagen1: \"%2\" cannot be used as a picture: a CSV "
                                           "file's pictures are read from %1/orders, %1/imagenes only "
                                           "(--pictures-anywhere reads others)\n");
    const auto row = [&](const char *name, const QString &picture, bool inProject, bool anywhere, int exitCode,
                         const QString &told) {
        QTest::newRow(name) << picture << inProject << anywhere << exitCode << told;
    };
    row("absolute path outside", QStringLiteral("%1/secret/secret.png"), false, false, 1,
        refused.arg(QStringLiteral("%1"), QStringLiteral("%1/secret/secret.png")));
    row("up and out", QStringLiteral("../secret/secret.png"), false, false, 1,
        refused.arg(QStringLiteral("%1"), QStringLiteral("../secret/secret.png")));
    // The link lies in the allowed folder but leads out of it, so the place the file really has is
    // what counts, not the name in the cell.
    row("a link out of the folder", QStringLiteral("link.png"), false, false, 1,
        refused.arg(QStringLiteral("%1"), QStringLiteral("link.png")));
    // This row and the next get the same words, though one file is there and the other is not. The
    // message must not tell whether a path outside the allowed folders exists.
    row("a file that cannot be read", QStringLiteral("/etc/shadow"), false, false, 1,
        refused.arg(QStringLiteral("%1"), QStringLiteral("/etc/shadow")));
    row("a path that does not exist", QStringLiteral("/no/such/folder/x.png"), false, false, 1,
        refused.arg(QStringLiteral("%1"), QStringLiteral("/no/such/folder/x.png")));
    row("in the CSV's folder", QStringLiteral("fotos/ok.png"), false, false, 0, QString());
    row("in the pictures folder", QStringLiteral("../imagenes/ok.png"), false, false, 0, QString());
    // With the option the picture is taken, and the listing names it with its resolved path so
    // that the user sees where it came from.
    row("elsewhere, allowed", QStringLiteral("../secret/secret.png"), false, true, 0,
        QStringLiteral("\tpicture from elsewhere: IImagen1: %1/secret/secret.png\n"));
    // Allowed, and still silent on what is there.
    row("elsewhere, allowed, missing", QStringLiteral("/no/such/folder/x.png"), false, true, 1,
        QStringLiteral("orders/pics.csv:2: IImagen1: \"/no/such/folder/x.png\" cannot be used as a picture\n"));
    row("elsewhere, allowed, no picture", QStringLiteral("/etc/passwd"), false, true, 1,
        QStringLiteral("orders/pics.csv:2: IImagen1: \"/etc/passwd\" cannot be used as a picture\n"));
    // Outside the working folder too, which holds a project's own pictures.
    row("a project's path elsewhere", QStringLiteral("%2/secret.png"), true, false, 0,
        QStringLiteral("\tpicture from elsewhere: IImagen1: %2/secret.png\n"));
}

// A CSV comes from anywhere: its pictures are read from its own folder and
// the pictures folder only, and nothing is said of files elsewhere.
void TestBatch::picturesFromElsewhere()
{
    QFETCH(QString, picture);
    QFETCH(bool, inProject);
    QFETCH(bool, anywhere);
    QFETCH(int, exitCode);
    QFETCH(QString, told);

    QTemporaryDir outside;
    QVERIFY(outside.isValid());
    // The program reports paths with links resolved, and the temporary folder may itself be
    // reached through one. Expected texts are built from the resolved form.
    const QString root = QFileInfo(folder->path()).canonicalFilePath();
    const QString away = QFileInfo(outside.path()).canonicalFilePath();
    // Plain replacement rather than arg(), since many of the rows have just one of the two marks
    // or none.
    picture.replace(QLatin1String("%1"), root).replace(QLatin1String("%2"), away);
    told.replace(QLatin1String("%1"), root).replace(QLatin1String("%2"), away);
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QVERIFY(image.save(outside.filePath(QStringLiteral("secret.png")), "PNG"));
    for (const char *name : {"secret/secret.png", "orders/fotos/ok.png", "imagenes/ok.png"}) {
        QVERIFY(QDir(folder->path()).mkpath(QFileInfo(folder->file(QLatin1String(name))).path()));
        QVERIFY(image.save(folder->file(QLatin1String(name)), "PNG"));
    }
    // Left from the row before, and QFile::link() does not replace an existing name.
    QFile::remove(folder->file(QStringLiteral("orders/link.png")));
    QVERIFY(QFile::link(folder->file(QStringLiteral("secret/secret.png")), folder->file(QStringLiteral("orders/link.png"))));
    // The project's own picture is tested with a table that has no picture column, so the row
    // cannot override it.
    if (inProject) {
        writeProject(QStringLiteral("pics.prj"), {{QStringLiteral("IImagen1"), picture}});
        QVERIFY(writeText(QStringLiteral("orders/pics.csv"), "Texto1\nUNA\n"));
    } else {
        writeProject(QStringLiteral("pics.prj"));
        QVERIFY(writeText(QStringLiteral("orders/pics.csv"), "Texto1,IImagen1\nUNA," + picture.toUtf8() + "\n"));
    }
    QStringList arguments{QStringLiteral("--dry-run"), QStringLiteral("--csv"), QStringLiteral("orders/pics.csv")};
    if (anywhere)
        arguments << QStringLiteral("--pictures-anywhere");
    const Run run = runBatch(arguments << QStringLiteral("pics.prj"));
    QVERIFY2(run.exitCode == exitCode, qPrintable(describe(run)));
    if (exitCode == 0) {
        QVERIFY2(run.err.isEmpty(), qPrintable(describe(run)));
        // With nothing expected, the listing must not speak of elsewhere at all. That is how the
        // two allowed folders are told from those that need a mention.
        QVERIFY2(told.isEmpty() ? !run.out.contains(QLatin1String("elsewhere")) : run.out.contains(told),
                 qPrintable(describe(run)));
    } else {
        QVERIFY2(run.err.startsWith(told), qPrintable(describe(run)));
    }
}

// The pictures a run checked are the ones its pages draw: held from the
// check, or, past the budget, refused when the file changed since.
void TestBatch::pagesDrawTheCheckedPictures()
{
    QImage blue(40, 20, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    const QString path = folder->file(QStringLiteral("checked.png"));
    QVERIFY(blue.save(path, "PNG"));
    // Built by hand and given to layOutPlanned() in this process, because a run of the command
    // offers no moment between check and drawing that a test could hit reliably.
    PlannedRibbon ribbon;
    ribbon.design = designFromJson(baseProject());
    ribbon.design.picture1.path = path;
    const Configuration c;
    RibbonGeometry g;
    QString why;

    // Past the budget: the file as checked.
    ribbon.pictureStamps[0] = fileStamp(path);
    // An empty stamp could not show a change, so the rest of the test would prove nothing.
    QVERIFY(!ribbon.pictureStamps[0].isEmpty());
    QVERIFY2(layOutPlanned(ribbon, c, &g, &why), qPrintable(why));
    QCOMPARE(g.picture1.image.size(), blue.size());
    QImage green = blue;
    green.fill(Qt::green);
    QTest::qWait(20); // a change time of its own
    QVERIFY(green.save(path, "PNG"));
    // The new picture has the same size and name but another colour. The stamp no longer matches,
    // so the ribbon is refused rather than drawn with a picture nobody checked.
    QVERIFY(!layOutPlanned(ribbon, c, &g, &why));
    QCOMPARE(why, QStringLiteral("IImagen1: \"%1\" changed or went away after the check").arg(path));
    QVERIFY(QFile::remove(path));
    // A file that has gone is refused like one that has changed.
    QVERIFY(!layOutPlanned(ribbon, c, &g, &why));

    // Held: drawn though the file is gone.
    ribbon.pictures[0] = blue;
    // The stamp set earlier is still there and no longer fits the missing file. A picture held in
    // memory is used without asking the file again.
    QVERIFY2(layOutPlanned(ribbon, c, &g, &why), qPrintable(why));
    QCOMPARE(g.picture1.image, blue);
}

// A picture removed while a run draws: every page still has it.
void TestBatch::pictureRemovedMidRun()
{
    QImage logo(30, 30, QImage::Format_RGB32);
    logo.fill(qRgb(10, 120, 30));
    QVERIFY(logo.save(folder->file(QStringLiteral("going.png")), "PNG"));
    writeProject(QStringLiteral("going.prj"), {{QStringLiteral("IImagen1"), QStringLiteral("going.png")}});
    // Enough pages that the drawing is still under way when the first is
    // announced (the checks are over by then).
    const int total = 4000;
    QByteArray rows = "Texto1\n";
    for (int i = 1; i <= total; ++i)
        rows += "CINTA " + QByteArray::number(i) + "\n";
    QVERIFY(writeText(QStringLiteral("going.csv"), rows));
    QProcess process;
    process.setWorkingDirectory(folder->path());
    process.start(QStringLiteral(TESVALUN_BATCH_BIN), {QStringLiteral("--csv"), QStringLiteral("going.csv"),
                                                      QStringLiteral("-o"), QStringLiteral("going.pdf"),
                                                      QStringLiteral("going.prj")});
    QVERIFY(process.waitForStarted());
    QByteArray err;
    // The first progress line means that the checks are done and drawing has begun. The loop also
    // ends when the program does, so a run that fails early does not hang the test.
    while (process.state() == QProcess::Running && !err.contains(QByteArray("ribbon 1 of 4000\n"))) {
        // Waits on standard output, so it mostly serves as a pause of up to 100 ms in which Qt
        // also collects standard error.
        process.waitForReadyRead(100);
        err += process.readAllStandardError();
    }
    // A finished process has no id: kill(0) would stop the test itself and
    // everything of its group.
    const pid_t pid = pid_t(process.processId());
    QVERIFY2(pid > 0, err.constData());
    ::kill(pid, SIGSTOP);
    // The run is held while the file goes, so the removal falls between two steps of the drawing.
    QVERIFY(QFile::remove(folder->file(QStringLiteral("going.png"))));
    ::kill(pid, SIGCONT);
    QVERIFY(process.waitForFinished(120000));
    err += process.readAllStandardError();
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0, err.constData());
    QByteArray list;
    QString why;
    QVERIFY2(runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), folder->file(QStringLiteral("going.pdf"))},
                     &list, &why),
             qPrintable(why));
    // One use of the image on each of the 4000 pages. A page drawn after the removal without its
    // picture would be missing from the count.
    QCOMPARE(QString::fromUtf8(list).split(QLatin1Char('\n')).mid(2).filter(QStringLiteral(" image ")).size(), total);
}

void TestBatch::listingAndMessagesWhole_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<bool>("toFullDisk");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");

    // The cell holds a tab, a line break and a backslash. They are listed as \t, \n and \\, so
    // tabs still separate the columns and one ribbon stays on one line.
    QTest::newRow("line break and tab in a text")
        << QByteArray("Texto1\n\"UNA\tDOS\nTRES\\\"\n") << false << 0
        << QStringLiteral("\torders/whole.csv:2\t300 x 60 mm\tUNA\\tDOS\\nTRES\\\\ / DE TODOS\n") << QString();
    // Writing to /dev/full fails with "No space left on device". Since output is buffered, such an
    // error may appear as late as the final flush, and the command must still notice it.
    QTest::newRow("listing to a full disk") << QByteArray("Texto1\nUNA\n") << true << 3 << QString()
                                            << QStringLiteral("tesvalun-batch: the listing could not be written: "
                                                              "No space left on device\n");
    // The length of 12 is given because the literal has a NUL after three letters, where a plain
    // conversion would stop. The message has to show the whole name, with the NUL written as \0.
    QTest::newRow("NUL in a header") << QByteArray("Tex\0to1\nUNA\n", 12) << false << 1 << QString()
                                     << QStringLiteral("orders/whole.csv:1: Tex\\0to1: ");
}

// A dry run's listing keeps one line a ribbon and must reach its reader;
// a message is never cut short by what a file holds.
void TestBatch::listingAndMessagesWhole()
{
    QFETCH(QByteArray, csv);
    QFETCH(bool, toFullDisk);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);

    writeProject(QStringLiteral("base.prj"));
    QVERIFY(writeText(QStringLiteral("orders/whole.csv"), csv));
    QProcess process;
    process.setWorkingDirectory(folder->path());
    if (toFullDisk)
        process.setStandardOutputFile(QStringLiteral("/dev/full"));
    process.start(QStringLiteral(TESVALUN_BATCH_BIN), {QStringLiteral("--dry-run"), QStringLiteral("--csv"),
                                                      QStringLiteral("orders/whole.csv"), QStringLiteral("base.prj")});
    QVERIFY(process.waitForFinished(60000));
    const QString printed = QString::fromUtf8(process.readAllStandardOutput());
    const QString told = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == exitCode, qPrintable(told));
    // An empty expectation means that the stream is not looked at in this row. For /dev/full there
    // is nothing to read, as the output did not go through the pipe.
    if (!out.isEmpty()) {
        QCOMPARE(printed.count(QLatin1Char('\n')), 1);
        QVERIFY2(printed.endsWith(out), qPrintable(printed));
    }
    if (!err.isEmpty())
        QVERIFY2(told.contains(err), qPrintable(told));
}

void TestBatch::oneRunsImagesOnly()
{
    writeProject(QStringLiteral("base.prj"));
    QVERIFY(writeText(QStringLiteral("six.csv"), "Texto1\nA\nB\nC\nD\nE\nF\n"));
    QVERIFY(writeText(QStringLiteral("four.csv"), "Texto1\nA\nB\nC\nD\n"));
    // Starts like the images of the series but has no number after the dash. Clearing up after an
    // earlier run must leave it alone.
    QVERIFY(writeText(QStringLiteral("run-notes.png"), "the shop's own file"));
    const auto images = [this] {
        // Hidden names are included, so a temporary file or lock that a run left behind would show
        // up in the counts below.
        return QDir(folder->path()).entryList({QStringLiteral("run*.png"), QStringLiteral(".run*")},
                                              QDir::Files | QDir::Hidden, QDir::Name);
    };
    const auto make = [](const QString &csv) {
        QStringList arguments{QStringLiteral("-q"), QStringLiteral("-o"), QStringLiteral("run.png")};
        if (!csv.isEmpty())
            arguments << QStringLiteral("--csv") << csv;
        return runBatch(arguments << QStringLiteral("base.prj"));
    };
    const Run six = make(QStringLiteral("six.csv"));
    QVERIFY2(six.exitCode == 0 && six.err.isEmpty(), qPrintable(describe(six)));
    // Six images and the shop's own file.
    QCOMPARE(images().size(), 7);
    const Run four = make(QStringLiteral("four.csv"));
    QVERIFY2(four.exitCode == 0, qPrintable(describe(four)));
    // The shorter run overwrites 001 to 004 and would leave 005 and 006 from the longer one, which
    // could be taken for part of the new series. They are removed, and the message names them.
    QCOMPARE(four.err, QStringLiteral("tesvalun-batch: removed the images of an earlier run to run.png: run-005.png, "
                                      "run-006.png\n"));
    QCOMPARE(images(), QStringList({QStringLiteral("run-001.png"), QStringLiteral("run-002.png"),
                                    QStringLiteral("run-003.png"), QStringLiteral("run-004.png"),
                                    QStringLiteral("run-notes.png")}));
    // A single ribbon goes to run.png without a number, and the four numbered images of the run
    // before are cleared away.
    const Run one = make(QString());
    QVERIFY2(one.exitCode == 0, qPrintable(describe(one)));
    QCOMPARE(images(), QStringList({QStringLiteral("run-notes.png"), QStringLiteral("run.png")}));

    // A run to the same name meanwhile is refused, and writes nothing.
    const int held = ::open(QFile::encodeName(folder->file(QStringLiteral(".run.png.lock"))).constData(),
                            O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // The test plays the other run by taking the lock itself. flock() belongs to the open file, so
    // closing it further down lets go of the name.
    QVERIFY(held >= 0 && ::flock(held, LOCK_EX | LOCK_NB) == 0);
    const QByteArray before = fileBytes(folder->file(QStringLiteral("run.png")));
    const Run second = make(QStringLiteral("four.csv"));
    ::close(held);
    QVERIFY2(second.exitCode == 3, qPrintable(describe(second)));
    QCOMPARE(second.err, QStringLiteral("run.png: another run is making run.png now\ntesvalun-batch: nothing was written\n"));
    // The refused run has touched neither the existing image nor started on its own first one.
    QCOMPARE(fileBytes(folder->file(QStringLiteral("run.png"))), before);
    QVERIFY(!QFileInfo::exists(folder->file(QStringLiteral("run-001.png"))));
    // pngLimitsAreChecked() uses the same output name and expects no file that starts with run, so
    // this test clears up after itself.
    for (const QString &name : images())
        QVERIFY(QFile::remove(folder->file(name)));
}

void TestBatch::pngLimitsAreChecked_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("lengthCm"); // and the height, where it is not the project's
    QTest::addColumn<QString>("message");

    // The bound on one side comes first in these rows. The last row stays within it at 370 000
    // pixels but has 740 the other way, 273 800 000 in total, which is more than the 268 435 456
    // allowed.
    const QString side = QStringLiteral("is too long for a PNG image, which holds at most 1000000 pixels a side");
    // 29 000 cm at 3.7 px/mm: 1 073 000 pixels, past what libpng writes.
    QTest::newRow("render past a PNG side") << QStringList() << QStringLiteral("29000") << side;
    QTest::newRow("render past a PNG side, dry run") << QStringList{QStringLiteral("--dry-run")}
                                                     << QStringLiteral("29000") << side;
    QTest::newRow("preview past a PNG side") << QStringList{QStringLiteral("--preview")} << QStringLiteral("29000")
                                             << side;
    // 370 000 x 740 pixels of 32 bits: past the image bound, within a side.
    QTest::newRow("render past the PNG pixels") << QStringList() << QStringLiteral("10000,20")
                                                << QStringLiteral("is too large for a PNG image here, which holds at "
                                                                  "most 268435456 pixels");
}

// The output format's limits are checks like the others: the run is
// refused before the first image is written.
void TestBatch::pngLimitsAreChecked()
{
    QFETCH(QStringList, options);
    QFETCH(QString, lengthCm);
    QFETCH(QString, message);

    writeProject(QStringLiteral("base.prj"));
    // The column may hold a length alone or a length and a height. "29000" is completed with an
    // empty height cell, while "10000,20" already fills both columns.
    QVERIFY(writeText(QStringLiteral("orders/long.csv"),
                      "Texto1,CLargo,CAlto\nCORTA,20,\nLARGA," + lengthCm.toUtf8() + (lengthCm.contains(',') ? "\n" : ",\n")));
    const Run run = runBatch(QStringList{QStringLiteral("--csv"), QStringLiteral("orders/long.csv"), QStringLiteral("-o"),
                                         QStringLiteral("run.png")}
                             + options + QStringList{QStringLiteral("base.prj")});
    QVERIFY2(run.exitCode == 1, qPrintable(describe(run)));
    QVERIFY2(QRegularExpression(QStringLiteral("^orders/long.csv:3: the ribbon \\(\\d+ x \\d+ pixels\\) ")
                                + QRegularExpression::escape(message) + QStringLiteral("\n"))
                 .match(run.err)
                 .hasMatch(),
             qPrintable(describe(run)));
    QVERIFY(run.out.isEmpty());
    // The first ribbon of the table is a sound one. A limit found only when the second was reached
    // would have left run-001.png here.
    QCOMPARE(QDir(folder->path()).entryList({QStringLiteral("run*")}, QDir::Files | QDir::Hidden), QStringList());
}

void TestBatch::rowBound_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message"); // on standard error; empty: none

    const QByteArray four = "Texto1\nA\nB\nC\nD\n";
    QTest::newRow("over --max-rows") << four << QStringList{QStringLiteral("--max-rows"), QStringLiteral("3")} << 1
                                     << "orders/rows.csv: 4 lines of rows, more than the 3 a run takes (--max-rows)\n"
                                        "tesvalun-batch: nothing was written or printed\n";
    QTest::newRow("at --max-rows") << four << QStringList{QStringLiteral("--max-rows"), QStringLiteral("4")} << 0
                                   << QString();
    // Empty lines after the last row are not counted, whichever line end they have, so four rows
    // still fit a bound of four.
    QTest::newRow("empty lines at the end") << four + "\n\r\n\n" << QStringList{QStringLiteral("--max-rows"), QStringLiteral("4")}
                                            << 0 << QString();
    // A lone carriage return ends a line as well. The blank line between D and E counts because a
    // row follows it: A, B, C, D, the blank one and E make six.
    QTest::newRow("CR line ends") << QByteArray("Texto1\rA\rB\rC\rD\r\rE")
                                  << QStringList{QStringLiteral("--max-rows"), QStringLiteral("5")} << 1
                                  << "orders/rows.csv: 6 lines of rows, more than the 5 a run takes (--max-rows)\n"
                                     "tesvalun-batch: nothing was written or printed\n";
    // The value has to be written as a plain whole number, so 1e3 is refused though it could be
    // read as a thousand. These are errors of the command line and exit with 2, not 1.
    for (const char *value : {"0", "-4", "muchas", "1e3"})
        QTest::newRow(qPrintable(QStringLiteral("--max-rows %1").arg(QLatin1String(value))))
            << four << QStringList{QStringLiteral("--max-rows"), QLatin1String(value)} << 2
            << QStringLiteral("tesvalun-batch: --max-rows takes a whole number of at least 1, not \"%1\"\n"
                              "tesvalun-batch: try --help\n")
                   .arg(QLatin1String(value));
}

void TestBatch::rowBound()
{
    QFETCH(QByteArray, csv);
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QString, message);

    writeProject(QStringLiteral("base.prj"));
    QVERIFY(writeText(QStringLiteral("orders/rows.csv"), csv));
    const Run run = runBatch(QStringList{QStringLiteral("--dry-run"), QStringLiteral("--csv"), QStringLiteral("orders/rows.csv")}
                             + options + QStringList{QStringLiteral("base.prj")});
    QVERIFY2(run.exitCode == exitCode, qPrintable(describe(run)));
    // Compared whole, not searched, so the rows with an empty message also show that nothing else
    // was said.
    QCOMPARE(run.err, message);
}

// 33.5 million one-letter rows fit the CSV's size bound; without a bound
// on rows they took 6.4 GB and ended in an uncaught bad_alloc. Under a
// 2 GiB address space: refused at once by the bound, and with the bound
// lifted, memory running out is a clear exit 1.
void TestBatch::millionsOfRowsWithinMemory()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("the sanitizer reserves more address space than the limit");
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    QSKIP("the sanitizer reserves more address space than the limit");
#endif
#endif
    const QString prlimit = QStandardPaths::findExecutable(QStringLiteral("prlimit"));
    QVERIFY2(!prlimit.isEmpty(), "prlimit is part of util-linux");
    writeProject(QStringLiteral("base.prj"));
    // The header with its line end takes 7 bytes and each row 2. That gives 33 554 428 rows and a
    // file of 67 108 863 bytes, one short of 64 MiB.
    const int count = (64 * 1024 * 1024 - 7) / 2;
    QVERIFY(writeText(QStringLiteral("orders/huge.csv"), "Texto1\n" + QByteArray("a\n").repeated(count)));

    const auto limited = [&](const QStringList &options) {
        QProcess process;
        process.setWorkingDirectory(folder->path());
        // prlimit sets the bound on the address space, 2 GiB in bytes, and then runs the command
        // in its place, so the exit code and both streams are the command's own.
        process.start(prlimit, QStringList{QStringLiteral("--as=2147483648"), QStringLiteral(TESVALUN_BATCH_BIN),
                                           QStringLiteral("--dry-run"), QStringLiteral("--csv"),
                                           QStringLiteral("orders/huge.csv")}
                                   + options + QStringList{QStringLiteral("base.prj")});
        Run run;
        if (!process.waitForFinished(120000)) {
            process.kill();
            process.waitForFinished();
            return run;
        }
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    };
    const Run bounded = limited({});
    QVERIFY2(bounded.exitCode == 1, qPrintable(describe(bounded)));
    // The bound is 100000 when the option is not given. The message states the full number of
    // lines, so they are counted to the end even though the run is refused.
    QCOMPARE(bounded.err, QStringLiteral("orders/huge.csv: %1 lines of rows, more than the 100000 a run takes "
                                         "(--max-rows)\ntesvalun-batch: nothing was written or printed\n")
                              .arg(count));
    // Set above the number of rows, so that memory is what runs out. An exception nobody caught
    // would end the program with a signal and be reported here as -1.
    const Run unbounded = limited({QStringLiteral("--max-rows"), QStringLiteral("100000000")});
    QVERIFY2(unbounded.exitCode == 1, qPrintable(describe(unbounded)));
    QVERIFY2(unbounded.err.endsWith(QStringLiteral("tesvalun-batch: out of memory while reading and checking the "
                                                   "input; nothing was written or printed (try fewer rows per run)\n")),
             qPrintable(describe(unbounded)));
    QVERIFY(unbounded.out.isEmpty());
}

void TestBatch::signalsLeaveNoLitter_data()
{
    QTest::addColumn<int>("signal");

    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
    // Cannot be caught: the next run to the name removes what it left.
    QTest::newRow("SIGKILL") << int(SIGKILL);
}

void TestBatch::signalsLeaveNoLitter()
{
    QFETCH(int, signal);
    writeProject(QStringLiteral("base.prj"));
    const int total = 3000;
    QByteArray rows = "Texto1,CLargo\n";
    for (int i = 1; i <= total; ++i)
        rows += "CINTA " + QByteArray::number(i) + ",20\n";
    QVERIFY(writeText(QStringLiteral("orders/long-run.csv"), rows));
    QVERIFY(writeText(QStringLiteral("out.pdf"), "the old file"));
    // Lists the run's hidden files beside the output. The pattern takes in the lock as well as the
    // PDF being written.
    const auto temporaries = [this] {
        return QDir(folder->path()).entryList({QStringLiteral(".out.pdf*")}, QDir::Files | QDir::Hidden | QDir::System);
    };
    QCOMPARE(temporaries(), QStringList());

    QProcess process;
    process.setWorkingDirectory(folder->path());
    process.start(QStringLiteral(TESVALUN_BATCH_BIN), {QStringLiteral("--csv"), QStringLiteral("orders/long-run.csv"),
                                                      QStringLiteral("-o"), QStringLiteral("out.pdf"),
                                                      QStringLiteral("base.prj")});
    QVERIFY(process.waitForStarted());
    QByteArray err;
    // By the fiftieth ribbon the output is being written and thousands are still to come, so the
    // signal arrives in the middle of the work.
    while (process.state() == QProcess::Running && !err.contains(QByteArray("ribbon 50 of 3000\n"))) {
        process.waitForReadyRead(100);
        err += process.readAllStandardError();
    }
    // If the run had ended by itself there would be nothing to interrupt, and the checks below
    // would pass or fail for the wrong reason.
    QVERIFY2(process.state() == QProcess::Running, err.constData());
    // The run's own, being written, and its hold on the name.
    QCOMPARE(temporaries().filter(QRegularExpression(QStringLiteral("\\.lock$"))).size(), 1);
    QCOMPARE(temporaries().size(), 2);
    const pid_t pid = pid_t(process.processId());
    QVERIFY2(pid > 0, err.constData()); // kill(0) would signal the test's whole group
    ::kill(pid, signal);
    QVERIFY(process.waitForFinished(60000));
    // Also for the signals that can be caught: after clearing up, the command still dies of the
    // signal instead of exiting with a code, so a shell or a script sees that it was interrupted.
    QCOMPARE(process.exitStatus(), QProcess::CrashExit);
    QCOMPARE(fileBytes(folder->file(QStringLiteral("out.pdf"))), QByteArray("the old file"));
    // The three signals that can be caught leave the folder as it was. After SIGKILL the lock and
    // the unfinished PDF are still there, and a run to the same name is needed to remove them.
    if (signal != SIGKILL) {
        QCOMPARE(temporaries(), QStringList());
        return;
    }
    QCOMPARE(temporaries().size(), 2);
    const Run next = runBatch({QStringLiteral("-o"), QStringLiteral("out.pdf"), QStringLiteral("base.prj")});
    QVERIFY2(next.exitCode == 0, qPrintable(describe(next)));
    QCOMPARE(temporaries(), QStringList());
    // The leftovers did not keep the new run from its name: the old text file has been replaced by
    // a real PDF.
    QVERIFY(fileBytes(folder->file(QStringLiteral("out.pdf"))).startsWith("%PDF-"));
}

void TestBatch::printRunSaysWhatWentOut_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("cause");

    // This queue refuses from the start, so the run fails at its first ribbon. The other two rows
    // take something away while the run is going on.
    QTest::newRow("queue rejecting jobs") << QStringLiteral("reject")
                                          << QStringLiteral("the printer %1 does not accept jobs: Bobina vacía").arg(QueueA);
    QTest::newRow("queue removed mid-run") << QStringLiteral("remove")
                                           << QStringLiteral("the printer %1 is not installed any more").arg(QueueA);
    QTest::newRow("scheduler stopped mid-run") << QStringLiteral("stop")
                                               << QStringLiteral("the print service is not running");
}

// The run is paused when it announces its third ribbon, the queue or the
// scheduler taken away, and the run let go on: the ribbons before the
// failing one went out and the message says so.
void TestBatch::printRunSaysWhatWentOut()
{
    QFETCH(QString, what);
    QFETCH(QString, cause);
    const int total = 8;

    writeProject(QStringLiteral("base.prj"));
    QByteArray rows = "Texto1,CLargo\n";
    for (int i = 1; i <= total; ++i)
        rows += "CINTA " + QByteArray::number(i) + ",20\n";
    QVERIFY(writeText(QStringLiteral("orders/eight.csv"), rows));
    if (what == QLatin1String("reject"))
        QVERIFY2(cups.setAccepting(QueueA, false, QStringLiteral("Bobina vacía")), qPrintable(cups.errorString()));
    // Brings the scheduler back before the list of printers is asked for, because a stopped one
    // lists none. A queue that is missing is then made again, so later tests find both, even after
    // a failed check.
    const auto restore = qScopeGuard([&] {
        if (what == QLatin1String("reject"))
            cups.setAccepting(QueueA, true);
        if (what == QLatin1String("stop") && !cups.isRunning())
            QVERIFY2(cups.start(), qPrintable(cups.errorString()));
        if (!QPrinterInfo::availablePrinterNames().contains(QueueA))
            QVERIFY2(cups.addPdfQueue(QueueA), qPrintable(cups.errorString()));
    });
    const int jobsBefore = cups.jobCount();

    QProcess process;
    process.setWorkingDirectory(folder->path());
    process.start(QStringLiteral(TESVALUN_BATCH_BIN), {QStringLiteral("-p"), QueueA, QStringLiteral("--csv"),
                                                      QStringLiteral("orders/eight.csv"), QStringLiteral("base.prj")});
    QVERIFY(process.waitForStarted());
    QByteArray err;
    const int pauseAt = 3;
    // Already true for the refusing queue, where there is nothing to wait for and the loop is
    // skipped.
    bool paused = what == QLatin1String("reject");
    while (!paused && process.state() == QProcess::Running) {
        process.waitForReadyRead(100);
        err += process.readAllStandardError();
        // A ribbon is announced before it is sent, so at this point the first two are out and the
        // third may or may not be.
        if (err.contains(QStringLiteral("ribbon %1 of %2\n").arg(pauseAt).arg(total).toUtf8())) {
            const pid_t pid = pid_t(process.processId());
            QVERIFY2(pid > 0, err.constData()); // kill(0) would stop the test's whole group
            ::kill(pid, SIGSTOP);
            if (what == QLatin1String("remove"))
                QVERIFY2(cups.removeQueue(QueueA), qPrintable(cups.errorString()));
            else
                cups.stop();
            ::kill(pid, SIGCONT);
            paused = true;
        }
    }
    // Fails when the run ended before its third ribbon was seen, in which case nothing was taken
    // away from it.
    QVERIFY(paused);
    QVERIFY(process.waitForFinished(120000));
    err += process.readAllStandardError();
    const QString text = QString::fromUtf8(err);
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 3, qPrintable(text));

    // The groups are the line of the CSV, the cause, the number of the failing ribbon and the
    // sentence about what went out. The pattern is tied to the end of the text, since progress
    // lines come before it.
    const QRegularExpressionMatch failed
        = QRegularExpression(
              QStringLiteral("orders/eight.csv:(\\d+): (.*)\ntesvalun-batch: ribbon (\\d+) of %1 failed; (.*)\n$").arg(total))
              .match(text);
    QVERIFY2(failed.hasMatch(), qPrintable(text));
    const int failing = failed.captured(3).toInt();
    QCOMPARE(failed.captured(1).toInt(), failing + 1); // the CSV line of that ribbon
    QCOMPARE(failed.captured(2), cause);
    if (what == QLatin1String("reject")) {
        QCOMPARE(failing, 1);
        QCOMPARE(failed.captured(4), QStringLiteral("no ribbon went out"));
        QCOMPARE(cups.jobCount(), jobsBefore);
        return;
    }
    // The ribbons announced before the pause went out; the rest did not.
    QVERIFY2(failing >= pauseAt && failing <= total, qPrintable(text));
    // With a failure at ribbon 4 this reads "ribbons 1 to 3 went out, ribbons 4 to 8 did not".
    // When the last one fails, a single ribbon is left and the singular is used.
    QCOMPARE(failed.captured(4),
             QStringLiteral("ribbons 1 to %1 went out, %2 did not")
                 .arg(failing - 1)
                 .arg(failing == total ? QStringLiteral("ribbon %1").arg(total)
                                       : QStringLiteral("ribbons %1 to %2").arg(failing).arg(total)));
    QVERIFY2(!text.contains(QLatin1String("Could not determine printer")), qPrintable(text));
}

void TestBatch::checksEveryRibbon_data()
{
    QTest::addColumn<QVariantMap>("change");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("said"); // lines of standard error, in order, that must be there
    const QString cut = QStringLiteral("Tus compañeros de Talleres Mecánicos Hermanos Fernández");
    const QString pdf = QStringLiteral("checked.pdf");
    const QStringList toPdf{QStringLiteral("-o"), pdf};
    const QString p = QStringLiteral("checked.prj: ");
    const QString nothing = QStringLiteral("tesvalun-batch: nothing was written or printed");

    // The rows lay down how grave each finding is. A cut text and an empty ribbon are errors; ink
    // over the border and small letters are warnings. --force lowers errors to warnings, and
    // --strict raises warnings to errors.
    QTest::newRow("sound") << QVariantMap{} << toPdf << 0 << QStringList();
    QTest::newRow("text cut: an error") << QVariantMap{{"Texto2", cut}} << toPdf << 1
                                        << QStringList{p + QStringLiteral("Texto2: texto 2 no cabe: faltan "), nothing};
    QTest::newRow("text cut, forced: a warning")
        << QVariantMap{{"Texto2", cut}} << QStringList{QStringLiteral("--force"), QStringLiteral("-o"), pdf} << 0
        << QStringList{p + QStringLiteral("Texto2: texto 2 no cabe: faltan ")};
    QTest::newRow("empty: an error") << QVariantMap{{"Texto1", ""}, {"Texto2", ""}, {"IMGD", 0}} << toPdf << 1
                                     << QStringList{p + QStringLiteral("la cinta está vacía: no tiene texto ni imagen"), nothing};
    QTest::newRow("over the border: a warning") << QVariantMap{{"LAjuste1", -9}} << toPdf << 0
                                                << QStringList{p + QStringLiteral("Texto1: texto 1 invade la cenefa: ")};
    QTest::newRow("over the border, strict: an error")
        << QVariantMap{{"LAjuste1", -9}} << QStringList{QStringLiteral("--strict"), QStringLiteral("-o"), pdf} << 1
        << QStringList{p + QStringLiteral("Texto1: texto 1 invade la cenefa: "), nothing};
    QTest::newRow("small letters: a warning") << QVariantMap{{"LAltura2", 0.4}} << toPdf << 0
                                              << QStringList{p + QStringLiteral("Texto2: texto 2 con letras pequeñas: ")};
    // The app.cnf of these tests allows 1000 cm, so a ribbon of 1100 is 100,0 too long. A file can
    // still be made of it, hence a warning here and an error in the next row, which would print.
    QTest::newRow("beyond the printer, to a file: a warning")
        << QVariantMap{{"CLargo", 1100}} << QStringList{QStringLiteral("--dry-run"), QStringLiteral("-o"), pdf} << 0
        << QStringList{p + QStringLiteral("la cinta pasa 100,0 cm del máximo de la impresora (warning)")};
    // The line end straight after the text is part of the expectation: it shows that "(warning)"
    // does not follow.
    QTest::newRow("beyond the printer, printing: an error")
        << QVariantMap{{"CLargo", 1100}} << QStringList{QStringLiteral("--dry-run")} << 1
        << QStringList{p + QStringLiteral("la cinta pasa 100,0 cm del máximo de la impresora\n")};
    QTest::newRow("force and strict at once") << QVariantMap{} << QStringList{QStringLiteral("--force"), QStringLiteral("--strict")}
                                              << 2 << QStringList{QStringLiteral("tesvalun-batch: --force and --strict do not go together")};
}

void TestBatch::checksEveryRibbon()
{
    QFETCH(QVariantMap, change);
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QStringList, said);

    const QString pdf = folder->file(QStringLiteral("checked.pdf"));
    // The rows share one output name, and a PDF of the row before would hide that this one wrote
    // nothing.
    QFile::remove(pdf);
    writeProject(QStringLiteral("checked.prj"), change);
    const Run run = runBatch(options + QStringList{QStringLiteral("checked.prj")});
    QVERIFY2(run.exitCode == exitCode, qPrintable(describe(run)));
    int from = 0;
    for (const QString &line : said) {
        // Each expected line is looked for after the end of the one before, so the order counts
        // too. Other text may stand in between.
        const int at = run.err.indexOf(line, from);
        QVERIFY2(at >= 0, qPrintable(line + QStringLiteral("\n---\n") + describe(run)));
        from = at + line.size();
    }
    if (said.isEmpty())
        QCOMPARE(run.err, QString());
    // A file is expected if the row names an output, is no dry run and succeeds. A refused run
    // must not leave one.
    const bool written = options.contains(QStringLiteral("-o")) && !options.contains(QStringLiteral("--dry-run"));
    QCOMPARE(QFileInfo::exists(pdf), written && exitCode == 0);
}

void TestBatch::measuresWhatIsPrinted_data()
{
    QTest::addColumn<QVariantMap>("change");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("measure");

    // Most rows blank the other text and switch the pictures off, so that the ink on the page
    // belongs to the item being measured. The measure column then says which way the test takes
    // its own measure of the page.
    QTest::newRow("text cut") << QVariantMap{{"Texto1", ""}, {"CLargo", 40}, {"IMGD", 0},
                                             {"Texto2", "Tus compañeros de Talleres Mecánicos Hermanos Fernández"}}
                              << QStringLiteral("texto 2 no cabe: faltan ") << QStringLiteral("cut");
    QTest::newRow("text cut, right-aligned") << QVariantMap{{"Texto1", ""}, {"CLargo", 40}, {"Posicion2", 2}, {"IMGD", 0},
                                                            {"Texto2", "Tus compañeros de Talleres Mecánicos Hermanos"}}
                                             << QStringLiteral("texto 2 no cabe: faltan ") << QStringLiteral("cut");
    QTest::newRow("over the border") << QVariantMap{{"Texto2", ""}, {"LAjuste1", -12}, {"IMGD", 0}}
                                     << QStringLiteral("texto 1 invade la cenefa: ") << QStringLiteral("border");
    QTest::newRow("picture over the border") << QVariantMap{{"Texto1", ""}, {"Texto2", ""}, {"IAltura1", 5}}
                                             << QStringLiteral("imagen 1 invade la cenefa: ") << QStringLiteral("border");
    QTest::newRow("small letters") << QVariantMap{{"Texto1", ""}, {"Texto2", "HHHH"}, {"LAltura2", 0.4}, {"IMGD", 0}}
                                   << QStringLiteral("texto 2 con letras pequeñas: mayúsculas de ") << QStringLiteral("height");
    QTest::newRow("just fits") << QVariantMap{{"Texto2", "DE TODOS LOS AMIGOS"}} << QString() << QString();
}

void TestBatch::measuresWhatIsPrinted()
{
    QFETCH(QVariantMap, change);
    QFETCH(QString, message);
    QFETCH(QString, measure);

    writeProject(QStringLiteral("measured.prj"), change);
    const Run run = runBatch({QStringLiteral("--force"), QStringLiteral("-o"), QStringLiteral("measured.pdf"),
                              QStringLiteral("measured.prj")});
    QVERIFY2(run.exitCode == 0, qPrintable(describe(run)));
    // The sound row: neither the command nor the window may say anything.
    if (message.isEmpty()) {
        QCOMPARE(run.err, QString());
        MainWindow w;
        w.loadProject(folder->file(QStringLiteral("measured.prj")));
        QCOMPARE(w.statusBar()->currentMessage(), QString());
        return;
    }
    const QRegularExpression said(QRegularExpression::escape(message) + QStringLiteral("(\\d+),(\\d) (cm|mm)"));
    const QRegularExpressionMatch m = said.match(run.err);
    QVERIFY2(m.hasMatch(), qPrintable(describe(run)));
    const double toldMm = (m.captured(1) + QLatin1Char('.') + m.captured(2)).toDouble()
        * (m.captured(3) == QLatin1String("cm") ? 10 : 1);

    // The window's status bar tells the same, measured alike.
    {
        MainWindow w;
        w.loadProject(folder->file(QStringLiteral("measured.prj")));
        QVERIFY2(w.statusBar()->currentMessage().contains(m.captured(0)),
                 qPrintable(w.statusBar()->currentMessage() + QStringLiteral(" / ") + m.captured(0)));
    }

    // 200 dpi are about 7.9 pixels a millimetre, fine enough for the one millimetre allowed at the
    // end.
    const double dpi = 200, pxPerMm = dpi / 25.4;
    QString why;
    const QImage page = rasterisePdf(folder->file(QStringLiteral("measured.pdf")), folder->file(QStringLiteral("measured")),
                                     dpi, &why);
    QVERIFY2(!page.isNull(), qPrintable(why));
    const QRect ink = inkBounds(page);
    QVERIFY(!ink.isEmpty());
    double printedMm = 0;
    if (measure == QLatin1String("cut")) {
        // What was cut cannot be seen on the page itself. The same design is made again with
        // automatic length, where the text fits, and the difference between the two widths of ink
        // is the missing part.
        QVariantMap whole = change;
        whole.insert(QStringLiteral("CLargo"), 0);
        writeProject(QStringLiteral("whole.prj"), whole);
        const Run free = runBatch({QStringLiteral("-o"), QStringLiteral("whole.pdf"), QStringLiteral("whole.prj")});
        QVERIFY2(free.exitCode == 0, qPrintable(describe(free)));
        const QRect all = inkBounds(rasterisePdf(folder->file(QStringLiteral("whole.pdf")), folder->file(QStringLiteral("whole")),
                                                 dpi, &why));
        printedMm = (all.width() - ink.width()) / pxPerMm;
    } else if (measure == QLatin1String("border")) {
        const double stripMm = baseProject().value(QStringLiteral("CCenefa")).toDouble() * 10;
        const double pageMm = page.height() / pxPerMm;
        // The strip is 0.8 cm, 8 mm, along both long sides. The first value is how far ink reaches
        // into the upper one, the second into the lower one; the side without trouble gives a
        // negative number, so the larger counts. Ink starting 5 mm from the top would give 3.
        printedMm = std::max(stripMm - ink.top() / pxPerMm, (ink.bottom() + 1) / pxPerMm - (pageMm - stripMm));
    } else {
        // The text of this row is a run of capital H, so the height of the ink is the height of
        // the capitals the message speaks of.
        printedMm = ink.height() / pxPerMm;
    }
    QVERIFY2(std::abs(toldMm - printedMm) <= 1.0,
             qPrintable(QStringLiteral("told %1 mm, printed %2 mm\n%3").arg(toldMm).arg(printedMm).arg(describe(run))));
}

void TestBatch::justFitsReportsNothing()
{
    // The longest start of the line whose laid-out text fits its 40 cm, as
    // the installed fonts measure it, and one letter more.
    const QString line = QStringLiteral("Tus compañeros de Talleres Mecánicos Hermanos Fernández y familia");
    QVariantMap change{{"Texto1", ""}, {"CLargo", 40}, {"IMGD", 0}};
    int fits = 0;
    for (int n = 1; n <= line.size(); ++n) {
        change.insert(QStringLiteral("Texto2"), line.left(n));
        // Goes through the same conversion from the project's bytes as a run does, with both rates
        // at 3.7, so the width measured here is the one the command will check.
        RibbonInput in = ribbonInputFromDesign(designFromBytes(projectBytes(baseProject(), change)), 3.7, 3.7);
        const RibbonGeometry g = layoutRibbon(in);
        // Each further letter makes the line longer; the first one that no longer fits ends the
        // search, and fits keeps the length before it.
        if (QFontMetricsF(g.line2.font).horizontalAdvance(g.line2.text) > g.textWidth)
            break;
        fits = n;
    }
    // The limit must fall inside the sentence. With fits at its end no letter would be left to
    // add, and at a very short one the fonts would not be what the test assumes.
    QVERIFY2(fits > 10 && fits < line.size(), qPrintable(QString::number(fits)));
    // Ending in a letter each: the blank after a word has no ink to cut.
    int longer = fits + 1;
    while (line.at(fits - 1).isSpace())
        --fits;
    // If the text fits up to "Tus compañeros", 14 letters, the next character is a blank, which
    // would be cut without a trace. The longer text then goes on to the "d", 16 characters.
    while (longer < line.size() && line.at(longer - 1).isSpace())
        ++longer;

    QString why;
    const auto printedWidth = [&](const QString &pdf) {
        return inkBounds(rasterisePdf(folder->file(pdf), folder->file(QStringLiteral("fits")), 200, &why)).width();
    };
    change.insert(QStringLiteral("Texto2"), line.left(fits));
    writeProject(QStringLiteral("fits.prj"), change);
    const Run fitting = runBatch({QStringLiteral("-o"), QStringLiteral("fits.pdf"), QStringLiteral("fits.prj")});
    QVERIFY2(fitting.exitCode == 0 && fitting.err.isEmpty(), qPrintable(describe(fitting)));
    // Taken now because the next run writes to the same name, with the same text on a ribbon of
    // automatic length.
    const int fixedWidth = printedWidth(QStringLiteral("fits.pdf"));
    change.insert(QStringLiteral("CLargo"), 0);
    writeProject(QStringLiteral("fits.prj"), change);
    // Nothing can be cut at automatic length, so equal widths of ink mean that the fixed ribbon
    // shows the whole text. Two pixels are allowed for rounding.
    QCOMPARE(runBatch({QStringLiteral("-o"), QStringLiteral("fits.pdf"), QStringLiteral("fits.prj")}).exitCode, 0);
    // Nothing of it is cut on the paper.
    QVERIFY2(std::abs(printedWidth(QStringLiteral("fits.pdf")) - fixedWidth) <= 2, qPrintable(why));

    change.insert(QStringLiteral("CLargo"), 40);
    change.insert(QStringLiteral("Texto2"), line.left(longer));
    writeProject(QStringLiteral("fits.prj"), change);
    const Run over = runBatch({QStringLiteral("-o"), QStringLiteral("fits.pdf"), QStringLiteral("fits.prj")});
    QCOMPARE(over.exitCode, 1);
    // One letter more is enough to have the ribbon refused, so the check draws its line where the
    // layout does.
    QVERIFY2(over.err.contains(QStringLiteral("Texto2: texto 2 no cabe: faltan ")), qPrintable(describe(over)));
}

void TestBatch::dryRunListsProblems()
{
    writeProject(QStringLiteral("listed.prj"));
    QVERIFY(writeText(QStringLiteral("orders/listed.csv"),
                      QStringLiteral("Texto2;LAltura2;Cliente\r\nDE TODOS;;Ruiz\r\n;;\r\n"
                                     "Tus compañeros de Talleres Mecánicos Hermanos Fernández;;Gil\r\nDE TODOS;0,4;\r\n;;\r\n")
                          .toUtf8()));
    const QStringList arguments{QStringLiteral("--dry-run"), QStringLiteral("--csv"), QStringLiteral("orders/listed.csv"),
                                QStringLiteral("-o"), QStringLiteral("listed.pdf"), QStringLiteral("listed.prj")};
    const Run refused = runBatch(arguments);
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.err.startsWith(QStringLiteral("orders/listed.csv:1: Cliente: column 3 is not a project key")),
             qPrintable(describe(refused)));

    // The name is written in small letters here and still matches the column Cliente.
    const Run run = runBatch(QStringList{QStringLiteral("--ignore-column"), QStringLiteral("cliente")} + arguments);
    QVERIFY2(run.exitCode == 1, qPrintable(describe(run)));
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 7);
    QCOMPARE(lines[0], QStringLiteral("-\torders/listed.csv:3\tblank row skipped"));
    QCOMPARE(lines[1], QStringLiteral("-\torders/listed.csv:6\tblank row skipped"));
    QVERIFY2(lines[2].startsWith(QStringLiteral("1\torders/listed.csv:2\t")), qPrintable(run.out));
    QVERIFY2(lines[3].startsWith(QStringLiteral("2\torders/listed.csv:4\t")), qPrintable(run.out));
    QVERIFY2(lines[4].startsWith(QStringLiteral("\terror: Texto2: texto 2 no cabe: faltan ")), qPrintable(run.out));
    QVERIFY2(lines[5].startsWith(QStringLiteral("3\torders/listed.csv:5\t")), qPrintable(run.out));
    QVERIFY2(lines[6].startsWith(QStringLiteral("\twarning: Texto2: texto 2 con letras pequeñas: ")), qPrintable(run.out));
    // A warning alone would not stop the run, so the sum speaks of one error though two problems
    // are listed.
    QVERIFY2(run.err.endsWith(QStringLiteral("tesvalun-batch: the run would stop: 1 error (--force makes them anyway)\n")),
             qPrintable(run.err));
    QVERIFY(!QFileInfo::exists(folder->file(QStringLiteral("listed.pdf"))));

    const Run forced = runBatch(QStringList{QStringLiteral("--force"), QStringLiteral("--ignore-unknown-columns")} + arguments);
    QVERIFY2(forced.exitCode == 0, qPrintable(describe(forced)));
    // Forced, the same finding is listed as a warning and the dry run ends with 0, as the real run
    // would.
    QVERIFY(forced.out.contains(QStringLiteral("\twarning: Texto2: texto 2 no cabe: faltan ")));
}

void TestBatch::readsSpreadsheetsAsTheyCome_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("note");

    // Two columns without a name at the end and a row of bare separators, as a spreadsheet saves
    // them when cells were once used. Neither may be refused or become a ribbon.
    const QString text = QStringLiteral("Texto1;Texto2;CLargo;;\r\nCon cariño;José, Begoña y Ramón;0;;\r\n;;;;\r\n");
    QString tabbed = text;
    tabbed.replace(QLatin1Char(';'), QLatin1Char('\t'));
    // The byte order mark of UTF-16 with the low byte first. The loop adds each character in the
    // same order, so "T" becomes 54 00.
    QByteArray utf16("\xFF\xFE", 2);
    for (const QChar c : qAsConst(tabbed)) {
        utf16 += char(c.unicode() & 0xFF);
        utf16 += char(c.unicode() >> 8);
    }
    QTest::newRow("UTF-8") << text.toUtf8() << QStringList() << QString();
    QTest::newRow("UTF-8 with a byte order mark") << QByteArray("\xEF\xBB\xBF") + text.toUtf8() << QStringList() << QString();
    QTest::newRow("UTF-16LE, tabs") << utf16 << QStringList() << QString();
    // The accented letters used here have the same single bytes in Latin-1 and Windows-1252, and
    // they do not form valid UTF-8. The command falls back and says so, because the guess may be
    // wrong for another file.
    QTest::newRow("Windows-1252") << text.toLatin1() << QStringList()
                                  << QStringLiteral("orders/enc.csv: not UTF-8 text; read as windows-1252 (--encoding NAME "
                                                    "reads it in another)\n");
    // The same bytes with the encoding named: nothing is guessed, so there is nothing to say.
    QTest::newRow("named") << text.toLatin1() << QStringList{QStringLiteral("--encoding"), QStringLiteral("ISO-8859-1")}
                           << QString();
}

void TestBatch::readsSpreadsheetsAsTheyCome()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, options);
    QFETCH(QString, note);

    writeProject(QStringLiteral("enc.prj"));
    QVERIFY(writeText(QStringLiteral("orders/enc.csv"), bytes));
    const Run run = runBatch(options + QStringList{QStringLiteral("--csv"), QStringLiteral("orders/enc.csv"), QStringLiteral("-o"),
                                                   QStringLiteral("enc.pdf"), QStringLiteral("enc.prj")});
    QVERIFY2(run.exitCode == 0, qPrintable(describe(run)));
    QCOMPARE(run.err, note);
    QString why;
    // One page for one real row; the row of bare separators has not become a second ribbon.
    QCOMPARE(pdfPageSizes(folder->file(QStringLiteral("enc.pdf")), &why).size(), 1);
    // The accents show that the bytes were read in the right encoding, and the comma in the second
    // text that it was not taken for a separator.
    const QString printed = withoutSpaces(pdfText(folder->file(QStringLiteral("enc.pdf")), 1, &why));
    QVERIFY2(printed.contains(QStringLiteral("Concariño")) && printed.contains(QStringLiteral("José,BegoñayRamón")),
             qPrintable(printed + why));
}

void TestBatch::pngCarriesTheRibbonsResolution()
{
    // Rates that differ along and across, in a working folder of their own.
    QTemporaryDir other;
    QVERIFY(other.isValid());
    QVERIFY(writeBytes(other.filePath(QStringLiteral("so.cnf")), "{\"PixelRate\": 3.7, \"PixelRateH\": 4.2}"));
    QVERIFY(QFile::copy(folder->file(QStringLiteral("picture.png")), other.filePath(QStringLiteral("picture.png"))));
    QVERIFY(writeBytes(other.filePath(QStringLiteral("r.prj")), projectBytes(baseProject(), {})));
    // The second round writes over the image of the first, so the one name serves both kinds of
    // output.
    for (const bool preview : {false, true}) {
        QStringList arguments{QStringLiteral("-o"), QStringLiteral("r.png"), QStringLiteral("r.prj")};
        if (preview)
            arguments.prepend(QStringLiteral("--preview"));
        const Run run = runBatch(arguments, other.path());
        QVERIFY2(run.exitCode == 0, qPrintable(describe(run)));
        QImageReader reader(other.filePath(QStringLiteral("r.png")));
        const QImage image = reader.read();
        QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
        // PNG stores its resolution in pixels a metre: 3.7 a millimetre are 3700, and 4.2 are
        // 4200. Two different rates would show if they were swapped or one was used for both.
        QCOMPARE(image.dotsPerMeterX(), 3700);
        QCOMPARE(image.dotsPerMeterY(), 4200);
        // At that resolution the image is the ribbon's size: 30 x 6 cm.
        QVERIFY(std::abs(image.width() / 3.7 - 300) <= 1);
        // 60 mm at 4.2 pixels are 252. The one millimetre of room covers the cut to whole pixels.
        QVERIFY(std::abs(image.height() / 4.2 - 60) <= 1);
    }
}

void TestBatch::writesACsvTemplate()
{
    // No separator gives semicolons; "tab" is a word for a character that is awkward to type in a
    // shell; a comma is given as itself. The rest of the header is the same in the three.
    const std::pair<QString, QByteArray> choices[] = {
        {QString(), QByteArray("Texto1;Texto2;CLargo;CAlto;IImagen1;IImagen2\r\n")},
        {QStringLiteral("tab"), QByteArray("Texto1\tTexto2\tCLargo\tCAlto\tIImagen1\tIImagen2\r\n")},
        {QStringLiteral(","), QByteArray("Texto1,Texto2,CLargo,CAlto,IImagen1,IImagen2\r\n")}};
    for (const auto &choice : choices) {
        QStringList arguments{QStringLiteral("--csv-template"), QStringLiteral("orders/plantilla.csv")};
        if (!choice.first.isEmpty())
            arguments << QStringLiteral("--separator") << choice.first;
        const Run run = runBatch(arguments);
        QVERIFY2(run.exitCode == 0 && run.err.isEmpty(), qPrintable(describe(run)));
        const QByteArray bytes = fileBytes(folder->file(QStringLiteral("orders/plantilla.csv")));
        QCOMPARE(bytes, choice.second);

        // Filled in, it is read back with the same rules.
        const char sep = choice.second.at(6);
        // The separator is read from the header just written, where it follows the six letters of
        // "Texto1". The row leaves both picture cells empty, so the project's picture stays.
        const QByteArray row = QByteArray("FELIZ DIA") + sep + "DE TODOS" + sep + "40" + sep + "6" + sep + sep + "\r\n";
        QVERIFY(writeText(QStringLiteral("orders/plantilla.csv"), bytes + row));
        writeProject(QStringLiteral("plantilla.prj"));
        const Run filled = runBatch({QStringLiteral("--dry-run"), QStringLiteral("--csv"), QStringLiteral("orders/plantilla.csv"),
                                     QStringLiteral("-o"), QStringLiteral("p.pdf"), QStringLiteral("plantilla.prj")});
        QVERIFY2(filled.exitCode == 0, qPrintable(describe(filled)));
        // 40 by 6 cm, taken from the row: the project itself is 30 cm long, so the filled-in cells
        // were read.
        QVERIFY2(filled.out.contains(QStringLiteral("400 x 60 mm")), qPrintable(filled.out));
    }
    // A separator that is not supported is an error of the command line and exits with 2.
    const Run bad = runBatch({QStringLiteral("--csv-template"), QStringLiteral("t.csv"), QStringLiteral("--separator"),
                              QStringLiteral("|")});
    QCOMPARE(bad.exitCode, 2);
}

// QTEST_MAIN would fix the logical resolution at 96 dpi for the window in
// this process; the command, a program of its own, takes the platform's, as
// the real window does. Both must measure fonts alike to be compared.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Made after the application and destroyed before it, so the private scheduler and the folder
    // are released while Qt is still up.
    TestBatch test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_batch.moc"
