/*
 * Remembers the results of three costly steps: decoding a picture file, turning it, and reducing
 * it to two colours. Each step has its own list, most recent first: a hit moves to the front and
 * the oldest entries drop off the back. Files are recognised by a Stamp, the later steps by the
 * image's cache key. Since picture() hands out the same shared image while the file is unchanged,
 * a hit there lets the later steps hit as well. The lists have no lock, so calls must come one at
 * a time.
 */
#include "core/picturecache.h"

#include "core/pictureloading.h"
#include "core/rendershortcuts.h"
#include "core/ribbonlayout.h"

#include <QDateTime>
#include <QFileInfo>
#include <QPainter>
#include <QTransform>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

#include <list>

namespace {

const int MaxPictures = 8;
// 256 MiB, used both for a single picture and for the sum of those kept.
const qint64 MaxPictureBytes = qint64(256) << 20;
// One entry for each block, and for each block's last size.
const int MaxTurned = 2;
const int MaxReduced = 4;

// What identifies the file's content without reading it.
struct Stamp
{
    QString path; // canonical
    qint64 size = 0;
    // Device and inode are filled in only on Unix; elsewhere both stay 0 and compare equal.
    qint64 device = 0;
    qint64 inode = 0;
    qint64 modifiedNs = 0;
    // Catches a file rewritten with its modification time set back.
    qint64 changedNs = 0;

    bool operator==(const Stamp &o) const
    {
        return path == o.path && size == o.size && device == o.device && inode == o.inode
            && modifiedNs == o.modifiedNs && changedNs == o.changedNs;
    }
};

bool stampOf(const QString &path, Stamp *stamp)
{
    const QFileInfo info(path);
    // Empty when the file does not exist. Links are resolved, so two names for one file share an
    // entry.
    const QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty())
        return false;
#ifndef Q_OS_UNIX
    if (!info.isFile())
        return false;
    stamp->path = canonical;
    stamp->size = info.size();
    // Milliseconds brought to the nanoseconds the field holds.
    stamp->modifiedNs = info.lastModified().toMSecsSinceEpoch() * 1000000;
    stamp->changedNs = info.metadataChangeTime().toMSecsSinceEpoch() * 1000000;
    return true;
#else
    struct stat st;
    if (::stat(QFile::encodeName(canonical).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    stamp->path = canonical;
    stamp->size = st.st_size;
    stamp->device = qint64(st.st_dev);
    stamp->inode = qint64(st.st_ino);
    stamp->modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp->changedNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return true;
#endif
}

struct Kept
{
    Stamp stamp;
    QImage image;
};

struct Turned
{
    QImage source; // held, so its cache key cannot be handed out again
    QImage result;
};

struct ReducedEntry
{
    QImage source;
    QSize size;
    QVector<QRgb> colours;
    PictureCache::Reduced result;
};

std::list<Kept> &pictures()
{
    static std::list<Kept> kept; // most recent first
    return kept;
}

std::list<Turned> &turnedPictures()
{
    static std::list<Turned> kept;
    return kept;
}

std::list<ReducedEntry> &reducedPictures()
{
    static std::list<ReducedEntry> kept;
    return kept;
}

template<typename Entry>
void keepBounded(std::list<Entry> &list, Entry entry, int maxEntries)
{
    list.push_front(std::move(entry));
    while (int(list.size()) > maxEntries)
        list.pop_back();
}

// Paints the picture over a canvas filled with one colour index. Opaque pixels hide the fill and
// fully transparent ones leave it, so the results for index 0 and index 1 show where the canvas
// comes through.
QImage reducedOver(const QImage &scaled, const QVector<QRgb> &colours, uint index)
{
    QImage bits(scaled.size(), QImage::Format_Mono);
    if (bits.isNull())
        return bits;
    bits.setColorTable(colours);
    bits.fill(index);
    QPainter p(&bits);
    p.drawImage(QPointF(0, 0), scaled);
    p.end();
    return bits;
}

} // namespace

namespace PictureCache {

QImage picture(const QString &path)
{
    if (!renderShortcuts())
        return loadPicture(path);
    Stamp stamp;
    // Taken before reading: a file that changes while it is read is stamped
    // old and read again next time.
    if (path.isEmpty() || !stampOf(path, &stamp))
        return loadPicture(path);
    std::list<Kept> &kept = pictures();
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        if (it->stamp.path != stamp.path)
            continue;
        if (it->stamp == stamp) {
            // splice relinks the entry without copying it, and the iterator stays valid for the
            // return below.
            kept.splice(kept.begin(), kept, it);
            return it->image;
        }
        // The stale entry goes before the new one is added, so a path has at most one entry and
        // the search can stop here.
        kept.erase(it);
        break;
    }
    const QImage image = loadPicture(path);
    // Put at the front, such a picture would pass the limit by itself and the loop below would
    // empty the whole list.
    if (image.sizeInBytes() > MaxPictureBytes)
        return image;
    // A null image from a regular file that cannot be decoded is kept too, so it is not tried
    // again until its stamp changes.
    keepBounded(kept, Kept{stamp, image}, MaxPictures);
    qint64 bytes = 0;
    for (auto it = kept.begin(); it != kept.end();) {
        // Erased pictures stay in the sum, so everything after the first one past the limit goes
        // as well: with 100, 100, 100 and 10 MiB, the third makes 300 and is dropped, and so is
        // the fourth at 310.
        bytes += it->image.sizeInBytes();
        it = bytes > MaxPictureBytes ? kept.erase(it) : std::next(it);
    }
    return image;
}

QImage turned(const QImage &image)
{
    const auto turn = [](const QImage &i) { return i.transformed(QTransform().rotate(-90), Qt::FastTransformation); };
    if (!renderShortcuts() || image.isNull())
        return turn(image);
    std::list<Turned> &kept = turnedPictures();
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        // Copies of a QImage that share their data have the same key, and changing one gives it a
        // new key, so equal keys mean equal pixels.
        if (it->source.cacheKey() == image.cacheKey()) {
            kept.splice(kept.begin(), kept, it);
            return it->result;
        }
    }
    const QImage result = turn(image);
    keepBounded(kept, Turned{image, result}, MaxTurned);
    return result;
}

Reduced reduced(const QImage &image, const QSize &size, const QVector<QRgb> &colours)
{
    std::list<ReducedEntry> &kept = reducedPictures();
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        // All three must agree, since another size or colour table gives other bits.
        if (it->source.cacheKey() == image.cacheKey() && it->size == size && it->colours == colours) {
            kept.splice(kept.begin(), kept, it);
            return it->result;
        }
    }
    const QImage scaled = image.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    Reduced result{reducedOver(scaled, colours, 0), reducedOver(scaled, colours, 1)};
    // A failure is returned empty and not kept, so the next call tries again.
    if (result.overIndex0.isNull() || result.overIndex1.isNull())
        return Reduced();
    keepBounded(kept, ReducedEntry{image, size, colours, result}, MaxReduced);
    return result;
}

void clear()
{
    pictures().clear();
    turnedPictures().clear();
    reducedPictures().clear();
}

} // namespace PictureCache

// A block that is not enabled keeps whatever image the input already held.
void loadRibbonPictures(RibbonInput &input)
{
    // Only pictures that take part are read.
    if (input.picture1.enabled)
        input.picture1.image = PictureCache::picture(input.picture1.path);
    if (input.picture2.enabled)
        input.picture2.image = PictureCache::picture(input.picture2.path);
}
