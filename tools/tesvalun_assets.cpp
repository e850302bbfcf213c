// Build-time generator of the program's pictures and of its help document.
//
//   tesvalun_assets art FOLDER          cenefa.png, tesvalun.png, tesvalun.ico,
//                                       rosa.png, estrella.png and the icon at
//                                       the desktop's sizes, icons/NxN/tesvalun.png,
//                                       into FOLDER
//   tesvalun_assets help SOURCE OUTPUT  renders the HTML help SOURCE as a PDF
//
// All artwork is drawn here, so the repository carries no binary pictures.
// Runs on any platform plugin; the build uses the offscreen one.

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QRadialGradient>
#include <QSaveFile>
#include <QTextDocument>
#include <QTextStream>
#include <QtEndian>

#include <cmath>
#include <cstdio>

namespace {

const double Pi = 3.14159265358979323846;

QImage transparentCanvas(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(bytes);
    return file.commit();
}

QByteArray pngBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// An ICO container whose one entry is the PNG data itself, which Windows
// accepts for 256 x 256 icons (width and height are stored as 0 there).
QByteArray icoBytes(const QByteArray &png, int size)
{
    QByteArray ico(22, '\0');
    uchar *d = reinterpret_cast<uchar *>(ico.data());
    qToLittleEndian<quint16>(0, d + 0);     // reserved
    qToLittleEndian<quint16>(1, d + 2);     // type: icon
    qToLittleEndian<quint16>(1, d + 4);     // one image
    d[6] = uchar(size >= 256 ? 0 : size);   // width
    d[7] = uchar(size >= 256 ? 0 : size);   // height
    d[8] = 0;                               // no palette
    d[9] = 0;
    qToLittleEndian<quint16>(1, d + 10);    // colour planes
    qToLittleEndian<quint16>(32, d + 12);   // bits per pixel
    qToLittleEndian<quint32>(quint32(png.size()), d + 14);
    qToLittleEndian<quint32>(22, d + 18);   // data follows the directory
    return ico + png;
}

// Border strip: a running wave between double rules, in one dark ink on a
// transparent ground so that it stays crisp on the two-colour preview. The
// pattern repeats every 100 px, so tiles of 300 px join without a seam.
QImage drawBorder()
{
    const int width = 300, height = 100, period = 100;
    QImage image = transparentCanvas(width, height);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0x2a, 0x17, 0x0c);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawRect(QRectF(0, 2, width, 7));
    p.drawRect(QRectF(0, 13, width, 2.5));
    p.drawRect(QRectF(0, 84.5, width, 2.5));
    p.drawRect(QRectF(0, 91, width, 7));

    // The wave, and a curl hanging from each crest and rising from each trough.
    QPainterPath wave;
    for (int x = -10; x <= width + 10; ++x) {
        const double y = 50 - 20 * std::sin(2 * Pi * x / period);
        if (x == -10)
            wave.moveTo(x, y);
        else
            wave.lineTo(x, y);
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ink, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(wave);

    for (int x0 = 0; x0 < width; x0 += period) {
        for (int half = 0; half < 2; ++half) {
            // Crest at x0 + 25 (y 30), trough at x0 + 75 (y 70).
            const double cx = x0 + 25 + 50 * half;
            const double cy = half == 0 ? 46 : 54;
            const double turn = half == 0 ? 1 : -1;
            QPainterPath curl;
            for (int i = 0; i <= 60; ++i) {
                const double t = i / 60.0;
                const double angle = -Pi / 2 * turn + t * 1.6 * Pi * turn;
                const double r = 13 * (1 - 0.72 * t);
                const QPointF pt(cx + r * std::cos(angle) * turn, cy + r * std::sin(angle));
                if (i == 0)
                    curl.moveTo(pt);
                else
                    curl.lineTo(pt);
            }
            p.setPen(QPen(ink, 4.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPath(curl);
            p.setPen(Qt::NoPen);
            p.setBrush(ink);
            p.drawEllipse(curl.currentPosition(), 3.2, 3.2);
            p.setBrush(Qt::NoBrush);
        }
        // Small diamonds in the open spaces next to the rules.
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        for (const QPointF &c : {QPointF(x0 + 75, 25), QPointF(x0 + 25, 75)}) {
            const QPointF diamond[4] = {c + QPointF(0, -6), c + QPointF(5, 0), c + QPointF(0, 6),
                                        c + QPointF(-5, 0)};
            p.drawPolygon(diamond, 4);
        }
        p.setBrush(Qt::NoBrush);
    }
    return image;
}

// Application icon: a satin ribbon band with a bow tied in its middle, drawn
// on a 256 px grid and scaled, so every size is drawn rather than resampled.
QImage drawIcon(int size)
{
    QImage image = transparentCanvas(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 256.0, size / 256.0);
    const QColor outline(0x4a, 0x08, 0x14);
    const QColor gold(0xf2, 0xc1, 0x4e);

    // The band, gently waving, with swallow-tail ends.
    QPainterPath band;
    band.moveTo(6, 92);
    band.cubicTo(70, 74, 180, 112, 250, 90);
    band.lineTo(236, 119);
    band.lineTo(250, 148);
    band.cubicTo(180, 170, 70, 132, 6, 150);
    band.lineTo(20, 121);
    band.closeSubpath();
    QLinearGradient satin(0, 80, 0, 160);
    satin.setColorAt(0.0, QColor(0x8c, 0x10, 0x26));
    satin.setColorAt(0.35, QColor(0xe0, 0x3a, 0x55));
    satin.setColorAt(0.55, QColor(0xc4, 0x1c, 0x38));
    satin.setColorAt(1.0, QColor(0x70, 0x0a, 0x1c));
    p.setPen(QPen(outline, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(satin);
    p.drawPath(band);
    // Gold stitching just inside both edges.
    QPainterPath stitches;
    stitches.moveTo(24, 99);
    stitches.cubicTo(84, 84, 176, 120, 236, 100);
    stitches.moveTo(24, 141);
    stitches.cubicTo(84, 126, 176, 162, 236, 140);
    p.setPen(QPen(gold, 3, Qt::DashLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(stitches);

    // Tails of the bow, hanging below the knot.
    const QPointF centre(128, 118);
    QLinearGradient tailShade(100, 130, 160, 240);
    tailShade.setColorAt(0.0, QColor(0xb0, 0x16, 0x30));
    tailShade.setColorAt(1.0, QColor(0xe8, 0x4a, 0x64));
    p.setPen(QPen(outline, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(tailShade);
    for (const int side : {-1, 1}) {
        QPainterPath tail;
        tail.moveTo(centre + QPointF(-10 * side, 10));
        tail.cubicTo(centre + QPointF(-22 * side, 50), centre + QPointF(-38 * side, 80),
                     centre + QPointF(-58 * side, 112));
        tail.lineTo(centre + QPointF(-40 * side, 104));
        tail.lineTo(centre + QPointF(-34 * side, 122));
        tail.cubicTo(centre + QPointF(-18 * side, 90), centre + QPointF(-2 * side, 50),
                     centre + QPointF(8 * side, 12));
        tail.closeSubpath();
        p.drawPath(tail);
    }

    // Loops: a rounded petal to each side, with a darker fold inside.
    for (const int side : {-1, 1}) {
        QPainterPath loop;
        loop.moveTo(centre);
        loop.cubicTo(centre + QPointF(30 * side, -66), centre + QPointF(104 * side, -58),
                     centre + QPointF(96 * side, -4));
        loop.cubicTo(centre + QPointF(92 * side, 42), centre + QPointF(30 * side, 28), centre);
        QRadialGradient shine(centre + QPointF(60 * side, -30), 70);
        shine.setColorAt(0.0, QColor(0xf0, 0x5c, 0x74));
        shine.setColorAt(0.6, QColor(0xc8, 0x20, 0x3c));
        shine.setColorAt(1.0, QColor(0x80, 0x0c, 0x20));
        p.setPen(QPen(outline, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(shine);
        p.drawPath(loop);

        QPainterPath fold;
        fold.moveTo(centre + QPointF(14 * side, -4));
        fold.cubicTo(centre + QPointF(36 * side, -36), centre + QPointF(70 * side, -30),
                     centre + QPointF(70 * side, -6));
        fold.cubicTo(centre + QPointF(66 * side, 14), centre + QPointF(36 * side, 10),
                     centre + QPointF(14 * side, -4));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x6a, 0x08, 0x1a, 200));
        p.drawPath(fold);
    }

    // The knot.
    QLinearGradient knotShade(centre.x(), centre.y() - 22, centre.x(), centre.y() + 22);
    knotShade.setColorAt(0.0, QColor(0xf4, 0x6c, 0x84));
    knotShade.setColorAt(1.0, QColor(0x9a, 0x10, 0x2a));
    p.setPen(QPen(outline, 4));
    p.setBrush(knotShade);
    p.drawRoundedRect(QRectF(centre.x() - 18, centre.y() - 22, 36, 44), 12, 12);
    p.setPen(QPen(gold, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(centre.x() - 8, centre.y() - 12), QPointF(centre.x() - 8, centre.y() + 12));
    return image;
}

// A rose seen from above: rings of petals around a curled heart, two leaves.
QImage drawRose()
{
    const int size = 200;
    QImage image = transparentCanvas(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(100, 92);

    // Leaves below the flower.
    for (const int side : {-1, 1}) {
        QPainterPath leaf;
        const QPointF base = c + QPointF(12 * side, 48);
        const QPointF tip = c + QPointF(86 * side, 88);
        leaf.moveTo(base);
        leaf.cubicTo(base + QPointF(30 * side, -26), tip + QPointF(-10 * side, -30), tip);
        leaf.cubicTo(tip + QPointF(-34 * side, 12), base + QPointF(10 * side, 30), base);
        QLinearGradient green(base, tip);
        green.setColorAt(0.0, QColor(0x1f, 0x6b, 0x2a));
        green.setColorAt(1.0, QColor(0x5c, 0xb8, 0x48));
        p.setPen(QPen(QColor(0x12, 0x3d, 0x18), 2.5));
        p.setBrush(green);
        p.drawPath(leaf);
        p.setPen(QPen(QColor(0x12, 0x3d, 0x18), 1.5));
        p.drawLine(base, tip + QPointF(-8 * side, -4));
    }

    // Petal rings from the outside in, each turned against the one before.
    struct Ring { int petals; double radius; double length; double width; QColor light, dark; double turn; };
    const Ring rings[] = {
        {6, 44, 58, 56, QColor(0xf2, 0x6d, 0x8a), QColor(0xa8, 0x12, 0x3c), 0},
        {5, 30, 44, 44, QColor(0xf5, 0x84, 0x9e), QColor(0xb8, 0x18, 0x44), 36},
        {4, 17, 32, 34, QColor(0xf8, 0x98, 0xb0), QColor(0xc4, 0x20, 0x4c), 15},
    };
    const QColor edge(0x6e, 0x06, 0x24);
    for (const Ring &ring : rings) {
        for (int i = 0; i < ring.petals; ++i) {
            const double angle = ring.turn + 360.0 * i / ring.petals;
            p.save();
            p.translate(c);
            p.rotate(angle);
            QPainterPath petal;
            petal.moveTo(0, 0);
            petal.cubicTo(ring.width * 0.7, -ring.radius * 0.3, ring.width * 0.6, -ring.length,
                          0, -ring.length);
            petal.cubicTo(-ring.width * 0.6, -ring.length, -ring.width * 0.7, -ring.radius * 0.3, 0, 0);
            QRadialGradient shade(QPointF(0, -ring.length * 0.7), ring.length);
            shade.setColorAt(0.0, ring.light);
            shade.setColorAt(1.0, ring.dark);
            p.setPen(QPen(edge, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(shade);
            p.drawPath(petal);
            p.restore();
        }
    }

    // The heart: a tight spiral of darker petal edges.
    QPainterPath heart;
    for (int i = 0; i <= 120; ++i) {
        const double t = i / 120.0;
        const double angle = t * 4.2 * Pi;
        const double r = 16 * (1 - t) + 1.5;
        const QPointF pt(c.x() + r * std::cos(angle), c.y() + r * std::sin(angle));
        if (i == 0)
            heart.moveTo(pt);
        else
            heart.lineTo(pt);
    }
    p.setPen(QPen(edge, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(heart);
    return image;
}

// A golden five-pointed star with alternating light and dark facets.
QImage drawStar()
{
    const int size = 200;
    QImage image = transparentCanvas(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(100, 106);
    const double outer = 94, inner = 38;
    QPointF points[10];
    for (int i = 0; i < 10; ++i) {
        const double angle = -Pi / 2 + i * Pi / 5;
        const double r = i % 2 == 0 ? outer : inner;
        points[i] = c + QPointF(r * std::cos(angle), r * std::sin(angle));
    }
    for (int i = 0; i < 10; ++i) {
        const QPointF facet[3] = {c, points[i], points[(i + 1) % 10]};
        QLinearGradient shade(c, points[i]);
        if (i % 2 == 0) {
            shade.setColorAt(0.0, QColor(0xff, 0xf4, 0xa8));
            shade.setColorAt(1.0, QColor(0xf6, 0xbd, 0x2a));
        } else {
            shade.setColorAt(0.0, QColor(0xf0, 0xa8, 0x18));
            shade.setColorAt(1.0, QColor(0xc0, 0x6a, 0x00));
        }
        p.setPen(Qt::NoPen);
        p.setBrush(shade);
        p.drawPolygon(facet, 3);
    }
    p.setPen(QPen(QColor(0x7a, 0x40, 0x00), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(points, 10);
    // A sparkle in the upper left.
    p.setPen(QPen(QColor(0xff, 0xff, 0xff, 230), 3, Qt::SolidLine, Qt::RoundCap));
    const QPointF s(58, 52);
    p.drawLine(s + QPointF(-9, 0), s + QPointF(9, 0));
    p.drawLine(s + QPointF(0, -9), s + QPointF(0, 9));
    return image;
}

bool writeArt(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return false;
    const QDir dir(folder);
    const QByteArray icon = pngBytes(drawIcon(256));
    if (!(writeBytes(dir.filePath(QStringLiteral("cenefa.png")), pngBytes(drawBorder()))
          && writeBytes(dir.filePath(QStringLiteral("tesvalun.png")), icon)
          && writeBytes(dir.filePath(QStringLiteral("tesvalun.ico")), icoBytes(icon, 256))
          && writeBytes(dir.filePath(QStringLiteral("rosa.png")), pngBytes(drawRose()))
          && writeBytes(dir.filePath(QStringLiteral("estrella.png")), pngBytes(drawStar()))))
        return false;
    // The sizes a desktop's icon theme asks for (hicolor), the largest for
    // software centres.
    for (const int size : {48, 64, 128, 256, 512}) {
        const QString name = QStringLiteral("icons/%1x%1").arg(size);
        if (!dir.mkpath(name) || !writeBytes(dir.filePath(name + QStringLiteral("/tesvalun.png")),
                                             size == 256 ? icon : pngBytes(drawIcon(size))))
            return false;
    }
    return true;
}

bool writeHelp(const QString &source, const QString &output)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QTextDocument document;
    document.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    document.setHtml(QString::fromUtf8(in.readAll()));

    QDir().mkpath(QFileInfo(output).absolutePath());
    // QPdfWriter cannot write atomically; write beside and rename.
    const QString partial = output + QStringLiteral(".part");
    {
        QPdfWriter writer(partial);
        writer.setTitle(QStringLiteral("Tesvalun \u2013 Ayuda / Help"));
        writer.setCreator(QStringLiteral("Tesvalun"));
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(18, 16, 18, 16), QPageLayout::Millimeter);
        document.print(&writer);
    }
    QFile::remove(output);
    return QFile::rename(partial, output);
}

int usage()
{
    std::fprintf(stderr, "usage: tesvalun_assets art FOLDER\n"
                         "       tesvalun_assets help SOURCE.html OUTPUT.pdf\n");
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args.at(1) == QLatin1String("art")) {
        if (writeArt(args.at(2)))
            return 0;
        std::fprintf(stderr, "tesvalun_assets: cannot write the pictures into %s\n", qPrintable(args.at(2)));
        return 1;
    }
    if (args.size() == 4 && args.at(1) == QLatin1String("help")) {
        if (writeHelp(args.at(2), args.at(3)))
            return 0;
        std::fprintf(stderr, "tesvalun_assets: cannot turn %s into %s\n", qPrintable(args.at(2)),
                     qPrintable(args.at(3)));
        return 1;
    }
    return usage();
}
