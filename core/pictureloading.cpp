/*
 * Decodes a picture file into an image of at most 8 bits a channel, with limits on the file's
 * bytes before reading and on its pixels before and after decoding.
 */
#include "core/pictureloading.h"

#include "core/safefile.h"

#include <QBuffer>
#include <QImageReader>

QImage loadPicture(const QString &path)
{
    if (path.isEmpty())
        return QImage();
    // The bytes come through the non-blocking reader: QImageReader would open
    // a FIFO or a device itself and wait on it for ever.
    QByteArray bytes;
    if (readRegularFile(path, MaxPictureFileBytes, &bytes) != FileReadStatus::Ok)
        return QImage();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    // The stated size is checked before decoding allocates anything. The product is taken in 64
    // bits, as 65536 x 65536 would overflow an int.
    if (size.isValid() && qint64(size.width()) * size.height() > MaxPicturePixels)
        return QImage();
    QImage image = reader.read();
    // Covers formats that state no size beforehand. A null image counts 0 pixels and is returned
    // as null.
    if (qint64(image.width()) * image.height() > MaxPicturePixels)
        return QImage();
    return reducedToEightBits(image);
}

QImage reducedToEightBits(const QImage &image)
{
    switch (image.format()) {
    case QImage::Format_RGBX64:
        return image.convertToFormat(QImage::Format_RGB32);
    case QImage::Format_RGBA64:
        return image.convertToFormat(QImage::Format_ARGB32);
    case QImage::Format_RGBA64_Premultiplied:
        return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    case QImage::Format_Grayscale16:
        return image.convertToFormat(QImage::Format_Grayscale8);
    default:
        return image;
    }
}
