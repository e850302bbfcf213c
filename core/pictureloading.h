#ifndef PICTURELOADING_H
#define PICTURELOADING_H

#include <QImage>
#include <QString>

// A picture whose stated size passes this many pixels (8192 x 8192) is
// treated as unreadable, so that a stray huge or forged file cannot make
// every keystroke allocate gigabytes.
const qint64 MaxPicturePixels = qint64(1) << 26;

// The picture in the file, its format recognised from the content; a null
// image when it cannot be read or is too large.
QImage loadPicture(const QString &path);

#endif // PICTURELOADING_H
