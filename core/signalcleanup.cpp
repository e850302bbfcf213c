/*
 * Keeps a fixed table of temporary file paths, which a signal handler unlinks before the signal
 * ends the process. Each guard copies its path into a free slot and releases the slot when
 * destroyed. Leftovers of a run that ended without cleanup are found by name, since the name
 * carries the process id.
 */
#include "core/signalcleanup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <sys/types.h>
#include <unistd.h>

namespace {

// Fixed storage: the handler may touch nothing that allocates.
const int Slots = 8;
char paths[Slots][PATH_MAX];
volatile sig_atomic_t used[Slots];

const int CleanedSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The raised signal is blocked while the handler runs, so it takes its default action once the
// handler returns.
void removeAndEnd(int signal)
{
    for (int i = 0; i < Slots; ++i) {
        if (used[i])
            ::unlink(paths[i]);
    }
    // Ends as the signal would have: the caller sees the signal, not an exit code.
    std::signal(signal, SIG_DFL);
    ::raise(signal);
}

bool processIsGone(qint64 pid)
{
    // Signal 0 only probes. A process of another user gives EPERM, not ESRCH, and so counts as
    // alive.
    return pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

} // namespace

void installSignalCleanup()
{
    for (int signal : CleanedSignals) {
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = removeAndEnd;
        sigemptyset(&action.sa_mask);
        // Holds back the other signals, so that a second one cannot interrupt the removal.
        for (int other : CleanedSignals)
            sigaddset(&action.sa_mask, other);
        struct sigaction old;
        // A signal the caller ignores (nohup) stays ignored.
        if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signal, &action, nullptr);
    }
}

SignalCleanupGuard::SignalCleanupGuard(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    // The terminating NUL needs room too. A path that is too long, or a full table, leaves slot at
    // -1 and the file unguarded.
    if (native.size() >= PATH_MAX)
        return;
    for (int i = 0; i < Slots; ++i) {
        if (!used[i]) {
            std::memcpy(paths[i], native.constData(), size_t(native.size()) + 1);
            // Set after the copy, because the handler reads the path of any slot marked used.
            used[i] = 1;
            slot = i;
            return;
        }
    }
}

SignalCleanupGuard::~SignalCleanupGuard()
{
    if (slot >= 0)
        used[slot] = 0;
}

QString temporaryNameFor(const QString &path)
{
    const QFileInfo info(path);
    return QStringLiteral("%1/.%2.%3.XXXXXX").arg(info.absolutePath(), info.fileName()).arg(::getpid());
}

void removeStaleTemporaries(const QString &path)
{
    const QFileInfo info(path);
    const QDir folder(info.absolutePath());
    const QString stem = QLatin1Char('.') + info.fileName() + QLatin1Char('.');
    // For b.txt, the name .b.txt.1234.aB3xYz matches and yields 1234.
    const QRegularExpression own(QStringLiteral("^%1(\\d+)\\.[^/]{6}$").arg(QRegularExpression::escape(stem)));
    const QStringList names = folder.entryList({stem + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QRegularExpressionMatch match = own.match(name);
        // Digits too large for a qint64 convert to 0, which processIsGone refuses, so that file
        // stays.
        if (match.hasMatch() && processIsGone(match.captured(1).toLongLong()))
            QFile::remove(folder.filePath(name));
    }
}
