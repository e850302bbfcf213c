/*
 * Runs a CUPS scheduler inside a temporary root folder and drives it with the CUPS command-line
 * tools. start() writes the configuration, launches cupsd and polls until it answers;
 * addPdfQueue() then writes a cups-pdf instance file and registers a queue that uses it. The
 * client tools go through run(), which hands them the environment built in the constructor, so
 * they and the scheduler share one socket path. A failed step returns false or a marker value and
 * leaves its reason in error. The instance files lie outside the root, so they are tracked and
 * removed separately.
 */
#include "privatecups.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

namespace {

// cups-pdf reads its settings from this folder only; it is built in.
const char CupsPdfConfigFolder[] = "/etc/cups";
// start() looks for this file before it launches anything, so a missing package is reported as
// such and not as a failed print job.
const char CupsPdfBackend[] = "/usr/lib/cups/backend/cups-pdf";
// Instance names are this stem, the process id, "n" and a counter: the first queue of process 4321
// is tesvaluntest4321n1. removeStaleRuns() reads the process id back out of the file name, so both
// places must change together.
const char InstanceStem[] = "tesvaluntest";
// First line of an instance file. removeStaleRuns() compares the whole line and leaves a file
// alone when it differs.
const char InstanceMarker[] = "# Written by the Tesvalun printing tests for one run; removed when it ends.";

// Asks the kernel to stop the scheduler when the test process ends, so a
// crashed test leaves no scheduler behind.
class ChildProcess : public QProcess
{
protected:
    // Runs in the child between fork and exec, and the request survives the exec. Linux ties it to
    // the thread that forked, so start() belongs on a thread that lives as long as the scheduler
    // is needed.
    void setupChildProcess() override
    {
#ifdef Q_OS_LINUX
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
#endif
    }
};

// Gives an empty string when the tool is nowhere; callers test for that.
QString findTool(const QString &name)
{
    QString found = QStandardPaths::findExecutable(name);
    // The PATH of an ordinary session often lacks the sbin folders, where cupsd and lpadmin tend
    // to live.
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"),
                                                      QStringLiteral("/usr/bin")});
    return found;
}

// The scheduler's socket lives in the root folder, and socket paths hold
// little more than a hundred bytes.
QString tempFolder()
{
    // With a seven-digit process id the root's name and "/cups.sock" add 39 characters, so a
    // 60-character folder gives 99, below the 108 bytes Linux allows.
    const QString temp = QDir::tempPath();
    return temp.size() <= 60 ? temp : QStringLiteral("/tmp");
}

bool writeText(const QString &path, const QString &text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    const QByteArray bytes = text.toUtf8();
    // A short write counts as failure, and so does a failed flush, since a full disk may show up
    // only when the buffer is written out.
    return file.write(bytes) == bytes.size() && file.flush();
}

// An unreadable file gives an empty string, so logs() can still put the rest together. A final
// newline leaves an empty last item that counts as a line: asking for 20 then returns 19 lines of
// text.
QString tail(const QString &path, int lines)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    const QStringList all = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    return all.mid(qMax(0, all.size() - lines)).join(QLatin1Char('\n'));
}

// Signal 0 delivers nothing and just tests for the process. A refusal for lack of rights means
// that it exists, hence the check for ESRCH. A number of 0, which unreadable text gives, is
// rejected because kill() would take it as the caller's process group. An id that is in use again
// counts as alive, so its leftovers stay.
bool processIsGone(const QString &pid)
{
    const pid_t number = pid_t(pid.toLongLong());
    return number > 0 && ::kill(number, 0) != 0 && errno == ESRCH;
}

// What test runs whose process is gone (a crash, a kill) left behind: their
// cups-pdf instance files and their root folders.
void removeStaleRuns()
{
    const QDir temp(tempFolder());
    // The six word characters are what QTemporaryDir puts in place of XXXXXX; the captured digits
    // are the process id from the constructor.
    const QRegularExpression root(QStringLiteral("^tesvalun-cups-(\\d+)-\\w{6}$"));
    const QStringList roots = temp.entryList({QStringLiteral("tesvalun-cups-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &name : roots) {
        const QRegularExpressionMatch match = root.match(name);
        // The current run's own root passes the pattern too, but its process is alive, so it is
        // kept, as are those of test runs going on in parallel.
        if (match.hasMatch() && processIsGone(match.captured(1)))
            QDir(temp.filePath(name)).removeRecursively();
    }

    const QDir folder(QString::fromLatin1(CupsPdfConfigFolder));
    // The "n" keeps the process id apart from the counter; without it, process 12 with queue 3 and
    // process 1 with queue 23 would read the same.
    const QRegularExpression name(QStringLiteral("^cups-pdf-%1(\\d+)n\\d+\\.conf$").arg(QLatin1String(InstanceStem)));
    const QStringList files = folder.entryList({QStringLiteral("cups-pdf-%1*.conf").arg(QLatin1String(InstanceStem))},
                                               QDir::Files);
    for (const QString &file : files) {
        const QRegularExpressionMatch match = name.match(file);
        if (!match.hasMatch() || !processIsGone(match.captured(1)))
            continue;
        QFile conf(folder.filePath(file));
        // The folder also holds the machine's own CUPS settings, so a matching name is not enough:
        // the marker line must be there before the file is deleted.
        if (conf.open(QIODevice::ReadOnly | QIODevice::Text) && conf.readLine().trimmed() == InstanceMarker) {
            conf.close();
            conf.remove();
        }
    }
}

} // namespace

// Creates the root folder at once, but a failure shows only when start() checks root.isValid().
// The process id in the name lets a later run recognise the folder as stale.
PrivateCups::PrivateCups()
    : root(tempFolder() + QStringLiteral("/tesvalun-cups-%1-XXXXXX").arg(::getpid()))
{
    client = QProcessEnvironment::systemEnvironment();
    // libcups takes a value that begins with a slash as a local socket. start() uses the same
    // value for its Listen line.
    client.insert(QStringLiteral("CUPS_SERVER"), path(QStringLiteral("cups.sock")));
    client.insert(QStringLiteral("CUPS_SERVERROOT"), path(QStringLiteral("etc")));
    // lpoptions in the home folder can add instances and a default printer.
    client.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
    // Both variables name a default printer and would override the one set by setDefaultQueue().
    client.remove(QStringLiteral("PRINTER"));
    client.remove(QStringLiteral("LPDEST"));
    // Keeps the tools' messages untranslated, whatever the machine's locale.
    client.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
}

// The scheduler must stop first, as its jobs use the instance files and the root. The root folder
// goes last, when the QTemporaryDir member is destroyed after this body.
PrivateCups::~PrivateCups()
{
    stop();
    for (const QString &file : qAsConst(instanceFiles))
        QFile::remove(file);
}

QString PrivateCups::path(const QString &relative) const
{
    return root.path() + QLatin1Char('/') + relative;
}

// Lets a caller record the reason and return false in one statement. The const methods set the
// mutable error directly instead.
bool PrivateCups::fail(const QString &why)
{
    error = why;
    return false;
}

// Changes the environment of the whole process, and stop() does not restore it. LC_ALL is not
// copied, so the process keeps its own locale.
void PrivateCups::useInThisProcess() const
{
    for (const char *name : {"CUPS_SERVER", "CUPS_SERVERROOT", "HOME"})
        qputenv(name, client.value(QString::fromLatin1(name)).toLocal8Bit());
    qunsetenv("PRINTER");
    qunsetenv("LPDEST");
}

// Blocks for up to 60 seconds and succeeds on a normal exit with code 0. The output holds both
// channels, so the tool's own complaint ends up in error. It is also handed over when the tool
// fails, but not when the tool is missing or times out.
bool PrivateCups::run(const QString &tool, const QStringList &arguments, QString *output) const
{
    const QString program = findTool(tool);
    if (program.isEmpty()) {
        error = QStringLiteral("%1 is not installed (Debian packages cups, cups-client)").arg(tool);
        return false;
    }
    QProcess process;
    process.setProcessEnvironment(client);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // Also false when the program could not be started. The second wait collects the killed
    // process before the QProcess is destroyed.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        error = QStringLiteral("%1 %2 did not finish").arg(tool, arguments.join(QLatin1Char(' ')));
        return false;
    }
    const QString text = QString::fromLocal8Bit(process.readAll());
    if (output)
        *output = text;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        error = QStringLiteral("%1 %2 failed: %3").arg(tool, arguments.join(QLatin1Char(' ')), text);
        return false;
    }
    return true;
}

// The environment is set once the scheduler answers and before any queue exists. If a queue fails,
// the scheduler and the earlier queues stay until stop() or the destructor.
bool PrivateCups::startWithQueues(const QStringList &queues)
{
    if (!start())
        return false;
    useInThisProcess();
    for (const QString &queue : queues) {
        if (!addPdfQueue(queue))
            return false;
    }
    return true;
}

// The requirements are checked before anything is written. A failed lpstat try may leave its text
// in error although start() succeeds, so errorString() means something only after a failure.
bool PrivateCups::start()
{
    if (isRunning())
        return true;
    if (!root.isValid())
        return fail(QStringLiteral("no temporary folder: ") + root.errorString());
    // Root is also needed to write the instance files into the system's CUPS folder.
    if (::geteuid() != 0)
        return fail(QStringLiteral("the cups-pdf backend runs only for a scheduler started as root"));
    const QString daemon = findTool(QStringLiteral("cupsd"));
    if (daemon.isEmpty())
        return fail(QStringLiteral("cupsd is not installed (Debian package cups)"));
    if (!QFileInfo::exists(QString::fromLatin1(CupsPdfBackend)))
        return fail(QStringLiteral("cups-pdf is not installed (Debian package printer-driver-cups-pdf)"));

    // The filters run as the user lp and must reach the spool and temporary
    // folders inside the otherwise private root.
    ::chmod(QFile::encodeName(root.path()).constData(), 0755);
    // mkpath() accepts folders that exist, so start() can run again after stop() on the same root.
    for (const char *folder : {"etc", "spool", "cache", "state", "tmp", "log", "out", "home", "pdfspool"}) {
        if (!QDir().mkpath(path(QString::fromLatin1(folder))))
            return fail(QStringLiteral("cannot create ") + path(QString::fromLatin1(folder)));
    }
    ::chmod(QFile::encodeName(path(QStringLiteral("tmp"))).constData(), 01777);

    // The one arg() call replaces every %1 with the root, which keeps spool, cache, state and logs
    // away from the machine's own scheduler.
    const QString files = QStringLiteral(
                              "ServerRoot %1/etc\n"
                              "RequestRoot %1/spool\n"
                              "CacheDir %1/cache\n"
                              "StateDir %1/state\n"
                              "TempDir %1/tmp\n"
                              "AccessLog %1/log/access_log\n"
                              "ErrorLog %1/log/error_log\n"
                              "PageLog %1/log/page_log\n"
                              "Printcap %1/printcap\n"
                              "SystemGroup root\n"
                              "PeerCred on\n"
                              "FileDevice No\n")
                              .arg(root.path());
    // The socket is the sole Listen address, so no network port is opened. The policy names no
    // required user, so lpadmin and the other tools run without a password prompt.
    const QString daemonConf = QStringLiteral(
                                   "LogLevel info\n"
                                   "Listen %1\n"
                                   "Browsing No\n"
                                   "WebInterface No\n"
                                   "DefaultAuthType None\n"
                                   // A failing job ends instead of stopping its queue.
                                   "ErrorPolicy abort-job\n"
                                   "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                   "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                                   .arg(client.value(QStringLiteral("CUPS_SERVER")));
    if (!writeText(path(QStringLiteral("etc/cups-files.conf")), files)
        || !writeText(path(QStringLiteral("etc/cupsd.conf")), daemonConf))
        return fail(QStringLiteral("cannot write the scheduler's configuration"));

    removeStaleRuns();

    // A socket file left by an earlier start() would look like the new scheduler's; once it is
    // gone, its appearance tells the loop below something.
    QFile::remove(client.value(QStringLiteral("CUPS_SERVER")));
    cupsd = std::make_unique<ChildProcess>();
    cupsd->setProcessEnvironment(client);
    cupsd->setProcessChannelMode(QProcess::MergedChannels);
    // Output goes to a file, so no pipe has to be drained, and logs() can read it after cupsd has
    // ended.
    cupsd->setStandardOutputFile(path(QStringLiteral("log/cupsd.out")));
    // -f keeps cupsd in the foreground. Otherwise it would move to a background process, and the
    // state checks, terminate() and the death signal would reach the wrong one.
    cupsd->start(daemon, {QStringLiteral("-f"), QStringLiteral("-c"), path(QStringLiteral("etc/cupsd.conf")),
                          QStringLiteral("-s"), path(QStringLiteral("etc/cups-files.conf"))});
    if (!cupsd->waitForStarted(30000))
        return fail(QStringLiteral("cupsd did not start: ") + cupsd->errorString());

    QElapsedTimer clock;
    clock.start();
    // An early exit is looked for first, so a bad configuration is reported without waiting out
    // the 30 seconds. The time limit is tested between tries, so a slow lpstat can stretch it.
    for (;;) {
        if (cupsd->state() == QProcess::NotRunning) {
            error = QStringLiteral("cupsd ended at once:\n") + logs();
            cupsd.reset();
            return false;
        }
        if (QFileInfo::exists(client.value(QStringLiteral("CUPS_SERVER"))) && run(QStringLiteral("lpstat"), {QStringLiteral("-r")}))
            break;
        if (clock.hasExpired(30000))
            return fail(QStringLiteral("cupsd did not answer within 30 s:\n") + logs());
        QThread::msleep(50);
    }

    // The model is kept, so a restart of the same object skips the lpinfo call.
    if (pdfModel.isEmpty()) {
        QString models;
        if (!run(QStringLiteral("lpinfo"), {QStringLiteral("-m")}, &models))
            return false;
        const QStringList lines = models.split(QLatin1Char('\n'));
        // The outer loop goes through the names by preference, so the _opt model wins even when
        // listed later. The text before the first space is the model: "dir/CUPS-PDF_opt.ppd Some
        // printer" gives dir/CUPS-PDF_opt.ppd.
        for (const QString &wanted : {QStringLiteral("CUPS-PDF_opt.ppd"), QStringLiteral("CUPS-PDF")}) {
            for (const QString &line : lines) {
                if (pdfModel.isEmpty() && line.contains(wanted, Qt::CaseInsensitive))
                    pdfModel = line.section(QLatin1Char(' '), 0, 0);
            }
        }
        if (pdfModel.isEmpty())
            return fail(QStringLiteral("the scheduler lists no cups-pdf driver:\n") + models);
    }
    return true;
}

// Asks politely first so that cupsd can shut down in order, and kills it after 15 seconds. Does
// nothing when no scheduler was started. The root and the instance files stay for a later start().
void PrivateCups::stop()
{
    if (!cupsd)
        return;
    if (cupsd->state() != QProcess::NotRunning) {
        cupsd->terminate();
        if (!cupsd->waitForFinished(15000)) {
            cupsd->kill();
            cupsd->waitForFinished(5000);
        }
    }
    cupsd.reset();
}

// A process that is still starting does not count as running.
bool PrivateCups::isRunning() const
{
    return cupsd && cupsd->state() == QProcess::Running;
}

// cups-pdf finds its settings through the instance name in the device URI: cups-pdf:/X reads
// cups-pdf-X.conf. The file is therefore written before lpadmin creates the queue. start() must
// have succeeded first, as it fills in pdfModel.
bool PrivateCups::addPdfQueue(const QString &name)
{
    // The counter rises even when a later step fails, so one object does not use an instance name
    // twice.
    const QString instance = QStringLiteral("%1%2n%3").arg(QLatin1String(InstanceStem)).arg(::getpid()).arg(++instances);
    const QString conf = QStringLiteral("%1/cups-pdf-%2.conf").arg(QLatin1String(CupsPdfConfigFolder), instance);
    const QString out = outputFolder(name);
    if (!QDir().mkpath(out))
        return fail(QStringLiteral("cannot create ") + out);
    // Jobs from root may count as anonymous; both kinds land in the queue's
    // own folder.
    const QString text = QStringLiteral(
                             "%1\n"
                             "Out %2\n"
                             "AnonDirName %2\n"
                             "Spool %3/pdfspool\n"
                             "GSTmp %3/tmp\n"
                             "Log %3/log\n"
                             "UserUMask 0022\n"
                             "AnonUMask 0022\n")
                             .arg(QLatin1String(InstanceMarker), out, root.path());
    if (!writeText(conf, text))
        return fail(QStringLiteral("cannot write %1 (the tests must run as root)").arg(conf));
    // Noted before lpadmin runs, so the destructor removes the file even if the queue could not be
    // created.
    instanceFiles << conf;
    // pdftocairo keeps the text of the page extractable, where the default
    // renderer turns glyphs into pictures; Label=1 puts the job number in
    // every file name, so no file replaces another.
    return run(QStringLiteral("lpadmin"),
               {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"), QStringLiteral("cups-pdf:/") + instance,
                QStringLiteral("-m"), pdfModel, QStringLiteral("-o"), QStringLiteral("pdftops-renderer-default=pdftocairo"),
                QStringLiteral("-o"), QStringLiteral("Label=1")});
}

// The queue's instance file and output folder stay until the object is destroyed.
bool PrivateCups::removeQueue(const QString &name)
{
    return run(QStringLiteral("lpadmin"), {QStringLiteral("-x"), name});
}

bool PrivateCups::setDefaultQueue(const QString &name)
{
    return run(QStringLiteral("lpadmin"), {QStringLiteral("-d"), name});
}

// The reason is used only when rejecting; without one, cupsreject gives its own default text.
bool PrivateCups::setAccepting(const QString &name, bool accepting, const QString &reason)
{
    if (accepting)
        return run(QStringLiteral("cupsaccept"), {name});
    QStringList arguments;
    if (!reason.isEmpty())
        arguments << QStringLiteral("-r") << reason;
    return run(QStringLiteral("cupsreject"), arguments << name);
}

bool PrivateCups::setEnabled(const QString &name, bool enabled)
{
    return run(enabled ? QStringLiteral("cupsenable") : QStringLiteral("cupsdisable"), {name});
}

bool PrivateCups::cancelAll(const QString &name)
{
    return run(QStringLiteral("cancel"), {QStringLiteral("-a"), name});
}

// The job number is padded to five digits and 001 is the job's first document: job 7 is read from
// spool/d00007-001. A missing file and an empty document both give an empty array.
QByteArray PrivateCups::spooledDocument(int jobId) const
{
    QFile file(path(QStringLiteral("spool/d%1-001").arg(jobId, 5, 10, QLatin1Char('0'))));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString PrivateCups::outputFolder(const QString &queue) const
{
    return path(QStringLiteral("out/") + queue);
}

// Names are sorted as text, not by job number, so 10 comes before 9. A missing folder gives an
// empty list.
QStringList PrivateCups::outputPdfs(const QString &queue) const
{
    const QDir folder(outputFolder(queue));
    QStringList pdfs;
    const QStringList names = folder.entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
    for (const QString &name : names)
        pdfs << folder.filePath(name);
    return pdfs;
}

// Removes files of any type, not just PDFs, and keeps the folder, which the instance file still
// names.
void PrivateCups::clearOutput(const QString &queue) const
{
    QDir folder(outputFolder(queue));
    const QStringList names = folder.entryList(QDir::Files);
    for (const QString &name : names)
        folder.remove(name);
}

// Returns -1 when lpstat fails, so that 0 can mean that there were no jobs.
int PrivateCups::jobCount() const
{
    QString listing;
    if (!run(QStringLiteral("lpstat"), {QStringLiteral("-W"), QStringLiteral("all"), QStringLiteral("-o")}, &listing))
        return -1;
    // lpstat prints a line per job; skipping empty parts drops the piece after the final newline,
    // so "a\nb\n" counts as 2.
    return int(listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size());
}

// Looks at the jobs of all queues, so one job held on a disabled queue makes it run into the
// timeout.
bool PrivateCups::waitUntilIdle(int timeoutMs) const
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        QString pending;
        if (!run(QStringLiteral("lpstat"), {QStringLiteral("-o")}, &pending))
            return false;
        if (pending.trimmed().isEmpty())
            return true;
        // Tested after the query, so even a timeout of 0 checks once.
        if (clock.hasExpired(timeoutMs)) {
            error = QStringLiteral("jobs still pending after %1 ms:\n%2").arg(timeoutMs).arg(pending);
            return false;
        }
        QThread::msleep(100);
    }
}

// The cups-pdf logs are there because addPdfQueue() points each instance's Log at this folder.
// Logs that cannot be read leave their section empty.
QString PrivateCups::logs() const
{
    QString text = QStringLiteral("--- scheduler log\n") + tail(path(QStringLiteral("log/error_log")), 60);
    text += QStringLiteral("\n--- scheduler output\n") + tail(path(QStringLiteral("log/cupsd.out")), 20);
    const QDir logFolder(path(QStringLiteral("log")));
    const QStringList pdfLogs = logFolder.entryList({QStringLiteral("cups-pdf*")}, QDir::Files);
    for (const QString &log : pdfLogs)
        text += QStringLiteral("\n--- ") + log + QLatin1Char('\n') + tail(logFolder.filePath(log), 20);
    return text;
}
