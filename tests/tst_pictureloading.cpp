// Pictures as the core loads them: 16 bits a channel reduced once to the 8
// the drawing has.

#include "core/pictureloading.h"
#include "core/picturecache.h"

#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>

class TestPictureLoading : public QObject
{
    Q_OBJECT

private slots:
    void sixteenBitsAreReducedOnce_data();
    void sixteenBitsAreReducedOnce();
};

void TestPictureLoading::sixteenBitsAreReducedOnce_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("reduced");

    QTest::newRow("RGBA, 16 bits") << int(QImage::Format_RGBA64) << int(QImage::Format_ARGB32);
    QTest::newRow("RGB, 16 bits") << int(QImage::Format_RGBX64) << int(QImage::Format_RGB32);
    QTest::newRow("grey, 16 bits") << int(QImage::Format_Grayscale16) << int(QImage::Format_Grayscale8);
    QTest::newRow("RGB, 8 bits: as it is") << int(QImage::Format_RGB32) << int(QImage::Format_RGB32);
}

// Saved as a 16-bit PNG and loaded: 8 bits a channel, half the memory, and
// drawn on a ribbon's canvas, scaled and smoothed as the paper draws it,
// within one step of what the 16-bit picture gives.
void TestPictureLoading::sixteenBitsAreReducedOnce()
{
    QFETCH(int, format);
    QFETCH(int, reduced);

    QImage source(97, 61, QImage::Format(format));
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            source.setPixelColor(x, y, QColor::fromRgba64(quint16(x * 677), quint16(y * 1061), quint16((x + y) * 409),
                                                          source.hasAlphaChannel() ? quint16(20000 + x * 400) : 65535));
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("picture.png"));
    QVERIFY(source.save(path, "PNG"));
    const QImage loaded = loadPicture(path);
    QCOMPARE(int(loaded.format()), reduced);
    QCOMPARE(loaded.size(), source.size());
    QCOMPARE(loaded.depth(), reduced == format ? source.depth() : source.depth() / 2);
    // The cache holds the reduced one.
    QCOMPARE(int(PictureCache::picture(path).format()), reduced);

    const auto drawn = [](const QImage &picture) {
        QImage canvas(301, 190, QImage::Format_RGB32);
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(QRectF(3.5, 2.25, 290.5, 183.0), picture);
        painter.end();
        return canvas;
    };
    const QImage before = drawn(QImage(path));
    const QImage after = drawn(loaded);
    int worst = 0;
    for (int y = 0; y < before.height(); ++y) {
        for (int x = 0; x < before.width(); ++x) {
            const QRgb a = before.pixel(x, y);
            const QRgb b = after.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b))});
        }
    }
    QVERIFY2(worst <= 1, qPrintable(QString::number(worst)));
}

QTEST_MAIN(TestPictureLoading)
#include "tst_pictureloading.moc"
