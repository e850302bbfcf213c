/*
 * Runs a private Xvfb process with plain POSIX calls. Starting forks and executes the server, then
 * waits on a pipe for the display number it picked, from which the display name is made. Only then
 * can the environment be pointed at it, and that has to happen before the application object is
 * created. Stopping ends and reaps the child and clears both pid and name, so a further stop does
 * nothing; the destructor relies on this.
 */
#include "xvfbserver.h"

#include "core/platformsetup.h"

#include <QByteArray>
#include <QFile>
#include <QStandardPaths>
#include <QtGlobal>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

namespace {

// Only bounds a server that never comes up.
const int StartTimeoutMs = 30000;

} // namespace

XvfbServer::~XvfbServer()
{
    stop();
}

void XvfbServer::useForThisProcess() const
{
    qputenv("DISPLAY", name.toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    preferNoOpenGLIntegration();
    qunsetenv("WAYLAND_DISPLAY");
    // Drops the authority file inherited from the user's session, which belongs to another
    // display.
    qunsetenv("XAUTHORITY");
}

bool XvfbServer::start(int dpi, const QString &screen, QString *why)
{
    const QByteArray program = QFile::encodeName(QStandardPaths::findExecutable(QStringLiteral("Xvfb")));
    if (program.isEmpty()) {
        *why = QStringLiteral("Xvfb is not installed (Debian package xvfb; scripts/test.sh installs it)");
        return false;
    }
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) {
        *why = QStringLiteral("pipe: ") + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // Everything the child needs is prepared here: between fork and exec
    // only async-signal-safe calls are allowed.
    const QByteArray fd = QByteArray::number(ready[1]);
    const QByteArray dpiText = QByteArray::number(dpi);
    const QByteArray screenText = screen.toLatin1();
    const char *argv[] = {program.constData(), "-displayfd", fd.constData(), "-dpi", dpiText.constData(),
                          "-screen", "0", screenText.constData(), "-nolisten", "tcp", "-noreset", nullptr};
    // Taken before the fork so that the child can compare it with its own parent.
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0) {
        *why = QStringLiteral("fork: ") + QString::fromLocal8Bit(std::strerror(errno));
        ::close(ready[0]);
        ::close(ready[1]);
        return false;
    }
    if (child == 0) {
#ifdef Q_OS_LINUX
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, no death signal would come; a changed
        // parent id reveals that case.
        if (::getppid() != parent)
            ::_exit(127);
#endif
        // The server writes its display number to this descriptor, so it
        // must survive exec; its own output would only clutter the log.
        ::fcntl(ready[1], F_SETFD, 0);
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
        }
        ::execv(argv[0], const_cast<char *const *>(argv));
        ::_exit(127);
    }
    // The parent must give up its write end, or a server that dies would never produce end of file
    // on the pipe.
    pid = child;
    ::close(ready[1]);

    // The server picks a free display itself and writes "N\n" once it
    // listens; end of file first means it failed.
    QByteArray number;
    bool done = false;
    while (!done) {
        pollfd p {ready[0], POLLIN, 0};
        const int n = ::poll(&p, 1, StartTimeoutMs);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        char buffer[16];
        const ssize_t got = ::read(ready[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        // A read may deliver only part of the number, so the pieces are collected until the
        // newline: "9" and then "9\n" give display 99.
        number.append(buffer, int(got));
        done = number.contains('\n');
    }
    ::close(ready[0]);
    bool ok = false;
    const int display = number.trimmed().toInt(&ok);
    if (!done || !ok) {
        *why = QStringLiteral("Xvfb did not start (dpi %1, screen %2)").arg(dpi).arg(screen);
        // Also reaps a child that has already exited, so no zombie remains.
        stop();
        return false;
    }
    name = QLatin1Char(':') + QString::number(display);
    return true;
}

void XvfbServer::stop()
{
    // With pid -1, kill would signal every process the user may signal.
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    int status = 0;
    // Allows 100 waits of 50 ms, about 5 s, for an orderly exit before SIGKILL. ECHILD means the
    // child was already reaped.
    for (int i = 0; i < 100; ++i) {
        const pid_t gone = ::waitpid(pid, &status, WNOHANG);
        if (gone == pid || (gone < 0 && errno == ECHILD)) {
            pid = -1;
            name.clear();
            return;
        }
        ::usleep(50000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    pid = -1;
    name.clear();
}
