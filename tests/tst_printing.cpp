// Printing through a real CUPS scheduler of the test's own, into cups-pdf
// queues, and reading the printed page back with the poppler tools.

#include "app/mainwindow.h"
#include "ui_mainwindow.h"

#include "cups/privatecups.h"
#include "pdftools.h"
#include "core/design.h"
#include "core/jsonfile.h"
#include "core/languagefile.h"
#include "core/ribbonlayout.h"
#include "core/ribbonpainter.h"
#include "print/printpage.h"
#include "robustnesshelpers.h"
#include "storagetesthelpers.h"

#include <QElapsedTimer>
#include <QFontDatabase>
#include <QMessageBox>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStatusBar>
#include <QtTest>

#include <cups/cups.h>

#include <cmath>
#include <memory>

namespace {

// Generous: a job normally takes a second or two through the filters.
const int JobTimeoutMs = 60000;

const QRgb Blue = qRgb(0, 0, 255);
const QRgb Green = qRgb(0, 160, 0);

struct PdfInfo
{
    int pages = 0;
    QSizeF sizePt; // as shown, the page's rotation applied
};

bool readPdfInfo(const QString &pdf, PdfInfo *info, QString *why)
{
    QByteArray out;
    if (!runTool(QStringLiteral("pdfinfo"), {pdf}, &out, why))
        return false;
    const QString text = QString::fromUtf8(out);
    const QRegularExpressionMatch pages = QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"),
                                                             QRegularExpression::MultilineOption).match(text);
    const QRegularExpressionMatch size = QRegularExpression(QStringLiteral("^Page size:\\s+([\\d.]+) x ([\\d.]+) pts"),
                                                            QRegularExpression::MultilineOption).match(text);
    const QRegularExpressionMatch rotation = QRegularExpression(QStringLiteral("^Page rot:\\s+(\\d+)"),
                                                                QRegularExpression::MultilineOption).match(text);
    if (!pages.hasMatch() || !size.hasMatch()) {
        *why = QStringLiteral("unexpected pdfinfo output: ") + text;
        return false;
    }
    info->pages = pages.captured(1).toInt();
    info->sizePt = QSizeF(size.captured(1).toDouble(), size.captured(2).toDouble());
    if (rotation.hasMatch() && rotation.captured(1).toInt() % 180 == 90)
        info->sizePt.transpose();
    return true;
}

// Whole millimetres as CUPS gives paper sizes in points: within a point.
bool pointsMatchMillimetres(double points, int millimetres)
{
    return std::abs(points - millimetres * 72.0 / 25.4) <= 1.0;
}

bool isTan(QRgb c)
{
    return std::abs(qRed(c) - 192) + std::abs(qGreen(c) - 158) + std::abs(qBlue(c) - 107) <= 60;
}

bool isRed(QRgb c)
{
    return qRed(c) > 180 && qGreen(c) < 90 && qBlue(c) < 90;
}

bool isWhite(QRgb c)
{
    return qRed(c) >= 240 && qGreen(c) >= 240 && qBlue(c) >= 240;
}

bool isNeutral(QRgb c)
{
    const int high = qMax(qRed(c), qMax(qGreen(c), qBlue(c)));
    const int low = qMin(qRed(c), qMin(qGreen(c), qBlue(c)));
    return high - low <= 40;
}

bool near(QRgb c, QRgb wanted)
{
    return std::abs(qRed(c) - qRed(wanted)) + std::abs(qGreen(c) - qGreen(wanted))
            + std::abs(qBlue(c) - qBlue(wanted)) <= 60;
}

QString colourName(QRgb c)
{
    return QStringLiteral("(%1, %2, %3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
}

// A picture in two strong colours, neither of them near tan or black.
QImage twoColourPicture()
{
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Blue);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = picture.width() / 2; x < picture.width(); ++x)
            picture.setPixel(x, y, Green);
    return picture;
}

// A border tile of solid ink, so a strip shows wherever it is drawn.
QImage solidBorder()
{
    QImage border(30, 10, QImage::Format_RGB32);
    border.fill(Qt::black);
    return border;
}

QRect inkBounds(const QImage &image)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!isWhite(image.pixel(x, y)))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

QString rectText(const QRect &r)
{
    return QStringLiteral("(%1, %2)-(%3, %4)").arg(r.left()).arg(r.top()).arg(r.right()).arg(r.bottom());
}

} // namespace

class TestPrinting : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void printsOnePageOfTheRibbonsSize_data();
    void printsOnePageOfTheRibbonsSize();
    void noPrinterNameTakesTheDefault_data();
    void noPrinterNameTakesTheDefault();
    void sendsWhatQtsOwnPrintingSent_data();
    void sendsWhatQtsOwnPrintingSent();
    void printedDesignsGoToTheHistory();
    void tellsWhyNothingWasPrinted_data();
    void tellsWhyNothingWasPrinted();
    void refusesRibbonsThatCannotBePrinted_data();
    void refusesRibbonsThatCannotBePrinted();
    // Changes the scheduler for good, so it runs last.
    void tellsWhenNoPrinterIsInstalled_data();
    void tellsWhenNoPrinterIsInstalled();

private:
    QVariantMap design(const QString &text1, const QString &text2, double lengthCm, bool picture) const;
    QString printAndWait(MainWindow &w);

    std::unique_ptr<WorkFolder> folder;
    PrivateCups cups;
    QString family;
    QString picturePath;
};

void TestPrinting::initTestCase()
{
    QVERIFY2(cups.startWithQueues({QueueA, QueueB}), qPrintable(cups.errorString()));
    QCOMPARE(QPrinterInfo::availablePrinterNames(), QStringList({QueueA, QueueB}));

    folder = std::make_unique<WorkFolder>();
    QVERIFY(folder->isValid());
    QVERIFY(folder->copy(fixturePath(QStringLiteral("print/es.lng")), QStringLiteral("es.lng")));
    QVERIFY(folder->copy(fixturePath(QStringLiteral("print/en.lng")), QStringLiteral("en.lng")));
    QVERIFY(solidBorder().save(folder->file(QStringLiteral("cenefa.png")), "PNG"));
    picturePath = folder->file(QStringLiteral("picture.png"));
    QVERIFY(twoColourPicture().save(picturePath, "PNG"));
    family = plainFontFamily();
    QVERIFY(!family.isEmpty());
}

void TestPrinting::cleanupTestCase()
{
    folder.reset();
    cups.stop();
}

QVariantMap TestPrinting::design(const QString &text1, const QString &text2, double lengthCm, bool picture) const
{
    // A border strip and a limit mark on the preview, neither of which may
    // reach the paper.
    return {
        {QStringLiteral("CAlto"), 0.0}, {QStringLiteral("CCenefa"), 1.0}, {QStringLiteral("CLargo"), lengthCm},
        {QStringLiteral("Orientacion"), 0}, {QStringLiteral("Texto1"), text1}, {QStringLiteral("Texto2"), text2},
        {QStringLiteral("LAltura1"), 0.0}, {QStringLiteral("LAltura2"), 0.0}, {QStringLiteral("LAjuste1"), 0.0},
        {QStringLiteral("LAjuste2"), 0.0}, {QStringLiteral("Bold1"), false}, {QStringLiteral("Bold2"), false},
        {QStringLiteral("Italic1"), false}, {QStringLiteral("Italic2"), false}, {QStringLiteral("Mayus1"), false},
        {QStringLiteral("Mayus2"), false}, {QStringLiteral("Posicion1"), 1}, {QStringLiteral("Posicion2"), 1},
        {QStringLiteral("IMGD"), picture}, {QStringLiteral("IMGT"), false}, {QStringLiteral("IAltura1"), 3.0},
        {QStringLiteral("IEspacio1"), 7.0}, {QStringLiteral("IAjuste1"), 0.0}, {QStringLiteral("ISituacion1"), 1},
        {QStringLiteral("IOrientacion1"), 0}, {QStringLiteral("image1"), picture ? picturePath : QString()},
        {QStringLiteral("maxDriver"), 10},
    };
}

// Presses Imprimir and waits until the scheduler has finished the job; what
// went wrong, if anything.
QString TestPrinting::printAndWait(MainWindow &w)
{
    QString problem;
    ModalDriver<QMessageBox> boxes([&problem](QMessageBox *box) { problem = box->text(); });
    const int jobsBefore = cups.jobCount();
    w.ui->Imprimir->click();
    if (!problem.isEmpty())
        return QStringLiteral("the operator was told: ") + problem;
    const int jobsAfter = cups.jobCount();
    if (jobsAfter != jobsBefore + 1)
        return QStringLiteral("%1 jobs reached the scheduler").arg(jobsAfter - jobsBefore);
    if (!cups.waitUntilIdle(JobTimeoutMs))
        return cups.errorString() + QLatin1Char('\n') + cups.logs();
    return QString();
}

void TestPrinting::printsOnePageOfTheRibbonsSize_data()
{
    QTest::addColumn<QString>("text1");
    QTest::addColumn<QString>("text2");
    QTest::addColumn<double>("lengthCm");
    QTest::addColumn<bool>("picture");
    QTest::addColumn<int>("lengthPx");      // 0: automatic, not fixed by the row
    QTest::addColumn<int>("paperLengthMm"); // 0: trunc(length / 3.7)

    // pdftotext drops a glyph that reaches past the page's edge, where an
    // automatic length, cut to whole millimetres, can put the last one: the
    // rows leave room around the text (a fixed length, or a wider second line
    // whose box carries a space on each side).
    QTest::newRow("default height") << QStringLiteral("FELIZ CUMPLEANOS") << QString() << 80.0 << false << 2960 << 800;
    QTest::newRow("3705 px long") << QStringLiteral("FELIZ CUMPLEANOS") << QString() << 100.14 << false << 3705 << 1001;
    QTest::newRow("two lines and a picture")
        << QStringLiteral("FELIZ ANIVERSARIO") << QStringLiteral("PEDRO Y MARTA, BODAS DE ORO") << 0.0 << true << 0 << 0;
}

void TestPrinting::printsOnePageOfTheRibbonsSize()
{
    QFETCH(QString, text1);
    QFETCH(QString, text2);
    QFETCH(double, lengthCm);
    QFETCH(bool, picture);
    QFETCH(int, lengthPx);
    QFETCH(int, paperLengthMm);

    MainWindow w;
    applyDesign(w, design(text1, text2, lengthCm, picture));
    w.ui->Fuente1->setCurrentIndex(w.ui->Fuente1->findText(family));
    w.ui->Fuente2->setCurrentIndex(w.ui->Fuente2->findText(family));
    w.printerName = QueueB; // not the first queue, so the name is what counts

    // What the operator sees: strips along both edges and the limit mark.
    w.renderRibbon(nullptr);
    QVERIFY(w.ribbonImage && !w.ribbonImage->isNull());
    const QImage preview = *w.ribbonImage;
    const RibbonGeometry g = layoutRibbon(w.readRibbonInput());
    QCOMPARE(g.height, 394);
    QCOMPARE(w.ribbonHeightPx, 394);
    if (lengthPx > 0)
        QCOMPARE(w.ribbonWidthPx, lengthPx);
    QVERIFY(g.border > 4);
    QCOMPARE(preview.pixelIndex(w.ribbonWidthPx / 3, 1), 1);
    QCOMPARE(preview.pixelIndex(w.ribbonWidthPx / 3, w.ribbonHeightPx - 2), 1);
    const int limitX = int(w.maxDriver * 10 * w.pixelRate);
    QVERIFY2(w.ribbonWidthPx > limitX + 10, "the preview carries no limit mark");
    QCOMPARE(preview.pixelIndex(limitX, w.ribbonHeightPx / 2), 1);

    const int paperWidthMm = 106; // trunc(394 / 3.7)
    if (paperLengthMm == 0)
        paperLengthMm = int(w.ribbonWidthPx / 3.7);
    // Until a job goes out the status bar holds at most the design's problems.
    QVERIFY(!w.statusBar()->currentMessage().contains(QLatin1String("Prueba:")));

    const QImage shownBefore = shownPixmap(w).toImage();
    cups.clearOutput(QueueA);
    cups.clearOutput(QueueB);
    QElapsedTimer clock;
    clock.start();
    const QString problem = printAndWait(w);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    qInfo("printed and converted in %lld ms", clock.elapsed());
    // The operator is told where the page went and on what paper.
    const QString told = w.statusBar()->currentMessage();
    QVERIFY2(QRegularExpression(QStringLiteral("^Prueba: en Tesvalun_B, trabajo [1-9]\\d*, %1 x %2 mm$")
                                    .arg(paperLengthMm)
                                    .arg(paperWidthMm))
                 .match(told)
                 .hasMatch(),
             qPrintable(told));
    // The print refreshes the preview of the same design and leaves it shown.
    QCOMPARE(shownPixmap(w).toImage(), shownBefore);

    const QStringList pdfs = cups.outputPdfs(QueueB);
    QCOMPARE(pdfs.size(), 1);
    QCOMPARE(cups.outputPdfs(QueueA).size(), 0);
    const QString pdf = pdfs.first();

    QString why;
    PdfInfo info;
    QVERIFY2(readPdfInfo(pdf, &info, &why), qPrintable(why));
    QCOMPARE(info.pages, 1);
    // The paper is the ribbon's height wide and its length high; landscape
    // turns the page so the ribbon runs along the paper's height.
    QVERIFY2(pointsMatchMillimetres(info.sizePt.width(), paperWidthMm) && pointsMatchMillimetres(info.sizePt.height(), paperLengthMm),
             qPrintable(QStringLiteral("page of %1 x %2 pt for %3 x %4 mm")
                            .arg(info.sizePt.width()).arg(info.sizePt.height()).arg(paperWidthMm).arg(paperLengthMm)));

    QByteArray text;
    QVERIFY2(runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}, &text, &why), qPrintable(why));
    const QString found = withoutSpaces(QString::fromUtf8(text));
    for (const QString &line : {text1, text2})
        QVERIFY2(found.contains(withoutSpaces(line)), qPrintable(QStringLiteral("\"%1\" not in \"%2\"").arg(line, found)));

    // The page rendered at the ribbon's own rate holds the ribbon pixel for
    // pixel, whatever the printer's resolution; turned back, x runs along the
    // ribbon again.
    const double dpi = w.pixelRate * 25.4;
    const QString prefix = folder->file(QStringLiteral("page"));
    QByteArray ignored;
    QVERIFY2(runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-aa"), QStringLiteral("no"),
                                                  QStringLiteral("-aaVector"), QStringLiteral("no"), QStringLiteral("-png"),
                                                  QStringLiteral("-singlefile"), pdf, prefix},
                     &ignored, &why),
             qPrintable(why));
    const QImage page = QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
    QVERIFY(!page.isNull());
    QVERIFY(page.height() > page.width());
    const QImage ribbon = page.transformed(QTransform().rotate(90));
    // The paper is the ribbon cut to whole millimetres.
    QVERIFY(ribbon.width() >= w.ribbonWidthPx - 4 && ribbon.height() >= w.ribbonHeightPx - 4);

    int ink = 0;
    for (int y = 0; y < ribbon.height(); ++y) {
        for (int x = 0; x < ribbon.width(); ++x) {
            const QRgb c = ribbon.pixel(x, y);
            if (isWhite(c))
                continue;
            const QString where = QStringLiteral(" at %1, %2: ").arg(x).arg(y) + colourName(c);
            QVERIFY2(!isTan(c), qPrintable(QStringLiteral("preview ink on paper") + where));
            QVERIFY2(!isRed(c), qPrintable(QStringLiteral("limit mark on paper") + where));
            // Two pixels of slack for the conversion's rounding at the edges.
            const bool inStrip = (y < g.border - 2) || (y >= g.height - g.border + 2 && y < g.height);
            QVERIFY2(!inStrip || x >= w.ribbonWidthPx, qPrintable(QStringLiteral("border strip on paper") + where));
            if (isNeutral(c) && qRed(c) < 80)
                ++ink;
        }
    }
    QVERIFY2(ink > 100, "no black text on the page");

    // The same printer render on an image of the printer's resolution: its
    // ink sits where the page's does, so nothing moved by margins or turns.
    QImage expected(w.ribbonWidthPx, w.ribbonHeightPx, QImage::Format_RGB32);
    // Fonts take their pixel size from the device: the screen's, as on the
    // printer.
    const int screenDpi = QPrinter(QPrinterInfo::printerInfo(QueueB), QPrinter::ScreenResolution).resolution();
    expected.setDotsPerMeterX(qRound(screenDpi / 0.0254));
    expected.setDotsPerMeterY(qRound(screenDpi / 0.0254));
    expected.fill(Qt::white);
    QPainter onImage(&expected);
    w.renderRibbon(&onImage);
    const QRect wanted = inkBounds(expected);
    const QRect printed = inkBounds(ribbon);
    QVERIFY(!wanted.isEmpty());
    for (const auto &edge : {std::make_pair(wanted.left(), printed.left()), std::make_pair(wanted.right(), printed.right()),
                             std::make_pair(wanted.top(), printed.top()), std::make_pair(wanted.bottom(), printed.bottom())})
        QVERIFY2(std::abs(edge.first - edge.second) <= 3,
                 qPrintable(QStringLiteral("ink at %1 on the page, %2 on the ribbon").arg(rectText(printed), rectText(wanted))));

    QPointF at;
    if (picture) {
        QVERIFY(picturePosition(g, 1, &at));
        const int y = int(at.y()) + g.picture1.height / 2;
        const QRgb left = ribbon.pixel(int(at.x()) + g.picture1.width / 4, y);
        const QRgb right = ribbon.pixel(int(at.x()) + 3 * g.picture1.width / 4, y);
        QVERIFY2(near(left, Blue), qPrintable(QStringLiteral("picture's left half is ") + colourName(left)));
        QVERIFY2(near(right, Green), qPrintable(QStringLiteral("picture's right half is ") + colourName(right)));
    }
    // Text is drawn in black only: whatever is not the picture is grey.
    for (int y = 0; y < ribbon.height(); ++y) {
        for (int x = 0; x < ribbon.width(); ++x) {
            if (picture && QRectF(at, QSizeF(g.picture1.width, g.picture1.height)).adjusted(-2, -2, 2, 2).contains(x, y))
                continue;
            const QRgb c = ribbon.pixel(x, y);
            QVERIFY2(isNeutral(c), qPrintable(QStringLiteral("coloured text at %1, %2: ").arg(x).arg(y) + colourName(c)));
        }
    }
}

void TestPrinting::noPrinterNameTakesTheDefault_data()
{
    QTest::addColumn<QString>("defaultQueue");
    QTest::addColumn<QString>("receiver");

    // As Qt does for an empty printer description: the default printer,
    // and without one the first printer listed.
    QTest::newRow("no default printer") << QString() << QueueA;
    QTest::newRow("default printer") << QueueB << QueueB;
}

void TestPrinting::noPrinterNameTakesTheDefault()
{
    QFETCH(QString, defaultQueue);
    QFETCH(QString, receiver);
    if (!defaultQueue.isEmpty())
        QVERIFY2(cups.setDefaultQueue(defaultQueue), qPrintable(cups.errorString()));
    QCOMPARE(QPrinterInfo::defaultPrinterName(), defaultQueue);

    MainWindow w;
    applyDesign(w, design(QStringLiteral("HOLA"), QString(), 0.0, false));
    w.printerName.clear();
    cups.clearOutput(QueueA);
    cups.clearOutput(QueueB);
    const QString problem = printAndWait(w);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QCOMPARE(cups.outputPdfs(receiver).size(), 1);
    QCOMPARE(cups.outputPdfs(receiver == QueueA ? QueueB : QueueA).size(), 0);
}

namespace {

// What the scheduler holds of a job that decides its paper.
QStringList jobAttributes(int id)
{
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/jobs/%d", id);
    ipp_t *request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    const char *const all = "all";
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 1, nullptr, &all);
    ipp_t *response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    QStringList found;
    for (const char *name : {"job-name", "media", "sides", "landscape", "copies", "document-format",
                             "document-format-detected", "job-printer-uri"}) {
        ipp_attribute_t *a = response ? ippFindAttribute(response, name, IPP_TAG_ZERO) : nullptr;
        char value[1024] = "(none)";
        if (a)
            ippAttributeString(a, value, sizeof value);
        found << QStringLiteral("%1=%2").arg(QLatin1String(name), QString::fromUtf8(value));
    }
    ippDelete(response);
    return found;
}

// The one thing of a PDF that differs from one second to the next.
QByteArray withoutCreationDate(const QByteArray &pdf)
{
    const int at = pdf.indexOf("/CreationDate");
    const int end = at < 0 ? -1 : pdf.indexOf(')', at);
    return end < 0 ? pdf : pdf.left(at) + pdf.mid(end + 1);
}

} // namespace

void TestPrinting::sendsWhatQtsOwnPrintingSent_data()
{
    QTest::addColumn<QString>("text1");
    QTest::addColumn<double>("lengthCm");
    QTest::addColumn<bool>("picture");

    QTest::newRow("text") << QStringLiteral("FELIZ CUMPLEANOS") << 100.14 << false;
    QTest::newRow("text and a picture") << QStringLiteral("BODAS DE ORO") << 0.0 << true;
    // 211 x 297 mm: Qt's own size matching must not make it A4 either way.
    QTest::newRow("near a standard size") << QStringLiteral("A") << 29.73 << false;
}

// The page on paper is what Qt's own CUPS printing made of it: the same
// PDF, byte for byte, and the same job options. A disabled queue keeps both
// documents in the spool.
void TestPrinting::sendsWhatQtsOwnPrintingSent()
{
    QFETCH(QString, text1);
    QFETCH(double, lengthCm);
    QFETCH(bool, picture);

    MainWindow w;
    applyDesign(w, design(text1, QStringLiteral("DE TODOS"), lengthCm, picture));
    if (QTest::currentDataTag() == QLatin1String("near a standard size"))
        applyDesign(w, {{QStringLiteral("CAlto"), 21.12}});
    w.printerName = QueueB;
    QVERIFY2(cups.setEnabled(QueueB, false), qPrintable(cups.errorString()));
    const auto enableAgain = qScopeGuard([this] {
        cups.cancelAll(QueueB);
        cups.setEnabled(QueueB, true);
    });

    // Qt's way, as the window printed before.
    w.renderRibbon(nullptr);
    {
        QPrinter printer(QPrinterInfo::printerInfo(QueueB), QPrinter::ScreenResolution);
        RibbonPage page;
        QCOMPARE(ribbonPage(w.ribbonWidthPx, w.ribbonHeightPx, w.pixelRate, w.pixelRateH, printer.resolution(), &page),
                 RibbonPageCheck::Fits);
        setUpRibbonPage(printer, page);
        QPainter painter;
        QVERIFY(painter.begin(&printer));
        scaleToRibbonRates(painter, printer, w.pixelRate, w.pixelRateH);
        w.renderRibbon(&painter);
    }
    QString problem;
    ModalDriver<QMessageBox> boxes([&problem](QMessageBox *box) { problem = box->text(); });
    w.ui->Imprimir->click();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    const QRegularExpressionMatch job = QRegularExpression(QStringLiteral("trabajo (\\d+),"))
                                            .match(w.statusBar()->currentMessage());
    QVERIFY2(job.hasMatch(), qPrintable(w.statusBar()->currentMessage()));
    const int ours = job.captured(1).toInt();
    const int qts = ours - 1;

    const QByteArray qtDocument = cups.spooledDocument(qts);
    const QByteArray ourDocument = cups.spooledDocument(ours);
    QVERIFY(qtDocument.startsWith("%PDF-"));
    QCOMPARE(withoutCreationDate(ourDocument), withoutCreationDate(qtDocument));
    QCOMPARE(jobAttributes(ours), jobAttributes(qts));
}

void TestPrinting::tellsWhyNothingWasPrinted_data()
{
    QTest::addColumn<QString>("printer");
    QTest::addColumn<QString>("rejectedBecause"); // empty: the queue accepts jobs
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("message");

    QTest::newRow("printer not installed")
        << QStringLiteral("Impresora que no existe") << QString() << 0
        << QStringLiteral("Prueba: Impresora que no existe no está instalada (hay Tesvalun_A, Tesvalun_B).");
    QTest::newRow("queue rejecting jobs") << QueueA << QStringLiteral("Sin cinta en la bobina") << 0
                                          << QStringLiteral("Prueba: Tesvalun_A rechazó el trabajo: Sin cinta en la bobina");
    QTest::newRow("queue rejecting jobs, English") << QueueA << QStringLiteral("Bobina vacía") << 1
                                                   << QStringLiteral("Test: Tesvalun_A refused the job: Bobina vacía");
}

void TestPrinting::printedDesignsGoToTheHistory()
{
    QTemporaryDir projects;
    QVERIFY(projects.isValid());
    const QString history = projects.filePath(QStringLiteral("historial"));
    const auto entries = [&history]() {
        QStringList texts;
        for (const QString &name : QDir(history).entryList({QStringLiteral("*.prj")}, QDir::Files, QDir::Name))
            texts << designFromJson(readJsonObjectFile(history + QLatin1Char('/') + name)).line1.text;
        return texts;
    };
    MainWindow w;
    w.prjPath = projects.path();
    w.printerName = QueueA;
    applyDesign(w, design(QStringLiteral("HOLA"), QString(), 0.0, false));
    QString problem = printAndWait(w);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QCOMPARE(entries(), QStringList {QStringLiteral("HOLA")});
    // The same design again adds nothing; another one does.
    problem = printAndWait(w);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QCOMPARE(entries(), QStringList {QStringLiteral("HOLA")});
    w.ui->Texto1->setText(QStringLiteral("ADIOS"));
    problem = printAndWait(w);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QCOMPARE(entries(), QStringList({QStringLiteral("HOLA"), QStringLiteral("ADIOS")}));

    // A print that did not go out is no print.
    w.ui->Texto1->setText(QStringLiteral("NUNCA"));
    w.printerName = QStringLiteral("No_instalada");
    ModalDriver<QMessageBox> boxes([](QMessageBox *) {});
    w.ui->Imprimir->click();
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(entries(), QStringList({QStringLiteral("HOLA"), QStringLiteral("ADIOS")}));
}

void TestPrinting::tellsWhyNothingWasPrinted()
{
    QFETCH(QString, printer);
    QFETCH(QString, rejectedBecause);
    QFETCH(int, language);
    QFETCH(QString, message);

    if (!rejectedBecause.isEmpty())
        QVERIFY2(cups.setAccepting(printer, false, rejectedBecause), qPrintable(cups.errorString()));
    const auto acceptAgain = qScopeGuard([&] {
        if (!rejectedBecause.isEmpty())
            cups.setAccepting(printer, true);
    });
    // A default printer is there to be taken in the configured one's place.
    QVERIFY2(cups.setDefaultQueue(QueueB), qPrintable(cups.errorString()));

    MainWindow w;
    w.ui->Languages->setCurrentIndex(language);
    applyDesign(w, design(QStringLiteral("HOLA"), QString(), 0.0, false));
    w.printerName = printer;
    cups.clearOutput(QueueA);
    cups.clearOutput(QueueB);
    QStringList texts;
    ModalDriver<QMessageBox> boxes([&texts](QMessageBox *box) {
        QCOMPARE(box->icon(), QMessageBox::Warning);
        texts << box->text();
    });
    const int jobsBefore = cups.jobCount();
    w.ui->Imprimir->click();
    QCOMPARE(texts, QStringList(message));
    QCOMPARE(cups.jobCount(), jobsBefore);
    // No word of a job that never went out; the design's problems may show.
    QVERIFY(!w.statusBar()->currentMessage().contains(QLatin1String("Prueba:")));
    QVERIFY(!w.statusBar()->currentMessage().contains(QLatin1String("Test:")));
    QVERIFY2(cups.waitUntilIdle(JobTimeoutMs), qPrintable(cups.errorString()));
    QCOMPARE(cups.outputPdfs(QueueA).size() + cups.outputPdfs(QueueB).size(), 0);
}

void TestPrinting::refusesRibbonsThatCannotBePrinted_data()
{
    QTest::addColumn<QVariantMap>("change");
    QTest::addColumn<QString>("key");

    QTest::newRow("negative height") << QVariantMap {{QStringLiteral("CAlto"), -1.0}} << QStringLiteral("ErrorCintaVacia");
    // 394 px at 1000 px/mm is not one whole millimetre of paper.
    QTest::newRow("under a millimetre high") << QVariantMap {{QStringLiteral("pixelRateH"), 1000.0}}
                                             << QStringLiteral("ErrorCintaVacia");
    QTest::newRow("beyond the canvas") << QVariantMap {{QStringLiteral("CLargo"), 1e7}} << QStringLiteral("ErrorCintaGrande");
    // A few hundred pixels at a millionth of a pixel per millimetre: a page
    // hundreds of kilometres long, more than Qt's page sizes hold.
    QTest::newRow("paper beyond any page") << QVariantMap {{QStringLiteral("pixelRate"), 1e-6}}
                                           << QStringLiteral("ErrorCintaGrande");
}

void TestPrinting::refusesRibbonsThatCannotBePrinted()
{
    QFETCH(QVariantMap, change);
    QFETCH(QString, key);

    MainWindow w;
    applyDesign(w, design(QStringLiteral("HOLA"), QString(), 0.0, false));
    applyDesign(w, change);
    w.printerName = QueueA;
    QStringList texts;
    ModalDriver<QMessageBox> boxes([&texts](QMessageBox *box) {
        QCOMPARE(box->icon(), QMessageBox::Warning);
        QCOMPARE(box->windowTitle(), QStringLiteral("Imprimir (prueba)"));
        texts << box->text();
    });
    const int jobsBefore = cups.jobCount();
    w.ui->Imprimir->click();
    QCOMPARE(texts, QStringList(languageText(readLanguageFile(QStringLiteral("es")), key)));
    QCOMPARE(cups.jobCount(), jobsBefore);
}

void TestPrinting::tellsWhenNoPrinterIsInstalled_data()
{
    QTest::addColumn<bool>("scheduler");
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("message");

    QTest::newRow("scheduler without queues, Spanish") << true << 0 << QStringLiteral("Prueba: no hay impresoras.");
    QTest::newRow("scheduler without queues, English") << true << 1 << QStringLiteral("Test: no printers.");
    QTest::newRow("no scheduler at all") << false << 0
                                         << QStringLiteral("Prueba: el servicio de impresión no está en marcha.");
}

void TestPrinting::tellsWhenNoPrinterIsInstalled()
{
    QFETCH(bool, scheduler);
    QFETCH(int, language);
    QFETCH(QString, message);

    if (scheduler) {
        for (const QString &queue : QPrinterInfo::availablePrinterNames())
            QVERIFY2(cups.removeQueue(queue), qPrintable(cups.errorString()));
    } else {
        cups.stop();
    }
    QVERIFY(QPrinterInfo::availablePrinterNames().isEmpty());

    MainWindow w;
    w.ui->Languages->setCurrentIndex(language);
    applyDesign(w, design(QStringLiteral("HOLA"), QString(), 100.0, false));
    w.printerName = QueueB;
    QSignalSpy renders(&w, &MainWindow::ribbonRendered);
    QStringList texts;
    ModalDriver<QMessageBox> boxes([&texts](QMessageBox *box) {
        QCOMPARE(box->icon(), QMessageBox::Warning);
        texts << box->text();
    });
    w.ui->Imprimir->click();
    QCOMPARE(texts, QStringList(message));
    // The preview was refreshed and nothing was drawn for a printer.
    QCOMPARE(renders.count(), 1);
    QVERIFY(w.ribbonImage);
    QCOMPARE(w.ribbonImage->color(1), PreviewInk);
}

QTEST_MAIN(TestPrinting)
#include "tst_printing.moc"
