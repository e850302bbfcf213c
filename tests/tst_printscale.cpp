// The window's Imprimir on a display of a given resolution: the test starts
// its own X server at TESVALUN_TEST_DPI dots per inch (one ctest entry per
// resolution) and prints into a cups-pdf queue of a private CUPS scheduler.
// Whatever the display's pixels, the paper must carry the ribbon at its own
// millimetres: 1/PixelRate mm per pixel along it, 1/PixelRateH mm across.

#include "app/mainwindow.h"
#include "ui_mainwindow.h"

#include "core/pagesetup.h"
#include "core/ribbonlayout.h"
#include "core/ribbonpainter.h"
#include "cups/privatecups.h"
#include "pdftools.h"
#include "robustnesshelpers.h"
#include "storagetesthelpers.h"
#include "xvfbserver.h"

#include <QApplication>
#include <QFontDatabase>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

// Generous: a job normally takes a second or two through the filters.
const int JobTimeoutMs = 60000;
// The printed page is read back at 5 pixels per millimetre.
const int PageDpi = 127;
const double PagePixelsPerMm = PageDpi / 25.4;
const double ToleranceMm = 1.0;

// Source sizes of the two pictures, different from each other and from
// anything a scaling would make of them.
const QSize Picture1Size(40, 20);
const QSize Picture2Size(24, 36);
const QRgb Picture1Colour = qRgb(0, 0, 255);
const QRgb Picture2Colour = qRgb(255, 0, 0);

using PixelTest = std::function<bool(QRgb)>;

bool isInk(QRgb c)
{
    return qRed(c) < 240 || qGreen(c) < 240 || qBlue(c) < 240;
}

bool isPicture1(QRgb c)
{
    return qBlue(c) > 150 && qRed(c) < 110 && qGreen(c) < 110;
}

bool isPicture2(QRgb c)
{
    return qRed(c) > 150 && qGreen(c) < 110 && qBlue(c) < 110;
}

QRect bounds(const QImage &image, const PixelTest &test)
{
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (!test(line[x]))
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// A box in millimetres of paper: x along the ribbon, y across it.
struct MmBox
{
    double left = 0, right = 0, top = 0, bottom = 0;

    double centreX() const { return (left + right) / 2; }
    QString text() const
    {
        return QStringLiteral("%1..%2 mm along, %3..%4 mm across")
            .arg(left, 0, 'f', 2).arg(right, 0, 'f', 2).arg(top, 0, 'f', 2).arg(bottom, 0, 'f', 2);
    }
};

// Pixel edges: a pixel spans [x, x + 1) of its grid.
MmBox toMillimetres(const QRectF &r, double perMmAlong, double perMmAcross)
{
    return {r.left() / perMmAlong, (r.left() + r.width()) / perMmAlong, r.top() / perMmAcross,
            (r.top() + r.height()) / perMmAcross};
}

// What of a box the paper shows: cut to whole millimetres, the paper may
// end up to one before the ribbon does.
MmBox onPaper(MmBox box, const RibbonPage &paper)
{
    box.right = std::min(box.right, double(paper.heightMm));
    box.bottom = std::min(box.bottom, double(paper.widthMm));
    return box;
}

// The widest edge difference of two boxes, in millimetres.
double distance(const MmBox &a, const MmBox &b)
{
    return std::max({std::abs(a.left - b.left), std::abs(a.right - b.right), std::abs(a.top - b.top),
                     std::abs(a.bottom - b.bottom)});
}

QImage solidPicture(const QSize &size, QRgb colour)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

} // namespace

class TestPrintScale : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void printedInkKeepsTheRibbonsMillimetres_data();
    void printedInkKeepsTheRibbonsMillimetres();

private:
    QVariantMap baseDesign() const;
    bool writeConfiguration(double rate) const;
    QString printAndWait(MainWindow &w);

    std::unique_ptr<WorkFolder> folder;
    PrivateCups cups;
    int dpi = 0;
    QString family;
    QString picture1Path;
    QString picture2Path;
};

void TestPrintScale::initTestCase()
{
    QVERIFY2(cups.startWithQueues({QueueA}), qPrintable(cups.errorString()));

    // The display's resolution reaches the printer: in screen-resolution mode
    // its device pixels are the display's.
    dpi = QPrinter(QPrinterInfo::printerInfo(QueueA), QPrinter::ScreenResolution).resolution();
    const int wanted = qEnvironmentVariableIntValue("TESVALUN_TEST_DPI");
    if (wanted > 0) {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QCOMPARE(dpi, wanted);
        QCOMPARE(QWidget().logicalDpiX(), wanted);
    }
    qInfo("display and printer at %d dpi on %s", dpi, qPrintable(QGuiApplication::platformName()));

    folder = std::make_unique<WorkFolder>();
    QVERIFY(folder->isValid());
    QVERIFY(folder->copy(fixturePath(QStringLiteral("print/es.lng")), QStringLiteral("es.lng")));
    QVERIFY(folder->copy(fixturePath(QStringLiteral("print/en.lng")), QStringLiteral("en.lng")));
    QVERIFY(solidPicture(QSize(30, 10), qRgb(0, 0, 0)).save(folder->file(QStringLiteral("cenefa.png")), "PNG"));
    picture1Path = folder->file(QStringLiteral("picture1.png"));
    picture2Path = folder->file(QStringLiteral("picture2.png"));
    QVERIFY(solidPicture(Picture1Size, Picture1Colour).save(picture1Path, "PNG"));
    QVERIFY(solidPicture(Picture2Size, Picture2Colour).save(picture2Path, "PNG"));
    family = plainFontFamily();
    QVERIFY(!family.isEmpty());
}

void TestPrintScale::cleanupTestCase()
{
    folder.reset();
    cups.stop();
}

bool TestPrintScale::writeConfiguration(double rate) const
{
    const QJsonObject app {{QStringLiteral("Printer"), QueueA}, {QStringLiteral("MaxDriver"), 1000}};
    const QJsonObject so {{QStringLiteral("PixelRate"), rate}, {QStringLiteral("PixelRateH"), rate}};
    return folder->write(QStringLiteral("app.cnf"), QJsonDocument(app).toJson())
        && folder->write(QStringLiteral("so.cnf"), QJsonDocument(so).toJson());
}

QVariantMap TestPrintScale::baseDesign() const
{
    // A border strip on the preview only; the text sits below it.
    return {
        {QStringLiteral("CAlto"), 8.0}, {QStringLiteral("CCenefa"), 0.8}, {QStringLiteral("CLargo"), 30.0},
        {QStringLiteral("Orientacion"), 0}, {QStringLiteral("Texto1"), QString()}, {QStringLiteral("Texto2"), QString()},
        {QStringLiteral("LAltura1"), 0.0}, {QStringLiteral("LAltura2"), 0.0}, {QStringLiteral("LAjuste1"), 0.0},
        {QStringLiteral("LAjuste2"), 0.0}, {QStringLiteral("Bold1"), false}, {QStringLiteral("Bold2"), false},
        {QStringLiteral("Italic1"), false}, {QStringLiteral("Italic2"), false}, {QStringLiteral("Mayus1"), false},
        {QStringLiteral("Mayus2"), false}, {QStringLiteral("Posicion1"), 1}, {QStringLiteral("Posicion2"), 1},
        {QStringLiteral("IMGD"), false}, {QStringLiteral("IMGT"), false}, {QStringLiteral("IAltura1"), 2.0},
        {QStringLiteral("IEspacio1"), 5.0}, {QStringLiteral("IAjuste1"), 3.0}, {QStringLiteral("ISituacion1"), 1},
        {QStringLiteral("IOrientacion1"), 0}, {QStringLiteral("IAltura2"), 3.0}, {QStringLiteral("IEspacio2"), 5.0},
        {QStringLiteral("IAjuste2"), 0.0}, {QStringLiteral("ISituacion2"), 2}, {QStringLiteral("IOrientacion2"), 0},
        {QStringLiteral("image1"), picture1Path}, {QStringLiteral("image2"), picture2Path},
    };
}

// Presses Imprimir and waits until the scheduler has finished the job; what
// went wrong, if anything.
QString TestPrintScale::printAndWait(MainWindow &w)
{
    QString problem;
    ModalDriver<QMessageBox> boxes([&problem](QMessageBox *box) { problem = box->text(); });
    const int jobsBefore = cups.jobCount();
    w.ui->Imprimir->click();
    if (!problem.isEmpty())
        return QStringLiteral("the operator was told: ") + problem;
    if (cups.jobCount() != jobsBefore + 1)
        return QStringLiteral("no job reached the scheduler");
    if (!cups.waitUntilIdle(JobTimeoutMs))
        return cups.errorString() + QLatin1Char('\n') + cups.logs();
    return QString();
}

void TestPrintScale::printedInkKeepsTheRibbonsMillimetres_data()
{
    QTest::addColumn<QVariantMap>("design");
    QTest::addColumn<double>("rateTimesDisplay"); // 0: so.cnf at 3.7
    QTest::addColumn<bool>("centred");            // the ink's centre is the paper's

    const QVariantMap centred {{QStringLiteral("Texto1"), QStringLiteral("OSO")}, {QStringLiteral("LAltura1"), 4.0}};
    const QVariantMap left {{QStringLiteral("Texto1"), QStringLiteral("FELIZ DIA")}, {QStringLiteral("Posicion1"), 0}};
    const QVariantMap right {{QStringLiteral("Texto1"), QStringLiteral("FELIZ DIA")}, {QStringLiteral("Posicion1"), 2}};
    const QVariantMap twoLinesAndPictures {
        {QStringLiteral("Texto1"), QStringLiteral("FELIZ ANIVERSARIO")}, {QStringLiteral("Texto2"), QStringLiteral("PEDRO Y MARTA")},
        {QStringLiteral("Posicion2"), 0}, {QStringLiteral("IMGD"), true}, {QStringLiteral("IMGT"), true}};
    const QVariantMap vertical {{QStringLiteral("Texto1"), QStringLiteral("FELICIDADES A TODOS")},
                                {QStringLiteral("Orientacion"), 1}, {QStringLiteral("LAltura1"), 1.0},
                                {QStringLiteral("CLargo"), 25.0}};

    const struct {
        const char *name;
        QVariantMap design;
        bool centred;
    } designs[] = {
        {"centred", centred, true},
        {"left", left, false},
        {"right", right, false},
        {"two lines, a picture in each block", twoLinesAndPictures, false},
        {"vertical", vertical, false},
    };
    for (const auto &d : designs) {
        QTest::addRow("%s, so.cnf at 3.7", d.name) << d.design << 0.0 << d.centred;
        QTest::addRow("%s, so.cnf at the display's rate", d.name) << d.design << 1.0 << d.centred;
    }
    // Ribbon pixels smaller than the display's: the painter scales down.
    QTest::newRow("vertical, so.cnf at twice the display's rate") << vertical << 2.0 << false;
}

void TestPrintScale::printedInkKeepsTheRibbonsMillimetres()
{
    QFETCH(QVariantMap, design);
    QFETCH(double, rateTimesDisplay);
    QFETCH(bool, centred);

    const double rate = rateTimesDisplay > 0 ? rateTimesDisplay * dpi / 25.4 : 3.7;
    QVERIFY(writeConfiguration(rate));
    MainWindow w;
    QCOMPARE(w.pixelRate, rate);
    QCOMPARE(w.pixelRateH, rate);
    QCOMPARE(w.printerName, QueueA);
    QVariantMap all = baseDesign();
    for (auto it = design.cbegin(); it != design.cend(); ++it)
        all.insert(it.key(), it.value());
    applyDesign(w, all);
    w.ui->Fuente1->setCurrentIndex(w.ui->Fuente1->findText(family));
    w.ui->Fuente2->setCurrentIndex(w.ui->Fuente2->findText(family));

    w.renderRibbon(nullptr);
    const RibbonGeometry g = layoutRibbon(w.readRibbonInput());
    QCOMPARE(w.ribbonWidthPx, g.width);
    RibbonPage paper;
    QCOMPARE(ribbonPage(g.width, g.height, rate, rate, dpi, &paper), RibbonPageCheck::Fits);

    // What the paper should carry: the printer render on an image of the
    // ribbon's own pixels, its fonts at the display's resolution as on the
    // printer.
    QImage expected(g.width, g.height, QImage::Format_RGB32);
    expected.setDotsPerMeterX(qRound(dpi / 0.0254));
    expected.setDotsPerMeterY(qRound(dpi / 0.0254));
    expected.fill(Qt::white);
    QPainter onImage(&expected);
    w.renderRibbon(&onImage);
    MmBox wantedInk = toMillimetres(bounds(expected, isInk), rate, rate);
    QVERIFY2(wantedInk.right > wantedInk.left, "nothing drawn by the printer render");
    wantedInk = onPaper(wantedInk, paper);

    cups.clearOutput(QueueA);
    const QString problem = printAndWait(w);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    const QStringList pdfs = cups.outputPdfs(QueueA);
    QCOMPARE(pdfs.size(), 1);

    QString why;
    QByteArray ignored;
    const QString prefix = folder->file(QStringLiteral("page"));
    QVERIFY2(runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(PageDpi), QStringLiteral("-aa"),
                                                  QStringLiteral("no"), QStringLiteral("-aaVector"), QStringLiteral("no"),
                                                  QStringLiteral("-png"), QStringLiteral("-singlefile"), pdfs.first(), prefix},
                     &ignored, &why),
             qPrintable(why));
    const QImage page = QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
    QVERIFY(!page.isNull());
    // Landscape turns the paper a quarter turn; cups-pdf may turn the page
    // further to follow the text (ghostscript's automatic rotation). Turned
    // back, x runs along the ribbon from its start.
    int rotation = 0;
    QVERIFY2(pdfPageRotation(pdfs.first(), &rotation, &why), qPrintable(why));
    const QImage ribbon = page.transformed(QTransform().rotate(90 - rotation));
    // The paper is the ribbon's height wide and its length high.
    QVERIFY2(std::abs(ribbon.width() - paper.heightMm * PagePixelsPerMm) <= 1.5
                 && std::abs(ribbon.height() - paper.widthMm * PagePixelsPerMm) <= 1.5,
             qPrintable(QStringLiteral("paper of %1 x %2 px at %3 dpi for %4 x %5 mm")
                            .arg(ribbon.height()).arg(ribbon.width()).arg(PageDpi).arg(paper.widthMm).arg(paper.heightMm)));

    const MmBox printedInk = toMillimetres(bounds(ribbon, isInk), PagePixelsPerMm, PagePixelsPerMm);
    qInfo("ink on paper %s, %.2f mm off the ribbon's; centre %.2f mm, paper %d mm long", qPrintable(printedInk.text()),
          distance(printedInk, wantedInk), printedInk.centreX(), paper.heightMm);
    QVERIFY2(distance(printedInk, wantedInk) <= ToleranceMm,
             qPrintable(QStringLiteral("ink on paper %1, on the ribbon %2 (display %3 dpi, so.cnf %4)")
                            .arg(printedInk.text(), wantedInk.text()).arg(dpi).arg(rate)));

    if (centred) {
        // The ribbon, cut to whole millimetres, is at most one longer than
        // its paper.
        const double paperCentre = paper.heightMm / 2.0;
        QVERIFY2(std::abs(wantedInk.centreX() - g.width / rate / 2) <= 0.5,
                 qPrintable(QStringLiteral("the text is not centred on the ribbon itself: ") + wantedInk.text()));
        QVERIFY2(std::abs(printedInk.centreX() - paperCentre) <= ToleranceMm,
                 qPrintable(QStringLiteral("ink centred at %1 mm on paper %2 mm long")
                                .arg(printedInk.centreX()).arg(paper.heightMm)));
    }

    if (g.picture1.drawn || g.picture2.drawn) {
        // Each picture reaches the paper from its own pixels, where the
        // geometry puts it.
        QList<QSize> sizes;
        QVERIFY2(pdfImageSizes(pdfs.first(), &sizes, &why), qPrintable(why));
        QList<QSize> wantedSizes;
        for (int block : {1, 2}) {
            const PictureGeometry &pic = block == 1 ? g.picture1 : g.picture2;
            if (!pic.drawn)
                continue;
            wantedSizes << (block == 1 ? Picture1Size : Picture2Size);
            QPointF at;
            QVERIFY(picturePosition(g, block, &at));
            const MmBox placed = onPaper(toMillimetres(QRectF(at, QSizeF(pic.width, pic.height)), rate, rate), paper);
            const MmBox printed = toMillimetres(bounds(ribbon, block == 1 ? isPicture1 : isPicture2),
                                                PagePixelsPerMm, PagePixelsPerMm);
            qInfo("picture %d on paper %s, %.2f mm off its place", block, qPrintable(printed.text()),
                  distance(printed, placed));
            QVERIFY2(distance(printed, placed) <= ToleranceMm,
                     qPrintable(QStringLiteral("picture %1 printed at %2, placed at %3")
                                    .arg(block).arg(printed.text(), placed.text())));
        }
        std::sort(sizes.begin(), sizes.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
        std::sort(wantedSizes.begin(), wantedSizes.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
        QCOMPARE(sizes, wantedSizes);
    }
}

// The X server must exist before the application object connects to it,
// and QTEST_MAIN would pin every font and printer to 96 dpi.
int main(int argc, char *argv[])
{
    XvfbServer server;
    const int dpi = qEnvironmentVariableIntValue("TESVALUN_TEST_DPI");
    if (dpi > 0) {
        QString why;
        if (!server.start(dpi, QStringLiteral("1280x800x24"), &why)) {
            std::fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, qPrintable(why));
            return 1;
        }
        server.useForThisProcess();
    }
    QApplication app(argc, argv);
    TestPrintScale test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_printscale.moc"
