// What a render remembers between renders must not change a pixel: every
// design is rendered through the real window with the shortcuts on and off,
// and the canvases, the preview and the printer renders are compared exactly.

#include "core/design.h"
#include "core/fontcache.h"
#include "core/picturecache.h"
#include "core/rendershortcuts.h"
#include "core/ribbonlayout.h"

#include "windowhelpers.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QPicture>
#include <QSignalSpy>
#include <QtEndian>
#include <QtTest>

#include <cstring>
#include <functional>

namespace {

using DesignChange = std::function<void(Design &)>;

// A printer render on an image this large or smaller is also rasterised.
const qint64 MaxPaperPixels = qint64(16) << 20;

// Every row of the comparison starts from this design and applies its own changes. The pictures
// get a size and a place but no path and are not switched on, so a row that wants them has to set
// `enabled` and `path` and nothing else.
Design defaultDesign()
{
    Design d;
    d.lengthCm = 100;
    d.heightCm = 10;
    d.borderCm = 1;
    d.totalCm = 100;
    d.line1.family = QStringLiteral("DejaVu Serif");
    d.line1.position = 1;
    d.line1.text = QStringLiteral("Con todo nuestro cari\u00f1o");
    d.line2.family = QStringLiteral("DejaVu Sans");
    d.line2.position = 1;
    // On/off settings are stored as a check state: 2 is the value of `Qt::Checked`, and the rows
    // below use the same number for bold, capitals and pictures.
    d.line2.italic = 2;
    d.line2.text = QStringLiteral("Tus amigos");
    for (PictureDesign *p : {&d.picture1, &d.picture2}) {
        p->heightCm = 7;
        p->spaceCm = 12;
        p->situation = 1;
    }
    return d;
}

// Draws one ellipse with soft edges and a fading fill, then stores it in the wanted pixel format,
// so transparent, palette and opaque files all come from one drawing. A failing `QVERIFY` here
// records the failure but returns from this helper alone, so the calling test goes on.
void writePicture(const QString &path, const QColor &colour, const QSize &size, QImage::Format format)
{
    QImage picture(size, QImage::Format_ARGB32);
    // A `QImage` made from a size has undefined pixels. Without this fill the corners outside the
    // ellipse would hold whatever was in memory, and two files written from equal arguments could
    // differ.
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, colour);
    // The alpha runs from 255 down to 60, so the picture holds many levels of transparency and not
    // just on and off.
    gradient.setColorAt(1, QColor(colour.red(), colour.green(), colour.blue(), 60));
    p.setBrush(gradient);
    p.setPen(QPen(QColor(20, 20, 20, 160), 5));
    // The inset of 6 pixels leaves room for the pen, which is 5 wide and reaches 2.5 past the
    // ellipse, so a clear rim stays around the shape.
    p.drawEllipse(picture.rect().adjusted(6, 6, -6, -6));
    // The painter has to let go of the image before it is drawn elsewhere or replaced below.
    p.end();
    if (format == QImage::Format_RGB32) {
        // An RGB32 image has no alpha, so the drawing is laid over a solid colour. A plain
        // conversion would leave the look of the transparent parts to their hidden colour values.
        QImage opaque(size, QImage::Format_RGB32);
        opaque.fill(QColor(200, 220, 240));
        QPainter o(&opaque);
        o.drawImage(0, 0, picture);
        o.end();
        picture = opaque;
    } else if (format == QImage::Format_Indexed8) {
        picture = picture.convertToFormat(QImage::Format_Indexed8);
    }
    QVERIFY(picture.save(path));
}

// What one pass through the window yields. The test makes two of these, with the shortcuts off and
// on, and compares them member by member.
struct Renders
{
    QImage canvas;
    QImage shown;
    QByteArray recording; // the printer render as painter commands
    QImage printerCanvas;
    // Stays null when the ribbon exceeds `MaxPaperPixels`. Both passes then hold a null image,
    // which compare equal, and the printer render is judged by `recording` and `printerCanvas`.
    QImage paper; // the printer render rasterised, when small enough
};

// Each edit undoes itself when repeated. Applied three times it goes changed, as loaded, changed,
// so the third render meets a state that the first has already drawn.
enum class Edit { TypeLine1, TypeLine2, ToggleBold1, ToggleBold2, TurnText };

// Works the window's own controls, so a render is started the way a user's change starts it and
// not by a direct call.
void edit(MainWindow &w, Edit e)
{
    // "Tus amigos" becomes "Tus amigosx" and then "Tus amigos" again. Both `insert` and
    // `backspace` act at the cursor, so this relies on the cursor standing at the end of the text.
    const auto type = [](QLineEdit *line) {
        if (line->text().endsWith(QLatin1Char('x')))
            line->backspace();
        else
            line->insert(QStringLiteral("x"));
    };
    switch (e) {
    case Edit::TypeLine1: type(w.ui->Texto1); break;
    case Edit::TypeLine2: type(w.ui->Texto2); break;
    case Edit::ToggleBold1: w.ui->Bold1->toggle(); break;
    case Edit::ToggleBold2: w.ui->Bold2->toggle(); break;
    // Swaps index 0 for 1 and 1 for 0. The list must have one of these two as its current entry.
    case Edit::TurnText: w.ui->Orientacion->setCurrentIndex(1 - w.ui->Orientacion->currentIndex()); break;
    }
}

// QImage's own comparison reads a one-bit image pixel by pixel, which on
// canvases of a hundred million pixels takes seconds; the rows' bits say the
// same.
bool same(const QImage &a, const QImage &b)
{
    // Equal bits mean equal pixels just when both images are one-bit, of one size and share a
    // colour table. Any other pair goes to the full comparison, which also settles null images.
    if (a.format() != QImage::Format_Mono || b.format() != QImage::Format_Mono || a.size() != b.size()
        || a.colorTable() != b.colorTable())
        return a == b;
    // A row 20 pixels wide is 2 whole bytes and 4 pixels more, which gives the mask 0xF0.
    const int whole = a.width() / 8;
    const int rest = a.width() % 8;
    // `Format_Mono` puts the leftmost pixel in the highest bit, so the mask keeps the high bits.
    // The low bits of the last byte are padding, may differ between equal images and must not
    // count.
    const uchar mask = uchar(0xFF << (8 - rest));
    for (int y = 0; y < a.height(); ++y) {
        const uchar *ra = a.constScanLine(y), *rb = b.constScanLine(y);
        // `rest` is tested before the last byte is read: with a width that is a multiple of 8 no
        // such byte belongs to the row, and the read could land in the next row or past the image.
        if (std::memcmp(ra, rb, size_t(whole)) != 0 || (rest && ((ra[whole] ^ rb[whole]) & mask)))
            return false;
    }
    return true;
}

// Where two images of one size differ, for the failure message.
QString differences(const QImage &a, const QImage &b)
{
    // The pixel loop reads both images at the same coordinates, so it needs them to have the same
    // bounds.
    if (a.size() != b.size() || a.format() != b.format())
        return QStringLiteral("%1 x %2 against %3 x %4").arg(a.width()).arg(a.height()).arg(b.width()).arg(b.height());
    // Grows from nothing into the box around all differing pixels. Differences at (3, 4) and (10,
    // 6) are reported as 8 x 3 at (3, 4).
    QRect where;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                where |= QRect(x, y, 1, 1);
    return QStringLiteral("pixels differ in %1 x %2 at (%3, %4)")
        .arg(where.width()).arg(where.height()).arg(where.x()).arg(where.y());
}

} // namespace

// Test data travels in `QVariant`, which has to know these types before `addColumn` and `QFETCH`
// use them. The macro must stand outside any namespace, although the types live in the unnamed
// one.
Q_DECLARE_METATYPE(DesignChange)
Q_DECLARE_METATYPE(Edit)

class TestRenderShortcuts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void sameRendersWithAndWithoutShortcuts_data();
    void sameRendersWithAndWithoutShortcuts();
    void pictureIsReadAgainWhenItsFileChanges();
    void searchFollowsApplicationFonts();
    void previewFollowsTheLabelWithoutRendering();

private:
    // Returns copies, so the results outlive the window they were taken from.
    Renders renderThroughWindow(bool shortcuts, const QString &project, double rate, double rateH, int language,
                                int maxDriver, Edit e);

    // Holds the pictures and the project file, and is the current directory during the run. It is
    // deleted with its contents when the test object goes.
    QTemporaryDir workDir;
};

void TestRenderShortcuts::initTestCase()
{
    QVERIFY(workDir.isValid());
    // Files that are looked up by a bare name are now found in, or written to, the temporary
    // folder and not wherever the test was started.
    QDir::setCurrent(workDir.path());
    // Qt replaces a missing family with another one without an error, so the renders would still
    // agree but would not be of the fonts the designs name.
    const QStringList families = QFontDatabase().families();
    QVERIFY2(families.contains(QStringLiteral("DejaVu Sans")) && families.contains(QStringLiteral("DejaVu Serif")),
             "the DejaVu fonts are needed (fonts-dejavu-core)");

    // Six half-transparent ellipses, one in each 50 pixel cell, centred at x = 25, 75 and so on up
    // to 275. The first covers 5 to 45, so clear gaps separate them.
    QImage border(300, 100, QImage::Format_ARGB32);
    border.fill(Qt::transparent);
    {
        // The braces end the painter before the image is saved.
        QPainter p(&border);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(150, 40, 40, 200));
        for (int x = 0; x < 300; x += 50)
            p.drawEllipse(QPoint(x + 25, 50), 20, 35);
    }
    QVERIFY(border.save(workDir.filePath(QStringLiteral("cenefa.png"))));
    // The four files cover the pixel formats a design can bring in: two with alpha, one with a
    // palette and one opaque. The last two are used turned, and as they are not square a missed
    // turn would change their outline.
    writePicture(workDir.filePath(QStringLiteral("rosa.png")), QColor(220, 30, 90), QSize(240, 240),
                 QImage::Format_ARGB32);
    writePicture(workDir.filePath(QStringLiteral("estrella.png")), QColor(250, 200, 0), QSize(180, 260),
                 QImage::Format_ARGB32);
    writePicture(workDir.filePath(QStringLiteral("paleta.png")), QColor(40, 120, 200), QSize(150, 90),
                 QImage::Format_Indexed8);
    writePicture(workDir.filePath(QStringLiteral("foto.png")), QColor(90, 60, 20), QSize(200, 130),
                 QImage::Format_RGB32);
}

void TestRenderShortcuts::cleanup()
{
    // The switch is global to the process. QtTest calls this after every data row, also a failed
    // one, so a test that stopped with the shortcuts off does not pass that on to the next.
    setRenderShortcuts(true);
}

Renders TestRenderShortcuts::renderThroughWindow(bool shortcuts, const QString &project, double rate, double rateH,
                                                 int language, int maxDriver, Edit e)
{
    // Set before the window exists, so every render of this window, the ones during loading
    // included, runs with the same setting.
    setRenderShortcuts(shortcuts);
    MainWindow w;
    // The preview is scaled to its label, so both passes need a window of the same size for
    // `shown` to be comparable.
    w.resize(1280, 800);
    w.show();
    // The printer's limit in centimetres, which places the limit mark: 900 at 3.7 pixels a
    // millimetre puts it at 900 x 10 x 3.7 = 33300.
    w.maxDriver = maxDriver;
    w.ui->Languages->setCurrentIndex(language);
    // Loading renders once for each control it changes: at a coarse rate
    // that costs little, and the edits below start the design's own rates
    // afresh.
    w.pixelRate = 0.5;
    w.pixelRateH = 0.5;
    w.loadProject(project);
    w.pixelRate = rate;
    w.pixelRateH = rateH;
    // Three edits: the last ones find whatever the first ones remembered.
    for (int i = 0; i < 3; ++i)
        edit(w, e);

    Renders r;
    // Copied now because the printer render below puts another canvas in `ribbonImage`. No event
    // loop runs after the edits, so this relies on their renders being finished when the controls
    // return.
    r.canvas = *w.ribbonImage;
    r.shown = shownPixmap(w).toImage();
    {
        // A `QPicture` stores the painter's commands instead of pixels, so even a ribbon too large
        // to rasterise can be compared in full.
        QPicture recording;
        QPainter p(&recording);
        w.renderRibbon(&p);
        r.recording = QByteArray(recording.data(), int(recording.size()));
    }
    r.printerCanvas = *w.ribbonImage;
    // At 3.7 pixels a millimetre a ribbon of 10 m by 10 cm is about 37000 x 370, or 13.7 million
    // pixels, and is rasterised. At 7.56 it is about 57 million and is skipped. The product is
    // taken in 64 bits so that it cannot overflow an `int`.
    if (qint64(w.ribbonWidthPx) * w.ribbonHeightPx <= MaxPaperPixels) {
        QImage paper(w.ribbonWidthPx, w.ribbonHeightPx, QImage::Format_ARGB32);
        paper.fill(Qt::white);
        QPainter p(&paper);
        w.renderRibbon(&p);
        r.paper = paper;
    }
    return r;
}

void TestRenderShortcuts::sameRendersWithAndWithoutShortcuts_data()
{
    // The order of the columns is the order of the values in each row, and their types must be
    // exactly those that the test fetches.
    QTest::addColumn<DesignChange>("change");
    QTest::addColumn<double>("rate");
    QTest::addColumn<double>("rateH");
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("maxDriver");
    QTest::addColumn<Edit>("edit");

    const QString dir = workDir.path() + QLatin1Char('/');
    // Returns a change and does not make one. The rows run after this function has returned, so
    // the closures copy what they need; the two names are string literals and stay valid.
    const auto pictures = [dir](const char *first, const char *second) {
        return [=](Design &d) {
            d.picture1.enabled = 2;
            d.picture1.path = dir + QLatin1String(first);
            d.picture2.enabled = 2;
            d.picture2.path = dir + QLatin1String(second);
        };
    };
    const auto tenMetres = [pictures](Design &d) {
        d.lengthCm = 1000;
        pictures("rosa.png", "estrella.png")(d);
    };
    // A length of 0 asks for the automatic length, so the text decides how wide the canvas is and
    // an edit can change its size as well as its ink.
    const auto automatic = [pictures](Design &d) {
        d.lengthCm = 0;
        pictures("rosa.png", "estrella.png")(d);
    };
    // Letters of 30 cm on a ribbon 40 cm high make glyphs far larger than those of the other rows.
    const auto banner = [](Design &d) {
        d.lengthCm = 200;
        d.heightCm = 40;
        d.line1.letterHeightCm = 30;
    };

    // The first pair differs between its two directions, so a shortcut that mixes up the rates
    // shows.
    const struct
    {
        const char *name;
        double rate, rateH;
    } rates[] = {{"3.7/4.2", 3.7, 4.2}, {"7.56", 7.56, 7.56}, {"11.81", 11.81, 11.81}};
    // Three rates by four designs give twelve rows. The rate is added to the name to keep the
    // names distinct.
    for (const auto &r : rates) {
        const QByteArray at = QByteArray(" at ") + r.name;
        QTest::newRow("1 m, two lines, border" + at) << DesignChange([](Design &) {}) << r.rate << r.rateH << 0
                                                     << 1000 << Edit::TypeLine1;
        QTest::newRow("10 m, border, two pictures" + at)
            << DesignChange(tenMetres) << r.rate << r.rateH << 0 << 1000 << Edit::ToggleBold1;
        QTest::newRow("automatic length, two pictures, line 2" + at)
            << DesignChange(automatic) << r.rate << r.rateH << 0 << 1000 << Edit::TypeLine2;
        QTest::newRow("banner" + at) << DesignChange(banner) << r.rate << r.rateH << 0 << 1000
                                     << Edit::ToggleBold1;
    }
    // Qt's raster engine reaches 32767 columns: picture 2 (merged from its
    // bits with the shortcuts on) and the limit mark at 33300 lie past them.
    QTest::newRow("10 m, picture 2 and limit mark past 32767 px")
        << DesignChange(tenMetres) << 3.7 << 3.7 << 0 << 900 << Edit::TypeLine1;
    QTest::newRow("automatic length, two renders a key")
        << DesignChange(automatic) << 7.56 << 7.56 << 0 << 1000 << Edit::TypeLine1;
    // Capitalising "ß" gives "SS", so the drawn text has more letters than the typed one. The
    // turns go 0, 1, 0 from a start of 1, so the compared render is horizontal and follows a
    // vertical one.
    QTest::newRow("vertical, italic, capitals") << DesignChange([](Design &d) {
        d.orientation = 1;
        d.line1.italic = 2;
        d.line1.upperCase = 2;
        d.line1.text = QStringLiteral("stra\u00dfe \u00e9t\u00e9");
    }) << 3.7 << 3.7 << 0 << 1000 << Edit::TurnText;
    QTest::newRow("turned pictures, palette and opaque") << DesignChange([pictures](Design &d) {
        pictures("paleta.png", "foto.png")(d);
        d.picture1.orientation = 1;
        d.picture2.orientation = 1;
        d.picture2.situation = 2;
    }) << 7.56 << 7.56 << 0 << 1000 << Edit::ToggleBold1;
    // Picture 1 is wider than its block and raised past the top edge: it
    // covers line 1's start and is cut by the canvas on two sides; picture 2
    // lies wholly below the ribbon.
    QTest::newRow("picture over the text and off the canvas") << DesignChange([pictures](Design &d) {
        pictures("rosa.png", "foto.png")(d);
        d.heightCm = 8;
        d.picture1.spaceCm = 2;
        d.picture1.heightCm = 9;
        d.picture1.situation = 1;
        d.picture1.adjustMm = -20;
        d.picture2.situation = 0;
        d.picture2.adjustMm = 99;
        d.line1.position = 0;
        d.line1.bold = 2;
    }) << 3.7 << 4.2 << 0 << 1000 << Edit::TypeLine1;
    // The limit of 50 cm falls well inside the 300 cm ribbon, at 50 x 10 x 3.7 = 1850 pixels, so
    // the mark is on the canvas. The two lines have different heights and opposite positions.
    QTest::newRow("English lists, limit mark, letter heights set") << DesignChange([](Design &d) {
        d.lengthCm = 300;
        d.line1.letterHeightCm = 3;
        d.line2.letterHeightCm = 2.5;
        d.line1.position = 2;
        d.line2.position = 0;
        d.line1.adjustMm = -3.5;
        d.line2.upperCase = 2;
    }) << 3.7 << 3.7 << 1 << 50 << Edit::ToggleBold2;
    QTest::newRow("automatic length, one line, no border") << DesignChange([pictures](Design &d) {
        d.lengthCm = 0;
        d.borderCm = 0;
        d.line2.text.clear();
        pictures("estrella.png", "paleta.png")(d);
        d.picture2.orientation = 1;
    }) << 11.81 << 11.81 << 1 << 1000 << Edit::TypeLine1;
}

void TestRenderShortcuts::sameRendersWithAndWithoutShortcuts()
{
    QFETCH(DesignChange, change);
    QFETCH(double, rate);
    QFETCH(double, rateH);
    QFETCH(int, language);
    QFETCH(int, maxDriver);
    QFETCH(Edit, edit);

    Design design = defaultDesign();
    change(design);
    const QString project = workDir.filePath(QStringLiteral("design.prj"));
    QFile file(project);
    // The same file name serves every row, so the previous row's design has to be cut away first.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(file.write(designToBytes(design)) > 0);
    // Closing writes out what is still buffered. The windows open the file by name and would
    // otherwise read it incomplete.
    file.close();

    // Both passes read the same project file and make the same edits; the first argument is the
    // one thing that differs.
    const Renders plain = renderThroughWindow(false, project, rate, rateH, language, maxDriver, edit);
    const Renders quick = renderThroughWindow(true, project, rate, rateH, language, maxDriver, edit);

    // Two null images or two empty recordings would compare equal, so first make sure that the
    // plain pass produced something.
    QVERIFY(!plain.canvas.isNull());
    QVERIFY(!plain.shown.isNull());
    QVERIFY(!plain.recording.isEmpty());
    QVERIFY2(same(quick.canvas, plain.canvas), qPrintable(differences(quick.canvas, plain.canvas)));
    QVERIFY2(quick.shown == plain.shown, qPrintable(differences(quick.shown, plain.shown)));
    // Compared byte by byte: the printer must receive the same commands in the same order, not
    // merely commands that look alike.
    QVERIFY(quick.recording == plain.recording);
    QVERIFY(same(quick.printerCanvas, plain.printerCanvas));
    QVERIFY2(quick.paper == plain.paper, qPrintable(differences(quick.paper, plain.paper)));
}

void TestRenderShortcuts::pictureIsReadAgainWhenItsFileChanges()
{
    const QString path = workDir.filePath(QStringLiteral("cambia.png"));
    writePicture(path, QColor(220, 30, 90), QSize(120, 200), QImage::Format_ARGB32);
    MainWindow w;
    w.ui->CLargo->setValue(60);
    w.ui->CAlto->setValue(10);
    w.ui->IAltura1->setValue(8);
    w.ui->IEspacio1->setValue(8);
    // The path is set before the box is ticked, so a render started by the tick already has a
    // picture to read.
    w.image1Path = path;
    w.ui->IMGD->setChecked(true);
    // The reference for the file as it is at this moment, drawn by the same window without
    // shortcuts. It replaces the contents of `ribbonImage`, so callers copy the quick canvas
    // first, and it switches the shortcuts back on.
    const auto plainCanvas = [&w] {
        setRenderShortcuts(false);
        w.renderRibbon(nullptr);
        const QImage canvas = *w.ribbonImage;
        setRenderShortcuts(true);
        return canvas;
    };

    w.renderRibbon(nullptr);
    const QImage first = *w.ribbonImage;
    w.renderRibbon(nullptr); // from memory
    QVERIFY(*w.ribbonImage == first);

    // Another picture of the same size in the same file.
    writePicture(path, QColor(30, 30, 30), QSize(120, 200), QImage::Format_RGB32);
    w.renderRibbon(nullptr);
    // The new file has the same path and the same pixel size as the old one, so a memory that went
    // by these two alone would show the old picture and fail here.
    const QImage changed = *w.ribbonImage;
    QVERIFY(changed != first);
    QVERIFY(changed == plainCanvas());

    // Gone: no picture, as a plain render shows.
    QVERIFY(QFile::remove(path));
    w.renderRibbon(nullptr);
    const QImage removed = *w.ribbonImage;
    QVERIFY(removed != changed);
    QVERIFY(removed == plainCanvas());

    // Back under the same name.
    writePicture(path, QColor(220, 30, 90), QSize(120, 200), QImage::Format_ARGB32);
    w.renderRibbon(nullptr);
    // `writePicture` draws the same pixels from the same arguments, so the very first canvas is
    // the right answer again.
    QVERIFY(*w.ribbonImage == first);
}

// A copy of DejaVu Sans under another family name and with its em halved,
// so that every size of it is twice as tall as the same size of the font the
// name falls back to while it is not installed.
QByteArray renamedDoubledFont(const QByteArray &font, const QByteArray &from, const QByteArray &to)
{
    QByteArray out = font;
    // Numbers in a font file are big-endian whatever the machine.
    const auto u16 = [&out](int at) { return qFromBigEndian<quint16>(out.constData() + at); };
    const auto u32 = [&out](int at) { return qFromBigEndian<quint32>(out.constData() + at); };
    // The file header holds the table count at byte 4. From byte 12 on follow records of 16 bytes,
    // each with a tag, a checksum, an offset at byte 8 and a length at byte 12.
    const int tables = u16(4);
    for (int i = 0; i < tables; ++i) {
        const int entry = 12 + 16 * i;
        const QByteArray tag = out.mid(entry, 4);
        const int offset = int(u32(entry + 8));
        const int length = int(u32(entry + 12));
        if (tag == "head") {
            // The units per em are at byte 18 of the head table. Outlines keep their coordinates,
            // so going from 2048 units to 1024 makes them twice as large at a given size.
            const quint16 em = u16(offset + 18);
            qToBigEndian<quint16>(em / 2, out.data() + offset + 18);
        } else if (tag == "name") {
            // The name table may store a name in one-byte letters and in big-endian UTF-16, so
            // both spellings are replaced.
            QByteArray utf16From, utf16To;
            for (char c : from)
                utf16From.append('\0').append(c);
            for (char c : to)
                utf16To.append('\0').append(c);
            QByteArray names = out.mid(offset, length);
            // `from` and `to` must have the same length: the strings in this table are found by
            // offset, and the tables behind it would move if it grew. "DejaVu Sans" and "Probe
            // Sans1" both have 11 letters.
            names.replace(from, to).replace(utf16From, utf16To);
            out.replace(offset, length, names);
        }
    }
    return out;
}

void TestRenderShortcuts::searchFollowsApplicationFonts()
{
    QFile dejaVu(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    QVERIFY2(dejaVu.open(QIODevice::ReadOnly), "DejaVu Sans is needed (fonts-dejavu-core)");
    const QString family = QStringLiteral("Probe Sans1");
    // If the name were installed already, removing the probe would not bring in a fallback font
    // and the test would prove nothing.
    QVERIFY(!QFontDatabase().families().contains(family));
    const QByteArray probe = renamedDoubledFont(dejaVu.readAll(), "DejaVu Sans", family.toLatin1());

    QFont start;
    start.setFamily(family);
    const int target = 120;
    // Each search starts from a fresh copy because `searchPointSize` changes the font it is given.
    // The plain search is the reference for the quick one.
    const auto search = [&](bool shortcuts) {
        setRenderShortcuts(shortcuts);
        QFont font = start;
        searchPointSize(font, target);
        setRenderShortcuts(true);
        return font.pointSize();
    };
    // Asks `FontCache` for the height at a fixed point size, so heights remembered from another
    // set of fonts show up as well.
    const auto heightAt = [&](int pointSize) {
        QFont font = start;
        font.setPointSize(pointSize);
        return FontCache::lineHeight(font);
    };
    // Qt 5 forgets the fonts it has matched when a font is removed, not when
    // one is added: removing another one makes it look again.
    const auto rematch = [] {
        const int other = QFontDatabase::addApplicationFont(
            QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"));
        QVERIFY(other >= 0);
        QVERIFY(QFontDatabase::removeApplicationFont(other));
    };

    int id = QFontDatabase::addApplicationFontFromData(probe);
    QVERIFY(id >= 0);
    QVERIFY(QFontDatabase::applicationFontFamilies(id).contains(family));
    const int installed = search(false);
    QCOMPARE(search(true), installed);
    QCOMPARE(search(true), installed); // from memory
    const int installedHeight = heightAt(installed);

    QVERIFY(QFontDatabase::removeApplicationFont(id));
    const int missing = search(false);
    // The probe is twice as tall as the fallback, so it reaches the target at a smaller point
    // size. Were the two equal, a stale answer could not be told from a right one.
    QVERIFY2(installed < missing, qPrintable(QStringLiteral("%1 pt with the font, %2 pt without")
                                                 .arg(installed).arg(missing)));
    QCOMPARE(search(true), missing);
    QVERIFY(heightAt(installed) < installedHeight);

    id = QFontDatabase::addApplicationFontFromData(probe);
    QVERIFY(id >= 0);
    rematch();
    // The last answers were for the missing font. These must return to the first ones, so neither
    // state may be remembered past a change of fonts.
    QCOMPARE(search(false), installed);
    QCOMPARE(search(true), installed);
    QCOMPARE(heightAt(installed), installedHeight);
    // The font database belongs to the whole process, so the probe is taken out again for the
    // tests that follow.
    QVERIFY(QFontDatabase::removeApplicationFont(id));
}

void TestRenderShortcuts::previewFollowsTheLabelWithoutRendering()
{
    MainWindow w;
    w.resize(1000, 700);
    w.show();
    // The label gets its real size from the layout once the window is up, and `fitted` reads that
    // size.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.ui->CLargo->setValue(100);
    w.ui->CAlto->setValue(5);
    w.ui->CCenefa->setValue(0.5);
    w.ui->Texto1->setText(QStringLiteral("Ancho"));
    const QImage canvas = *w.ribbonImage;
    // Works out the expected preview from the saved canvas at the label's present size. The trip
    // through `QPixmap` gives it the same pixel format as the image it is compared with.
    const auto fitted = [&] {
        return QPixmap::fromImage(canvas.scaled(w.ui->ShowRender->size(), Qt::KeepAspectRatio,
                                                Qt::FastTransformation))
            .toImage();
    };
    QCOMPARE(shownPixmap(w).toImage(), fitted());

    QSignalSpy renders(&w, &MainWindow::ribbonRendered);
    const int before = w.ui->ShowRender->width();
    w.resize(1600, 700);
    // The label takes its new width through events, so wait for it before counting renders.
    QTRY_VERIFY(w.ui->ShowRender->width() > before);
    QCOMPARE(renders.count(), 0);
    // A ribbon of 100 x 5 cm is 20 times as long as it is high, so the width is what limits the
    // fit and the pixmap must fill it.
    QCOMPARE(shownPixmap(w).width(), w.ui->ShowRender->width());
    QCOMPARE(shownPixmap(w).toImage(), fitted());

    // After a print, ribbonImage is the printer's blank canvas; the label
    // still shows the preview, and fits it again.
    QImage paper(w.ribbonWidthPx, w.ribbonHeightPx, QImage::Format_ARGB32);
    QPainter painter(&paper);
    w.renderRibbon(&painter);
    QVERIFY(*w.ribbonImage != canvas);
    // Forget signals from the print, so that the count below is about the resize.
    renders.clear();
    w.resize(1200, 700);
    QTRY_VERIFY(w.ui->ShowRender->width() < 1600);
    QCOMPARE(renders.count(), 0);
    QCOMPARE(shownPixmap(w).width(), w.ui->ShowRender->width());
    // `canvas` was copied before the print. A label refitted from `ribbonImage` would now show the
    // blank canvas and fail.
    QCOMPARE(shownPixmap(w).toImage(), fitted());
}

QTEST_MAIN(TestRenderShortcuts)
#include "tst_rendershortcuts.moc"
