#ifndef ODDFILES_H
#define ODDFILES_H

// Paths that name something other than a regular file, for the tests of the
// readers and writers that must never wait on one. Shared by tst_safefile
// and tst_oddfiles.

#include <QFile>
#include <QMetaType>
#include <QString>

#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

enum class OddKind {
    Fifo,           // nobody writes: an ordinary open for reading waits for ever
    FifoWithWriter, // held open for writing, never written: a read waits for ever
    Socket,         // a bound AF_UNIX socket
    Device,         // a link to the character device /dev/zero: endless bytes
    Folder,
    LinkToFifo,
};
Q_DECLARE_METATYPE(OddKind)

inline const char *oddKindName(OddKind kind)
{
    switch (kind) {
    case OddKind::Fifo: return "FIFO";
    case OddKind::FifoWithWriter: return "FIFO with a silent writer";
    case OddKind::Socket: return "socket";
    case OddKind::Device: return "link to /dev/zero";
    case OddKind::Folder: return "folder";
    case OddKind::LinkToFifo: return "link to a FIFO";
    }
    return "?";
}

// Every kind a reader meets.
inline const OddKind AllOddKinds[] = {OddKind::Fifo, OddKind::FifoWithWriter, OddKind::Socket,
                                      OddKind::Device, OddKind::Folder, OddKind::LinkToFifo};

// The kinds a writer is tried on. Devices are left out on purpose: should
// the refusal ever break, a save run as root would replace /dev/zero itself.
inline const OddKind WriterOddKinds[] = {OddKind::Fifo, OddKind::FifoWithWriter, OddKind::Socket,
                                         OddKind::Folder, OddKind::LinkToFifo};

// Makes the kind at the path and keeps what it needs open (the writer's
// end, the socket) while it lives; removes it again at the end.
class OddFile
{
public:
    OddFile(const QString &path, OddKind kind)
        : path(path)
        , kind(kind)
    {
        const QByteArray native = QFile::encodeName(path);
        switch (kind) {
        case OddKind::Fifo:
            made = ::mkfifo(native.constData(), 0644) == 0;
            break;
        case OddKind::FifoWithWriter:
            // O_RDWR opens a FIFO at once on Linux and counts as a writer.
            made = ::mkfifo(native.constData(), 0644) == 0
                    && (fd = ::open(native.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC)) >= 0;
            break;
        case OddKind::Socket: {
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            if (size_t(native.size()) >= sizeof address.sun_path)
                break;
            std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
            fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            made = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
                    && ::listen(fd, 1) == 0;
            break;
        }
        case OddKind::Device:
            made = ::symlink("/dev/zero", native.constData()) == 0;
            break;
        case OddKind::Folder:
            made = ::mkdir(native.constData(), 0755) == 0;
            break;
        case OddKind::LinkToFifo:
            target = QFile::encodeName(path + QStringLiteral(".fifo"));
            made = ::mkfifo(target.constData(), 0644) == 0 && ::symlink(target.constData(), native.constData()) == 0;
            break;
        }
        made = made && ::lstat(native.constData(), &before) == 0;
    }

    ~OddFile()
    {
        if (fd >= 0)
            ::close(fd);
        const QByteArray native = QFile::encodeName(path);
        if (kind == OddKind::Folder)
            ::rmdir(native.constData());
        else
            ::unlink(native.constData());
        if (!target.isEmpty())
            ::unlink(target.constData());
    }

    OddFile(const OddFile &) = delete;
    OddFile &operator=(const OddFile &) = delete;

    bool isValid() const { return made; }

    // Whether the path still names what was made, as it was made: the same
    // node of the same kind (for a link, the same FIFO behind it), with
    // nothing written into a FIFO and nothing created in a folder.
    bool untouched() const
    {
        struct stat now;
        const QByteArray native = QFile::encodeName(path);
        if (::lstat(native.constData(), &now) != 0 || now.st_ino != before.st_ino || now.st_mode != before.st_mode)
            return false;
        switch (kind) {
        case OddKind::Fifo:
        case OddKind::LinkToFifo:
            return pendingBytes(kind == OddKind::Fifo ? native : target) == 0;
        case OddKind::FifoWithWriter: {
            int pending = -1;
            return ::ioctl(fd, FIONREAD, &pending) == 0 && pending == 0;
        }
        case OddKind::Folder:
            return isEmptyFolder(native);
        case OddKind::Socket:
        case OddKind::Device:
            return true;
        }
        return false;
    }

private:
    static bool isEmptyFolder(const QByteArray &folder)
    {
        DIR *dir = ::opendir(folder.constData());
        if (!dir)
            return false;
        bool empty = true;
        while (const dirent *entry = ::readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                empty = false;
        }
        ::closedir(dir);
        return empty;
    }

    static int pendingBytes(const QByteArray &fifo)
    {
        const int reader = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (reader < 0)
            return -1;
        int pending = -1;
        if (::ioctl(reader, FIONREAD, &pending) != 0)
            pending = -1;
        ::close(reader);
        return pending;
    }

    QString path;
    OddKind kind;
    QByteArray target;
    int fd = -1;
    bool made = false;
    struct stat before {};
};

#endif // ODDFILES_H
