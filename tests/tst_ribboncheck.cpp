// The check of a laid-out ribbon against the preview the drawing really
// composes: the ink it predicts is the ink on the canvas, each kind of problem
// is found with the measure the canvas shows, and the shipped designs pass.

#include "core/design.h"
#include "core/jsonfile.h"
#include "core/picturecache.h"
#include "core/ribboncheck.h"
#include "core/ribbonlayout.h"
#include "core/ribbonpainter.h"
#include "storagetesthelpers.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QPainterPath>
#include <QRawFont>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <functional>

namespace {

// Pixels per millimetre, used for both directions. Dividing a canvas distance by it gives
// millimetres: 37 pixels are 10 mm.
const double Rate = 3.7;

// The design that the rows change, under the keys of a design file. A `CLargo` of 0 asks for the
// automatic length, and the second line is empty, so a row without changes has a single centred
// line that fits.
QVariantMap baseDesign()
{
    return {{QStringLiteral("CAlto"), 10.0},         {QStringLiteral("CCenefa"), 1.0},
            {QStringLiteral("CLargo"), 0.0},         {QStringLiteral("Fuente1"), QStringLiteral("DejaVu Sans")},
            {QStringLiteral("Fuente2"), QStringLiteral("DejaVu Sans")},
            {QStringLiteral("Posicion1"), 1},        {QStringLiteral("Posicion2"), 1},
            {QStringLiteral("Texto1"), QStringLiteral("Descanse en paz")},
            {QStringLiteral("Texto2"), QString()},   {QStringLiteral("ISituacion1"), 1},
            {QStringLiteral("ISituacion2"), 1}};
}

// Takes a row from its settings to a finished layout: the changes go over `baseDesign`, the result
// is read as a design file would be, and pictures are loaded before the ribbon is laid out.
RibbonGeometry laidOut(const QVariantMap &changes, const QString &folder = QString())
{
    QVariantMap map = baseDesign();
    // `insert` replaces the value of a key that is already there, so a row needs to name just what
    // differs from the base.
    for (auto it = changes.begin(); it != changes.end(); ++it)
        map.insert(it.key(), it.value());
    Design d = designFromJson(QJsonObject::fromVariantMap(map));
    for (PictureDesign *p : {&d.picture1, &d.picture2}) {
        // Rows give a bare file name and the folder is put in front. An empty path stays empty, or
        // it would turn into a path to the folder itself.
        if (!p->path.isEmpty() && !folder.isEmpty())
            p->path = folder + QLatin1Char('/') + p->path;
    }
    RibbonInput in = ribbonInputFromDesign(d, Rate, Rate);
    loadRibbonPictures(in);
    return layoutRibbon(in);
}

// Composes the preview without extras. Anything drawn besides text and pictures would be taken for
// ink by `inkBox`.
QImage canvasOf(const RibbonGeometry &g)
{
    PreviewDecoration none;
    none.maxDriver = 1000000; // no limit mark
    none.pixelRate = Rate;
    return composePreviewCanvas(g, none);
}

// The bounding box of the inked pixels of a two-colour canvas.
QRect inkBox(const QImage &canvas)
{
    // Starts inside out, so the first inked pixel sets all four sides; a `right` still at -1
    // afterwards means that no ink was found.
    int left = canvas.width(), right = -1, top = canvas.height(), bottom = -1;
    // Rounded up to take in a part-filled last byte: 20 pixels need 3 bytes.
    const int bytes = (canvas.width() + 7) / 8;
    for (int y = 0; y < canvas.height(); ++y) {
        const uchar *row = canvas.constScanLine(y);
        for (int b = 0; b < bytes; ++b) {
            // A set bit is ink, so a zero byte is eight blank pixels and can be skipped at once.
            if (!row[b])
                continue;
            for (int bit = 0; bit < 8; ++bit) {
                // The highest bit is the leftmost pixel. Bit 3 of byte 2 is pixel 2 x 8 + 3 = 19.
                if (row[b] & (0x80 >> bit)) {
                    const int x = b * 8 + bit;
                    // The last byte can hold padding past the right edge. In a canvas 20 wide, bit
                    // 4 of byte 2 would be pixel 20, which does not exist.
                    if (x >= canvas.width())
                        break;
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
    }
    // A `QRect` made from two corners includes both, so its width is right - left + 1.
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// A short label for a problem, such as "cut 2 along" or "border picture 1". Expected results can
// then be written as plain strings, and a failed comparison prints something readable.
QString kindName(const RibbonProblem &p)
{
    switch (p.kind) {
    case RibbonProblemKind::TextCut:
        return QStringLiteral("cut %1 %2").arg(p.number).arg(p.axis == RibbonAxis::Along ? "along" : "across");
    case RibbonProblemKind::OverBorder:
        return QStringLiteral("border %1 %2").arg(p.part == RibbonPart::Picture ? "picture" : "text").arg(p.number);
    case RibbonProblemKind::SmallLetters: return QStringLiteral("small %1").arg(p.number);
    case RibbonProblemKind::BeyondPrinter: return QStringLiteral("printer");
    case RibbonProblemKind::Empty: return QStringLiteral("empty");
    case RibbonProblemKind::UnknownWord: return QStringLiteral("word %1 %2").arg(p.number).arg(p.subject);
    }
    // The switch has no default, so a compiler can warn when a new kind is not handled; this
    // return covers values outside the enum.
    return QString();
}

// Keeps the order in which the check reports the problems, so an expected list with more than one
// entry depends on that order.
QStringList kindNames(const QVector<RibbonProblem> &problems)
{
    QStringList names;
    for (const RibbonProblem &p : problems)
        names << kindName(p);
    return names;
}

// An installed family with no slanted face, whose italic the font engine
// slants itself; DejaVu's first (a fresh machine has only its upright faces),
// else any that has the letters of `text`. Empty when there is none.
QString familyWithoutItalic(const QString &text)
{
    QFontDatabase db;
    QStringList families = db.families();
    // A stable partition moves the DejaVu families to the front and leaves the order within both
    // groups alone, so the choice is the same on each run with the same fonts.
    std::stable_partition(families.begin(), families.end(),
                          [](const QString &f) { return f.startsWith(QLatin1String("DejaVu")); });
    for (const QString &family : families) {
        if (!db.isSmoothlyScalable(family) || !db.writingSystems(family).contains(QFontDatabase::Latin))
            continue;
        // A text family: regular and bold faces (not a symbol or dingbat
        // face alone), none of them slanted.
        const QStringList styles = db.styles(family);
        // Tells whether at least one face of the family meets a condition. The size of 12 is
        // needed to make a font and has no bearing on style or weight.
        const auto any = [&](const std::function<bool(const QFont &)> &is) {
            return std::any_of(styles.begin(), styles.end(), [&](const QString &style) { return is(db.font(family, style, 12)); });
        };
        if (any([](const QFont &f) { return f.style() != QFont::StyleNormal; })
            || !any([](const QFont &f) { return f.weight() == QFont::Normal; })
            || !any([](const QFont &f) { return f.weight() == QFont::Bold; }))
            continue;
        // Letters within the face's line, as a text face draws them.
        QFont font(family);
        // A fixed pixel size puts outlines, ascent and descent on one scale that does not depend
        // on the screen's resolution.
        font.setPixelSize(100);
        // The raw font gives the outlines of the face itself, so the letters are measured upright.
        const QRawFont raw = QRawFont::fromFont(font);
        const auto fits = [&](QChar c) {
            // A space has no outline to measure.
            if (c.isSpace())
                return true;
            const QVector<quint32> glyph = raw.glyphIndexesForString(QString(c));
            // The raw font does not borrow letters from other fonts, so a family that lacks one is
            // turned down here and the drawing will not mix in a fallback face.
            if (!raw.supportsCharacter(c) || glyph.size() != 1)
                return false;
            const QRectF ink = raw.pathForGlyph(glyph.first()).boundingRect();
            // Glyph coordinates run downwards from the baseline at 0, so a letter's top is
            // negative. With an ascent of 93, a top of -90 fits and one of -95 does not.
            return ink.top() >= -raw.ascent() && ink.bottom() <= raw.descent();
        };
        if (std::all_of(text.begin(), text.end(), fits))
            return family;
    }
    // Callers test for this and leave out the rows that need such a font, so the set of rows
    // depends on the machine.
    return QString();
}

// Solid black without alpha, so the box of the ink is the box of the whole picture and not of a
// shape within it.
bool writeSolidPicture(const QString &path, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::black);
    return image.save(path, "PNG");
}

} // namespace

class TestRibbonCheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void inkIsWhatTheDrawingDraws_data();
    void inkIsWhatTheDrawingDraws();
    void findsEachProblem_data();
    void findsEachProblem();
    void shippedDesignsPass_data();
    void shippedDesignsPass();
    void messagesInBothLanguages_data();
    void messagesInBothLanguages();

private:
    // Filled once in `initTestCase`; the rows name its file and `laidOut` adds the folder.
    QTemporaryDir pictures;
};

void TestRibbonCheck::initTestCase()
{
    QVERIFY(pictures.isValid());
    // A square picture is as wide on the ribbon as it is high, as long as its proportions are
    // kept.
    QVERIFY(writeSolidPicture(pictures.filePath(QStringLiteral("solid.png")), 200, 200));
}

void TestRibbonCheck::inkIsWhatTheDrawingDraws_data()
{
    QTest::addColumn<QVariantMap>("design");
    // Too long for the 60 cm ribbons below, so those rows check that the predicted ink stops where
    // the canvas does.
    const QString longText = QStringLiteral("Tus compañeros de Talleres Mecánicos Hermanos Fernández");
    // An empty map leaves the base design as it is.
    QTest::newRow("centred, fits") << QVariantMap{};
    QTest::newRow("left") << QVariantMap{{QStringLiteral("Posicion1"), 0}, {QStringLiteral("CLargo"), 150.0}};
    QTest::newRow("right") << QVariantMap{{QStringLiteral("Posicion1"), 2}, {QStringLiteral("CLargo"), 150.0}};
    // The final italic "f" leans past the width the font reserves for it, so ink and text width
    // are not the same at the right end.
    QTest::newRow("italic right, overhang")
        << QVariantMap{{QStringLiteral("Posicion1"), 2}, {QStringLiteral("Italic1"), 2},
                       {QStringLiteral("Texto1"), QStringLiteral("Hasta siempre f")}};
    // The next three rows cut the same text at both ends, at the end and at the start. The
    // position decides which side loses ink.
    QTest::newRow("centred, cut both ends")
        << QVariantMap{{QStringLiteral("CLargo"), 60.0}, {QStringLiteral("Texto1"), longText}};
    QTest::newRow("left, cut at the end")
        << QVariantMap{{QStringLiteral("CLargo"), 60.0}, {QStringLiteral("Posicion1"), 0}, {QStringLiteral("Texto1"), longText}};
    QTest::newRow("right, cut at the start")
        << QVariantMap{{QStringLiteral("CLargo"), 60.0}, {QStringLiteral("Posicion1"), 2}, {QStringLiteral("Texto1"), longText}};
    // Descenders lean out at the start, ascenders at the end.
    const QString leaning = QStringLiteral("gracias Manuel");
    // One family has to serve both texts, so it is searched with the letters of both. The "gil" of
    // the vertical row is made of letters found there as well.
    const QString upright = familyWithoutItalic(leaning + longText);
    if (!upright.isEmpty()) {
        QTest::newRow("italic the font lacks")
            << QVariantMap{{QStringLiteral("Fuente1"), upright}, {QStringLiteral("Italic1"), 2},
                           {QStringLiteral("Texto1"), leaning}};
        QTest::newRow("italic the font lacks, cut both ends")
            << QVariantMap{{QStringLiteral("Fuente1"), upright}, {QStringLiteral("Italic1"), 2},
                           {QStringLiteral("CLargo"), 60.0}, {QStringLiteral("Texto1"), longText}};
        QTest::newRow("italic the font lacks, vertical")
            << QVariantMap{{QStringLiteral("Fuente1"), upright}, {QStringLiteral("Italic1"), 2},
                           {QStringLiteral("Orientacion"), 1}, {QStringLiteral("CAlto"), 30.0},
                           {QStringLiteral("Texto1"), QStringLiteral("gil")}};
    }
    // Letters of 8 cm on a ribbon of 5 cm, with an accent on top: the ink is limited by the height
    // of the canvas and not by its length.
    QTest::newRow("cut by the canvas across")
        << QVariantMap{{QStringLiteral("CAlto"), 5.0}, {QStringLiteral("CCenefa"), 0.0}, {QStringLiteral("LAltura1"), 8.0},
                       {QStringLiteral("Texto1"), QStringLiteral("Ágape")}};
    QTest::newRow("second line, letter height set")
        << QVariantMap{{QStringLiteral("Texto1"), QString()}, {QStringLiteral("Texto2"), QStringLiteral("Tus amigos")},
                       {QStringLiteral("LAltura2"), 3.0}, {QStringLiteral("LAjuste2"), -4.0}};
    QTest::newRow("vertical") << QVariantMap{{QStringLiteral("Orientacion"), 1}, {QStringLiteral("CAlto"), 30.0},
                                             {QStringLiteral("Texto1"), QStringLiteral("Paz")}};
    // A picture of 12 cm on a ribbon of 10 cm must be cut by the canvas, and the prediction has to
    // be cut with it.
    QTest::newRow("picture past the bottom")
        << QVariantMap{{QStringLiteral("Texto1"), QString()}, {QStringLiteral("IMGD"), 2},
                       {QStringLiteral("IImagen1"), QStringLiteral("solid.png")}, {QStringLiteral("IAltura1"), 12.0},
                       {QStringLiteral("IEspacio1"), 14.0}};
}

void TestRibbonCheck::inkIsWhatTheDrawingDraws()
{
    QFETCH(QVariantMap, design);
    const RibbonGeometry g = laidOut(design, pictures.path());
    // The union of the predicted ink of both lines and both pictures. The canvas does not tell
    // which part a pixel came from, so the comparison is between whole boxes.
    QRectF predicted;
    for (const RibbonPart part : {RibbonPart::Line, RibbonPart::Picture}) {
        for (int n = 1; n <= 2; ++n) {
            const QRectF r = drawnInk(g, part, n);
            // Parts that draw nothing are passed over, so that an empty rectangle cannot stretch
            // the box towards its own position.
            if (!r.isEmpty())
                predicted = predicted.isEmpty() ? r : predicted.united(r);
        }
    }
    const QRect drawn = inkBox(canvasOf(g));
    // Neither side may be empty, or a ribbon that draws nothing could pass as a match.
    QVERIFY(!drawn.isEmpty());
    QVERIFY(!predicted.isEmpty());
    // Pixel (x, y) covers [x, x + 1): the drawn box ends one past its last pixel.
    const QRectF drawnF(drawn.left(), drawn.top(), drawn.width(), drawn.height());
    const double tolerance = Rate; // a millimetre
    const auto near = [&](double a, double b) { return std::abs(a - b) <= tolerance; };
    const QString both = QStringLiteral("predicted %1,%2 - %3,%4; drawn %5,%6 - %7,%8")
                             .arg(predicted.left()).arg(predicted.top()).arg(predicted.right()).arg(predicted.bottom())
                             .arg(drawnF.left()).arg(drawnF.top()).arg(drawnF.right()).arg(drawnF.bottom());
    // All four sides are compared, so ink of the right size in the wrong place fails as well.
    QVERIFY2(near(predicted.left(), drawnF.left()) && near(predicted.right(), drawnF.right())
                 && near(predicted.top(), drawnF.top()) && near(predicted.bottom(), drawnF.bottom()),
             qPrintable(both));
}

void TestRibbonCheck::findsEachProblem_data()
{
    QTest::addColumn<QVariantMap>("design");
    QTest::addColumn<QStringList>("expected");
    // How the measure of the first problem is found on the canvas: "cut"
    // (the ink of the same line on a ribbon long enough to hold it, less the
    // room this one gives it: what shows of it may end short of the cut),
    // "border" (how far the ink reaches past the strip), "capitals" (the
    // ink's height of a text of capitals), or a number of millimetres.
    QTest::addColumn<QString>("measure");

    const QString longLine = QStringLiteral("Tus compañeros de Talleres Mecánicos Hermanos Fernández");
    // No expected problems and no measure: the check has to stay silent about a ribbon with two
    // lines that fit.
    QTest::newRow("just fits") << QVariantMap{{QStringLiteral("Texto2"), QStringLiteral("Tus amigos")}} << QStringList()
                               << QString();
    QTest::newRow("90 cm, long second line")
        << QVariantMap{{QStringLiteral("CLargo"), 90.0}, {QStringLiteral("Texto1"), QString()},
                       {QStringLiteral("Texto2"), longLine}}
        << QStringList{QStringLiteral("cut 2 along")} << QStringLiteral("cut");
    // Without accents, which some such faces draw above their line.
    const QString plainLine = QStringLiteral("Tus amigos de Talleres Mecanicos Hermanos Gil y Polo, de Teruel");
    const QString upright = familyWithoutItalic(plainLine);
    if (!upright.isEmpty()) {
        QTest::newRow("90 cm, italic the font lacks")
            << QVariantMap{{QStringLiteral("CLargo"), 90.0}, {QStringLiteral("Texto1"), QString()},
                           {QStringLiteral("Fuente2"), upright}, {QStringLiteral("Italic2"), 2},
                           {QStringLiteral("Texto2"), plainLine}}
            << QStringList{QStringLiteral("cut 2 along")} << QStringLiteral("cut");
    }
    // No measure is given: the ink is cut at the edge, so the canvas does not show how much is
    // missing.
    QTest::newRow("too tall for the ribbon")
        << QVariantMap{{QStringLiteral("CAlto"), 5.0}, {QStringLiteral("CCenefa"), 0.0}, {QStringLiteral("LAltura1"), 8.0},
                       {QStringLiteral("Texto1"), QStringLiteral("Ágape")}}
        << QStringList{QStringLiteral("cut 1 across")} << QString();
    // The strip is 1 cm high and the text moves up by 20 mm, far enough to reach into it.
    QTest::newRow("text moved up into the strip")
        << QVariantMap{{QStringLiteral("LAjuste1"), -20.0}} << QStringList{QStringLiteral("border text 1")}
        << QStringLiteral("border");
    // Two strips of 1 cm leave 8 cm of a 10 cm ribbon free, so a picture of 9 cm cannot stay clear
    // of both.
    QTest::newRow("picture into the bottom strip")
        << QVariantMap{{QStringLiteral("Texto1"), QString()}, {QStringLiteral("IMGD"), 2},
                       {QStringLiteral("IImagen1"), QStringLiteral("solid.png")}, {QStringLiteral("IAltura1"), 9.0},
                       {QStringLiteral("IEspacio1"), 10.0}}
        << QStringList{QStringLiteral("border picture 1")} << QStringLiteral("border");
    // "H" has neither accent nor descender, so the height of the ink is the height of the
    // capitals.
    QTest::newRow("small letters")
        << QVariantMap{{QStringLiteral("LAltura1"), 0.4}, {QStringLiteral("Texto1"), QStringLiteral("HHHH")}}
        << QStringList{QStringLiteral("small 1")} << QStringLiteral("capitals");
    QTest::newRow("capitals of 5 mm and more")
        << QVariantMap{{QStringLiteral("LAltura1"), 1.0}, {QStringLiteral("Texto1"), QStringLiteral("HHHH")}}
        << QStringList() << QString();
    // The ribbon is 1100 cm long and the limit is 1000 cm, so it is 100 cm or 1000 mm too long.
    QTest::newRow("beyond the printer")
        << QVariantMap{{QStringLiteral("CLargo"), 1100.0}} << QStringList{QStringLiteral("printer")} << QStringLiteral("1000");
    // The limit itself is allowed; a ribbon must be longer than it to be reported.
    QTest::newRow("at the printer's limit") << QVariantMap{{QStringLiteral("CLargo"), 1000.0}} << QStringList() << QString();
    QTest::newRow("empty") << QVariantMap{{QStringLiteral("Texto1"), QString()}} << QStringList{QStringLiteral("empty")}
                           << QString();
    // Spaces leave no ink, so such a line counts as no text at all.
    QTest::newRow("only spaces") << QVariantMap{{QStringLiteral("Texto1"), QStringLiteral("   ")}}
                                 << QStringList{QStringLiteral("empty")} << QString();
    QTest::newRow("a picture alone is not empty")
        << QVariantMap{{QStringLiteral("Texto1"), QString()}, {QStringLiteral("IMGD"), 2},
                       {QStringLiteral("IImagen1"), QStringLiteral("solid.png")}, {QStringLiteral("IAltura1"), 7.0},
                       {QStringLiteral("IEspacio1"), 10.0}}
        << QStringList() << QString();
    // -1 is what a list with no current entry gives. The line has text but is not drawn, so the
    // ribbon counts as empty.
    QTest::newRow("a line with no current position draws nothing")
        << QVariantMap{{QStringLiteral("Posicion1"), -1}} << QStringList{QStringLiteral("empty")} << QString();
}

void TestRibbonCheck::findsEachProblem()
{
    QFETCH(QVariantMap, design);
    QFETCH(QStringList, expected);
    QFETCH(QString, measure);
    const RibbonGeometry g = laidOut(design, pictures.path());
    const QVector<RibbonProblem> problems = checkRibbon(g, RibbonCheckLimits{Rate, Rate, 1000});
    // The whole list is compared, so a problem too many fails the row just as a missing one does.
    QCOMPARE(kindNames(problems), expected);
    if (measure.isEmpty())
        return;

    const QRect shown = inkBox(canvasOf(g));
    double canvasMm;
    if (measure == QLatin1String("cut")) {
        QVariantMap free = design;
        // Three times the length gives the line room to show in full. The row must set `CLargo`
        // itself, since three times an automatic length of 0 is still 0.
        free.insert(QStringLiteral("CLargo"), 3 * design.value(QStringLiteral("CLargo")).toDouble());
        const QImage roomy = canvasOf(laidOut(free, pictures.path()));
        const QRect whole = inkBox(roomy);
        // Ink touching either end could itself have been cut, and the measure would come out too
        // small.
        QVERIFY(whole.left() > 0 && whole.right() < roomy.width() - 1);
        // What the line needs less what it was given: 3700 pixels of ink in 3330 pixels of room
        // are 370 too many, or 100 mm.
        canvasMm = (whole.width() - g.textWidth) / Rate;
    } else if (measure == QLatin1String("border")) {
        // The deeper of the two intrusions, at the top and at the bottom. With a border of 37
        // pixels, ink that starts at row 10 reaches 27 pixels into the strip, about 7.3 mm. The 1
        // is added because `bottom()` is the last inked row and not the edge after it.
        canvasMm = std::max(g.border - shown.top(), shown.bottom() + 1 - (g.height - g.border)) / Rate;
    } else if (measure == QLatin1String("capitals")) {
        canvasMm = shown.height() / Rate;
    } else {
        canvasMm = measure.toDouble();
    }
    // Rows with a measure expect at least one problem and the lists have just compared equal, so
    // there is a first one.
    const QString both = QStringLiteral("check %1 mm, canvas %2 mm").arg(problems.first().measureMm).arg(canvasMm);
    // One millimetre is 3.7 pixels here, which leaves room for rounding to whole pixels and for
    // the edges of the letters.
    QVERIFY2(std::abs(problems.first().measureMm - canvasMm) <= 1.0, qPrintable(both));
}

void TestRibbonCheck::shippedDesignsPass_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("default design") << QStringLiteral("Tesvalun.cnf");
    // `TESVALUN_RUN_DIR` is a string literal set by the build, which is why the folder name can
    // simply follow it.
    const QStringList projects = QDir(QStringLiteral(TESVALUN_RUN_DIR "/proyectos"))
                                     .entryList({QStringLiteral("*.prj")}, QDir::Files, QDir::Name);
    // A wrong folder would give an empty list, and the test would then pass on the default design
    // alone.
    QVERIFY(!projects.isEmpty());
    for (const QString &p : projects)
        QTest::newRow(qPrintable(p)) << QStringLiteral("proyectos/") + p;
}

void TestRibbonCheck::shippedDesignsPass()
{
    QFETCH(QString, file);
    const QString run = QStringLiteral(TESVALUN_RUN_DIR);
    Design d = designFromJson(readJsonObjectFile(run + QLatin1Char('/') + file));
    for (PictureDesign *p : {&d.picture1, &d.picture2}) {
        // The shipped designs name their pictures relative to the run folder, while the test may
        // run from anywhere.
        if (!p->path.isEmpty())
            p->path = run + QLatin1Char('/') + p->path;
    }
    RibbonInput in = ribbonInputFromDesign(d, Rate, Rate);
    loadRibbonPictures(in);
    // A picture that failed to load would leave nothing to check, and a design with a broken path
    // would pass unnoticed.
    for (const PictureInput *p : {&in.picture1, &in.picture2})
        QVERIFY(!p->enabled || p->path.isEmpty() || !p->image.isNull());
    const QVector<RibbonProblem> problems = checkRibbon(layoutRibbon(in), RibbonCheckLimits{Rate, Rate, 1000});
    // On failure the message lists the problems by their short labels.
    QVERIFY2(problems.isEmpty(), qPrintable(kindNames(problems).join(QStringLiteral(", "))));
}

void TestRibbonCheck::messagesInBothLanguages_data()
{
    QTest::addColumn<QString>("code");
    // The enums travel as plain integers, so they need not be registered with `QVariant`; the test
    // casts them back.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("part");
    QTest::addColumn<int>("axis");
    QTest::addColumn<double>("measureMm");
    QTest::addColumn<QString>("message");
    const int cut = int(RibbonProblemKind::TextCut), border = int(RibbonProblemKind::OverBorder);
    const int line = int(RibbonPart::Line), picture = int(RibbonPart::Picture), ribbon = int(RibbonPart::Ribbon);
    const int along = int(RibbonAxis::Along), across = int(RibbonAxis::Across);
    // Missing room is rounded up, so that adding the stated amount is enough: 123.41 mm is 12.341
    // cm and is given as 12.4. Spanish uses a decimal comma and English a point.
    QTest::newRow("es cut") << "es" << cut << line << along << 123.41 << "texto 2 no cabe: faltan 12,4 cm";
    QTest::newRow("en cut") << "en" << cut << line << along << 123.41 << "text 2 does not fit: 12.4 cm missing";
    // Rounding to the nearest tenth would turn 0.3 mm into "0.0 cm", a problem with no size;
    // rounding up gives 0.1.
    QTest::newRow("es cut, rounded up") << "es" << cut << line << along << 0.3 << "texto 2 no cabe: faltan 0,1 cm";
    QTest::newRow("es too tall") << "es" << cut << line << across << 2.5 << "texto 2 no cabe de alto: faltan 2,5 mm";
    QTest::newRow("es border") << "es" << border << line << across << 3.01 << "texto 2 invade la cenefa: 3,1 mm";
    QTest::newRow("en picture border") << "en" << border << picture << across << 4.0
                                       << "picture 2 runs into the border: 4.0 mm";
    // Letter height is rounded the other way, down: 3.99 mm is given as 3.9, so small letters are
    // not made to look taller than they are.
    QTest::newRow("es small") << "es" << int(RibbonProblemKind::SmallLetters) << line << across << 3.99
                              << "texto 2 con letras pequeñas: mayúsculas de 3,9 mm (mínimo 5 mm)";
    QTest::newRow("en printer") << "en" << int(RibbonProblemKind::BeyondPrinter) << ribbon << along << 1000.0
                                << "the ribbon is 100.0 cm longer than the printer takes";
    QTest::newRow("es empty") << "es" << int(RibbonProblemKind::Empty) << ribbon << along << 0.0
                              << "la cinta está vacía: no tiene texto ni imagen";
}

void TestRibbonCheck::messagesInBothLanguages()
{
    QFETCH(QString, code);
    QFETCH(int, kind);
    QFETCH(int, part);
    QFETCH(int, axis);
    QFETCH(double, measureMm);
    QFETCH(QString, message);
    RibbonProblem p;
    p.kind = RibbonProblemKind(kind);
    p.part = RibbonPart(part);
    // A problem of the ribbon as a whole has no part number. The others use 2, the number that
    // appears in the expected texts.
    p.number = part == int(RibbonPart::Ribbon) ? 0 : 2;
    p.axis = RibbonAxis(axis);
    p.measureMm = measureMm;
    const QJsonObject language = QJsonDocument::fromJson(fileBytes(shippedPath(code + QStringLiteral(".lng")))).object();
    // Checked separately because `problemMessage` has built-in text to fall back on, which would
    // hide a key missing from the language file.
    QVERIFY(language.contains(problemMessageKey(p)));
    QCOMPARE(problemMessage(p, language, code), message);
    // The Spanish file's text is the built-in one.
    if (code == QLatin1String("es"))
        QCOMPARE(problemMessage(p, QJsonObject(), code), message);
}

QTEST_MAIN(TestRibbonCheck)
#include "tst_ribboncheck.moc"
