#ifndef PRIVATECUPS_H
#define PRIVATECUPS_H

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class QProcess;

// The two queues the printing tests print on.
inline const QString QueueA = QStringLiteral("Tesvalun_A");
inline const QString QueueB = QStringLiteral("Tesvalun_B");

// A CUPS scheduler of the test's own: configuration, spool, socket, logs and
// output live in one temporary folder, and each queue prints through cups-pdf
// into a folder of its own. Nothing of the machine's printing set-up is read
// and no running service is needed. The scheduler dies with the test process,
// even when the test crashes.
class PrivateCups
{
public:
    PrivateCups();
    ~PrivateCups();

    PrivateCups(const PrivateCups &) = delete;
    PrivateCups &operator=(const PrivateCups &) = delete;

    // Points this process's CUPS client at the scheduler and away from the
    // user's and the system's printer options. libcups reads this once, so
    // it must run before the first printing call of the process.
    void useInThisProcess() const;

    bool start();
    // start(), this process pointed at the scheduler, and a cups-pdf queue
    // of each name.
    bool startWithQueues(const QStringList &queues);
    void stop();
    bool isRunning() const;

    // A cups-pdf queue writing into outputFolder(name).
    bool addPdfQueue(const QString &name);
    bool removeQueue(const QString &name);
    bool setDefaultQueue(const QString &name);
    // cupsaccept, or cupsreject with the reason the queue then gives.
    bool setAccepting(const QString &name, bool accepting, const QString &reason = QString());
    // cupsenable or cupsdisable: a disabled queue keeps its jobs pending,
    // their documents in the spool; cancelAll() ends them.
    bool setEnabled(const QString &name, bool enabled);
    bool cancelAll(const QString &name);
    // The document of a job as the scheduler received it.
    QByteArray spooledDocument(int jobId) const;

    QString outputFolder(const QString &queue) const;
    QStringList outputPdfs(const QString &queue) const;
    void clearOutput(const QString &queue) const;

    // Every job the scheduler has taken, finished or not.
    int jobCount() const;
    // Waits, polling, until no job is pending or printing.
    bool waitUntilIdle(int timeoutMs) const;

    QString errorString() const { return error; }
    // The scheduler's and cups-pdf's logs, to explain a failure.
    QString logs() const;

private:
    bool run(const QString &tool, const QStringList &arguments, QString *output = nullptr) const;
    QString path(const QString &relative) const;
    bool fail(const QString &why);

    QTemporaryDir root;
    QProcessEnvironment client;
    std::unique_ptr<QProcess> cupsd;
    QString pdfModel;
    QStringList instanceFiles;
    int instances = 0;
    mutable QString error;
};

#endif // PRIVATECUPS_H
