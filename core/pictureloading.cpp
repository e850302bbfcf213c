#include "core/pictureloading.h"

#include "core/ribbonlayout.h"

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

void loadRibbonPictures(RibbonInput &input)
{
    // Only pictures that take part are read.
    if (input.picture1.enabled)
        input.picture1.image = loadPicture(input.picture1.path);
    if (input.picture2.enabled)
        input.picture2.image = loadPicture(input.picture2.path);
}
