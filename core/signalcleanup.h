#ifndef SIGNALCLEANUP_H
#define SIGNALCLEANUP_H

#include <QString>

// Temporary files that SIGINT, SIGTERM or SIGHUP must not leave behind:
// while a guard lives, the signal removes its file before the process
// ends as the signal ends it. Guards are made and dropped on one thread.
void installSignalCleanup();

class SignalCleanupGuard
{
public:
    explicit SignalCleanupGuard(const QString &path);
    ~SignalCleanupGuard();

    SignalCleanupGuard(const SignalCleanupGuard &) = delete;
    SignalCleanupGuard &operator=(const SignalCleanupGuard &) = delete;

private:
    int slot = -1;
};

// A temporary name beside `path` that says whose it is:
// FOLDER/.NAME.PID.XXXXXX, for QTemporaryFile.
QString temporaryNameFor(const QString &path);

// Removes what earlier runs to `path` left (a SIGKILL, a power cut): the
// temporary files beside it of processes that are gone.
void removeStaleTemporaries(const QString &path);

#endif // SIGNALCLEANUP_H
