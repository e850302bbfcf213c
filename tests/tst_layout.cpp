/*
 * Checks the ribbon layout arithmetic by feeding RibbonInput values to layoutRibbon and font
 * targets to searchPointSize, then comparing the results with figures worked out separately here.
 * Lengths go in as centimetres and come back as whole pixels, 37 to the centimetre at the default
 * rate. Font heights differ between machines, so expected sizes and widths are measured at run
 * time with QFontMetrics, while offsets and borders are fixed numbers in the tables. The helpers
 * at the top give the tests and the layout the same family and the same default font to start
 * from. Later tests cover picture blocks, fixed and automatic length, and values too large for an
 * int.
 */
#include "core/ribbonlayout.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QtTest>

#include <limits>

namespace {

QString testFamily()
{
    // Pins one family so that runs on different machines measure alike where it is installed.
    // Otherwise the first family listed is used, and value(0) gives an empty string rather than
    // failing when the list is empty.
    const QStringList families = QFontDatabase().families();
    return families.contains(QStringLiteral("DejaVu Sans")) ? QStringLiteral("DejaVu Sans") : families.value(0);
}

RibbonInput baseInput()
{
    // Both lines get the same family, which lets heightsAndOffsets reuse one reference font for
    // both. Whatever a test does not set keeps RibbonInput's own default, and baseFont starts from
    // the same QFont() that styledFont uses, so both sides agree on the default point size.
    RibbonInput in;
    in.line1.family = testFamily();
    in.line2.family = testFamily();
    in.baseFont = QFont();
    return in;
}

QFont styledFont(const QString &family, bool bold, bool italic)
{
    QFont f;
    f.setFamily(family);
    // On Qt 5's weight scale 75 is QFont::Bold. The weight and style are left untouched when not
    // asked for, so a plain font differs from the default only in its family.
    if (bold)
        f.setWeight(75);
    if (italic)
        f.setStyle(QFont::StyleItalic);
    return f;
}

// The search told another way: the chosen size is 5 x (1 + position of the
// first size in [default, 5, 10, ... 980] whose height reaches the target).
int expectedPointSize(const QFont &base, int target)
{
    // A target of zero or less means no search: the font keeps its own size. The "negative height
    // converts" row gets here with a target of -104.
    if (target <= 0)
        return base.pointSize();
    QFont f = base;
    // Position 0 in the list is the default size itself, so a default that is already tall enough
    // gives 5, even if that is smaller than the default.
    if (QFontMetrics(f).height() >= target)
        return 5;
    for (int size = 5; size <= 980; size += 5) {
        f.setPointSize(size);
        if (QFontMetrics(f).height() >= target)
            return size + 5;
    }
    // Reached when even 980 points is too low. The answer is the same as when 980 is the first
    // size to fit, since 980 + 5 is also 985.
    return 985;
}

int heightAt(QFont f, int pointSize)
{
    // The font is taken by value, so the caller's font keeps its size.
    f.setPointSize(pointSize);
    return QFontMetrics(f).height();
}

} // namespace

// Qt Test runs the private slots as tests and calls the matching _data slot first to fill the
// table. The pairing is by name alone, so a test and its _data slot must be renamed together.
class TestLayout : public QObject
{
    Q_OBJECT

private slots:
    void heightsAndOffsets_data();
    void heightsAndOffsets();
    void pointSizeSearch_data();
    void pointSizeSearch();
    void textWidths_data();
    void textWidths();
    void pictureBlocks_data();
    void pictureBlocks();
    void fixedLength();
    void automaticLengthIsWrittenAsCentimetres();
    void capitalsMayChangeLength();
    void absurdValuesSaturate_data();
    void absurdValuesSaturate();
};

void TestLayout::heightsAndOffsets_data()
{
    QTest::addColumn<double>("alto");
    QTest::addColumn<double>("cenefa");
    QTest::addColumn<double>("letra1");
    QTest::addColumn<double>("letra2");
    QTest::addColumn<QString>("texto2");
    QTest::addColumn<double>("ajuste1");
    QTest::addColumn<int>("H");
    QTest::addColumn<int>("S");
    QTest::addColumn<int>("t1");
    QTest::addColumn<int>("v");
    QTest::addColumn<int>("t2");
    QTest::addColumn<int>("u");
    QTest::addColumn<int>("a1");

    // H = 394 by default; A = H - 2S - 30.
    QTest::newRow("one line, all automatic") << 0.0 << 0.0 << 0.0 << 0.0 << QString() << 0.0
                                             << 394 << 0 << 364 << 15 << 0 << 0 << 0;
    // The free height is halved with integer division: (394 - 74 - 111) / 2 = 209 / 2 = 104.
    QTest::newRow("one line, letter height set") << 0.0 << 1.0 << 3.0 << 0.0 << QString() << 0.0
                                                 << 394 << 37 << 111 << (394 - 74 - 111) / 2 << 0 << 0 << 0;
    QTest::newRow("two lines, automatic") << 0.0 << 1.0 << 0.0 << 0.0 << "b" << 0.0
                                          << 394 << 37 << (394 - 74 - 30) / 2 << 10 << (394 - 74 - 30) / 2
                                          << 10 + (394 - 74 - 30) / 2 << 0;
    QTest::newRow("two lines, first height set") << 0.0 << 0.0 << 4.0 << 0.0 << "b" << 0.0
                                                 << 394 << 0 << 148 << (394 - 148) / 3 << (394 - 30) / 2
                                                 << (394 - 148) / 3 + 148 << 0;
    // With both heights set, line 2's offset does not depend on its own height.
    QTest::newRow("two lines, both heights set") << 0.0 << 0.0 << 4.0 << 9.0 << "b" << 0.0
                                                 << 394 << 0 << 148 << (394 - 148) / 3 << 333
                                                 << 148 + 2 * ((394 - 148) / 3) << 0;
    QTest::newRow("two lines, second height only") << 0.0 << 0.0 << 0.0 << 2.0 << "b" << 0.0
                                                   << 394 << 0 << 182 << 10 << 74
                                                   << 182 + 2 * ((394 - 182) / 3) << 0;
    QTest::newRow("negative border counts as none") << 0.0 << -2.0 << 0.0 << 0.0 << QString() << 0.0
                                                    << 394 << 0 << 364 << 15 << 0 << 0 << 0;
    // Unlike the border, a negative height is not reset to the default: -2 cm becomes -74 px and
    // the target -74 - 30 = -104. The offset is still (-74 + 104) / 2 = 15.
    QTest::newRow("negative height converts") << -2.0 << 0.0 << 0.0 << 0.0 << QString() << 0.0
                                              << -74 << 0 << -104 << 15 << 0 << 0 << 0;
    QTest::newRow("explicit height") << 5.0 << 0.5 << 0.0 << 0.0 << QString() << 0.0
                                     << 185 << 18 << 185 - 36 - 30 << 15 << 0 << 0 << 0;
    // trunc(-1.5 x 3.7) = trunc(-5.55) = -5
    QTest::newRow("adjustment truncates toward zero") << 0.0 << 0.0 << 0.0 << 0.0 << QString() << -1.5
                                                      << 394 << 0 << 364 << 15 << 0 << 0 << -5;
}

void TestLayout::heightsAndOffsets()
{
    QFETCH(double, alto);
    QFETCH(double, cenefa);
    QFETCH(double, letra1);
    QFETCH(double, letra2);
    QFETCH(QString, texto2);
    QFETCH(double, ajuste1);

    RibbonInput in = baseInput();
    in.heightCm = alto;
    in.borderCm = cenefa;
    in.line1.text = QStringLiteral("Ana");
    in.line1.letterHeightCm = letra1;
    in.line1.adjustMm = ajuste1;
    in.line2.text = texto2;
    in.line2.letterHeightCm = letra2;
    const RibbonGeometry g = layoutRibbon(in);

    QTEST(g.height, "H");
    QTEST(g.border, "S");
    QTEST(g.line1.offset, "v");
    QTEST(g.line1.adjust, "a1");
    QCOMPARE(g.twoLines, !texto2.isEmpty());
    QFETCH(int, t1);
    QFETCH(int, t2);
    const QFont f1 = styledFont(in.line1.family, false, false);
    // The target height is checked through the point size it leads to, with expectedPointSize
    // repeating the search on an equally styled font.
    QCOMPARE(g.line1.font.pointSize(), expectedPointSize(f1, t1));
    QCOMPARE(g.line1.lineHeight, QFontMetrics(g.line1.font).height());
    if (g.twoLines) {
        QTEST(g.line2.offset, "u");
        QCOMPARE(g.line2.font.pointSize(), expectedPointSize(f1, t2));
        QCOMPARE(g.line2.lineHeight, QFontMetrics(g.line2.font).height());
    } else {
        QCOMPARE(g.line2.lineHeight, 0);
        QCOMPARE(g.line2.width, 0);
    }
}

void TestLayout::pointSizeSearch_data()
{
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<int>("target"); // -1: just above the height at 975 points; 0: the default size's height

    // -2 stands for a real target of 0, because 0 in this column already means the default size's
    // height.
    QTest::newRow("target 0 keeps the default size") << false << false << -2;
    QTest::newRow("default size already reaches it") << false << false << 0;
    QTest::newRow("one pixel") << false << false << 1;
    QTest::newRow("typical") << false << false << 150;
    QTest::newRow("typical bold italic") << true << true << 150;
    QTest::newRow("beyond 975 points stops at 985") << false << false << -1;
}

void TestLayout::pointSizeSearch()
{
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    QFETCH(int, target);
    const QFont base = styledFont(testFamily(), bold, italic);
    // The placeholders become pixel heights only here, since they depend on the font in use and
    // its style.
    if (target == 0)
        target = QFontMetrics(base).height();
    else if (target == -1)
        target = heightAt(base, 975) + 1;
    else if (target == -2)
        target = 0;

    // searchPointSize changes the font it is given, so it works on a copy and base stays available
    // for the reference heights.
    QFont searched = base;
    searchPointSize(searched, target);
    QCOMPARE(searched.pointSize(), expectedPointSize(base, target));
    QCOMPARE(searched.bold(), bold);
    QCOMPARE(searched.italic(), italic);
    if (target == 0)
        QCOMPARE(searched.pointSize(), base.pointSize());
    if (target == QFontMetrics(base).height() || target == 1)
        QCOMPARE(searched.pointSize(), 5);
    if (target > heightAt(base, 975))
        QCOMPARE(searched.pointSize(), 985);
    // One step above the first size that reaches the target.
    if (target > QFontMetrics(base).height() && searched.pointSize() < 985) {
        // If 40 is the first size to reach the target, the result is 45: 40 must reach it and 35
        // must not. A result of 10 has no smaller step to test, and 985 is left out because it can
        // also mean that nothing reached the target.
        QVERIFY(heightAt(base, searched.pointSize() - 5) >= target);
        if (searched.pointSize() > 10)
            QVERIFY(heightAt(base, searched.pointSize() - 10) < target);
    }
}

void TestLayout::textWidths_data()
{
    QTest::addColumn<QString>("text1");
    QTest::addColumn<QString>("text2");
    QTest::addColumn<bool>("italic1");
    QTest::addColumn<bool>("italic2");
    QTest::addColumn<int>("orientation");

    QTest::newRow("empty line keeps the minimum") << QString() << QString() << false << false << 0;
    QTest::newRow("italic allowance alone stays below 60") << QString() << QString() << true << false << 0;
    QTest::newRow("one line") << "Feliz aniversario" << QString() << false << false << 0;
    QTest::newRow("one line italic") << "Feliz aniversario" << QString() << true << false << 0;
    QTest::newRow("second line wider") << "Ana" << "De todos tus amigos del barrio" << false << false << 0;
    QTest::newRow("second line italic") << "Ana" << "De todos" << false << true << 0;
    QTest::newRow("vertical ignores italic") << "ABCD" << QString() << true << false << 1;
    QTest::newRow("no current orientation is vertical") << "ABCD" << QString() << false << false << -1;
    QTest::newRow("vertical keeps line 2's width") << "AB" << "Un texto bastante largo" << false << false << 1;
}

void TestLayout::textWidths()
{
    QFETCH(QString, text1);
    QFETCH(QString, text2);
    QFETCH(bool, italic1);
    QFETCH(bool, italic2);
    QFETCH(int, orientation);

    RibbonInput in = baseInput();
    in.orientation = orientation;
    in.line1.text = text1;
    in.line1.italic = italic1;
    in.line1.letterHeightCm = 2;
    in.line2.text = text2;
    in.line2.italic = italic2;
    in.line2.letterHeightCm = 1.5;
    const RibbonGeometry g = layoutRibbon(in);

    const QFontMetrics fm1(g.line1.font);
    QCOMPARE(g.vertical, orientation != 0);
    // Upright text takes one line height per character, so "ABCD" is 4 x the height and italic
    // adds nothing. Horizontal text uses its measured advance plus 30 px for italic.
    int w1 = orientation == 0 ? fm1.horizontalAdvance(text1) + (italic1 ? 30 : 0) : text1.size() * fm1.height();
    QCOMPARE(g.line1.width, w1);
    int w2 = 0;
    if (!text2.isEmpty()) {
        const QFontMetrics fm2(g.line2.font);
        w2 = fm2.horizontalAdvance(QLatin1Char(' ') + text2 + QLatin1Char(' ')) + (italic2 ? 30 : 0);
    }
    QCOMPARE(g.line2.width, w2);
    // The 60 px minimum applies to the text area, not to the line: an empty italic line still
    // reports a width of 30 while the area is 60.
    const int W = std::max({w1, 60, w2});
    QCOMPARE(g.textWidth, W);
    QCOMPARE(g.width, W);
    QVERIFY(g.automaticLength);
}

void TestLayout::pictureBlocks_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("pictureSize");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<bool>("drawn");
    QTest::addColumn<int>("sp");
    QTest::addColumn<QSize>("scaled"); // F x P
    QTest::addColumn<int>("growth");

    // IEspacio 3 cm -> trunc(3 x 10 x 3.7) = 111; IAltura 200/37 cm -> P = 200.
    QTest::newRow("off") << false << "x.png" << QSize(100, 50) << 0 << false << 0 << QSize(0, 0) << 0;
    // With automatic length, a block without a chosen picture has a width of 111 but adds nothing
    // to the ribbon.
    QTest::newRow("on, no picture chosen") << true << "" << QSize() << 0 << false << 111 << QSize(0, 0) << 0;
    QTest::newRow("on, picture") << true << "x.png" << QSize(100, 50) << 0 << true << 111 << QSize(400, 200) << 111;
    // The turn comes before the scaling: 100 x 50 becomes 50 x 100, and at a height of 200 the
    // width is 50 x 200 / 100 = 100.
    QTest::newRow("turned a quarter") << true << "x.png" << QSize(100, 50) << 1 << true << 111 << QSize(100, 200) << 111;
    // An unreadable picture still takes its block but scales to nothing.
    QTest::newRow("unreadable picture") << true << "gone.png" << QSize() << 0 << true << 111 << QSize(0, 200) << 111;
    QTest::newRow("picture of height 0") << true << "x.png" << QSize(10, 0) << 0 << true << 111 << QSize(0, 200) << 111;
}

void TestLayout::pictureBlocks()
{
    QFETCH(bool, enabled);
    QFETCH(QString, path);
    QFETCH(QSize, pictureSize);
    QFETCH(int, orientation);

    // Both picture slots must behave alike, so the same row is run once for each while the other
    // slot keeps its defaults.
    for (int block = 1; block <= 2; ++block) {
        RibbonInput in = baseInput();
        in.line1.text = QStringLiteral("Texto");
        PictureInput &p = block == 1 ? in.picture1 : in.picture2;
        p.enabled = enabled;
        p.path = path;
        // Rows with an invalid or empty size leave the QImage null, which is how an unreadable
        // picture reaches the layout.
        if (pictureSize.isValid() && !pictureSize.isEmpty()) {
            p.image = QImage(pictureSize, QImage::Format_ARGB32);
            p.image.fill(Qt::red);
        }
        p.spaceCm = 3;
        p.heightCm = 200 / 37.0;
        p.orientation = orientation;
        // The same ribbon without pictures gives the base width, so growth can be a fixed number
        // although the text width depends on the font.
        RibbonInput textOnly = in;
        textOnly.picture1 = PictureInput();
        textOnly.picture2 = PictureInput();
        const RibbonGeometry reference = layoutRibbon(textOnly);
        const RibbonGeometry g = layoutRibbon(in);

        const PictureGeometry &pg = block == 1 ? g.picture1 : g.picture2;
        QTEST(pg.drawn, "drawn");
        QTEST(pg.blockWidth, "sp");
        QFETCH(QSize, scaled);
        if (pg.drawn) {
            QCOMPARE(QSize(pg.width, pg.height), scaled);
            // The image in the geometry is already turned but not yet scaled; the scaled size is
            // only in width and height.
            if (orientation == 1)
                QCOMPARE(pg.image.size(), pictureSize.transposed());
        }
        QFETCH(int, growth);
        QCOMPARE(g.width, reference.width + growth);
        QCOMPARE(g.textWidth, reference.textWidth);
    }
}

void TestLayout::fixedLength()
{
    RibbonInput in = baseInput();
    in.line1.text = QStringLiteral("Un texto que no cabe en diez centimetros de cinta");
    in.lengthCm = 10; // 370 px
    in.picture1.enabled = true; // no picture: its block still counts against W
    in.picture1.spaceCm = 1;    // 37 px
    in.picture2.enabled = true;
    in.picture2.path = QStringLiteral("gone.png");
    in.picture2.spaceCm = 2;    // 74 px
    const RibbonGeometry g = layoutRibbon(in);
    QVERIFY(!g.automaticLength);
    QCOMPARE(g.width, 370);
    QCOMPARE(g.textWidth, 370 - 37 - 74);
    // A fixed length does not shrink the text: the line reports its full width even when it
    // exceeds the 259 px left for it.
    QVERIFY(g.line1.width > g.textWidth);

    in.lengthCm = 1; // shorter than both blocks
    // The room left for text is not clamped, so it comes out as -74.
    QCOMPARE(layoutRibbon(in).textWidth, 37 - 37 - 74);
}

void TestLayout::automaticLengthIsWrittenAsCentimetres()
{
    RibbonInput in = baseInput();
    in.line1.text = QStringLiteral("Recuerdo");
    // A rate other than the default shows that the conversion back uses the input's rate. It is in
    // pixels per millimetre, hence the division by 10: 420 px would be 10 cm.
    in.pixelRate = 4.2;
    const RibbonGeometry g = layoutRibbon(in);
    QVERIFY(g.automaticLength);
    QCOMPARE(g.totalCm, g.width / 4.2 / 10);
}

void TestLayout::capitalsMayChangeLength()
{
    RibbonInput in = baseInput();
    in.line1.text = QStringLiteral("stra\u00dfe");
    in.line1.upperCase = true;
    const RibbonGeometry g = layoutRibbon(in);
    // Upper-casing turns the sharp s into SS, so six characters become seven. The width must be
    // measured on the converted text.
    QCOMPARE(g.line1.text, QStringLiteral("STRASSE"));
    QCOMPARE(g.line1.width, QFontMetrics(g.line1.font).horizontalAdvance(QStringLiteral("STRASSE")));
}

void TestLayout::absurdValuesSaturate_data()
{
    QTest::addColumn<double>("value");
    QTest::newRow("1e25") << 1e25;
    QTest::newRow("-1e21") << -1e21;
    // Times 37 this is about 2147483648, one more than the largest 32-bit int. Converting such a
    // double straight to int is undefined in C++, so the layout has to limit it first.
    QTest::newRow("just past int") << 2147483648.0 / 37.0;
}

void TestLayout::absurdValuesSaturate()
{
    QFETCH(double, value);
    RibbonInput in = baseInput();
    in.heightCm = value;
    in.borderCm = value;
    in.lengthCm = value;
    in.line1.text = QStringLiteral("A");
    in.line1.letterHeightCm = value;
    in.line2.text = QStringLiteral("B");
    in.line2.letterHeightCm = value;
    // These values are matched to PictureInput's fields by position, so reordering or inserting
    // fields there changes what this test sets.
    in.picture1 = {true, QStringLiteral("x.png"), QImage(3, 2, QImage::Format_RGB32), value, value, 99, 0, 1};
    in.picture2 = {true, QStringLiteral("x.png"), QImage(2, 3, QImage::Format_RGB32), value, value, -99, 2, 0};
    const RibbonGeometry g = layoutRibbon(in);
    // Negative values must stop at the smallest int. That includes the length, so a negative
    // length is not taken as automatic.
    const int big = value > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
    QCOMPARE(g.height, big);
    QCOMPARE(g.width, big);
    QCOMPARE(g.picture1.height, big);
    // The size is checked only for positive values, where no font reaches the huge target and the
    // search ends at 985.
    QVERIFY(g.line1.font.pointSize() == 985 || value < 0);
}

// The generated main() creates the application object that font measuring needs. The .moc include
// has to follow because the Q_OBJECT class is defined in a .cpp.
QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
