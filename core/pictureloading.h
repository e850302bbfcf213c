#ifndef PICTURELOADING_H
#define PICTURELOADING_H

#include <QImage>
#include <QString>

// A picture whose stated size passes this many pixels (8192 x 8192) is
// treated as unreadable, so that a stray huge or forged file cannot make
// every keystroke allocate gigabytes.
const qint64 MaxPicturePixels = qint64(1) << 26;

// The largest file read as a picture: 8192 x 8192 pixels at four bytes each,
// stored without compression, is 256 MiB; the rest leaves room for headers
// and metadata. A file past it is not one the program could draw anyway.
const qint64 MaxPictureFileBytes = 4 * MaxPicturePixels + (qint64(64) << 20);

// The picture in the file, its format recognised from the content; a null
// image when it cannot be read, is too large or is not a regular file (a
// folder, FIFO, socket or device, never waited on).
QImage loadPicture(const QString &path);

// A picture of 16 bits a channel as 8 bits, what every drawing of it
// comes to: half the memory, and no conversion at each draw. Other
// pictures as they are.
QImage reducedToEightBits(const QImage &image);

#endif // PICTURELOADING_H
