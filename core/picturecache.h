#ifndef PICTURECACHE_H
#define PICTURECACHE_H

#include <QImage>
#include <QRgb>
#include <QSize>
#include <QString>
#include <QVector>

struct RibbonInput;

// Decoded pictures kept between renders, so that an edit does not read and
// decode the same files again. A file is read again as soon as its canonical
// path, size or modification time differs from what was read, or it is gone;
// anything but a regular file is never kept. Bounded in entries and bytes.
namespace PictureCache {

// loadPicture(path), from memory while the file is unchanged.
QImage picture(const QString &path);

// The picture turned a quarter turn as the layout turns it, remembered for
// the same image.
QImage turned(const QImage &image);

// The picture scaled to size (nearest pixel) as the painter leaves it on a
// two-colour canvas of these colours: once over index 0 everywhere, once
// over index 1. Both are Format_Mono; null when the picture cannot serve.
struct Reduced
{
    QImage overIndex0;
    QImage overIndex1;
};
Reduced reduced(const QImage &image, const QSize &size, const QVector<QRgb> &colours);

void clear();

} // namespace PictureCache

// Reads the pictures of the blocks that take part in the ribbon, through
// the cache.
void loadRibbonPictures(RibbonInput &input);

#endif // PICTURECACHE_H
