#include "core/pictureloading.h"

#include <QImageReader>

QImage loadPicture(const QString &path)
{
    if (path.isEmpty())
        return QImage();
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > MaxPicturePixels)
        return QImage();
    QImage image = reader.read();
    if (qint64(image.width()) * image.height() > MaxPicturePixels)
        return QImage();
    return image;
}
