/*
 * Reads a whole file into memory under a size bound and reports the outcome as a status that can
 * be worded for the operator. On Unix the type and size are taken from the opened descriptor,
 * elsewhere from the path and the QFile. The caller's buffer is emptied first and filled only on
 * Ok, so a failed read leaves no partial content in it.
 */
#include "core/safefile.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#ifdef Q_OS_UNIX

FileReadStatus readRegularFile(const QString &path, qint64 maxBytes, QByteArray *bytes)
{
    bytes->clear();
    if (path.isEmpty())
        return FileReadStatus::Missing;
    const QByteArray native = QFile::encodeName(path);
    int fd;
    do {
        // O_NONBLOCK lets the open of a FIFO without a writer return at once, and O_NOCTTY keeps a
        // terminal named by the path from becoming the controlling one.
        fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return FileReadStatus::Missing;
    // Closes the descriptor on every return below.
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    struct stat st;
    if (::fstat(fd, &st) != 0)
        return FileReadStatus::Failed;
    if (!S_ISREG(st.st_mode))
        return FileReadStatus::NotRegular;
    if (st.st_size > maxBytes)
        return FileReadStatus::TooLarge;

    // The size is a hint only: a file that grows while it is read is cut at
    // the bound plus one byte, which tells it is too large.
    QByteArray data;
    data.reserve(int(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return FileReadStatus::Failed;
        }
        if (n == 0)
            break;
        data.append(buffer, int(n));
        // With a bound of 100000, a second full chunk makes 131072 bytes and ends the read;
        // exactly 100000 bytes pass.
        if (data.size() > maxBytes)
            return FileReadStatus::TooLarge;
    }
    *bytes = data;
    return FileReadStatus::Ok;
}

bool namesNonRegularFile(const QString &path)
{
    struct stat st;
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode);
}

#else

FileReadStatus readRegularFile(const QString &path, qint64 maxBytes, QByteArray *bytes)
{
    bytes->clear();
    const QFileInfo info(path);
    if (!info.exists())
        return FileReadStatus::Missing;
    if (!info.isFile())
        return FileReadStatus::NotRegular;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return FileReadStatus::Missing;
    if (file.size() > maxBytes)
        return FileReadStatus::TooLarge;
    // Asks for one byte past the bound: with a bound of 100, getting 101 bytes shows that the file
    // grew after the size check.
    const QByteArray data = file.read(maxBytes + 1);
    if (data.size() > maxBytes)
        return FileReadStatus::TooLarge;
    if (file.error() != QFileDevice::NoError)
        return FileReadStatus::Failed;
    *bytes = data;
    return FileReadStatus::Ok;
}

bool namesNonRegularFile(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isFile();
}

#endif

QString fileReadProblem(FileReadStatus status)
{
    switch (status) {
    case FileReadStatus::Ok: return QString();
    case FileReadStatus::Missing: return QStringLiteral("cannot be opened");
    case FileReadStatus::NotRegular: return QStringLiteral("is not a regular file");
    case FileReadStatus::TooLarge: return QStringLiteral("is too large");
    case FileReadStatus::Failed: return QStringLiteral("cannot be read");
    }
    // Reached only by a value outside the enumeration.
    return QString();
}
