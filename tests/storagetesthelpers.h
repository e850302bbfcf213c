#ifndef STORAGETESTHELPERS_H
#define STORAGETESTHELPERS_H

// Shared by the configuration, project, picture and language tests.

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/resource.h>
#endif

inline QString fixturePath(const QString &name)
{
    return QStringLiteral(TESTDATA_DIR "/") + name;
}

// The language files and projects that ship with the program.
inline QString shippedPath(const QString &name)
{
    return QStringLiteral(TESTDATA_DIR "/../../data/") + name;
}

inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The program's line ends as a text-mode write produces them.
inline QByteArray textModeBytes(QByteArray text)
{
#ifdef Q_OS_WIN
    text.replace("\n", "\r\n");
#endif
    return text;
}

// A private, empty working folder for one test; the previous one is restored.
class WorkFolder
{
public:
    WorkFolder()
        : previous(QDir::currentPath())
    {
        ok = dir.isValid() && QDir::setCurrent(dir.path());
    }
    ~WorkFolder() { QDir::setCurrent(previous); }

    bool isValid() const { return ok; }

    // The folder as the program sees it (QDir::currentPath()).
    QString path() const { return QDir::currentPath(); }
    QString file(const QString &name) const { return path() + QLatin1Char('/') + name; }

    bool write(const QString &name, const QByteArray &bytes) const { return writeBytes(file(name), bytes); }
    bool copy(const QString &from, const QString &name) const
    {
        QFile::remove(file(name));
        return QFile::copy(from, file(name));
    }
    bool makeFolder(const QString &name) const { return QDir(path()).mkpath(name); }

private:
    QString previous;
    QTemporaryDir dir;
    bool ok = false;
};

// Acts on each modal widget of type T that opens while it lives (file
// dialogs, message boxes run nested event loops), and closes any that the
// action left open so a test can never hang on one.
template <class T>
class ModalDriver
{
public:
    explicit ModalDriver(std::function<void(T *)> action)
        : act(std::move(action))
    {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this]() { poll(); });
        timer.start();
    }

    int count() const { return seen; }

private:
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == handled)
            return;
        handled = modal;
        QPointer<QWidget> guard(modal);
        if (T *widget = qobject_cast<T *>(modal)) {
            ++seen;
            act(widget);
        }
        if (guard && guard->isVisible()) {
            if (QDialog *dialog = qobject_cast<QDialog *>(guard.data()))
                dialog->reject();
            else
                guard->close();
        }
    }

    std::function<void(T *)> act;
    QTimer timer;
    QPointer<QWidget> handled;
    int seen = 0;
};

#ifdef Q_OS_LINUX
// Makes every write past the given size fail as a full disk would; unlike
// permission bits this also holds for root.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        if (getrlimit(RLIMIT_FSIZE, &saved) != 0)
            return;
        rlimit limit = saved;
        limit.rlim_cur = bytes;
        active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        if (active)
            setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
    }
    bool isActive() const { return active; }

private:
    rlimit saved {};
    void (*oldHandler)(int) = SIG_DFL;
    bool active = false;
};
#endif

#endif // STORAGETESTHELPERS_H
